; A probe for play mode: the NMI of every vertical blank counts the frames
; and watches the Start button.
;   $0010-$0012  frames counted, 24 bits, low byte first (work RAM: a state
;                save shows it)
;   $6000-$6001  Start presses seen (frames on which Start went down), 16 bits
;   $6002-$6003  Start releases seen, 16 bits
;   $6004-$6006  frames counted, as at $0010
; The cartridge RAM is battery-backed, so the counts are in the battery file
; once the cartridge is closed. Every start clears them.

.include "reset.inc"

.segment "HEADER"
  .byte "NES", $1A, 1, 1, $02, $00, 0, 0, 0, 0, 0, 0, 0, 0

.segment "ZEROPAGE"
.res $10
frames: .res 3
start_was: .res 1

.segment "CODE"

reset:
  reset_cpu
  lda #0
  ldx #6
: sta $6000,x
  dex
  bpl :-
  sta frames
  sta frames+1
  sta frames+2
  sta start_was
  lda #$80
  sta $2000        ; NMI at every vertical blank
wait:
  jmp wait

nmi:
  inc frames
  bne :+
  inc frames+1
  bne :+
  inc frames+2
: lda frames
  sta $6004
  lda frames+1
  sta $6005
  lda frames+2
  sta $6006
  ; A, B, Select, then Start in bit 0 of the fourth read
  lda #1
  sta $4016
  lda #0
  sta $4016
  lda $4016
  lda $4016
  lda $4016
  lda $4016
  and #1
  cmp start_was
  beq done         ; no change
  sta start_was
  cmp #1
  bne released
  inc $6000
  bne done
  inc $6001
  jmp done
released:
  inc $6002
  bne done
  inc $6003
done:
  rti

irq:
  rti

vectors nmi, reset, irq
