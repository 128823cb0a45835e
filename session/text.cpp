/*
 * Turns raw bytes into text a message can carry, and compares name endings. The escaper takes its
 * input one character at a time through next_utf8 and copies it, doubles a backslash or writes its
 * bytes in hex; putting a file name before a reason goes through the same walk.
 */
#include "session/text.h"

#include "machine/cp437.h"

namespace ulpa::session {

void append_escaped(std::string& out, unsigned char byte) {
    constexpr char kHex[] = "0123456789abcdef";
    out += "\\x";
    out += kHex[byte >> 4];
    out += kHex[byte & 15];
}

bool prints_as_nothing(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c < 0xA0) || c == 0xAD || (c >= 0x200B && c <= 0x200F) ||
           (c >= 0x2028 && c <= 0x202E) || (c >= 0x2060 && c <= 0x2064) || c == 0xFEFF;
}

std::string printable(std::string_view bytes) {
    std::string out;
    while (!bytes.empty()) {
        std::string_view rest = bytes;
        char32_t c = 0;
        machine::next_utf8(rest, c);
        // The bytes next_utf8 took off rest are kept so that U+00AD, bytes C2 AD, comes out as
        // \xc2\xad. The loop needs each call to take at least one.
        const std::string_view one = bytes.substr(0, bytes.size() - rest.size());
        // next_utf8 gives U+FFFD for a byte that starts no character.
        const bool shown = !prints_as_nothing(c) && !(c == 0xFFFD && one != "\xEF\xBF\xBD") && one != "\\";
        if (shown) {
            out += one;
        } else if (one == "\\") {
            out += "\\\\";
        } else {
            for (unsigned char b : one) append_escaped(out, b);
        }
        bytes = rest;
    }
    return out;
}

std::string about(std::string_view name, std::string_view reason) {
    std::string out = printable(name);
    out += ": ";
    out += reason;
    return out;
}

bool has_ending(std::string_view name, std::string_view ending) {
    // A name no longer than the ending fails, so .png alone is no match and the subtraction below
    // cannot wrap.
    if (name.size() <= ending.size()) return false;
    const std::string_view tail = name.substr(name.size() - ending.size());
    for (std::size_t i = 0; i < tail.size(); ++i) {
        char c = tail[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != ending[i]) return false;
    }
    return true;
}

}  // namespace ulpa::session
