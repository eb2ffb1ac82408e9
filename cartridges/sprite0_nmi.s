; The sprite-0 line and its NMI. Sprite 0 sits at Y = 100 with a blank tile,
; sprites are shown and control bit 6 asks for an NMI on the sprite-0 line
; (line 108); bit 7 (vertical-blank NMI) stays clear. The NMI handler
; counts itself in $6000, keeps the status byte it reads in $6001, and sets
; the scroll to (0, 120), so the picture changes from colour 1 to colour 2
; on line 109. At each vertical blank the main loop keeps the status byte
; in $6002 (sprite-0 bit already cleared), counts the frame in $6003 and
; resets the scroll to (0, 0).

MIRRORING = 1
.include "picture.inc"

.segment "CODE"
reset:
  startup
  lda #0
  sta $6000
  sta $6001
  sta $6002
  sta $6003
  lda #<palette
  sta src
  lda #>palette
  sta src+1
  jsr load_palette
  lda #$20
  jsr draw_halves
  lda #0
  sta $2003
  lda #100
  sta $2004
  lda #0
  sta $2004
  sta $2004
  sta $2004
  jsr wait_vblank
  lda #$40             ; NMI on the sprite-0 line only
  sta $2000
  lda #$18
  sta $2001
frame:
  lda $2002
  bpl frame
  sta $6002
  inc $6003
  lda #0
  tax
  jsr set_scroll
  jmp frame

nmi:
  pha
  txa
  pha
  lda $2002
  sta $6001
  inc $6000
  lda #0
  ldx #120
  jsr set_scroll
  pla
  tax
  pla
irq:
  rti

palette:
  background_palette
  background_palette

vectors nmi, reset, irq

.segment "CHARS"
  solid_tiles
