; A header for the cartridge-information dialog: two 16 KB PRG banks, one
; 8 KB CHR bank, flags 6 = $01 (vertical mirroring, no battery, no trainer,
; no four-screen memory), mapper 0. The program only waits.

.include "reset.inc"

.segment "HEADER"
  .byte "NES", $1A, 2, 1, $01, $00, 0, 0, 0, 0, 0, 0, 0, 0

.segment "CODE"

reset:
  sei
  ldx #$FF
  txs
wait:
  jmp wait

nmi:
irq:
  rti

vectors nmi, reset, irq
