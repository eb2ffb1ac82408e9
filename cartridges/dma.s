; Sprite DMA in three phases, each followed by eight frames of waiting; the
; phase number is kept in $6000.
;   1: $0200-$02FF hold i xor $5A; DMA from page $0A (work RAM page 2).
;   2: DMA from page $C0, the PRG table at $C000 (dma.cfg puts it there) of (7 i + 3) mod 256.
;   3: $0300-$03FF hold 255 - i and $7B00-$7BFF (cartridge RAM) hold $EE;
;      DMA from page $7B, which is work RAM page 3.

MIRRORING = 0
.include "picture.inc"

.segment "TABLE"
table:
  .repeat 256, i
    .byte (i * 7 + 3) & $FF
  .endrep

.segment "CODE"
reset:
  startup
  ldx #0
: txa
  eor #$5A
  sta $0200,x
  inx
  bne :-
  lda #$0A
  sta $4014
  lda #1
  sta $6000
  jsr wait8

  lda #>table
  sta $4014
  lda #2
  sta $6000
  jsr wait8

  ldx #0
: txa
  eor #$FF
  sta $0300,x
  lda #$EE
  sta $7B00,x
  inx
  bne :-
  lda #$7B
  sta $4014
  lda #3
  sta $6000
forever:
  jmp forever

wait8:
  ldx #8
: jsr wait_vblank
  dex
  bne :-
  rts

nmi:
irq:
  rti

vectors nmi, reset, irq
