; A cartridge for the front end's commands: it counts its starts in battery
; RAM and the vertical blanks in work RAM, and notes every NMI that arrives
; while the CPU stands at the reset vector.
;   $6000  starts since the battery RAM was cleared (battery-backed)
;   $10    main-loop turns
;   $11    NMIs taken at the reset vector (a reset that did not start clean)
;   $12    NMIs taken

.include "reset.inc"

.segment "HEADER"
  .byte "NES", $1A, 1, 1, $02, $00, 0, 0, 0, 0, 0, 0, 0, 0

.segment "CODE"

reset:
  reset_cpu
  inc $6000
  lda #$80
  sta $2000
loop:
  inc $10
  jmp loop

; The pushed return address lies at $0102,X (low) and $0103,X (high) once
; TSX has read the stack pointer.
nmi:
  tsx
  lda $0103,x
  cmp #>reset
  bne counted
  lda $0102,x
  cmp #<reset
  bne counted
  inc $11
counted:
  inc $12
  rti

irq:
  rti

vectors nmi, reset, irq
