; ld65 configuration: bank_colours.cfg
; MMC3: the bank select switches CHR inversion on ($80, R0) and R0 takes
; 2 KB bank 4, which therefore lands at $1000-$17FF. The background reads
; pattern table $1000: the picture shows 1 KB bank 4.
MAPPER = 4
BACKGROUND_TABLE = $10
.macro board_writes
  lda #$80
  sta $8000
  lda #4
  sta $8001
.endmacro
.include "bank_colours.inc"
