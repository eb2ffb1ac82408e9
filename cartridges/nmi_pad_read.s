; The main loop only strobes the pads (1, then 0 to $4016) and waits a
; while, longer than a scanline; the NMI handler reads each pad once,
; without a strobe of its own, and counts the frames on which it saw A
; down. The main loop's strobes put both serial positions back to A before
; every handler, so each handler reads A.
;   $6000  frames with pad 1's A down
;   $6001  frames with pad 2's A down
;   $6002  frames counted

MIRRORING = 0
.include "picture.inc"

.segment "CODE"
reset:
  startup
  lda #0
  sta $6000
  sta $6001
  sta $6002
  lda #$80           ; an NMI at every vertical blank
  sta $2000
main:
  lda #1
  sta $4016
  lda #0
  sta $4016
  ldx #40            ; some 200 cycles
: dex
  bne :-
  jmp main

nmi:
  pha
  lda $4016
  and #1
  beq :+
  inc $6000
: lda $4017
  and #1
  beq :+
  inc $6001
: inc $6002
  pla
  rti

irq:
  rti

vectors nmi, reset, irq
