// How a program on the run-time ends: failures, the end sequence, the entry.
//
// Failures end the program. Nothing here returns a failure to its caller: a
// failure unwinds to run_program, which writes the run-time failure report and
// runs the end sequence. Nothing exits the process deep inside, so a whole run
// can happen in-process.
#pragma once

#include <cstdint>
#include <string_view>

#include "machine/machine.h"

namespace ulpa::runtime {

enum class Error : std::uint8_t {
    IllegalFunctionCall,
    Overflow,
    TypeMismatch,
    DeviceUnavailable,
    PathNotFound,
    TooManyFiles,
    PathFileAccessError,
    PermissionDenied,
    DiskNotReady,
    DiskMediaError,
    DeviceFault,
    DeviceIoError,
    DiskFull,
};

// The message of a failure, as the report shows it ("Illegal function call").
std::string_view message(Error e);

// End the program with the run-time failure report of `e`.
[[noreturn]] void fail(Error e);

// The normal end: the end sequence without its key wait, exit code 0.
[[noreturn]] void normal_end();

// "*Break*" at the cursor, then the end sequence with its key wait, exit code 0.
[[noreturn]] void break_end();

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

namespace detail {
// Set by run_program for the length of the run. Reached through pc() only;
// it is here so that pc() is inline: every pixel the arrow draws asks for it.
extern machine::Machine* running_machine;
}  // namespace detail

// The machine the running program is on.
inline machine::Machine& pc() { return *detail::running_machine; }

}  // namespace ulpa::runtime
