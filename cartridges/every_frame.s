; A picture that changes every frame, for looking at what a window shows:
; tiles of fine detail (a one-pixel checker, frames, diagonals) in all four
; background palettes over the whole 256 x 240 picture, and a backdrop
; colour that the NMI of each vertical blank sets to the next of sixteen,
; so that no two frames in a row look alike. Select (pressed, on pad 1)
; stops the changes: the backdrop stays $0F from then on, and the picture
; stands still. The NMI counts the frames:
;   $0010-$0012  frames counted, 24 bits, low byte first (as probe.s)

.include "reset.inc"

.segment "HEADER"
  .byte "NES", $1A, 1, 1, $00, $00, 0, 0, 0, 0, 0, 0, 0, 0

.segment "ZEROPAGE"
.res $10
frames:     .res 3
changing:   .res 1
select_was: .res 1
sum:        .res 1

.segment "CODE"

wait_vblank:
  bit $2002
  bpl wait_vblank
  rts

reset:
  reset_cpu
  lda #0
  sta $2000
  sta $2001
  sta frames
  sta frames+1
  sta frames+2
  sta select_was
  lda #1
  sta changing
  jsr wait_vblank
  jsr wait_vblank
  ; The palette.
  lda #$3F
  sta $2006
  lda #$00
  sta $2006
  ldx #0
: lda palette,x
  sta $2007
  inx
  cpx #32
  bne :-
  ; Nametable $2000: tile (row + column) AND 3 everywhere.
  lda #$20
  sta $2006
  lda #$00
  sta $2006
  ldy #0             ; row
@row:
  ldx #0             ; column
@column:
  sty sum
  txa
  clc
  adc sum
  and #3
  sta $2007
  inx
  cpx #32
  bne @column
  iny
  cpy #30
  bne @row
  ; Attributes: every byte another mix of the four palettes.
  ldx #64
  lda #0
: sta $2007
  clc
  adc #$1B
  dex
  bne :-
  lda #0
  sta $2005
  sta $2005
  lda #$0A           ; background shown, also in the leftmost column
  sta $2001
  lda #$80           ; NMI at every vertical blank
  sta $2000
wait:
  jmp wait

nmi:
  pha
  txa
  pha
  inc frames
  bne :+
  inc frames+1
  bne :+
  inc frames+2
:
  ; Select is the third button read.
  lda #1
  sta $4016
  lda #0
  sta $4016
  lda $4016
  lda $4016
  lda $4016
  and #1
  cmp select_was
  beq @backdrop
  sta select_was
  cmp #1
  bne @backdrop
  lda #0             ; pressed: the picture stands still from now on
  sta changing
@backdrop:
  lda #$3F
  sta $2006
  lda #$00
  sta $2006
  lda #$0F
  ldx changing
  beq :+
  lda frames
  and #15
  tax
  lda backdrops,x
: sta $2007
  lda #0
  sta $2005
  sta $2005
  pla
  tax
  pla
  rti

irq:
  rti

.segment "RODATA"
palette:
  .byte $0F, $16, $2A, $12,  $0F, $06, $1A, $02,  $0F, $07, $17, $27,  $0F, $08, $18, $38
  .byte $0F, $16, $2A, $12,  $0F, $06, $1A, $02,  $0F, $07, $17, $27,  $0F, $08, $18, $38
backdrops:
  .byte $01, $21, $03, $23, $05, $25, $07, $27, $09, $29, $0B, $2B, $0C, $2C, $00, $30

vectors nmi, reset, irq

.segment "CHARS"
  ; Tile 0: the backdrop alone.
  .res 16, $00
  ; Tile 1: a checker of single pixels in colours 1 and 2.
  .byte $AA, $55, $AA, $55, $AA, $55, $AA, $55
  .byte $55, $AA, $55, $AA, $55, $AA, $55, $AA
  ; Tile 2: a frame of colour 3 round the backdrop.
  .byte $FF, $81, $81, $81, $81, $81, $81, $FF
  .byte $FF, $81, $81, $81, $81, $81, $81, $FF
  ; Tile 3: diagonals of colours 1, 2 and 3 over the backdrop.
  .byte $81, $42, $24, $18, $18, $24, $42, $81
  .byte $80, $40, $20, $10, $08, $04, $02, $01
