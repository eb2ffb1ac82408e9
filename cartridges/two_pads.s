; Both pads, every frame after the vertical blank begins: a strobe (1, then
; 0 to $4016), then eight reads of each pad gathered into one byte, the
; first read in bit 0 (A, B, Select, Start, Up, Down, Left, Right).
;   $6000  pad 1
;   $6001  pad 2
;   $6002  frames counted

MIRRORING = 0
.include "picture.inc"

.segment "CODE"
reset:
  startup
  lda #0
  sta $6002
frame:
  jsr wait_vblank
  lda #1
  sta $4016
  lda #0
  sta $4016
  ldx #8
: lda $4016
  lsr a              ; the button into the carry...
  ror $6000          ; ...and in from the top: after eight, the first is bit 0
  dex
  bne :-
  ldx #8
: lda $4017
  lsr a
  ror $6001
  dex
  bne :-
  inc $6002
  jmp frame

nmi:
irq:
  rti

vectors nmi, reset, irq
