// ulpa-sim's script reader on arbitrary bytes: it either reads the script or
// names a line of it that is wrong, with a message; it never crashes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "platform/sim/script.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    std::optional<ulpa::platform::sim::ScriptError> error;
    auto commands = ulpa::platform::sim::parse_script(text, error);
    int lines = 0;
    for (char c : text) lines += c == '\n';
    if (!text.empty() && text.back() != '\n') ++lines;
    if (error) {
        if (error->line < 1 || error->line > lines || error->message.empty()) std::abort();
        return 0;
    }
    int previous = 0;
    for (const auto& c : commands) {
        if (c.line <= previous || c.line > lines) std::abort();
        previous = c.line;
        if (c.kind == ulpa::platform::sim::Command::Kind::Pass && c.count < 0) std::abort();
        if ((c.kind == ulpa::platform::sim::Command::Kind::Shot || c.kind == ulpa::platform::sim::Command::Kind::Dump) &&
            c.file.empty())
            std::abort();
    }
    return 0;
}
