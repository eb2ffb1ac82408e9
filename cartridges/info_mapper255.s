; The longest header texts with mapper 255, which no board handles: 255 PRG
; and 255 CHR banks declared, flags 6 = $FF (vertical mirroring, battery,
; trainer, four-screen memory). The cartridge loads but never starts.

.include "reset.inc"

.segment "HEADER"
  .byte "NES", $1A, 255, 255, $FF, $F0, 0, 0, 0, 0, 0, 0, 0, 0

.segment "CODE"
wait:
  jmp wait

vectors wait, wait, wait
