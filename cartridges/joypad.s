; Pad reads, every frame after the vertical blank begins:
;   $6000-$6007  eight $4016 reads after writing 1, then 0 (A ... Right)
;   $6008        a ninth read (A again)
;   $6009        eight $4017 reads, or'ed together
;   $600A        a read after writing 0 twice (no restart: position 1)
;   $600B        a read after writing 1 (no restart: position 2)
;   $600C-$600E  three reads after writing 0 (restart: A, B, Select)
;   $600F        frames counted

MIRRORING = 0
.include "picture.inc"

.segment "CODE"
reset:
  startup
  lda #0
  sta $600F
frame:
  jsr wait_vblank
  lda #1
  sta $4016
  lda #0
  sta $4016
  ldx #0
: lda $4016
  sta $6000,x
  inx
  cpx #9
  bne :-
  lda #0
  ldx #8
: ora $4017
  dex
  bne :-
  sta $6009
  lda #0
  sta $4016
  sta $4016
  lda $4016
  sta $600A
  lda #1
  sta $4016
  lda $4016
  sta $600B
  lda #0
  sta $4016
  lda $4016
  sta $600C
  lda $4016
  sta $600D
  lda $4016
  sta $600E
  inc $600F
  jmp frame

nmi:
irq:
  rti

vectors nmi, reset, irq
