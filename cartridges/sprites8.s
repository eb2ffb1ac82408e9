; 8x8 sprites: flips and the front-to-back order.
TALL = 0
.include "sprites.inc"
