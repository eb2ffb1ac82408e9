; The wait loop's flag is 0: the cartridge waits for good (wait_flag.inc).
FLAG = 0
.include "wait_flag.inc"
