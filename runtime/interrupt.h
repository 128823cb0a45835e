// Software interrupts with a register block, for the program's calls to
// resident drivers.
#pragma once

#include "machine/machine.h"

namespace ulpa::runtime {

// ax, bx, cx, dx, bp, si, di, flags.
using RegisterBlock = machine::Registers;

// Loads the registers from `in`, issues interrupt `number` and stores them
// into `out`. A number outside 0..255 issues nothing, leaves `out` as it was
// and is handed back as -1.
int software_interrupt(int number, const RegisterBlock& in, RegisterBlock& out);

}  // namespace ulpa::runtime
