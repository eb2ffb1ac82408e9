; The wait loop's flag is 1: the cartridge goes on and draws $2A (wait_flag.inc).
FLAG = 1
.include "wait_flag.inc"
