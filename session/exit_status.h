// What each exit status means, one meaning a number, the same in every
// program; each program's help and manual page list the rows it can end with.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "session/options.h"

namespace ulpa::session {

enum ExitStatus : int {
    kDone = 0,
    kNotWritten = 1,
    kRefused = 2,
    kScriptRanOut = 3,
    kFailureReport = 255,
};

struct ExitRow {
    ExitStatus status;
    // Plain words, no option names: the manual pages begin each entry with
    // this sentence, and add their own details after it.
    std::string_view meaning;
    unsigned programs;  // Program bits: who can end with it
};

std::span<const ExitRow> exit_table();

// "Exit status:" and the program's rows, as its help ends.
std::string exit_status_help(Program program);

}  // namespace ulpa::session
