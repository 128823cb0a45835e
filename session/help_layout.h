// How the help texts lay out their lists: a name in a column of its own and
// its words wrapped beside it, within 79 columns.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace ulpa::session {

constexpr std::size_t kHelpWidth = 79;

// "  LEFT  text..." with LEFT padded to `width`; the text wrapped at blanks,
// its later lines starting under its first word. A LEFT wider than the
// column puts the text on the next line.
inline void append_entry(std::string& out, std::string_view left, std::size_t width, std::string_view text) {
    const std::size_t indent = 2 + width + 2;
    out += "  ";
    out += left;
    std::size_t column = 2 + left.size();
    if (left.size() > width) {
        out += '\n';
        column = 0;
    }
    out.append(indent - column, ' ');
    column = indent;
    bool first = true;
    while (!text.empty()) {
        const std::size_t end = text.find(' ');
        const std::string_view word = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        if (word.empty()) continue;
        if (!first && column + 1 + word.size() > kHelpWidth) {
            out += '\n';
            out.append(indent, ' ');
            column = indent;
        } else if (!first) {
            out += ' ';
            ++column;
        }
        out += word;
        column += word.size();
        first = false;
    }
    out += '\n';
}

}  // namespace ulpa::session
