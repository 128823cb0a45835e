/*
 * Keeps the exit statuses in one table and writes a program's share of it as help text. Rows are
 * picked by their program bits, so a new row appears in the help of just the programs it names.
 */
#include "session/exit_status.h"

#include "session/help_layout.h"

namespace ulpa::session {

namespace {

const ExitRow kExitTable[] = {
    {kDone, "done: the program did all it was asked to", kCommandLines},
    {kNotWritten, "an output could not be written: standard output, a file it writes, or a window it shows",
     kCommandLines},
    {kRefused, "a bad command line, or an input that cannot be read or is refused", kCommandLines},
    {kScriptRanOut, "the script ran out while the editor was still running", static_cast<unsigned>(Program::Sim)},
    {kFailureReport, "the editor ended with a failure report", Program::Ulpa | Program::Sim},
};

}  // namespace

std::span<const ExitRow> exit_table() { return kExitTable; }

std::string exit_status_help(Program program) {
    std::string out = "Exit status:\n";
    // Width 3 fits the longest status, 255, so every meaning starts in the same column.
    for (const ExitRow& row : kExitTable)
        if (takes(row.programs, program)) append_entry(out, std::to_string(row.status), 3, row.meaning);
    return out;
}

}  // namespace ulpa::session
