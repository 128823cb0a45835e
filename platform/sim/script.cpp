/*
 * Turns script text into Commands, skipping blank lines and # comments. parse_script cuts a line
 * into words and lets the first one decide how the rest is checked. The lambda `bad` fills
 * `error`, which keeps that command out of the list and ends the loop; commands from earlier lines
 * are still returned. `error` must be empty on entry, or nothing is parsed.
 */
#include "platform/sim/script.h"

#include <charconv>

#include "platform/cp437.h"
#include "platform/keys.h"

namespace ulpa::platform::sim {

namespace {

bool blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// The words are views into the script text, so they hold only as long as it does. Runs of blanks
// yield no empty words.
std::vector<std::string_view> words(std::string_view line) {
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && blank(line[i])) ++i;
        std::size_t start = i;
        while (i < line.size() && !blank(line[i])) ++i;
        if (i > start) out.push_back(line.substr(start, i - start));
    }
    return out;
}

// Accepts a word only when all of it is a number in range: "12" passes, while "", "+5" and "12x"
// fail. `out` keeps its value on failure, which preserves the callers' defaults.
template <typename T>
bool number(std::string_view w, T& out, T lo, T hi) {
    T v{};
    auto [end, ec] = std::from_chars(w.data(), w.data() + w.size(), v);
    if (ec != std::errc{} || end != w.data() + w.size() || v < lo || v > hi) return false;
    out = v;
    return true;
}

std::optional<KeyPair> key_named(std::string_view name) {
    if (auto k = key_by_name(name)) return k;
    std::string_view rest = name;
    char32_t c = 0;
    // Without a known name, the word must be exactly one character, so "ab" is refused. Codes up
    // to 32 are not accepted this way.
    if (next_utf8(rest, c) && rest.empty() && c != 0xFFFD) {
        int code = cp437_from_unicode(c);
        if (code > 32) return key_for_char(static_cast<std::uint8_t>(code));
    }
    return std::nullopt;
}

}  // namespace

std::vector<Command> parse_script(std::string_view text, std::optional<ScriptError>& error) {
    std::vector<Command> out;
    int line_no = 0;
    while (!text.empty() && !error) {
        ++line_no;
        auto nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        // The last line may lack its line feed. npos + 1 would wrap to 0 and parse the same text
        // again, hence the separate case.
        text = nl == std::string_view::npos ? std::string_view{} : text.substr(nl + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);

        auto w = words(line);
        // w[0][0] exists because words are never empty. A # counts only at the start of the first
        // word; later it is an ordinary argument.
        if (w.empty() || w[0][0] == '#') continue;
        auto bad = [&](std::string message) { error = ScriptError{line_no, std::move(message)}; };
        Command cmd{};
        cmd.line = line_no;
        const std::string_view name = w[0];
        if (name == "mouse") {
            cmd.kind = Command::Kind::Mouse;
            // Stays 0, no button pressed, when B is left out.
            int b = 0;
            if (w.size() < 3 || w.size() > 4) {
                bad("mouse takes X Y [B]");
            } else if (!number(w[1], cmd.x, -32768, 32767) || !number(w[2], cmd.y, -32768, 32767)) {
                bad("mouse: X and Y must be integers from -32768 to 32767");
            } else if (w.size() == 4 && !number(w[3], b, 0, 65535)) {
                bad("mouse: B must be a button state from 0 to 65535");
            }
            cmd.buttons = static_cast<std::uint16_t>(b);
        } else if (name == "pass") {
            cmd.kind = Command::Kind::Pass;
            // A bare "pass" counts as one sample; an explicit 0 is accepted.
            cmd.count = 1;
            if (w.size() > 2)
                bad("pass takes at most one count");
            else if (w.size() == 2 && !number(w[1], cmd.count, 0LL, 1LL << 50))
                bad("pass: N must be a whole number of samples, 0 or more");
        } else if (name == "key") {
            cmd.kind = Command::Kind::Key;
            if (w.size() == 4 && w[1] == "code") {
                int a = 0, s = 0;
                if (!number(w[2], a, 0, 255) || !number(w[3], s, 0, 255))
                    bad("key code: A and S must be from 0 to 255");
                // This runs after a range error too, but the command is then dropped at the end of
                // the loop.
                cmd.keys.push_back({static_cast<std::uint8_t>(a), static_cast<std::uint8_t>(s)});
            } else if (w.size() != 2) {
                bad("key takes one key name, or code A S");
            } else if (auto k = key_named(w[1])) {
                cmd.keys.push_back(*k);
            } else {
                bad("key: unknown key name '" + std::string(w[1]) + "'");
            }
        } else if (name == "type") {
            cmd.kind = Command::Kind::Type;
            // Taken from the line and not from the words, so that blanks in the text survive. Just
            // one separator is skipped: "type", two blanks and "hi" types a blank, then "hi". A
            // bare "type" gives no keys.
            auto at = line.find("type") + 4;
            std::string_view rest = at < line.size() ? line.substr(at + 1) : std::string_view{};
            char32_t c = 0;
            while (!error && next_utf8(rest, c)) {
                // U+FFFD, the Unicode replacement character, is refused without asking the code
                // page.
                int code = c == 0xFFFD ? -1 : cp437_from_unicode(c);
                if (code < 0)
                    bad("type: a character that code page 437 does not have");
                else
                    cmd.keys.push_back(key_for_char(static_cast<std::uint8_t>(code)));
            }
        } else if (name == "shot" || name == "dump") {
            cmd.kind = name == "shot" ? Command::Kind::Shot : Command::Kind::Dump;
            if (w.size() != 2)
                bad(std::string(name) + " takes one file name");
            else
                cmd.file = std::string(w[1]);
        } else {
            bad("unknown command '" + std::string(name) + "'");
        }
        if (!error) out.push_back(std::move(cmd));
    }
    return out;
}

}  // namespace ulpa::platform::sim
