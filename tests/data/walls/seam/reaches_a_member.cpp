// A host that asks the machine for its adapter, as the program's side does.
#include "machine/host.h"

void poke(ulpa::machine::Machine& pc) { pc.adapter().plot(0, 0, 1); }
