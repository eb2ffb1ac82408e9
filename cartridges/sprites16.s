; 8x16 sprites: flips across the tile pair and the front-to-back order.
TALL = 1
.include "sprites.inc"
