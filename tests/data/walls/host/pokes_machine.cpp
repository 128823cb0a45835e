// A host that reaches into the machine instead of using the seam's
// accessors: the wall check is run on it to show that it sees each way in.
#include "machine/machine.h"

void poke(ulpa::machine::Machine& pc, ulpa::machine::Machine* pc_) {
    pc.vga.pixels[0] = 1;
    pc.mouse.set(1, 2, 0);
    pc_->console_redirected = true;
    pc.keyboard
        .flush();
}
