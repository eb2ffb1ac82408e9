; Mapper 0 with battery-backed cartridge RAM (flags 6 bit 1).
.segment "HEADER"
  .byte "NES", $1A, 1, 1, $02, $00, 0, 0, 0, 0, 0, 0, 0, 0
.include "boot_counter.inc"
