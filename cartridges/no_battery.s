; Mapper 0 without a battery: its cartridge RAM is never kept in a file.
.segment "HEADER"
  .byte "NES", $1A, 1, 1, $00, $00, 0, 0, 0, 0, 0, 0, 0, 0
.include "boot_counter.inc"
