; ld65 configuration: bank_colours.cfg
; MMC3: inversion on ($8000 := $80), then off again ($8000 := $00), then R0
; takes 2 KB bank 2, at $0000-$07FF. The background reads pattern table
; $0000: the picture shows 1 KB bank 2.
MAPPER = 4
BACKGROUND_TABLE = $00
.macro board_writes
  lda #$80
  sta $8000
  lda #$00
  sta $8000
  lda #2
  sta $8001
.endmacro
.include "bank_colours.inc"
