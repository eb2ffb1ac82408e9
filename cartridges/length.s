; Length counters and the $4015 status bits they flip.
;   A: $4000 := $20, $4003 := $00 loads channel 0 with 5 and sets status
;      bit 0; $4015 is then sampled at twelve vertical blanks into
;      $6010-$601B.
;   B: $4004 := $20, $4007 := $00 loads channel 1 with 5, then $4015 := 0
;      clears the status; twelve samples go to $6020-$602B.
; $6000 is $A5 when both are done.

MIRRORING = 0
.include "picture.inc"

.segment "CODE"
reset:
  startup
  lda #0
  sta $6000
  sta $4015            ; a clean status byte to start from
  lda #$20
  sta $4000
  lda #$00
  sta $4003
  ldx #0
: jsr wait_vblank
  lda $4015
  sta $6010,x
  inx
  cpx #12
  bne :-

  lda #$20
  sta $4004
  lda #$00
  sta $4007
  sta $4015
  ldx #0
: jsr wait_vblank
  lda $4015
  sta $6020,x
  inx
  cpx #12
  bne :-
  lda #$A5
  sta $6000
forever:
  jmp forever

nmi:
irq:
  rti

vectors nmi, reset, irq
