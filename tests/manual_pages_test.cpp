// The manual pages held to the tables they describe: each page's EXIT STATUS
// lists its program's rows of the exit table, each entry opening with the
// table's meaning; its OPTIONS the program's rows of the options table; its
// SEE ALSO the other three programs.
#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <utility>
#include <sstream>
#include <string>
#include <vector>

#include "session/exit_status.h"
#include "session/options.h"
#include "session/window_keys.h"
#include "tests/harness.h"

namespace ulpa::test {
namespace {

using session::Program;

// The loops over manual pages run on this list. Program::Page, which the options table can also
// name, is not in it, so its options are checked only against HACKING.md.
const Program kPrograms[] = {Program::Ulpa, Program::Sim, Program::View, Program::Convert};

// Reads the roff source and not the rendered text, which is why the tests look for macros such as
// .TP and .BR.
std::string page_of(Program p) {
    return read_file(std::string(ULPA_DOC_DIR) + "/" + std::string(session::program_name(p)) + ".1.in");
}

// The lines of the section `name`, up to the next.
std::vector<std::string> section(const std::string& page, const std::string& name) {
    std::istringstream in(page);
    std::vector<std::string> lines;
    bool inside = false;
    for (std::string line; std::getline(in, line);) {
        // The heading must match the whole line, so a quoted or longer one is not found and the
        // result is empty. Any later .SH ends the section, while other macros, subheadings
        // included, are kept as lines.
        if (line.rfind(".SH ", 0) == 0) {
            if (inside) break;
            inside = line == ".SH " + name;
        } else if (inside) {
            lines.push_back(line);
        }
    }
    return lines;
}

// A word as roff writes it, with its \- for -.
std::string roff(std::string_view word) {
    // Works character by character: ulpa-sim becomes ulpa\-sim.
    std::string out;
    for (char c : word) out += c == '-' ? std::string("\\-") : std::string(1, c);
    return out;
}

TEST(ManualPages, ExitStatusesAreTheTablesRowsInItsWords) {
    for (Program p : kPrograms) {
        const std::string name(session::program_name(p));
        const auto lines = section(page_of(p), "EXIT STATUS");
        ASSERT_FALSE(lines.empty()) << name;
        std::vector<int> listed;
        // An entry takes three lines: .TP, the tag after .B, and the first line of its text. Hence
        // the bound of i + 2; a .TP whose tag uses another macro is passed over.
        for (std::size_t i = 0; i + 2 < lines.size(); ++i) {
            if (lines[i] != ".TP" || lines[i + 1].rfind(".B ", 0) != 0) continue;
            // The 3 skips ".B ". std::stoi throws on a tag that does not begin with a number,
            // which fails the test.
            const int status = std::stoi(lines[i + 1].substr(3));
            listed.push_back(status);
            for (const session::ExitRow& row : session::exit_table()) {
                if (row.status != status) continue;
                std::string meaning(row.meaning);
                // The entry opens a sentence, so the table's meaning is compared with its first
                // letter in upper case.
                meaning[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(meaning[0])));
                const std::string& text = lines[i + 2];
                EXPECT_EQ(text.substr(0, meaning.size()), meaning) << name << " " << status;
                // The meaning must end at a punctuation mark, so an entry that runs on into a
                // longer word fails. A text that stops right after the meaning gives '\0' and
                // fails too.
                const char after = text.size() > meaning.size() ? text[meaning.size()] : '\0';
                EXPECT_TRUE(after == '.' || after == ',' || after == ';' || after == ':')
                    << name << " " << status << ": " << text;
            }
        }
        // Vectors and not sets: the page has to list the statuses in the table's order, each as
        // often as the table does.
        std::vector<int> rows;
        for (const session::ExitRow& row : session::exit_table())
            if (session::takes(row.programs, p)) rows.push_back(row.status);
        EXPECT_EQ(listed, rows) << name;
    }
}

TEST(ManualPages, OptionsAreTheProgramsRows) {
    for (Program p : kPrograms) {
        const std::string name(session::program_name(p));
        const auto lines = section(page_of(p), "OPTIONS");
        // A set, so neither the order of the options nor a repeated name matters here.
        std::set<std::string> listed;
        for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
            if (lines[i] != ".TP") continue;
            std::string tag = lines[i + 1];
            for (std::size_t at; (at = tag.find("\\-")) != std::string::npos;) tag.replace(at, 2, "-");
            // A name is the two hyphens and the lower-case letters and hyphens after them, so a
            // value's name, a quote or an equals sign ends it. One tag may hold several names;
            // going on from end keeps a name from being read twice.
            for (std::size_t at = 0; (at = tag.find("--", at)) != std::string::npos;) {
                std::size_t end = at + 2;
                while (end < tag.size() && (std::islower(static_cast<unsigned char>(tag[end])) || tag[end] == '-')) ++end;
                listed.insert(tag.substr(at, end - at));
                at = end;
            }
        }
        // The bare -- has no row in the table, yet each page must list it.
        std::set<std::string> rows = {"--"};
        for (const session::OptionRow& row : session::option_table())
            if (session::takes(row.programs, p)) rows.insert("--" + std::string(row.name));
        EXPECT_EQ(listed, rows) << name;
        // -h beside --help.
        EXPECT_NE(page_of(p).find(".BR \\-h \", \" \\-\\-help"), std::string::npos) << name;
    }
}

// ulpa(1) gives every key and button of the window's table an entry of its
// own, in KEYS or MOUSE.
TEST(ManualPages, KeysAreTheWindowsRows) {
    const std::string page = page_of(Program::Ulpa);
    std::string tags;
    for (const char* name : {"KEYS", "MOUSE"}) {
        const auto lines = section(page, name);
        for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
            if (lines[i] != ".TP") continue;
            // The tag's words, without the macro, quotes and commas.
            std::string tag = lines[i + 1].substr(lines[i + 1].find(' ') + 1);
            for (char& c : tag)
                c = c == '"' || c == ',' || c == '(' || c == ')' ? ' ' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            // The bar keeps a name of several words from matching across the end of one tag and
            // the start of the next.
            tags += " " + tag + " |";
            // Runs of blanks shrink to one, so that each word has exactly one on either side: the
            // tag Home ", " End becomes " home end |".
            for (std::size_t at; (at = tags.find("  ")) != std::string::npos;) tags.erase(at, 1);
        }
    }
    for (const session::KeyRow& row : session::window_keys()) {
        std::istringstream names{std::string(row.keys)};
        for (std::string name; std::getline(names, name, ',');) {
            name.erase(0, name.find_first_not_of(' '));
            for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            // The blanks around the name make it match whole words, so f1 is not found in f10. The
            // check goes one way: a tag on the page without a row in the table passes.
            EXPECT_NE(tags.find(" " + name + " "), std::string::npos) << name << " in " << tags;
        }
    }
}

TEST(ManualPages, SeeAlsoNamesTheOtherThree) {
    for (Program p : kPrograms) {
        const auto lines = section(page_of(p), "SEE ALSO");
        std::string text;
        for (const std::string& line : lines) text += line + "\n";
        for (Program other : kPrograms) {
            // The blank before (1) keeps ulpa from matching the entry of ulpa-sim.
            const std::string entry = ".BR " + roff(session::program_name(other)) + " (1)";
            // Compares two truths, so a page that names itself fails just as one that leaves
            // another program out.
            EXPECT_EQ(text.find(entry) != std::string::npos, other != p)
                << session::program_name(p) << " on " << session::program_name(other) << ":\n" << text;
        }
    }
}

// HACKING.md shows the table of options: each of its rows names the option
// and the programs that take it, as the code's table has them.
TEST(ManualPages, HackingShowsTheOptionsTable) {
    const std::string hacking = read_file(std::string(ULPA_DOC_DIR) + "/../HACKING.md");
    const std::size_t start = hacking.find("\n## Options");
    ASSERT_NE(start, std::string::npos);
    // The search starts one past the heading's own newline, or it would find the same heading
    // again. If no section follows, the count is too large and substr stops at the end of the
    // file.
    const std::string part = hacking.substr(start, hacking.find("\n## ", start + 1) - start);
    std::set<std::pair<std::string, std::string>> shown, rows;
    std::istringstream in(part);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("| `", 0) != 0) continue;
        const std::size_t cell = line.find(" | ", 2);
        const std::string names = line.substr(2, cell - 2);
        std::string programs = line.substr(cell + 3, line.find(" | ", cell + 3) - cell - 3);
        // Drops notes in parentheses before the split at commas, since a note may hold a comma
        // itself.
        for (std::size_t open; (open = programs.find(" (")) != std::string::npos;)
            programs.erase(open, programs.find(')', open) - open + 1);
        std::vector<std::string> takers;
        std::istringstream list(programs);
        for (std::string p; std::getline(list, p, ',');) {
            p.erase(0, p.find_first_not_of(' '));
            if (p == "all four")
                takers.insert(takers.end(), {"ulpa", "ulpa-sim", "ulpa-view", "ulpa-convert"});
            else
                takers.push_back(p == "the page" ? "the ulpa page" : p);
        }
        // A cell may name several options, and each is paired with every taker. The name stops at
        // a blank or the closing backquote, leaving out a value's name.
        for (std::size_t at = 0; (at = names.find("`--", at)) != std::string::npos; ++at) {
            const std::string name = names.substr(at + 1, names.find_first_of(" `", at + 1) - at - 1);
            for (const std::string& taker : takers) shown.insert({name, taker});
        }
    }
    for (const session::OptionRow& row : session::option_table())
        for (unsigned bit = 1; bit <= static_cast<unsigned>(Program::Page); bit <<= 1)
            if (row.programs & bit)
                rows.insert({"--" + std::string(row.name), std::string(session::program_name(static_cast<Program>(bit)))});
    // "once for each OP" and the like are no programs.
    std::erase_if(shown, [](const auto& pair) { return pair.second.rfind("ulpa", 0) != 0 && pair.second != "the ulpa page"; });
    // Equal sets check both ways: a pair only in HACKING.md fails as well as one only in the
    // code's table.
    EXPECT_EQ(shown, rows);
}

}  // namespace
}  // namespace ulpa::test
