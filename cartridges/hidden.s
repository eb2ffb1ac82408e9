; The background hidden, sprites shown: every line is filled with colour
; index $3E across all 320 columns, and one solid sprite (palette 0,
; colour 1 = $21) at (60, 50) lies over the fill. The nametable is full of
; tile 1, which would show as $16 if the background were drawn.

MIRRORING = 0
.include "picture.inc"

.segment "CODE"
reset:
  startup
  lda #<palette
  sta src
  lda #>palette
  sta src+1
  jsr load_palette
  lda #$20
  ldx #1
  jsr fill_nametable
  ldx #0
  lda #$F0
: sta $0200,x
  inx
  bne :-
  lda #50
  sta $0200
  lda #1
  sta $0201
  lda #0
  sta $0202
  lda #60
  sta $0203
  lda #$02
  sta $4014
  jsr wait_vblank
  lda #0
  tax
  jsr set_scroll
  lda #$10             ; sprites only
  sta $2001
forever:
  jmp forever

nmi:
irq:
  rti

palette:
  background_palette
  .byte $0F, $21, $22, $23,  $0F, $25, $26, $27,  $0F, $29, $2A, $2B,  $0F, $2C, $2D, $2E

vectors nmi, reset, irq

.segment "CHARS"
  solid_tiles
