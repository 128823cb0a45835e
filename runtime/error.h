// The run-time's failures, each with the message its report shows.
//
// A failure ends the program: nothing returns one to its caller. fail unwinds
// to run_program (program.h), which writes the run-time failure report and
// runs the end sequence. Nothing exits the process deep inside, so a whole run
// can happen in-process.
#pragma once

#include <cstdint>
#include <string_view>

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

// Where in the old run-time the failure is raised: the offset of the address
// its report names.
std::uint16_t raised_at(Error e);

// What fail throws, for run_program to catch.
struct Failure {
    Error error;
};

// End the program with the run-time failure report of `e`.
[[noreturn]] void fail(Error e);

}  // namespace ulpa::runtime
