// What the command-line tools share: how they take a long option's value,
// end the reading of a command line early and read a whole number from it.
#pragma once

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace ulpa::apps {

// A command-line word as a long option: "--name=value", or "--name" with its
// value, if it takes one, in the next word.
struct LongOption {
    std::string name;
    std::string value;
    bool has_value = false;  // given after "="

    explicit LongOption(std::string word) : name(std::move(word)) {
        if (const auto eq = name.find('='); name.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = name.substr(eq + 1);
            name.resize(eq);
            has_value = true;
        }
    }

    // The value after "=", or else the next word, which `i` then moves past.
    bool take_value(int argc, char** argv, int& i) {
        if (has_value) return true;
        if (i + 1 >= argc) return false;
        value = argv[++i];
        return true;
    }
};

// The message and a hint on standard error; the exit code of a bad command line.
inline int usage_error(std::string_view program, const std::string& message) {
    std::cerr << program << ": " << message << "\n" << "Try '" << program << " --help'.\n";
    return 2;
}

// Standard output flushed: true, or false after saying on standard error that
// it could not be written (a full disk, /dev/full), with exit code 1.
inline bool output_written(std::string_view program) {
    std::cout.flush();
    if (std::cout && std::fflush(stdout) == 0 && !std::ferror(stdout)) return true;
    const int err = errno;
    std::cerr << program << ": cannot write standard output: " << std::strerror(err ? err : EIO) << "\n";
    return false;
}

// How the reading of a command line ends early, false for the reader to
// hand back: help or the version written (exit code 0, or 1 when standard
// output cannot take it), or a bad command line reported (exit code 2).
inline bool answered(std::string_view program, int& exit_code, std::string_view text) {
    std::cout << text;
    exit_code = output_written(program) ? 0 : 1;
    return false;
}
inline bool refused(std::string_view program, int& exit_code, const std::string& message) {
    exit_code = usage_error(program, message);
    return false;
}

// The one operand a tool takes (its SCRIPT, its FILE); false for a second.
inline bool take_operand(std::optional<std::string>& operand, const std::string& word) {
    if (operand) return false;
    operand = word;
    return true;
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
