// ulpa-view's command line: its options, its FILE and its help.
#pragma once

#include <optional>
#include <string>

namespace ulpa::apps {

struct ViewCommandLine {
    std::string file = "ulpa.bas";
    bool check = false;               // --check: only check FILE
    std::optional<std::string> png;   // --png OUT.png
    int scale = 1;                    // --scale N, with --png
};

// Reads the command line into `line`. False when the program ends at once
// with `exit_code`: after --help or --version (0), or after a bad command
// line has been reported on standard error (2).
bool read_view_command_line(int argc, char** argv, ViewCommandLine& line, int& exit_code);

}  // namespace ulpa::apps
