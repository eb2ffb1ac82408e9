; A workload: a raster effect with sampled sound. The program never waits:
; each pass of its main loop takes 114 cycles, as long as a line of the
; console's picture, and sets the horizontal scroll for the next line from
; a wave table (two $2005 writes, X then Y, so that the scroll toggle
; stays in step; the $2002 read before them, which a console program makes
; to reset its write latch, leaves the toggle alone) and sends six samples to the sound
; channel's level register $4011. Since the emulator's lines are 100
; cycles, nearly every line has a scroll change of its own; that makes
; about 1,700 I/O writes a frame, and 210 reads.

MIRRORING = 1
.include "picture.inc"
.include "workload.inc"

.segment "ZEROPAGE"
line:   .res 1
sample: .res 1

.segment "CODE"
reset:
  startup
  jsr load_workload_palette
  jsr draw_varied
  jsr place_sprites
  jsr wait_vblank
  lda #0
  sta line
  sta sample
  sta $2005
  sta $2005
  lda #$80               ; NMI at every vertical blank
  sta $2000
  lda #$18
  sta $2001
pass:                    ; 114 cycles a pass
  ldx line               ; 3
  bit $2002              ; 4
  lda wave,x             ; 4
  sta $2005              ; 4
  lda #0                 ; 2
  sta $2005              ; 4
  ldy sample             ; 3
  .repeat 6, n
  lda samples+n,y        ; 4
  sta $4011              ; 4
  .endrepeat
  tya                    ; 2
  clc                    ; 2
  adc #6                 ; 2
  sta sample             ; 3
  inc line               ; 5
  ldx #4                 ; 2
: dex                    ; 2 x 4
  bne :-                 ; 3 x 3 + 2
  nop                    ; 2
  nop                    ; 2
  jmp pass               ; 3

nmi:
  pha
  txa
  pha
  nmi_housekeeping
  lda frames             ; the wave moves down a line each frame
  sta line
  pla
  tax
  pla
irq:
  rti

; A triangle of 0 to 62 pixels and back, 64 lines long.
wave:
  .repeat 256, i
    .byte <(2 * ((i & 31) ^ (((i >> 5) & 1) * 31)))
  .endrepeat
; Samples: a rough wave in the level register's 7 bits.
samples:
  .repeat 260, i
    .byte <(((i * 37) ^ (i >> 2)) & $7F)
  .endrepeat

vectors nmi, reset, irq

.segment "CHARS"
  varied_tiles
