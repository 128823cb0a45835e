// A host that keeps to the seam: it must compile, or the checks beside it
// would pass for any reason at all.
#include "machine/host.h"

namespace ulpa::machine {

void show_and_feed(Machine& pc) {
    const Vga& vga = video(pc);
    static_cast<void>(vga.at(0, 0) + vga.changes.rects().size());
    shown(pc);
    move_mouse(pc, 1, 2, 0);
    if (!key_buffer_full(pc)) type_key(pc, {27, 1});
    static_cast<void>(keys_waiting(pc));
    redirect_console(pc);
}

}  // namespace ulpa::machine
