; $2007 reads and writes: the $FF answer to the first read after $2006,
; nametable mirroring (vertical: $2000/$2800 and $2400/$2C00), palette
; entries 0 and 16, CHR-ROM reads and the step of 32. Results go to
; cartridge RAM:
;   $6000/$6001  read $2108 after writing $55 there: $FF, $55
;   $6002/$6003  read $2908, its mirror: $FF, $55
;   $6004        $2405 after writing $66 to $2C05
;   $6005/$6006  $2005 and $3005 after writing $77 to $3005
;   $6007        $3F1C after $3F00 := $0F
;   $6008/$6009  $3F00 and $3F04 after $3F04 := $30
;   $600A/$600B  $3F04 and $3F1C after $3F10 := $21
;   $600C/$600D  pattern byte $0123 (CHR-ROM $A7), before and after
;                writing $11 there
;   $600E        the third read from $3F00: entry 1 ($2C)
;   $600F        $A5 when done
; With control bit 2 set, $01, $02, $03 go to $2200, $2220, $2240, and
; reads from $2000 step by 32 too:
;   $6010-$6012  $FF, then $B1 and $B2 written to $2000 and $2020
; (the VRAM address is $2040 afterwards). Last, $2005 gets $40, then (after
; a $2002 read) $20, then $0A and $FA.

MIRRORING = 1
.include "picture.inc"

.macro write_at hi, lo, value
  set_address hi, lo
  lda #value
  sta $2007
.endmacro

.macro read_at hi, lo
  set_address hi, lo
  lda $2007
.endmacro

.segment "CODE"
reset:
  startup
  write_at $21, $08, $55
  read_at $21, $08
  sta $6000
  lda $2007
  sta $6001
  read_at $29, $08
  sta $6002
  lda $2007
  sta $6003

  write_at $2C, $05, $66
  read_at $24, $05
  lda $2007
  sta $6004
  write_at $30, $05, $77
  read_at $20, $05
  lda $2007
  sta $6005
  read_at $30, $05
  lda $2007
  sta $6006

  write_at $3F, $01, $2C
  write_at $3F, $00, $0F
  read_at $3F, $1C
  lda $2007
  sta $6007
  write_at $3F, $04, $30
  read_at $3F, $00
  lda $2007
  sta $6008
  read_at $3F, $04
  lda $2007
  sta $6009
  write_at $3F, $10, $21
  read_at $3F, $04
  lda $2007
  sta $600A
  read_at $3F, $1C
  lda $2007
  sta $600B

  read_at $01, $23
  lda $2007
  sta $600C
  write_at $01, $23, $11
  read_at $01, $23
  lda $2007
  sta $600D

  read_at $3F, $00
  lda $2007
  lda $2007
  sta $600E

  lda #$04
  sta $2000
  set_address $22, $00
  ldx #1
  stx $2007
  inx
  stx $2007
  inx
  stx $2007
  lda #0
  sta $2000

  write_at $20, $00, $B1
  write_at $20, $20, $B2
  lda #$04
  sta $2000
  read_at $20, $00
  sta $6010
  lda $2007
  sta $6011
  lda $2007
  sta $6012
  lda #0
  sta $2000

  lda #$40
  sta $2005
  lda $2002
  lda #$20
  sta $2005
  lda #$0A
  sta $2005
  lda #$FA
  sta $2005

  lda #$A5
  sta $600F
forever:
  jmp forever

nmi:
irq:
  rti

vectors nmi, reset, irq

.segment "CHARS"
  .res $0123, $00
  .byte $A7
