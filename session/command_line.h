// A program's command line read by the table of options (options.h), with
// getopt_long: --opt=value and --opt value, -- to end the options, -h and
// --help, --version, and every bad word refused with exit status 2, named as
// it was given and followed by "Try 'PROG --help'.".
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "session/options.h"
#include "session/window_keys.h"

namespace ulpa::session {

// What a program says of itself around its options.
struct ProgramText {
    Program program;
    std::string_view usage;     // the usage lines and what the program does, each line ending in \n
    std::string_view operands;  // what `--` lets begin with -: "FILE", "IN or OUT"
    std::size_t min_operands, max_operands;
    std::string_view too_few;   // the message for fewer operands than min
    std::string_view too_many;  // and for more than max
    std::string_view epilogue;  // after the options (may be empty), each line ending in \n
    std::span<const KeyRow> keys = {};  // the keys of its window, listed after the options
};

// Reads the command line into `options`. False when the program ends at
// once with `exit_code`: after the help or the version (0, or 1 when
// standard output cannot take it), or after a bad command line has been
// reported on standard error (2). Every program starts here, so this is also
// where the file-size limit's signal is set aside for good: a write past the
// limit fails (EFBIG) instead of ending the process.
bool read_command_line(const ProgramText& text, int argc, char** argv, Options& options, int& exit_code);

// The whole help: usage, the program's options from the table, the keys of
// its window, the epilogue, ulpa-sim's header lines, the exit statuses.
std::string help_text(const ProgramText& text);

// "PROG: message" and the hint on standard error; the exit status of a bad
// command line.
int usage_error(Program program, std::string_view message);

// "PROG: message" on standard error; `status`, for the program to end with.
int failed(Program program, int status, std::string_view message);

// Standard output flushed: true, or false after saying on standard error that
// it could not be written (a full disk, /dev/full).
bool output_written(Program program);

}  // namespace ulpa::session
