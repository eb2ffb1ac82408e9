; ld65 configuration: bank_colours.cfg
; Mapper 18: the low half of the CHR register at $0000 ($A000 := 2) on a
; register that starts at 0: the picture shows 1 KB bank 2.
MAPPER = 18
BACKGROUND_TABLE = $00
.macro board_writes
  lda #2
  sta $A000
.endmacro
.include "bank_colours.inc"
