// The four programs read their command lines by one table (session/options.h)
// with the same conventions: --opt=value and --opt value, -- ends the
// options, -h is --help, and every refused word is named as it was given,
// with exit status 2 and the hint.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "hosts/sim/script.h"
#include "picture/writer.h"
#include "session/command_line.h"
#include "session/exit_status.h"
#include "session/options.h"
#include "session/window_keys.h"
#include "tests/harness.h"
#include "tests/viewer_fixture.h"

namespace ulpa::test {
namespace {

struct Tool {
    std::string name;
    std::string binary;     // with what runs it (no display for the window)
    std::string operands;   // what a run needs besides the option tried
    std::string valued;     // an option with a value, and its effect:
    std::string value;
    std::function<bool()> took;  // the value was taken
    std::string needs;           // the message when the value is missing
    std::string flag;            // an option without a value
    std::string dash_operand;    // after --: an operand that begins with -
    int dash_exit;
    std::string ambiguous;  // a start of two options, or none
    std::string could_be;
    std::string abbreviation = "";  // a start of `valued` alone; its first four characters when empty
};

bool png_is_wide(const char* path, int width) {
    RgbImage png;
    return read_png(path, png) && png.width == width;
}

std::vector<Tool> tools() {
    std::vector<Tool> out = {
        {"ulpa-sim", ULPA_SIM_BINARY, "s.sim", "--final-dump", "f.txt",
         [] { return read_file("f.txt").size() == 480u * 641u; }, "--final-dump needs a file name", "--no-mouse",
         "-s.sim", 0, "--d", "--disk-free or --dos-fail"},
        {"ulpa-view", ULPA_VIEW_BINARY, "", "--png", "o.png", [] { return png_is_wide("o.png", 640); },
         "--png needs a file name", "--check", "-p.bas", 0, "", ""},
        {"ulpa-convert", ULPA_CONVERT_BINARY, "in.bas out.png", "--scale", "2",
         [] { return png_is_wide("out.png", 128); }, "--scale needs a whole number from 1 to 64", "--fit",
         "-in.bas -out.png", 0, "--s", "--size or --scale"},
    };
#ifdef ULPA_WINDOW_BINARY
    // Without a display the editor ends at once with its failure report, the
    // recording's header written.
    out.push_back({"ulpa", std::string("env -u DISPLAY -u WAYLAND_DISPLAY timeout 30 ") + ULPA_WINDOW_BINARY, "",
                   "--record", "r.sim", [] { return read_file("r.sim").rfind("# recorded by ulpa ", 0) == 0; },
                   "--record needs a file name", "--undo", "-p.bas", 255, "--rec", "--record or --recover", "--recor"});
#endif
    return out;
}

void make_inputs() {
    put_file("s.sim", "key Esc\npass\n");
    put_file("-s.sim", "key Esc\npass\n");
    put_file("ulpa.bas", program_text(" 5"));
    put_file("-p.bas", program_text(" 5"));
    put_file("in.bas", picture::picture_program(picture::Canvas{}, 5));
    put_file("-in.bas", picture::picture_program(picture::Canvas{}, 5));
}

Command run(const Tool& t, const std::string& args) { return run_command(t.binary + " " + args); }

void expect_refused(const Tool& t, const std::string& args, const std::string& message) {
    const Command r = run(t, args);
    EXPECT_EQ(r.exit_code, 2) << t.name << " " << args;
    EXPECT_EQ(r.out, "") << t.name << " " << args;
    EXPECT_EQ(r.err, t.name + ": " + message + "\nTry '" + t.name + " --help'.\n") << t.name << " " << args;
}

TEST(CommandLine, EveryProgramRefusesABadWordNamingItAsGiven) {
    TempDir dir;
    make_inputs();
    for (const Tool& t : tools()) {
        const std::string then = t.operands.empty() ? "" : " " + t.operands;
        expect_refused(t, "--help=x", "--help takes no value");
        expect_refused(t, "--version=" + then, "--version takes no value");
        expect_refused(t, t.flag + "=1" + then, t.flag + " takes no value");
        expect_refused(t, "--bogus=1" + then, "unknown option '--bogus=1'");
        expect_refused(t, "-q" + then, "unknown option '-q'");
        expect_refused(t, t.operands + " " + t.valued, t.needs);  // the value missing at the end
        expect_refused(t, t.valued + "= " + t.operands, t.valued + " needs " + t.needs.substr(t.needs.find("needs ") + 6));
        // An abbreviation is named as given, beside the option it stands for.
        const std::string start = t.abbreviation.empty() ? t.valued.substr(0, 4) : t.abbreviation;
        expect_refused(t, t.operands + " " + start,
                       start + " (" + t.valued + ") needs " + t.needs.substr(t.needs.find("needs ") + 6));
        if (!t.ambiguous.empty())
            expect_refused(t, t.ambiguous + "=1" + then,
                           "option '" + t.ambiguous + "' is ambiguous: it could be " + t.could_be);
        EXPECT_FALSE(std::filesystem::exists("f.txt") || std::filesystem::exists("o.png") ||
                     std::filesystem::exists("out.png") || std::filesystem::exists("r.sim"))
            << t.name << ": a refused command line did something";
    }
}

TEST(CommandLine, EveryProgramTakesAValueEitherWayAndEndsItsOptionsAtTwoDashes) {
    for (const Tool& t : tools()) {
        const std::string with = t.operands.empty() ? "" : " " + t.operands;
        for (const std::string& args : {t.valued + "=" + t.value + with, t.valued + " " + t.value + with,
                                        t.operands + " " + t.valued + " " + t.value}) {
            TempDir dir;
            make_inputs();
            const Command r = run(t, args);
            EXPECT_NE(r.exit_code, 2) << t.name << " " << args << ": " << r.err;
            EXPECT_TRUE(t.took()) << t.name << " " << args << ": " << r.err;
        }
        TempDir dir;
        make_inputs();
        // After --, what begins with - is an operand, and is used as one.
        const Command dashed = run(t, (t.name == "ulpa-view" ? "--check -- " : "-- ") + t.dash_operand);
        EXPECT_EQ(dashed.exit_code, t.dash_exit) << t.name << ": " << dashed.err;
        EXPECT_EQ(dashed.err.find("option"), std::string::npos) << t.name << ": " << dashed.err;
        if (t.name == "ulpa-convert") {
            EXPECT_TRUE(png_is_wide("-out.png", 64));
        }
        // Without --, the same word is an option, and none of the program's.
        const std::string first = t.dash_operand.substr(0, 2);
        expect_refused(t, t.dash_operand, "unknown option '" + first + "'");
    }
}

TEST(CommandLine, HelpAndItsShortNameListTheProgramsOwnRows) {
    TempDir dir;
    for (const Tool& t : tools()) {
        const Command help = run(t, "--help");
        ASSERT_EQ(help.exit_code, 0) << t.name;
        EXPECT_EQ(help.err, "") << t.name;
        EXPECT_EQ(help.out.rfind("Usage: " + t.name + " ", 0), 0u) << t.name << ": " << help.out;
        // Ends with the exit statuses the program can end with, as the table has them.
        for (unsigned bit = 1; bit <= static_cast<unsigned>(session::Program::Convert); bit <<= 1) {
            const auto program = static_cast<session::Program>(bit);
            if (session::program_name(program) != t.name) continue;
            const std::string exits = session::exit_status_help(program);
            EXPECT_EQ(help.out.substr(help.out.size() - std::min(exits.size(), help.out.size())), exits) << t.name;
        }
        const Command h = run(t, "-h " + t.valued);  // what comes after is not read
        EXPECT_EQ(h.exit_code, 0) << t.name;
        EXPECT_EQ(h.out, help.out) << t.name;

        // The options listed, at the start of their lines up to the first
        // empty one: the table's rows of this program, and -- .
        std::set<std::string> listed;
        std::size_t at = help.out.find("\nOptions:\n") + 10;
        for (std::size_t end; (end = help.out.find('\n', at)) != std::string::npos && end > at; at = end + 1) {
            std::string line = help.out.substr(at, end - at);
            if (line.rfind("  -", 0) != 0) continue;
            line.erase(0, line.rfind("  -h, ", 0) == 0 ? 6 : 2);
            listed.insert(line.substr(0, line.find(' ')));
        }
        std::set<std::string> rows = {"--"};
        for (const session::OptionRow& row : session::option_table())
            for (unsigned bit = 1; bit <= row.programs; bit <<= 1)
                if ((row.programs & bit) && session::program_name(static_cast<session::Program>(bit)) == t.name)
                    rows.insert("--" + std::string(row.name));
        EXPECT_EQ(listed, rows) << t.name << ": " << help.out;
    }
}

#ifdef ULPA_WINDOW_BINARY
// ulpa's help lists the keys and buttons of its window, each row of the
// table once, in its order, after the options.
TEST(CommandLine, UlpasHelpListsTheKeysOfItsWindow) {
    const Command help = run_command(std::string(ULPA_WINDOW_BINARY) + " --help");
    ASSERT_EQ(help.exit_code, 0);
    const std::size_t start = help.out.find("\nKeys and buttons in the window:\n");
    ASSERT_NE(start, std::string::npos) << help.out;
    ASSERT_GT(start, help.out.find("\nOptions:\n"));
    std::vector<std::string> listed;
    std::istringstream in(help.out.substr(help.out.find('\n', start + 1) + 1));
    for (std::string line; std::getline(in, line) && !line.empty();)
        if (line.rfind("  ", 0) == 0 && line[2] != ' ') listed.push_back(line.substr(2, line.find("  ", 2) - 2));
    std::vector<std::string> rows;
    for (const session::KeyRow& row : session::window_keys()) rows.emplace_back(row.keys);
    EXPECT_EQ(listed, rows) << help.out;
}
#endif

// The key guide says every key with words of its own, undo's only with --undo.
TEST(WindowKeys, TheGuideSaysEachKeyOnce) {
    EXPECT_EQ(session::key_guide(false),
              "S or T saves \u00B7 Esc ends \u00B7 right button picks \u00B7 Alt+Enter or F11 full screen \u00B7 F2 grid");
    EXPECT_EQ(session::key_guide(true), session::key_guide(false) + " \u00B7 Ctrl+Z undoes \u00B7 Ctrl+Y redoes");
}

TEST(OptionTable, EachRowIsWhereItsIdSaysAndHoldsItsDefault) {
    const auto table = session::option_table();
    for (std::size_t i = 0; i < table.size(); ++i) {
        EXPECT_EQ(static_cast<std::size_t>(table[i].id), i) << table[i].name;
        std::string why;
        session::Options o;
        if (!table[i].default_value.empty()) {
            EXPECT_TRUE(table[i].take(o, table[i].default_value, why)) << table[i].name << ": " << why;
        }
        // A name means one option in each program.
        for (std::size_t j = 0; j < i; ++j)
            EXPECT_FALSE(std::string_view(table[i].name) == table[j].name && (table[i].programs & table[j].programs))
                << table[i].name;
    }
    const session::Options defaults;
    EXPECT_EQ(defaults.png_scale, 1);
    EXPECT_EQ(defaults.cell_scale, 1);
    EXPECT_EQ(defaults.point_size, 10.0f);
    for (const session::OptionRow& row : table) EXPECT_FALSE(defaults.given(row.id)) << row.name;
}

// Each row with a header line is one of ulpa-sim's, and its word reads back
// as that row in a script: no command of the script language hides it.
TEST(OptionTable, HeaderRowsReadBackAsThemselves) {
    int headers = 0;
    for (const session::OptionRow& row : session::option_table()) {
        if (row.header.empty()) continue;
        ++headers;
        EXPECT_TRUE(session::takes(row.programs, session::Program::Sim)) << row.name;
        EXPECT_NE(row.recorded, nullptr) << row.name;
        std::istringstream in(std::string(row.header) + (row.argument.empty() ? "" : " a b.bas") + "\n");
        hosts::sim::ScriptInput input(in);
        std::optional<hosts::sim::ScriptError> bad;
        const hosts::sim::Command* c = hosts::sim::parse_script(input, bad);
        ASSERT_NE(c, nullptr) << row.name << ": " << (bad ? bad->message : "");
        EXPECT_EQ(c->kind, hosts::sim::Command::Kind::Header) << row.name;
        EXPECT_EQ(c->option, &row) << row.name;
        EXPECT_EQ(c->file, row.argument.empty() ? "" : "a b.bas") << row.name;
    }
    EXPECT_GE(headers, 3);
}

}  // namespace
}  // namespace ulpa::test
