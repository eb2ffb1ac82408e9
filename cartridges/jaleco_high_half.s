; ld65 configuration: bank_colours.cfg
; Mapper 18: the high half of the CHR register at $0000 ($A001 := 1) makes
; it $10: the picture shows 1 KB bank 16.
MAPPER = 18
BACKGROUND_TABLE = $00
.macro board_writes
  lda #1
  sta $A001
.endmacro
.include "bank_colours.inc"
