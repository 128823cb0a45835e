// ulpa's command line: its options, its FILE and its help.
#pragma once

#include <optional>
#include <string>

namespace ulpa::apps {

struct EditorCommandLine {
    std::optional<std::string> file;  // the picture to start with and save back to
    std::optional<std::string> record;  // --record FILE: the session as an ulpa-sim script
    bool undo = false;                  // --undo: Ctrl+Z and Ctrl+Y undo and redo strokes
};

// Reads the command line into `line`. False when the program ends at once
// with `exit_code`: after --help or --version (0), or after a bad command
// line has been reported on standard error (2).
bool read_editor_command_line(int argc, char** argv, EditorCommandLine& line, int& exit_code);

}  // namespace ulpa::apps
