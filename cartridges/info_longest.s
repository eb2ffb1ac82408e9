; A header for the cartridge-information dialog that gives its longest
; texts: 255 PRG banks (4080 KB), 255 CHR banks (2040 KB), flags 6 = $2F
; (vertical mirroring, battery, trainer, four-screen memory) and mapper 34,
; the highest number that starts. The file holds far less than the header
; declares: the rest reads as zero, and so does the reset vector, whose
; program of zeros runs without ever stopping the emulation.

.include "reset.inc"

.segment "HEADER"
  .byte "NES", $1A, 255, 255, $2F, $20, 0, 0, 0, 0, 0, 0, 0, 0

.segment "CODE"
wait:
  jmp wait

vectors wait, wait, wait
