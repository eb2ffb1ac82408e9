; Exercises the addressing modes and the stack, then reports through
; cartridge RAM: $6000 holds 0 when every check passed, else the number of
; the first check that failed; $6001 counts the checks that ran; $6002 is
; $A5 once the program has finished. Afterwards it loops, counting in $10.

.include "reset.inc"

.segment "HEADER"
  .byte "NES", $1A, 1, 1, $00, $00, 0, 0, 0, 0, 0, 0, 0, 0

.segment "ZEROPAGE"
ptr:    .res 2
count:  .res 1

.segment "CODE"

.macro check number, expected
  .local ok
  cmp #expected
  beq ok
  lda #number
  jmp fail
ok:
  inc $6001
.endmacro

reset:
  reset_cpu
  lda #0
  sta $6000
  sta $6001
  sta $6002

  ; immediate and zero page
  lda #$42
  sta $20
  lda #0
  lda $20
  check 1, $42

  ; zero page,X wraps inside zero page
  ldx #$30
  lda #$77
  sta $F0          ; $F0 + $30 = $120 wraps to $20
  sta $20
  lda #0
  lda $F0,x
  check 2, $77

  ; absolute and absolute,X / absolute,Y (work RAM seen four times)
  lda #$5A
  sta $0301
  lda #0
  lda $1301        ; mirror of $0301
  check 3, $5A
  ldx #1
  lda $0300,x
  check 4, $5A
  ldy #2
  lda #$C3
  sta $0400,y
  lda $0402
  check 5, $C3

  ; (zp,X) and (zp),Y
  lda #<$0450
  sta ptr
  lda #>$0450
  sta ptr+1
  lda #$99
  ldy #0
  sta (ptr),y
  ldx #0
  lda #0
  lda (ptr,x)
  check 6, $99
  ldy #$10
  lda #$3C
  sta (ptr),y      ; $0460
  lda $0460
  check 7, $3C

  ; the stack: PHA/PLA order and PHP/PLP
  lda #$11
  pha
  lda #$22
  pha
  pla
  check 8, $22
  pla
  check 9, $11
  lda #$C3
  pha
  plp
  php
  pla
  check 10, $E3    ; bit 5 is set by PLP

  ; JSR and RTS through the stack
  lda #0
  jsr add_five
  jsr add_five
  check 11, 10
  tsx
  txa
  check 12, $FF

  ; cartridge RAM at $6000-$7FFF
  lda #$E7
  sta $7FFF
  lda #0
  lda $7FFF
  check 13, $E7

  lda #0
  sta $6000
  jmp done

fail:
  sta $6000
done:
  lda #$A5
  sta $6002
forever:
  inc count
  lda count
  sta $10
  jmp forever

add_five:
  clc
  adc #5
  rts

nmi:
irq:
  rti

vectors nmi, reset, irq
