; A workload: a chain of BRK/SEI/RTI running in work RAM beside the frame's
; wait loop. After each NMI the program goes 22 times through a chain of 64
; links (BRK, its padding byte, SEI; the BRK handler is an RTI), about
; 21,000 cycles with the rounds counted in X, and then waits for the next
; NMI in a loop of 101 instructions in ROM that reads the NMI's flag
; through a subroutine in work RAM below the chain, so every PC of the
; chain lies between the lowest and the highest PC of the wait loop. In
; the first frames the chain is shorter, one round more every frame, so
; that the wait loop has the time to be recorded before the chain takes up
; most of the frame.
; ld65 configuration: ram_code.cfg

MIRRORING = 1
.include "picture.inc"
.include "workload.inc"

ROUNDS = 22
LINKS = 64

.import __RAMCODE_LOAD__, __RAMCODE_RUN__, __RAMCODE_SIZE__

.segment "ZEROPAGE"
dst: .res 2

.segment "CODE"
reset:
  startup
  ; The RAM code into place.
  lda #<__RAMCODE_LOAD__
  sta src
  lda #>__RAMCODE_LOAD__
  sta src+1
  lda #<__RAMCODE_RUN__
  sta dst
  lda #>__RAMCODE_RUN__
  sta dst+1
  ldy #0
  ldx #>(__RAMCODE_SIZE__ + 255)
: lda (src),y
  sta (dst),y
  iny
  bne :-
  inc src+1
  inc dst+1
  dex
  bne :-
  jsr load_workload_palette
  jsr draw_varied
  jsr place_sprites
  jsr wait_vblank
  lda #0
  sta nmi_flag
  sta $2005
  sta $2005
  lda #$80               ; NMI at every vertical blank
  sta $2000
  lda #$18
  sta $2001
  jmp wait

woken:
  lda #0
  sta nmi_flag
  ldx frames             ; the chain grows a round a frame up to ROUNDS
  inx
  cpx #ROUNDS
  bcc :+
  ldx #ROUNDS
: jmp chain

wait:
  jsr read_flag
  bne woken
  .repeat 48
  lda $40
  .endrepeat
  .repeat 48
  nop
  .endrepeat
  jmp wait

nmi:
  pha
  txa
  pha
  nmi_housekeeping
  lda #1
  sta nmi_flag
  pla
  tax
  pla
  rti

.segment "RAMCODE"
read_flag:
  lda nmi_flag
  rts

brk_handler:
  rti

chain:
  .repeat LINKS
  brk
  .byte $EA
  sei
  .endrepeat
  dex
  beq :+
  jmp chain
: jmp wait

vectors nmi, reset, brk_handler

.segment "CHARS"
  varied_tiles
