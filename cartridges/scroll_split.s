; A vertical scroll split in the middle of the frame. The background is
; nametable $2000 (rows 0-14 colour 1, rows 15-29 colour 2, column 0
; colour 3), seen twice through vertical mirroring. Every frame starts at
; scroll (0, 0); when the sprite-0 hit flag rises (sprite 0 at Y = 60, so on
; line 68) the program sets the scroll to (16, 120). The band below the
; split therefore starts at line 69 with picture row 189: colour 2 down to
; line 119, then the table below from its row 0 (colour 1), with column 0
; of the tables 16 pixels further left, at columns 240-247.

MIRRORING = 1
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
  jsr draw_halves
  lda #$24
  jsr draw_halves
  lda #0               ; sprite 0: Y 60, blank tile 0, X 0
  sta $2003
  lda #60
  sta $2004
  lda #0
  sta $2004
  sta $2004
  sta $2004
  jsr wait_vblank
  lda #$18             ; background and sprites shown
  sta $2001
frame:
  jsr wait_vblank
  lda #0
  tax
  jsr set_scroll
: bit $2002            ; wait for the sprite-0 line
  bvc :-
  lda #16
  ldx #120
  jsr set_scroll
  jmp frame

nmi:
irq:
  rti

palette:
  background_palette
  background_palette

vectors nmi, reset, irq

.segment "CHARS"
  solid_tiles
