; Plays A (period 253, 440 Hz) on square 1 at level 224, then at frame 90
; lowers the level to 96, at frame 120 moves the period to 252 (442 Hz, the
; same note), at frame 150 to 126 (880 Hz, the A an octave up) and at
; frame 180 silences it with level 0. Frames are counted by the NMI.

.include "reset.inc"

.segment "HEADER"
  .byte "NES", $1A, 1, 1, $00, $00, 0, 0, 0, 0, 0, 0, 0, 0

.segment "ZEROPAGE"
frames: .res 1

.segment "CODE"

reset:
  reset_cpu
  lda #0
  sta frames
  lda #$80
  sta $2000        ; NMI at every vertical blank

  lda #$20         ; length counter enabled
  sta $4000
  lda #$07         ; level 7 * 32 = 224
  sta $4001
  lda #$FD         ; period 253, low 8 bits
  sta $4002
  lda #$08         ; high 3 bits 0; the frequency is taken here
  sta $4003

  ldx #90
  jsr wait
  lda #$03         ; level 96
  sta $4001

  ldx #30
  jsr wait
  lda #$FC         ; period 252: 442 Hz
  sta $4002
  lda #$08
  sta $4003

  ldx #30
  jsr wait
  lda #$7E         ; period 126: 880 Hz
  sta $4002
  lda #$08
  sta $4003

  ldx #30
  jsr wait
  lda #$00         ; level 0: silence
  sta $4001

done:
  jmp done

; Waits for X vertical blanks.
wait:
  lda frames
@same:
  cmp frames
  beq @same
  dex
  bne wait
  rts

nmi:
  inc frames
  rti

irq:
  rti

vectors nmi, reset, irq
