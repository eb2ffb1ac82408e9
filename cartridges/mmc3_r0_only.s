; ld65 configuration: bank_colours.cfg
; MMC3 without a write to the bank select: $8001 := 2 loads the register
; that the bank select chose when the board started (R0, both at program
; start and after mmc3_invert_on), so 2 KB bank 2 goes to $0000-$07FF when
; the cartridge starts without inversion. The background reads pattern
; table $0000: the picture shows 1 KB bank 2.
MAPPER = 4
BACKGROUND_TABLE = $00
.macro board_writes
  lda #2
  sta $8001
.endmacro
.include "bank_colours.inc"
