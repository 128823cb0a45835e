#include "session/command_line.h"

#include <getopt.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <vector>

#include "session/exit_status.h"
#include "session/help_layout.h"
#include "session/text.h"
#include "ulpa_version.h"

namespace ulpa::session {

namespace {

// getopt_long hands back a long option as this plus its row's index, above
// every character a short option can be.
constexpr int kLongBase = 256;

const OptionRow* row_of(int code, Program program) {
    if (code >= kLongBase) return &option(static_cast<OptionId>(code - kLongBase));
    for (const OptionRow& row : option_table())
        if (row.short_name == code && takes(row.programs, program)) return &row;
    return nullptr;
}

// "--name" as the user wrote it (an abbreviation too), without its "=value";
// with the full name beside an abbreviation.
std::string shown_name(std::string_view word, const OptionRow* row) {
    if (word.rfind("--", 0) != 0) return printable(word.substr(0, 2));
    const std::string_view name = word.substr(0, word.find('='));
    std::string out = printable(name);
    if (row && name.substr(2) != row->name) out += " (--" + std::string(row->name) + ")";
    return out;
}

// The word getopt_long refused, by what it says of it.
std::string refusal(int code, int argc, char** argv, Program program) {
    const int at = optind - 1;
    const std::string_view word = at > 0 && at < argc ? argv[at] : "--";
    if (optopt >= kLongBase) {
        const OptionRow* row = row_of(optopt, program);
        return shown_name(word, row) + (code == ':' ? " needs " + std::string(row->needs) : " takes no value");
    }
    if (optopt != 0) return "unknown option '-" + printable(std::string(1, static_cast<char>(optopt))) + "'";
    // A long option that is none of the program's, or the start of more than one.
    const std::string_view name = word.substr(2, word.find('=') - 2);
    std::vector<std::string> candidates;
    for (const OptionRow& row : option_table())
        if (takes(row.programs, program) && std::string_view(row.name).rfind(name, 0) == 0)
            candidates.push_back("--" + std::string(row.name));
    if (candidates.size() < 2 || name.empty()) return "unknown option '" + printable(word) + "'";
    std::string out = "option '" + printable(word.substr(0, word.find('='))) + "' is ambiguous: it could be ";
    for (std::size_t i = 0; i < candidates.size(); ++i)
        out += (i == 0 ? "" : i + 1 == candidates.size() ? " or " : ", ") + candidates[i];
    return out;
}

bool answered(Program program, int& exit_code, std::string_view text) {
    std::cout << text;
    exit_code = output_written(program) ? kDone : kNotWritten;
    return false;
}

std::string left_column(const OptionRow& row) {
    std::string left;
    if (row.short_name) left = std::string("-") + row.short_name + ", ";
    left += "--";
    left += row.name;
    if (!row.argument.empty()) {
        left += ' ';
        left += row.argument;
    }
    return left;
}

}  // namespace

bool read_command_line(const ProgramText& text, int argc, char** argv, Options& options, int& exit_code) {
    // Before anything is written: past a file-size limit (ulimit -f) a write
    // then fails with EFBIG, which each program reports as an output not
    // written, where the signal would end it unsaid, a picture unsaved.
    std::signal(SIGXFSZ, SIG_IGN);
    const Program program = text.program;
    std::vector<struct option> longs;
    // Missing values come back as ':', apart from every other refusal.
    std::string shorts = ":";
    for (const OptionRow& row : option_table()) {
        if (!takes(row.programs, program)) continue;
        longs.push_back({row.name, row.argument.empty() ? no_argument : required_argument, nullptr,
                         kLongBase + static_cast<int>(row.id)});
        if (row.short_name) {
            shorts += row.short_name;
            if (!row.argument.empty()) shorts += ':';
        }
    }
    longs.push_back({nullptr, 0, nullptr, 0});

    const auto refuse = [&](std::string_view message) {
        exit_code = usage_error(program, message);
        return false;
    };
    opterr = 0;  // the messages are ours, named as the user wrote the word
    optind = 0;  // from the start, also for a second command line in one process
    for (;;) {
        const int code = getopt_long(argc, argv, shorts.c_str(), longs.data(), nullptr);
        if (code == -1) break;
        if (code == '?' || code == ':') return refuse(refusal(code, argc, argv, program));
        const OptionRow* row = row_of(code, program);
        if (!row) return refuse("unknown option");
        // The word of the option: the one before its value when the value
        // was the next word.
        const bool value_apart = optarg && optind >= 1 && optarg == argv[optind - 1];
        const int at = optind - (value_apart ? 2 : 1);
        const std::string shown = shown_name(at >= 0 && at < argc ? argv[at] : "", code >= kLongBase ? row : nullptr);
        std::string message;
        if (!give_option(options, *row, optarg ? optarg : "", Options::kOnCommandLine, shown, message))
            return refuse(message);
        // The first of them ends the reading: what follows is not looked at.
        if (options.help) return answered(program, exit_code, help_text(text));
        if (options.version)
            return answered(program, exit_code, std::string(program_name(program)) + ULPA_VERSION_TEXT(""));
    }
    for (int i = optind; i < argc; ++i) options.operands.emplace_back(argv[i]);
    if (options.operands.size() < text.min_operands) return refuse(text.too_few);
    if (options.operands.size() > text.max_operands) return refuse(text.too_many);
    return true;
}

std::string help_text(const ProgramText& text) {
    std::string out(text.usage);
    std::size_t width = 2;
    for (const OptionRow& row : option_table())
        if (takes(row.programs, text.program)) width = std::max(width, left_column(row).size());
    out += "\nOptions:\n";
    for (const OptionRow& row : option_table()) {
        if (!takes(row.programs, text.program)) continue;
        std::string help(row.help);
        if (!row.default_value.empty()) help += "; " + std::string(row.default_value) + " when left out";
        append_entry(out, left_column(row), width, help);
    }
    append_entry(out, "--", width, "end of the options: " + std::string(text.operands) + " may begin with -");
    if (!text.keys.empty()) {
        std::size_t keys_width = 2;
        for (const KeyRow& row : text.keys) keys_width = std::max(keys_width, row.keys.size());
        out += "\nKeys and buttons in the window:\n";
        for (const KeyRow& row : text.keys) append_entry(out, row.keys, keys_width, row.help);
    }
    if (!text.epilogue.empty()) {
        out += '\n';
        out += text.epilogue;
    }
    if (text.program == Program::Sim) {
        out += "\nA script may begin with header lines, before every other command, each\n"
               "as the option of its name; in a FILE, \\\\ is a backslash and \\xNN a byte:\n";
        for (const OptionRow& row : option_table()) {
            if (row.header.empty()) continue;
            std::string left(row.header);
            if (!row.argument.empty()) left += " " + std::string(row.argument);
            append_entry(out, left, 14, "as " + left_column(row));
        }
    }
    out += '\n';
    out += exit_status_help(text.program);
    return out;
}

int usage_error(Program program, std::string_view message) {
    failed(program, kRefused, message);
    std::cerr << "Try '" << program_name(program) << " --help'.\n";
    return kRefused;
}

int failed(Program program, int status, std::string_view message) {
    std::cerr << program_name(program) << ": " << message << "\n";
    return status;
}

bool output_written(Program program) {
    std::cout.flush();
    if (std::cout && std::fflush(stdout) == 0 && !std::ferror(stdout)) return true;
    const int err = errno;
    std::cerr << program_name(program) << ": cannot write standard output: " << std::strerror(err ? err : EIO) << "\n";
    return false;
}

}  // namespace ulpa::session
