// A program's run on the run-time, from its entry to the end sequence.
//
// The program ends by returning from its entry, by one of its own ends
// (end.h) or by a failure (error.h); each comes back here, which writes the
// failure report where there is one and runs the end sequence.
#pragma once

#include <string_view>

#include "machine/machine.h"

namespace ulpa::runtime {

// Runs `entry` on `pc` as a program of module `module` and returns its exit
// code (0, or 255 after a failure report). Exceptions that are not the
// program's own (a host giving up) pass through.
int run_program(machine::Machine& pc, std::string_view module, void (*entry)());

// The same with `entry(context)`: a program started from a value of its own.
// A plain function and a pointer rather than a std::function, because the
// entry is on the stack whenever the program waits, and the page suspends and
// resumes the stack only through the project's own functions (the library's
// are left out of that, hosts/web/CMakeLists.txt).
int run_program(machine::Machine& pc, std::string_view module, void (*entry)(const void* context),
                const void* context);

}  // namespace ulpa::runtime
