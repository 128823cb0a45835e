// A host that stores into video memory through the screen it may only read.
#include "machine/host.h"

void poke(ulpa::machine::Machine& pc) { ulpa::machine::video(pc).pixels[0] = 1; }
