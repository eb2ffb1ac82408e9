; Arms the MMC3 scanline interrupt with interrupts enabled in the CPU, waits
; ten vertical blanks and reports through cartridge RAM ($6000 status, $DE
; $B0 $61 at $6001-$6003, text from $6004): status 0 and "no irq" when the
; IRQ handler never ran, status 1 and "irq taken" when it did.

.include "reset.inc"

.segment "HEADER"
  .byte "NES", $1A, 2, 1, $40, $00, 0, 0, 0, 0, 0, 0, 0, 0

.segment "ZEROPAGE"
irqs:   .res 1

.segment "CODE"

reset:
  reset_cpu
  lda #0
  sta irqs
  lda #$80
  sta $6000          ; running
  lda #$DE
  sta $6001
  lda #$B0
  sta $6002
  lda #$61
  sta $6003
  lda #0
  sta $6004

  ; Reload value 1, reload, and enable: the counter would expire on the
  ; second rendered line on the real board.
  lda #1
  sta $C001          ; latch, enable
  sta $C000          ; reload (disables)
  sta $C001          ; enable again
  lda #$18
  sta $2001          ; background and sprites on
  cli

  ldy #10
wait:
  bit $2002
  bpl wait
  dey
  bne wait

  sei
  ldx #0
  lda irqs
  bne taken
copy_none:
  lda none_text,x
  sta $6004,x
  beq done_none
  inx
  bne copy_none
done_none:
  lda #0
  sta $6000
  jmp forever
taken:
copy_taken:
  lda taken_text,x
  sta $6004,x
  beq done_taken
  inx
  bne copy_taken
done_taken:
  lda #1
  sta $6000
forever:
  jmp forever

irq:
  inc irqs
  sta $E000          ; acknowledge (disables), as a handler would
  rti

nmi:
  rti

none_text:  .byte "no irq", 0
taken_text: .byte "irq taken", 0

vectors nmi, reset, irq
