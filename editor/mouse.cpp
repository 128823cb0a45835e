// The editor's only access to the mouse: the driver behind interrupt 33h.
#include "editor/state.h"

namespace ulpa::editor {

namespace {

constexpr int kMouseInterrupt = 0x33;

// Registers the caller leaves unset go in with whatever state.in last held.
void call_driver() { runtime::software_interrupt(kMouseInterrupt, state.in, state.out); }

}  // namespace

void mouse_reset() {
    state.in.ax = 0;
    call_driver();
    // Start-up goes on only if this is -1, the driver's answer when a mouse is installed.
    state.mouse_present = state.out.ax;
}

void mouse_status() {
    state.in.ax = 3;
    call_driver();
    state.buttons = static_cast<std::uint16_t>(state.out.bx);
    state.x = state.out.cx;
    state.y = state.out.dx;
}

void mouse_limits(std::int16_t xmin, std::int16_t xmax, std::int16_t ymin, std::int16_t ymax) {
    state.in.ax = 7;
    state.in.cx = xmin;
    state.in.dx = xmax;
    call_driver();
    // The vertical range reuses cx and dx, so the horizontal call must come before they are
    // overwritten.
    state.in.ax = 8;
    state.in.cx = ymin;
    state.in.dx = ymax;
    call_driver();
}

}  // namespace ulpa::editor
