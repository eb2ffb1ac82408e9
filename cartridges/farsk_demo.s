; Farsk demo cartridge (NROM-128, vertical mirroring).
;
; What it shows:
;   - a status bar in the top four tile rows that stays still, and a
;     playfield below it that scrolls sideways through a 512-pixel landscape.
;     The split is a $2005 write made as soon as the sprite-0 flag comes up;
;     sprite 0 is a blank tile sitting in the bar, so the flag rises at the
;     bar's last line.
;   - six bouncing balls and the word FARSK waving across the sky,
;   - a character moved by pad 1 (B held: twice as fast; A: next colour),
;   - a four-part tune on the four tone channels; each note sets the
;     channel's period registers and its volume (bits 0-2 of $4001, $4005,
;     $4009, $400D), and the volume falls a little while the note is held.
;   Start stops and restarts the scrolling, Select stops and restarts the
;   music. The bar shows the time in seconds, the character's position and
;   the scroll position, all rewritten every frame.
;
; The horizontal scroll only moves the playfield in whole tiles, and the
; base nametable that the playfield needs is also in force when the bar is
; drawn, so both nametables carry the same bar.

.segment "HEADER"
  .byte "NES", $1A
  .byte 1              ; 16 KB PRG
  .byte 1              ; 8 KB CHR
  .byte $01            ; mapper 0, vertical mirroring: $2000 and $2400 differ
  .byte $00
  .byte 0, 0, 0, 0, 0, 0, 0, 0

PPU_CTRL   = $2000
PPU_MASK   = $2001
PPU_STATUS = $2002
PPU_SCROLL = $2005
PPU_ADDR   = $2006
PPU_DATA   = $2007
OAM_DMA    = $4014
SND_STATUS = $4015
JOYPAD1    = $4016

CTRL_NMI   = $80       ; NMI at vertical blank; 8x8 sprites, both layers from $0000
MASK_SHOW  = $18       ; background and sprites shown

; Pad bits as read: A first, so after eight ROLs A is bit 7.
PAD_A      = $80
PAD_B      = $40
PAD_SELECT = $20
PAD_START  = $10
PAD_UP     = $08
PAD_DOWN   = $04
PAD_LEFT   = $02
PAD_RIGHT  = $01

BAR_LAST_LINE = 31     ; the bar is tile rows 0-3
PLAY_TOP      = 32     ; first line of the playfield
BALLS         = 6
LETTERS       = 5

; Where the bar's changing fields are (tile columns; rows 1 and 2).
TIME_COL   = 27
X_COL      = 5
Y_COL      = 12
SCROLL_COL = 27

; Sprite slots in the sprite page.
SPR_SPLIT  = 0
SPR_PLAYER = 1 * 4     ; four sprites, a 16x16 character
SPR_BALLS  = 5 * 4
SPR_WAVE   = 11 * 4

; Sprite tiles.
TILE_BLANK  = ' '
TILE_PLAYER = $80      ; $80-$83: top left, top right, bottom left, bottom right
TILE_BALL   = $84

.segment "ZEROPAGE"
nmi_count:   .res 1
ptr:         .res 2
tmp:         .res 1
count:       .res 1
note:        .res 1
reg:         .res 1
pad:         .res 1
pad_prev:    .res 1
pad_new:     .res 1
scroll_lo:   .res 1    ; playfield scroll 0-511
scroll_hi:   .res 1
scroll_on:   .res 1
player_x:    .res 1
player_y:    .res 1
player_pal:  .res 1
ball_x:      .res BALLS
ball_y:      .res BALLS
ball_dx:     .res BALLS
ball_dy:     .res BALLS
wave_x:      .res 1
wave_phase:  .res 1
frames60:    .res 1
time:        .res 4    ; seconds, four decimal digits, most significant first
music_on:    .res 1
ch_ptr_lo:   .res 4
ch_ptr_hi:   .res 4
ch_timer:    .res 4    ; frames until the next event
ch_hold:     .res 4    ; frames until the note is released
ch_level:    .res 4    ; volume now written, 0-7
ch_env:      .res 4    ; frames until the volume falls by one

.segment "BSS"
sprites:     .res 256  ; copied to sprite memory at every vertical blank

.segment "CODE"

reset:
  sei
  cld
  ldx #$FF
  txs
  lda #0
  sta PPU_CTRL
  sta PPU_MASK
  sta SND_STATUS

  ; Two vertical blanks before touching video memory.
  bit PPU_STATUS
: bit PPU_STATUS
  bpl :-
: bit PPU_STATUS
  bpl :-

  ; Work RAM to zero.
  lda #0
  tax
: sta $00,x
  sta $0100,x
  sta $0200,x
  sta $0300,x
  sta $0400,x
  sta $0500,x
  sta $0600,x
  sta $0700,x
  inx
  bne :-

  jsr load_palettes
  jsr load_nametables
  jsr init_objects
  jsr init_music

  ; Fill the sprite page once so that the first frame shows the objects.
  jsr build_sprites
  lda #>sprites
  sta OAM_DMA

  lda #1
  sta scroll_on
  sta music_on
  lda #CTRL_NMI
  sta PPU_CTRL
  lda #MASK_SHOW
  sta PPU_MASK

main_loop:
  ; Wait for the vertical blank's NMI, then for the bar's last line.
  lda nmi_count
: cmp nmi_count
  beq :-
: bit PPU_STATUS
  bvc :-
  ; Split: the playfield takes its own horizontal scroll from here down.
  lda scroll_lo
  sta PPU_SCROLL
  lda #0
  sta PPU_SCROLL

  ; The rest of the frame's work happens while the playfield is drawn.
  jsr read_pad
  jsr handle_buttons
  jsr move_player
  jsr move_balls
  jsr move_wave
  jsr advance_scroll
  jsr music_tick
  jsr tick_clock
  jsr build_sprites
  jmp main_loop

nmi:
  pha
  txa
  pha
  tya
  pha
  ; The bar is never scrolled.
  lda #0
  sta PPU_SCROLL
  sta PPU_SCROLL
  lda #>sprites
  sta OAM_DMA
  ; Bit 8 of the playfield scroll picks the base nametable.
  lda scroll_hi
  and #1
  ora #CTRL_NMI
  sta PPU_CTRL
  lda #$20
  jsr write_bar_fields
  lda #$24
  jsr write_bar_fields
  inc nmi_count
  pla
  tay
  pla
  tax
  pla
irq:
  rti

; Rewrites the time, the character's position and the scroll in the bar of
; the nametable whose high address byte is in A.
write_bar_fields:
  sta tmp
  sta PPU_ADDR
  lda #32 * 1 + TIME_COL
  sta PPU_ADDR
  ldx #0
: lda time,x
  clc
  adc #'0'
  sta PPU_DATA
  inx
  cpx #4
  bne :-
  lda tmp
  sta PPU_ADDR
  lda #32 * 2 + X_COL
  sta PPU_ADDR
  lda player_x
  jsr write_hex
  lda tmp
  sta PPU_ADDR
  lda #32 * 2 + Y_COL
  sta PPU_ADDR
  lda player_y
  jsr write_hex
  lda tmp
  sta PPU_ADDR
  lda #32 * 2 + SCROLL_COL
  sta PPU_ADDR
  lda scroll_hi
  tax
  lda hex_digits,x
  sta PPU_DATA
  lda scroll_lo
  ; falls through

; Two hexadecimal digits of A at the video-memory address.
write_hex:
  pha
  lsr a
  lsr a
  lsr a
  lsr a
  tax
  lda hex_digits,x
  sta PPU_DATA
  pla
  and #$0F
  tax
  lda hex_digits,x
  sta PPU_DATA
  rts

load_palettes:
  ; Sprite palettes first: the write to $3F10 also sets every entry that
  ; is a multiple of 4. The background palettes then follow, so that the
  ; bar keeps its black and palettes 1-3 their sky colour.
  lda #$3F
  sta PPU_ADDR
  lda #$10
  sta PPU_ADDR
  ldx #0
: lda palettes + 16,x
  sta PPU_DATA
  inx
  cpx #16
  bne :-
  lda #$3F
  sta PPU_ADDR
  lda #$00
  sta PPU_ADDR
  ldx #0
: lda palettes,x
  sta PPU_DATA
  inx
  cpx #16
  bne :-
  rts

; Both nametables: the same bar, then each its half of the landscape, then
; the same attributes.
load_nametables:
  ldx #0
@table:
  lda nametable_high,x
  sta PPU_ADDR
  lda #0
  sta PPU_ADDR
  ldy #0
: lda bar_rows,y
  sta PPU_DATA
  iny
  cpy #128
  bne :-
  lda #<landscape
  sta ptr
  lda #>landscape
  sta ptr + 1
  cpx #0
  beq :+
  lda #<(landscape + 32)
  sta ptr
  lda #>(landscape + 32)
  sta ptr + 1
: lda #26
  sta count
@row:
  ldy #0
: lda (ptr),y
  sta PPU_DATA
  iny
  cpy #32
  bne :-
  lda ptr
  clc
  adc #64
  sta ptr
  bcc :+
  inc ptr + 1
: dec count
  bne @row
  ldy #0
: lda attributes,y
  sta PPU_DATA
  iny
  cpy #64
  bne :-
  inx
  cpx #2
  bne @table
  rts

init_objects:
  ldx #0
: lda #$F0               ; below the picture: not shown
  sta sprites,x
  inx
  bne :-
  ldx #BALLS - 1
: lda ball_start_x,x
  sta ball_x,x
  lda ball_start_y,x
  sta ball_y,x
  lda ball_start_dx,x
  sta ball_dx,x
  lda ball_start_dy,x
  sta ball_dy,x
  dex
  bpl :-
  lda #120
  sta player_x
  lda #150
  sta player_y
  rts

read_pad:
  lda pad
  sta pad_prev
  lda #1
  sta JOYPAD1
  lda #0
  sta JOYPAD1
  ldx #8
: lda JOYPAD1
  lsr a
  rol pad
  dex
  bne :-
  lda pad_prev
  eor #$FF
  and pad
  sta pad_new
  rts

handle_buttons:
  lda pad_new
  and #PAD_A
  beq :+
  lda player_pal
  clc
  adc #1
  and #3
  sta player_pal
: lda pad_new
  and #PAD_START
  beq :+
  lda scroll_on
  eor #1
  sta scroll_on
: lda pad_new
  and #PAD_SELECT
  beq :+
  lda music_on
  eor #1
  sta music_on
  bne :+
  jsr silence
: rts

; Pad 1 moves the character inside the playfield.
move_player:
  lda #1
  bit pad
  bvc :+                 ; B (bit 6) doubles the speed
  lda #2
: sta tmp
  lda pad
  and #PAD_RIGHT
  beq :+
  lda player_x
  clc
  adc tmp
  cmp #241
  bcs :+
  sta player_x
: lda pad
  and #PAD_LEFT
  beq :+
  lda player_x
  sec
  sbc tmp
  bcc :+
  sta player_x
: lda pad
  and #PAD_DOWN
  beq :+
  lda player_y
  clc
  adc tmp
  cmp #224
  bcs :+
  sta player_y
: lda pad
  and #PAD_UP
  beq :+
  lda player_y
  sec
  sbc tmp
  cmp #PLAY_TOP
  bcc :+
  sta player_y
: rts

; Each ball moves by its speed and turns back at the playfield's edges.
move_balls:
  ldx #BALLS - 1
@ball:
  lda ball_x,x
  clc
  adc ball_dx,x
  cmp #248               ; past either side (a step left of 0 wraps high)
  bcc @x_ok
  lda ball_dx,x
  eor #$FF
  clc
  adc #1
  sta ball_dx,x
  lda ball_x,x
  clc
  adc ball_dx,x
@x_ok:
  sta ball_x,x
  lda ball_y,x
  clc
  adc ball_dy,x
  cmp #PLAY_TOP
  bcc @y_turn
  cmp #232
  bcc @y_ok
@y_turn:
  lda ball_dy,x
  eor #$FF
  clc
  adc #1
  sta ball_dy,x
  lda ball_y,x
  clc
  adc ball_dy,x
@y_ok:
  sta ball_y,x
  dex
  bpl @ball
  rts

move_wave:
  inc wave_x
  lda wave_phase
  clc
  adc #2
  and #63
  sta wave_phase
  rts

advance_scroll:
  lda scroll_on
  beq :+
  inc scroll_lo
  bne :+
  lda scroll_hi
  eor #1
  sta scroll_hi
: rts

tick_clock:
  inc frames60
  lda frames60
  cmp #60
  bne @done
  lda #0
  sta frames60
  ldx #3
: inc time,x
  lda time,x
  cmp #10
  bne @done
  lda #0
  sta time,x
  dex
  bpl :-
@done:
  rts

build_sprites:
  ; Sprite 0: a blank tile whose last line is the bar's last line.
  lda #BAR_LAST_LINE - 8
  sta sprites + SPR_SPLIT
  lda #TILE_BLANK
  sta sprites + SPR_SPLIT + 1
  lda #0
  sta sprites + SPR_SPLIT + 2
  sta sprites + SPR_SPLIT + 3

  ; The character, four sprites.
  lda player_y
  sta sprites + SPR_PLAYER + 0
  sta sprites + SPR_PLAYER + 4
  clc
  adc #8
  sta sprites + SPR_PLAYER + 8
  sta sprites + SPR_PLAYER + 12
  lda player_x
  sta sprites + SPR_PLAYER + 3
  sta sprites + SPR_PLAYER + 11
  clc
  adc #8
  sta sprites + SPR_PLAYER + 7
  sta sprites + SPR_PLAYER + 15
  ldx #3
: txa
  asl a
  asl a
  tay
  txa
  clc
  adc #TILE_PLAYER
  sta sprites + SPR_PLAYER + 1,y
  lda player_pal
  sta sprites + SPR_PLAYER + 2,y
  dex
  bpl :-

  ; The balls.
  ldx #0
  ldy #SPR_BALLS
: lda ball_y,x
  sta sprites,y
  lda #TILE_BALL
  sta sprites + 1,y
  lda ball_palette,x
  sta sprites + 2,y
  lda ball_x,x
  sta sprites + 3,y
  iny
  iny
  iny
  iny
  inx
  cpx #BALLS
  bne :-

  ; FARSK, each letter a little further along the wave.
  ldx #0
  ldy #SPR_WAVE
  lda wave_phase
  sta tmp
  lda wave_x
  sta count
: stx note
  ldx tmp
  lda sine,x
  clc
  adc #84
  sta sprites,y
  lda tmp
  clc
  adc #6
  and #63
  sta tmp
  ldx note
  lda title,x
  sta sprites + 1,y
  lda #3
  sta sprites + 2,y
  lda count
  sta sprites + 3,y
  clc
  adc #10
  sta count
  iny
  iny
  iny
  iny
  inx
  cpx #LETTERS
  bne :-
  rts

; ---------------------------------------------------------------------------
; Music. Each channel plays its own list of (note, length) pairs; a note of
; 0 is a rest and LOOP starts the list again. Lengths count eighths of
; TEMPO frames. A note writes the period (low byte, then the high bits,
; which is when the pitch changes), then the volume; a frame before the
; next event the volume goes to 0 so that repeated notes are heard as such.

TEMPO   = 8            ; frames per eighth (the ASLs in next_event rely on it)
LOOP    = $FF
REST    = 0
LOWEST_NOTE = 36       ; C2, the first entry of note_periods

init_music:
  lda #$0F
  sta SND_STATUS
  ldx #3
: txa
  asl a
  asl a
  tay
  lda #$30
  sta $4000,y
  lda #0
  sta $4001,y
  sta ch_level,x
  lda song_lo,x
  sta ch_ptr_lo,x
  lda song_hi,x
  sta ch_ptr_hi,x
  lda #1
  sta ch_timer,x
  dex
  bpl :-
  rts

silence:
  ldx #3
: txa
  asl a
  asl a
  tay
  lda #0
  sta ch_level,x
  sta $4001,y
  dex
  bpl :-
  rts

music_tick:
  lda music_on
  beq @done
  ldx #3
@channel:
  txa
  asl a
  asl a
  sta reg
  dec ch_timer,x
  bne @held
  jsr next_event
  jmp @next
@held:
  jsr hold_note
@next:
  dex
  bpl @channel
@done:
  rts

; X = channel, reg = its register offset.
next_event:
  lda ch_ptr_lo,x
  sta ptr
  lda ch_ptr_hi,x
  sta ptr + 1
  ldy #0
  lda (ptr),y
  cmp #LOOP
  bne :+
  lda song_lo,x
  sta ptr
  lda song_hi,x
  sta ptr + 1
  lda (ptr),y
: sta note
  iny
  lda (ptr),y
  asl a
  asl a
  asl a
  sta ch_timer,x
  lda ptr
  clc
  adc #2
  sta ch_ptr_lo,x
  lda ptr + 1
  adc #0
  sta ch_ptr_hi,x
  ; Held for the event less a frame, or at most the channel's hold.
  lda ch_timer,x
  sec
  sbc #1
  cmp hold_max,x
  bcc :+
  lda hold_max,x
: sta ch_hold,x
  lda note
  bne @play
  ldy reg
  lda #0
  sta ch_level,x
  sta $4001,y
  rts
@play:
  sec
  sbc #LOWEST_NOTE
  asl a
  tay
  lda note_periods,y
  sta tmp
  lda note_periods + 1,y
  ora #$08
  ldy reg
  pha
  lda tmp
  sta $4002,y
  pla
  sta $4003,y
  lda start_level,x
  sta ch_level,x
  sta $4001,y
  lda decay,x
  sta ch_env,x
  rts

; X = channel, reg = its register offset.
hold_note:
  lda ch_level,x
  beq @done
  ldy reg
  dec ch_hold,x
  bne :+
  lda #0
  sta ch_level,x
  sta $4001,y
  rts
: lda decay,x
  beq @done
  dec ch_env,x
  bne @done
  sta ch_env,x
  lda ch_level,x
  cmp floor,x
  beq @done
  bcc @done
  sbc #1
  sta ch_level,x
  sta $4001,y
@done:
  rts

; ---------------------------------------------------------------------------
.segment "RODATA"

hex_digits:
  .byte "0123456789ABCDEF"

nametable_high:
  .byte $20, $24

palettes:
  .byte $0F, $30, $27, $16   ; bar: black, white, orange, red
  .byte $21, $30, $31, $11   ; sky and clouds
  .byte $21, $1A, $0A, $2A   ; hills
  .byte $21, $17, $07, $1A   ; ground
  .byte $0F, $28, $16, $0F   ; character
  .byte $0F, $30, $16, $06   ; red balls
  .byte $0F, $30, $2A, $0A   ; green balls
  .byte $0F, $27, $12, $02   ; letters and blue balls

ball_start_x:  .byte 20, 60, 100, 140, 180, 220
ball_start_y:  .byte 40, 90, 140, 60, 180, 120
ball_start_dx: .byte 1, <-2, 1, 2, <-1, <-1
ball_start_dy: .byte 1, 1, <-1, <-2, 2, <-1
ball_palette:  .byte 1, 2, 3, 1, 2, 3

title:
  .byte "FARSK"

sine:   ; 20 * sin(2 pi k / 64)
  .byte 0, 2, 4, 6, 8, 9, 11, 13, 14, 15, 17, 18, 18, 19, 20, 20
  .byte 20, 20, 20, 19, 18, 18, 17, 15, 14, 13, 11, 9, 8, 6, 4, 2
  .byte <0, <-2, <-4, <-6, <-8, <-9, <-11, <-13, <-14, <-15, <-17, <-18, <-18, <-19, <-20, <-20
  .byte <-20, <-20, <-20, <-19, <-18, <-18, <-17, <-15, <-14, <-13, <-11, <-9, <-8, <-6, <-4, <-2

; The bar, 4 rows of 32 tiles; the fields are overwritten every frame.
.macro bar_row text
  .assert .strlen(text) = 32, error, "a bar row is 32 tiles"
  .byte text
.endmacro
bar_rows:
  bar_row "================================"
  bar_row "  FARSK DEMO          TIME:0000 "
  bar_row "  X:$00  Y:$00     SCROLL:$000  "
  bar_row "================================"

; The landscape, tile rows 4-29: columns 0-31 go to the nametable at $2000,
; columns 32-63 to the one at $2400. Every character is the tile of that
; code (see the tiles at the end).
.macro land text
  .assert .strlen(text) = 64, error, "a landscape row is 64 tiles"
  .byte text
.endmacro
landscape:
  land "                                                                "
  land "    (--)                         (-)                            "
  land "                 (---)                            (--)          "
  land "                                                                "
  land "  (-)                                  (----)                   "
  land "                          (--)                           (-)    "
  land "            (-)                                                 "
  land "                                                 (---)          "
  land "                                (-)                             "
  land "      (--)                                  (-)                 "
  land "                      (--)                                  (-) "
  land "                                                                "
  land "                                                                "
  land "                                      ^                         "
  land "                                     /%\                        "
  land "      ^                             /%%%\                       "
  land "     /%\                           /%%%%%\                      "
  land "    /%%%\                         /%%%%%%%\            ^        "
  land "   /%%%%%\          ^            /%%%%%%%%%\          /%\       "
  land "  /%%%%%%%\        /%\          /%%%%%%%%%%%\        /%%%\      "
  land " /%%%%%%%%%\      /%%%\        /%%%%%%%%%%%%%\      /%%%%%\     "
  land "/%%%%%%%%%%%\ ** /%%%%%\   ***/%%%%%%%%%%%%%%%\ *  /%%%%%%%\  * "
  land "___!_____!_______!______!____!______!_______!__!____!_______!___"
  land "#####@################@##################@###############@######"
  land "############@####################@################@#############"
  land "##@########################@#################@###############@##"

; Palettes per 4x4-tile area: bar 0, sky 1, hills 2, ground 3 (tile rows
; 24-25 are still hills, 26-27 ground).
attributes:
  .res 8, $00
  .res 24, $55
  .res 16, $AA
  .res 8, $FA
  .res 8, $FF

; ---------------------------------------------------------------------------
; The tune: C, A minor, F, G, eight bars, written for this tune.

; Note numbers C2 = 36 ... C7 = 96, A4 = 69.
.macro note_names octave
  .ident(.sprintf("C%d", octave))  = 12 * (octave + 1)
  .ident(.sprintf("Cs%d", octave)) = 12 * (octave + 1) + 1
  .ident(.sprintf("D%d", octave))  = 12 * (octave + 1) + 2
  .ident(.sprintf("Ds%d", octave)) = 12 * (octave + 1) + 3
  .ident(.sprintf("E%d", octave))  = 12 * (octave + 1) + 4
  .ident(.sprintf("F%d", octave))  = 12 * (octave + 1) + 5
  .ident(.sprintf("Fs%d", octave)) = 12 * (octave + 1) + 6
  .ident(.sprintf("G%d", octave))  = 12 * (octave + 1) + 7
  .ident(.sprintf("Gs%d", octave)) = 12 * (octave + 1) + 8
  .ident(.sprintf("A%d", octave))  = 12 * (octave + 1) + 9
  .ident(.sprintf("As%d", octave)) = 12 * (octave + 1) + 10
  .ident(.sprintf("B%d", octave))  = 12 * (octave + 1) + 11
.endmacro
.repeat 6, octave
  note_names octave + 2
.endrepeat

; Tone period per note from C2: the tone channels sound at
; 1789773 / 16 / (period + 1) Hz, whole hertz; each period is the one whose
; frequency lies nearest to the equal-tempered note.
note_periods:
  .word 1694, 1598, 1511, 1415, 1347, 1271, 1202, 1129  ; C2 - G2
  .word 1065, 1007,  947,  902,  847,  799,  755,  712  ; G#2 - D#3
  .word  673,  635,  601,  567,  535,  506,  478,  451  ; E3 - B3
  .word  425,  402,  379,  358,  337,  319,  301,  284  ; C4 - G4
  .word  268,  253,  239,  225,  213,  201,  189,  179  ; G#4 - D#5
  .word  169,  159,  150,  142,  134,  126,  119,  112  ; E5 - B5
  .word  106,  100,   94,   89,   84,   79,   75,   70  ; C6 - G6
  .word   66,   63,   59,   56,   52                    ; G#6 - C7

song_lo: .byte <melody, <arpeggio, <bass, <ticks
song_hi: .byte >melody, >arpeggio, >bass, >ticks
start_level: .byte 7, 4, 6, 5
decay:       .byte 8, 12, 0, 0   ; frames per volume step down; 0: steady
floor:       .byte 4, 2, 6, 5
hold_max:    .byte 255, 255, 255, 2

melody:
  .byte E5, 2, G5, 1, E5, 1, C5, 2, D5, 1, E5, 1
  .byte A4, 2, C5, 1, E5, 1, A5, 3, G5, 1
  .byte F5, 2, A5, 1, F5, 1, C5, 2, D5, 1, F5, 1
  .byte G5, 2, B5, 1, D6, 1, G5, 3, REST, 1
  .byte C6, 2, B5, 1, A5, 1, G5, 2, E5, 2
  .byte A5, 2, G5, 1, E5, 1, C5, 2, E5, 2
  .byte F5, 1, G5, 1, A5, 2, G5, 1, F5, 1, E5, 1, D5, 1
  .byte B4, 2, D5, 2, G5, 3, REST, 1
  .byte LOOP

arpeggio:
  .byte C4, 1, E4, 1, G4, 1, E4, 1, C4, 1, E4, 1, G4, 1, E4, 1
  .byte A3, 1, C4, 1, E4, 1, C4, 1, A3, 1, C4, 1, E4, 1, C4, 1
  .byte F3, 1, A3, 1, C4, 1, A3, 1, F3, 1, A3, 1, C4, 1, A3, 1
  .byte G3, 1, B3, 1, D4, 1, B3, 1, G3, 1, B3, 1, D4, 1, B3, 1
  .byte LOOP

bass:
  .byte C3, 2, C3, 2, G2, 2, C3, 2
  .byte A2, 2, A2, 2, E2, 2, A2, 2
  .byte F2, 2, F2, 2, C3, 2, F2, 2
  .byte G2, 2, G2, 2, D3, 2, G2, 2
  .byte LOOP

ticks:
  .byte G6, 1, REST, 1, C7, 1, REST, 1, G6, 1, REST, 1, C7, 1, C7, 1
  .byte LOOP

; ---------------------------------------------------------------------------
.segment "VECTORS"
  .word nmi, reset, irq

; ---------------------------------------------------------------------------
; Tiles. Each tile is drawn row by row: "." is colour 0, "1" (or "#"), "2"
; and "3" the colours 1-3 of the palette it is shown with. Background and
; sprites share this pattern table; text tiles sit at their character codes.
.segment "CHARS"

tile_row .set 0
.macro row pixels
  .assert .strlen(pixels) = 8, error, "a tile row is 8 pixels"
  .local lo, hi, pixel_char, pixel
  lo .set 0
  hi .set 0
  .repeat 8, i
    pixel_char .set .strat(pixels, i)
    pixel .set ((pixel_char = '1') | (pixel_char = '#')) + (pixel_char = '2') * 2 + (pixel_char = '3') * 3
    lo .set lo | ((pixel & 1) << (7 - i))
    hi .set hi | ((pixel >> 1) << (7 - i))
  .endrepeat
  .ident(.sprintf("tile_lo%d", tile_row)) .set lo
  .ident(.sprintf("tile_hi%d", tile_row)) .set hi
  tile_row .set tile_row + 1
  .if tile_row = 8
    .repeat 8, r
      .byte .ident(.sprintf("tile_lo%d", r))
    .endrepeat
    .repeat 8, r
      .byte .ident(.sprintf("tile_hi%d", r))
    .endrepeat
    tile_row .set 0
  .endif
.endmacro

; Moves on to tile number n; the tiles skipped stay blank.
chr_start:
.macro at_tile n
  .assert tile_row = 0, error, "the previous tile is not finished"
  .assert (n) * 16 >= * - chr_start, error, "tiles out of order"
  .res (n) * 16 - (* - chr_start)
.endmacro

; Tile 0 and the space are blank.

  at_tile '!'            ; grass with a tuft
  row "3..3..3."
  row "33.33.33"
  row "33333333"
  row "33333333"
  row "13111331"
  row "11112111"
  row "11111111"
  row "22222222"

  at_tile '#'            ; bricks
  row "11111112"
  row "11111112"
  row "11111112"
  row "22222222"
  row "11121111"
  row "11121111"
  row "11121111"
  row "22222222"

  at_tile '$'
  row "...#...."
  row "..####.."
  row ".#.#...."
  row "..###..."
  row "...#.#.."
  row ".####..."
  row "...#...."
  row "........"

  at_tile '%'         ; hill
  row "11111111"
  row "11111111"
  row "11121111"
  row "11111111"
  row "11111111"
  row "12111111"
  row "11111111"
  row "11111211"

  at_tile '('         ; cloud, left end
  row "........"
  row ".....11."
  row "...11111"
  row "..111111"
  row ".1111111"
  row "11111111"
  row ".2222222"
  row "........"

  at_tile ')'         ; cloud, right end
  row "........"
  row "11......"
  row "1111...."
  row "11111..."
  row "111111.."
  row "1111111."
  row "222222.."
  row "........"

  at_tile '*'         ; bush
  row "........"
  row "..3333.."
  row ".331113."
  row "33111112"
  row "31111112"
  row "31112112"
  row "31111112"
  row ".222222."

  at_tile '-'         ; cloud
  row "..11...."
  row ".1111.11"
  row "11111111"
  row "11111111"
  row "11111111"
  row "11111111"
  row "22222222"
  row "........"

  at_tile '/'         ; hill, rising slope
  row ".......3"
  row "......31"
  row ".....311"
  row "....3111"
  row "...31111"
  row "..311211"
  row ".3111111"
  row "31111111"

  at_tile '0'
  row "..###..."
  row ".#...#.."
  row ".#..##.."
  row ".#.#.#.."
  row ".##..#.."
  row ".#...#.."
  row "..###..."
  row "........"

  at_tile '1'
  row "...#...."
  row "..##...."
  row "...#...."
  row "...#...."
  row "...#...."
  row "...#...."
  row "..###..."
  row "........"

  at_tile '2'
  row "..###..."
  row ".#...#.."
  row ".....#.."
  row "...##..."
  row "..#....."
  row ".#......"
  row ".#####.."
  row "........"

  at_tile '3'
  row ".####..."
  row ".....#.."
  row ".....#.."
  row "..###..."
  row ".....#.."
  row ".....#.."
  row ".####..."
  row "........"

  at_tile '4'
  row "....#..."
  row "...##..."
  row "..#.#..."
  row ".#..#..."
  row ".#####.."
  row "....#..."
  row "....#..."
  row "........"

  at_tile '5'
  row ".#####.."
  row ".#......"
  row ".####..."
  row ".....#.."
  row ".....#.."
  row ".#...#.."
  row "..###..."
  row "........"

  at_tile '6'
  row "...##..."
  row "..#....."
  row ".#......"
  row ".####..."
  row ".#...#.."
  row ".#...#.."
  row "..###..."
  row "........"

  at_tile '7'
  row ".#####.."
  row ".....#.."
  row "....#..."
  row "...#...."
  row "..#....."
  row "..#....."
  row "..#....."
  row "........"

  at_tile '8'
  row "..###..."
  row ".#...#.."
  row ".#...#.."
  row "..###..."
  row ".#...#.."
  row ".#...#.."
  row "..###..."
  row "........"

  at_tile '9'
  row "..###..."
  row ".#...#.."
  row ".#...#.."
  row "..####.."
  row ".....#.."
  row "....#..."
  row "..##...."
  row "........"

  at_tile ':'
  row "........"
  row "...#...."
  row "...#...."
  row "........"
  row "...#...."
  row "...#...."
  row "........"
  row "........"

  at_tile '='         ; bar border
  row "........"
  row "22222222"
  row "33333333"
  row "........"
  row "........"
  row "33333333"
  row "22222222"
  row "........"

  at_tile '@'         ; stone in the bricks
  row "11111112"
  row "11222112"
  row "12333212"
  row "12332212"
  row "11222112"
  row "11121111"
  row "11121111"
  row "22222222"

  at_tile 'A'
  row "..###..."
  row ".#...#.."
  row ".#...#.."
  row ".#####.."
  row ".#...#.."
  row ".#...#.."
  row ".#...#.."
  row "........"

  at_tile 'B'
  row ".####..."
  row ".#...#.."
  row ".#...#.."
  row ".####..."
  row ".#...#.."
  row ".#...#.."
  row ".####..."
  row "........"

  at_tile 'C'
  row "..###..."
  row ".#...#.."
  row ".#......"
  row ".#......"
  row ".#......"
  row ".#...#.."
  row "..###..."
  row "........"

  at_tile 'D'
  row ".###...."
  row ".#..#..."
  row ".#...#.."
  row ".#...#.."
  row ".#...#.."
  row ".#..#..."
  row ".###...."
  row "........"

  at_tile 'E'
  row ".#####.."
  row ".#......"
  row ".#......"
  row ".####..."
  row ".#......"
  row ".#......"
  row ".#####.."
  row "........"

  at_tile 'F'
  row ".#####.."
  row ".#......"
  row ".#......"
  row ".####..."
  row ".#......"
  row ".#......"
  row ".#......"
  row "........"

  at_tile 'G'
  row "..###..."
  row ".#...#.."
  row ".#......"
  row ".#.###.."
  row ".#...#.."
  row ".#...#.."
  row "..####.."
  row "........"

  at_tile 'H'
  row ".#...#.."
  row ".#...#.."
  row ".#...#.."
  row ".#####.."
  row ".#...#.."
  row ".#...#.."
  row ".#...#.."
  row "........"

  at_tile 'I'
  row "..###..."
  row "...#...."
  row "...#...."
  row "...#...."
  row "...#...."
  row "...#...."
  row "..###..."
  row "........"

  at_tile 'J'
  row "...###.."
  row "....#..."
  row "....#..."
  row "....#..."
  row "....#..."
  row ".#..#..."
  row "..##...."
  row "........"

  at_tile 'K'
  row ".#...#.."
  row ".#..#..."
  row ".#.#...."
  row ".##....."
  row ".#.#...."
  row ".#..#..."
  row ".#...#.."
  row "........"

  at_tile 'L'
  row ".#......"
  row ".#......"
  row ".#......"
  row ".#......"
  row ".#......"
  row ".#......"
  row ".#####.."
  row "........"

  at_tile 'M'
  row ".#...#.."
  row ".##.##.."
  row ".#.#.#.."
  row ".#.#.#.."
  row ".#...#.."
  row ".#...#.."
  row ".#...#.."
  row "........"

  at_tile 'N'
  row ".#...#.."
  row ".#...#.."
  row ".##..#.."
  row ".#.#.#.."
  row ".#..##.."
  row ".#...#.."
  row ".#...#.."
  row "........"

  at_tile 'O'
  row "..###..."
  row ".#...#.."
  row ".#...#.."
  row ".#...#.."
  row ".#...#.."
  row ".#...#.."
  row "..###..."
  row "........"

  at_tile 'P'
  row ".####..."
  row ".#...#.."
  row ".#...#.."
  row ".####..."
  row ".#......"
  row ".#......"
  row ".#......"
  row "........"

  at_tile 'Q'
  row "..###..."
  row ".#...#.."
  row ".#...#.."
  row ".#...#.."
  row ".#.#.#.."
  row ".#..#..."
  row "..##.#.."
  row "........"

  at_tile 'R'
  row ".####..."
  row ".#...#.."
  row ".#...#.."
  row ".####..."
  row ".#.#...."
  row ".#..#..."
  row ".#...#.."
  row "........"

  at_tile 'S'
  row "..####.."
  row ".#......"
  row ".#......"
  row "..###..."
  row ".....#.."
  row ".....#.."
  row ".####..."
  row "........"

  at_tile 'T'
  row ".#####.."
  row "...#...."
  row "...#...."
  row "...#...."
  row "...#...."
  row "...#...."
  row "...#...."
  row "........"

  at_tile 'U'
  row ".#...#.."
  row ".#...#.."
  row ".#...#.."
  row ".#...#.."
  row ".#...#.."
  row ".#...#.."
  row "..###..."
  row "........"

  at_tile 'V'
  row ".#...#.."
  row ".#...#.."
  row ".#...#.."
  row ".#...#.."
  row ".#...#.."
  row "..#.#..."
  row "...#...."
  row "........"

  at_tile 'W'
  row ".#...#.."
  row ".#...#.."
  row ".#...#.."
  row ".#.#.#.."
  row ".#.#.#.."
  row ".#.#.#.."
  row "..#.#..."
  row "........"

  at_tile 'X'
  row ".#...#.."
  row ".#...#.."
  row "..#.#..."
  row "...#...."
  row "..#.#..."
  row ".#...#.."
  row ".#...#.."
  row "........"

  at_tile 'Y'
  row ".#...#.."
  row ".#...#.."
  row "..#.#..."
  row "...#...."
  row "...#...."
  row "...#...."
  row "...#...."
  row "........"

  at_tile 'Z'
  row ".#####.."
  row ".....#.."
  row "....#..."
  row "...#...."
  row "..#....."
  row ".#......"
  row ".#####.."
  row "........"

  at_tile '\'         ; hill, falling slope
  row "2......."
  row "12......"
  row "112....."
  row "1112...."
  row "11112..."
  row "111112.."
  row "1111112."
  row "11111112"

  at_tile '^'         ; hilltop
  row "........"
  row "...33..."
  row "..3112.."
  row "..3112.."
  row ".311112."
  row ".311112."
  row "31111112"
  row "31111111"

  at_tile '_'         ; grass
  row "3.33.3.3"
  row "33333333"
  row "33333333"
  row "13313133"
  row "11111111"
  row "11121111"
  row "11111111"
  row "22222222"

  at_tile TILE_PLAYER    ; the character, top left
  row ".....333"
  row "...33111"
  row "..311111"
  row ".3111111"
  row ".3111331"
  row "31111331"
  row "31111331"
  row "31111111"

  at_tile TILE_PLAYER + 1 ; top right
  row "333....."
  row "11133..."
  row "111113.."
  row "1111113."
  row "1331113."
  row "13311113"
  row "13311113"
  row "11111113"

  at_tile TILE_PLAYER + 2 ; bottom left
  row "31221111"
  row "31221111"
  row "31113111"
  row ".3111333"
  row ".3111111"
  row "..331111"
  row ".3222333"
  row ".33333.."

  at_tile TILE_PLAYER + 3 ; bottom right
  row "11112213"
  row "11112213"
  row "11131113"
  row "3331113."
  row "1111113."
  row "111133.."
  row "3332223."
  row "..33333."

  at_tile TILE_BALL
  row "..3333.."
  row ".322223."
  row "32212223"
  row "32112223"
  row "32222223"
  row "32222233"
  row ".322333."
  row "..3333.."
