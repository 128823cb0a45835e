// The script language of the simulated PC: one command a line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/machine.h"

namespace ulpa::platform::sim {

struct Command {
    enum class Kind { Mouse, Pass, Key, Type, Shot, Dump } kind;
    int line = 0;
    int x = 0, y = 0;
    std::uint16_t buttons = 0;
    long long count = 0;         // pass
    std::vector<KeyPair> keys;   // key, type
    std::string file;            // shot, dump
};

struct ScriptError {
    int line;
    std::string message;
};

// Reads a whole script; on the first bad line, the error names it.
std::vector<Command> parse_script(std::string_view text, std::optional<ScriptError>& error);

}  // namespace ulpa::platform::sim
