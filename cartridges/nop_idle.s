; A workload: the program idles in a loop of 253 NOPs and a JMP, longer
; than the wait loops the run loop records, so nearly every instruction of
; a frame is one of those NOPs; the NMI does the frame's work (the sprites,
; the scroll, a colour change).

MIRRORING = 1
.include "picture.inc"
.include "workload.inc"

.segment "CODE"
reset:
  startup
  jsr load_workload_palette
  jsr draw_varied
  jsr place_sprites
  jsr wait_vblank
  lda #0
  sta $2005
  sta $2005
  lda #$80               ; NMI at every vertical blank
  sta $2000
  lda #$18
  sta $2001
idle:
  .repeat 253
  nop
  .endrepeat
  jmp idle

nmi:
  pha
  txa
  pha
  nmi_housekeeping
  inc scroll_x
  ; Colour 1 of sprite palette 0 steps through the hues every 16 frames.
  lda frames
  lsr a
  lsr a
  lsr a
  lsr a
  and #$0F
  ora #$20
  ldx #$3F
  stx $2006
  ldx #$11
  stx $2006
  sta $2007
  lda #0
  sta $2006
  sta $2006
  pla
  tax
  pla
irq:
  rti

vectors nmi, reset, irq

.segment "CHARS"
  varied_tiles
