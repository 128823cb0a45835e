// The machine the running program is on, for every part of the run-time.
#pragma once

#include "machine/machine.h"

namespace ulpa::runtime {

namespace detail {
// Set by run_program (program.h) for the length of the run. Reached through
// pc() only; it is here so that pc() is inline: every pixel the arrow draws
// asks for it.
extern machine::Machine* running_machine;
}  // namespace detail

inline machine::Machine& pc() { return *detail::running_machine; }

}  // namespace ulpa::runtime
