; A cartridge of mapper number 255, which no board handles.
.segment "HEADER"
  .byte "NES", $1A, 1, 1, $F0, $F0, 0, 0, 0, 0, 0, 0, 0, 0
.include "boot_counter.inc"
