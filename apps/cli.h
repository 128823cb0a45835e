// What the command-line tools share: how they refuse a command line and read
// a whole number from it.
#pragma once

#include <iostream>
#include <string>
#include <string_view>

namespace ulpa::apps {

// The message and a hint on standard error; the exit code of a bad command line.
inline int usage_error(std::string_view program, const std::string& message) {
    std::cerr << program << ": " << message << "\n" << "Try '" << program << " --help'.\n";
    return 2;
}

// Decimal digits only (no sign, no blanks), at most `max`.
inline bool parse_whole_number(std::string_view s, unsigned long long max, unsigned long long& out) {
    if (s.empty() || s.size() > 19) return false;
    unsigned long long v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + static_cast<unsigned>(c - '0');
    }
    if (v > max) return false;
    out = v;
    return true;
}

}  // namespace ulpa::apps
