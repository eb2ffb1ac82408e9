; A workload: a main loop that never waits and never repeats itself. It
; runs a byte-wise CRC (polynomial $1D) over a 256-byte buffer again and
; again, eight shifts a byte, in short 2- and 3-cycle instructions, so
; that the emulator interprets over 9,000 instructions a frame. The NMI
; shows a row of the buffer in the nametable, a different row every frame.

MIRRORING = 1
.include "picture.inc"
.include "workload.inc"

BUFFER = $0300

.segment "ZEROPAGE"
row: .res 2              ; where the NMI writes next, $2000-$23BF

.segment "CODE"
reset:
  startup
  jsr load_workload_palette
  jsr draw_varied
  jsr place_sprites
  ldx #0
: txa
  sta BUFFER,x
  inx
  bne :-
  lda #$20
  sta row+1
  lda #0
  sta row
  jsr wait_vblank
  lda #0
  sta $2005
  sta $2005
  lda #$80               ; NMI at every vertical blank
  sta $2000
  lda #$18
  sta $2001
main:
  ldx #0
@byte:
  lda BUFFER,x
  ldy #8
@bit:
  asl a
  bcc :+
  eor #$1D
: dey
  bne @bit
  sta BUFFER,x
  inx
  bne @byte
  jmp main

nmi:
  pha
  txa
  pha
  tya
  pha
  nmi_housekeeping
  ; 32 bytes of the buffer into the next nametable row.
  lda row+1
  sta $2006
  lda row
  sta $2006
  tay
  ldx #32
: lda BUFFER,y
  sta $2007
  iny
  dex
  bne :-
  lda row
  clc
  adc #32
  sta row
  bcc :+
  inc row+1
: lda row+1
  cmp #$23
  bne :+
  lda row
  cmp #$C0
  bne :+
  lda #$20
  sta row+1
  lda #0
  sta row
: lda #0
  sta $2006
  sta $2006
  lda scroll_x
  sta $2005
  lda #0
  sta $2005
  pla
  tay
  pla
  tax
  pla
irq:
  rti

vectors nmi, reset, irq

.segment "CHARS"
  varied_tiles
