// ulpa-sim's script reader on arbitrary bytes, one command a call: it either
// reads the script or names a line of it that is wrong, with a message that
// shows no control character; it never crashes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>

#include "hosts/sim/script.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using ulpa::hosts::sim::Command;
    const std::string text(reinterpret_cast<const char*>(data), size);
    int lines = 0;
    for (char c : text) lines += c == '\n';
    if (!text.empty() && text.back() != '\n') ++lines;

    std::istringstream in(text);
    ulpa::hosts::sim::ScriptInput input(in);
    std::optional<ulpa::hosts::sim::ScriptError> error;
    int previous = 0;
    while (auto c = ulpa::hosts::sim::parse_script(input, error)) {
        if (c->line <= previous || c->line > lines || c->line != input.line) std::abort();
        previous = c->line;
        if (c->kind == Command::Kind::Pass && c->count < 0) std::abort();
        if ((c->kind == Command::Kind::Shot || c->kind == Command::Kind::Dump) && c->file.empty()) std::abort();
    }
    if (error) {
        if (error->line <= previous || error->line > lines || error->message.empty()) std::abort();
        for (unsigned char b : error->message)
            if (b < 0x20 || b == 0x7F) std::abort();
        // Nothing is read past the bad line.
        if (input.line != error->line) std::abort();
    } else if (input.line != lines) {
        std::abort();
    }
    return 0;
}
