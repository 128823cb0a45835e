// The program's own ends, short of a failure. Each unwinds to run_program
// (program.h), which runs the end sequence: the files closed, the key wait
// where the end asks for one, the text mode back.
#pragma once

namespace ulpa::runtime {

// What the two ends throw, for run_program to catch.
struct NormalEnd {};
struct BreakEnd {};

// The normal end: the end sequence without its key wait, exit code 0.
[[noreturn]] void normal_end();

// "*Break*" at the cursor, then the end sequence with its key wait, exit code 0.
[[noreturn]] void break_end();

}  // namespace ulpa::runtime
