// The program's side reaching past the machine's services into its state.
#include "machine/machine.h"

void poke(ulpa::machine::Machine& pc) { pc.vga_.pixels[0] = 1; }
