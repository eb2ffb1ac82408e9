; Writes a changing value to sixteen addresses of every page of $8000-$FFFF,
; over and over, so that whichever board is installed sees each of its
; registers with every value, bank numbers far past the end of the ROM
; included. After each page it points the PPU address at the pattern tables
; and reads and writes a byte there, through whatever CHR banks are mapped.
; The code sits in the last 8 KB; tests copy those 8 KB into every 8 KB bank
; of a cartridge, so that the program is still there after any bank switch.
; Progress: $0010 counts the passes over the whole area.

.include "reset.inc"

.segment "HEADER"
  .byte "NES", $1A, 1, 1, $00, $00, 0, 0, 0, 0, 0, 0, 0, 0

ptr   = $00        ; pointer to the page being written
value = $02        ; the next value written
passes = $10

.segment "CODE"
  ; The first 8 KB of the bank is left empty; the program lives in the last.
.segment "STRESS"

reset:
  reset_cpu
  lda #0
  sta ptr
  sta value
  sta passes
pass:
  lda #$80
  sta ptr+1
page:
  ldy #0
cell:
  lda value
  sta (ptr),y
  clc
  adc #$3B          ; odd step: every value comes round
  sta value
  iny
  cpy #16
  bne cell
  ; a pattern-table byte through the CHR windows
  lda ptr+1
  and #$1F
  sta $2006
  lda value
  sta $2006
  lda $2007
  lda $2007
  sta $2007
  inc ptr+1
  bne page
  inc passes
  jmp pass

nmi:
irq:
  rti

vectors nmi, reset, irq
