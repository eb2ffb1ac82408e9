; ld65 configuration: bank_colours.cfg
; Mapper 3 with three 8 KB CHR banks selects bank 1: the picture shows 1 KB
; bank 8, the first of 8 KB bank 1.
MAPPER = 3
BACKGROUND_TABLE = $00
.macro board_writes
  lda #1
  sta $8000
.endmacro
.include "bank_colours.inc"
