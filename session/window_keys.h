// The keys and buttons of the editor's window, each said once: for the help
// of `ulpa`, its manual page and the guide that the full screen shows.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace ulpa::session {

struct KeyRow {
    std::string_view keys;   // as the help names them: "S, T"
    std::string_view help;   // what they do, one line wrapped where the help shows it
    std::string_view guide;  // its words in the key guide ("S or T saves"); empty for none
    bool with_undo = false;  // only with --undo
};

// In the order the help lists them.
std::span<const KeyRow> window_keys();

// The key guide on one line: each row's words, those of undo only `with_undo`.
std::string key_guide(bool with_undo);

}  // namespace ulpa::session
