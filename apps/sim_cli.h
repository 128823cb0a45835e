// ulpa-sim's command line: its options, its SCRIPT and its help.
#pragma once

#include <optional>
#include <string>

#include "hosts/sim/sim_host.h"

namespace ulpa::apps {

struct SimCommandLine {
    hosts::sim::Options options;
    std::string script_path;              // "-" for standard input
    std::optional<std::string> open_path;  // --open FILE
    bool undo = false;                     // --undo
};

// Reads the command line into `line`. False when the program ends at once
// with `exit_code`: after --help or --version (0), or after a bad command
// line has been reported on standard error (2).
bool read_sim_command_line(int argc, char** argv, SimCommandLine& line, int& exit_code);

}  // namespace ulpa::apps
