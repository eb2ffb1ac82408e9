; Mapper 0 with battery-backed cartridge RAM that the game never stops
; writing: at every reset it counts a start at $6000, then it counts on at
; $6001 (low) and $6002 (high) for as long as it runs, so its RAM never
; stays the same for long.

.include "reset.inc"

.segment "HEADER"
  .byte "NES", $1A, 1, 1, $02, $00, 0, 0, 0, 0, 0, 0, 0, 0

.segment "CODE"

reset:
  reset_cpu
  inc $6000
loop:
  inc $6001
  bne loop
  inc $6002
  jmp loop

nmi:
irq:
  rti

vectors nmi, reset, irq
