; Written for the console's own sound channels (console sound): square 1
; plays A (period 253, 440 Hz) at constant level 15 for 60 frames, then
; $4015 silences it for 300 frames (5 s), then it plays the A an octave up
; (period 126, 880 Hz) for 120 frames and falls silent for good. Frames are
; counted by the NMI.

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

  lda #$01         ; square 1 enabled
  sta $4015
  lda #$00         ; the 4-step sequence
  sta $4017
  lda #$08         ; sweep off, negate: no muting
  sta $4001
  lda #$BF         ; 50 % duty, length halted, constant level 15
  sta $4000
  lda #$FD         ; period 253
  sta $4002
  lda #$08         ; high bits 0; loads the length counter
  sta $4003

  ldx #60
  jsr wait
  lda #$00         ; every channel off: the note ends
  sta $4015

  ldx #150
  jsr wait
  ldx #150
  jsr wait

  lda #$01
  sta $4015
  lda #$7E         ; period 126: 880 Hz
  sta $4002
  lda #$08
  sta $4003

  ldx #120
  jsr wait
  lda #$00
  sta $4015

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
