// What every host is written against: the machine's seam (machine/host.h),
// its names at hand in the hosts' namespace, and the mouse as a host reports
// it to the machine.
#pragma once

#include <cstdint>

#include "machine/host.h"

namespace ulpa::hosts {
using namespace ulpa::machine;

// One reported state of the mouse, in screen pixels.
struct MouseState {
    int x = 0, y = 0;
    std::uint16_t buttons = 0;  // bit 0 left, bit 1 right, bit 2 middle
    bool operator==(const MouseState&) const = default;
};

}  // namespace ulpa::hosts
