/*
 * Reads a script line by line into commands, checks their form, and supplies the bytes through a
 * stream buffer over a file descriptor. `parse_script` pulls one line, splits it into words and
 * fills the single `Command` inside `ScriptInput`, so a returned pointer holds only until the next
 * call. `read_header` applies the leading option commands and leaves the first other command held
 * for the next `parse_script`. `check_script` runs the same parser to the end and keeps just the
 * error. `ScriptFile` reads by explicit offset where the descriptor can seek, which lets a script
 * be read twice.
 */
#include "hosts/sim/script.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <system_error>

#include "machine/cp437.h"
#include "machine/keys.h"
#include "hosts/seam.h"
#include "hosts/script_text.h"

namespace ulpa::hosts::sim {

namespace {

bool blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// The words of a line: no command takes more than four, so only that many
// are kept, but all are counted. Nothing is allocated as the script is read.
struct Words {
    std::string_view at[4];
    std::size_t count = 0;
    std::size_t size() const { return count; }
    bool empty() const { return count == 0; }
    // No bounds check: callers test size() first, and an index must stay below 4 even when size()
    // is larger.
    std::string_view operator[](std::size_t i) const { return at[i]; }
};

Words words(std::string_view line) {
    Words out;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && blank(line[i])) ++i;
        std::size_t start = i;
        while (i < line.size() && !blank(line[i])) ++i;
        // The count goes up even when the word is not stored. A fifth word finds count at 4, is
        // dropped and makes it 5, so a test such as `size() != 2` still sees the surplus.
        if (i > start && out.count++ < std::size(out.at)) out.at[out.count - 1] = line.substr(start, i - start);
    }
    return out;
}

// The whole word must be the number: "12x" and "+5" fail, as does a value too large for T. `out`
// is written only on success, so a caller's default survives a failure.
template <typename T>
bool number(std::string_view w, T& out, T lo, T hi) {
    T v{};
    auto [end, ec] = std::from_chars(w.data(), w.data() + w.size(), v);
    if (ec != std::errc{} || end != w.data() + w.size() || v < lo || v > hi) return false;
    out = v;
    return true;
}

// Names are tried first, then a single character of UTF-8; `rest` must be empty after one, so "ab"
// is no key unless it is a name. Codes up to 32 are refused, which leaves the blank and control
// characters to their names.
std::optional<KeyPair> key_named(std::string_view name) {
    if (auto k = key_by_name(name)) return k;
    std::string_view rest = name;
    char32_t c = 0;
    if (next_utf8(rest, c) && rest.empty() && c != 0xFFFD) {
        int code = cp437_from_unicode(c);
        if (code > 32) return key_for_char(static_cast<std::uint8_t>(code));
    }
    return std::nullopt;
}

// The rest of `line` after its command word `name` and one blank: the text
// that `type` types, the file name of a header line (which may hold blanks).
std::string_view rest_after(std::string_view line, std::string_view name) {
    // `name` is the line's first word, with only blanks before it, so the first match is the word
    // itself. Only one blank is skipped: "type  a" with two blanks gives " a".
    const std::size_t at = line.find(name) + name.size();
    return at < line.size() ? line.substr(at + 1) : std::string_view{};
}

// One line without its LF (and CR); false at the end of the input. Reading
// stops at the first byte beyond the limit: a line that never ends is found
// as soon as it is too long. A failed read throws std::ios_base::failure.
bool read_line(std::istream& in, std::string& line, bool& too_long) {
    line.clear();
    too_long = false;
    // Reads from the buffer directly, because the istream's own functions would catch the
    // exception of a failed read and merely set badbit.
    std::streambuf* buf = in.rdbuf();
    // Tells an empty line from the end of the input, and lets a last line without LF still count
    // as a line.
    bool any = false;
    for (int c; (c = buf->sbumpc()) != std::char_traits<char>::eof();) {
        any = true;
        if (c == '\n') break;
        if (line.size() == kMaxScriptLine) {
            too_long = true;
            break;
        }
        line.push_back(static_cast<char>(c));
    }
    // Must happen here: `rest_after` would otherwise carry the CR into typed text or a file name.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return any;
}

}  // namespace

const Command* parse_script(ScriptInput& input, std::optional<ScriptError>& error) {
    // A held command is handed out again before anything is read, so neither the line number nor
    // the command count moves.
    if (input.held) {
        input.held = false;
        return &input.command;
    }
    std::string& text = input.buffer;
    bool too_long = false;
    while (!error) {
        try {
            if (!read_line(*input.in, text, too_long)) break;
        } catch (const std::ios_base::failure& f) {
            error = ScriptError{0, "cannot read the script: " + f.code().message()};
            break;
        }
        // Blank lines, comments and a line that is too long are counted too, so errors name the
        // line as an editor shows it.
        const int line_no = ++input.line;
        auto bad = [&](std::string message) { error = ScriptError{line_no, std::move(message)}; };
        if (too_long) {
            bad("a line longer than " + std::to_string(kMaxScriptLine) + " bytes");
            break;
        }
        // This view and the words cut from it point into `input.buffer` and hold until the next
        // line is read; what the command keeps is copied.
        const std::string_view line = text;
        auto w = words(line);
        // A '#' opens a comment only as the first character of the first word; after a command it
        // is an ordinary argument.
        if (w.empty() || w[0][0] == '#') continue;
        // Filled in place, so that its key list keeps the room it has.
        ++input.commands;
        Command& cmd = input.command;
        cmd.keys.clear();
        cmd.file.clear();
        cmd.x = cmd.y = 0;
        cmd.buttons = 0;
        cmd.count = 0;
        cmd.line = line_no;
        const std::string_view name = w[0];
        if (name == "mouse") {
            cmd.kind = Command::Kind::Mouse;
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
            cmd.count = 1;
            if (w.size() > 2)
                bad("pass takes at most one count");
            else if (w.size() == 2 && !number(w[1], cmd.count, 0LL, kMostPasses))
                bad("pass: N must be a whole number of samples from 0 to " + std::to_string(kMostPasses));
        } else if (name == "key") {
            cmd.kind = Command::Kind::Key;
            if (w.size() == 4 && w[1] == "code") {
                int a = 0, s = 0;
                if (!number(w[2], a, 0, 255) || !number(w[3], s, 0, 255))
                    bad("key code: A and S must be from 0 to 255");
                cmd.keys.push_back({static_cast<std::uint8_t>(a), static_cast<std::uint8_t>(s)});
            } else if (w.size() != 2) {
                bad("key takes one key name, or code A S");
            } else if (auto k = key_named(w[1])) {
                cmd.keys.push_back(*k);
            } else {
                bad("key: unknown key name '" + printable(w[1]) + "'");
            }
        } else if (name == "type") {
            cmd.kind = Command::Kind::Type;
            std::string_view rest = rest_after(line, name);
            char32_t c = 0;
            while (!error && next_utf8(rest, c)) {
                int code = c == 0xFFFD ? -1 : cp437_from_unicode(c);
                if (code < 0)
                    bad("type: a character that code page 437 does not have");
                else
                    cmd.keys.push_back(key_for_char(static_cast<std::uint8_t>(code)));
            }
        } else if (const session::OptionRow* option = session::header_option(name)) {
            cmd.kind = Command::Kind::Header;
            cmd.option = option;
            if (input.past_header) {
                bad(std::string(name) + " belongs to the script's header: it must come before every other command");
            } else if (option->argument.empty()) {
                if (w.size() != 1) bad(std::string(name) + " takes nothing");
            } else {
                // Taken from the line, not from the words, so blanks inside the name survive;
                // `shot` and `dump` below take a single word instead.
                const std::string_view value = rest_after(line, name);
                if (value.empty())
                    bad(std::string(name) + " needs " + std::string(option->needs));
                else if (auto text = read_file_name(value))
                    cmd.file = *text;
                else
                    bad(std::string(name) + ": a backslash in the file name must start \\\\ or \\xNN");
            }
        } else if (name == "close") {
            cmd.kind = Command::Kind::Close;
            if (w.size() != 1) bad("close takes nothing");
        } else if (name == "shot" || name == "dump") {
            cmd.kind = name == "shot" ? Command::Kind::Shot : Command::Kind::Dump;
            if (w.size() != 2)
                bad(std::string(name) + " takes one file name");
            else
                cmd.file = std::string(w[1]);
        } else {
            bad("unknown command '" + printable(name) + "'");
        }
        // One command of another kind, even `pass 0`, ends the header for good.
        if (cmd.kind != Command::Kind::Header) input.past_header = true;
        if (!error) return &cmd;
    }
    return nullptr;
}

void read_header(ScriptInput& input, session::Options& options, std::optional<ScriptError>& error) {
    while (const Command* c = parse_script(input, error)) {
        if (c->kind != Command::Kind::Header) {
            // The command is already parsed and sits in `input.command`; the next `parse_script`
            // returns it instead of reading on.
            input.held = true;
            return;
        }
        std::string message;
        if (!session::give_option(options, *c->option, c->file, c->line, c->option->header, message)) {
            error = ScriptError{c->line, message};
            return;
        }
    }
}

ScriptFile::~ScriptFile() {
    if (owned_) ::close(fd_);
}

int ScriptFile::open(const std::string& path) {
    fd_ = path == "-" ? 0 : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) return errno;
    // Standard input is left open by the destructor.
    owned_ = fd_ != 0;
    // Starts where the descriptor stands, or at -1 when it cannot seek (a pipe); a negative `at_`
    // makes `underflow` use plain reads and refuses seeking and `read_again`.
    at_ = ::lseek(fd_, 0, SEEK_CUR);
    return 0;
}

// Borrows the other's descriptor and reads from byte 0. Reads by offset leave the shared file
// position alone, so the two do not disturb each other, but `other` must keep the descriptor open
// meanwhile.
bool ScriptFile::read_again(const ScriptFile& other) {
    if (other.at_ < 0) return false;
    fd_ = other.fd_;
    owned_ = false;
    at_ = 0;
    setg(buffer_, buffer_, buffer_);
    return true;
}

// Takes over closing `fd`. It must be seekable, since `at_` is set to 0 without asking and `pread`
// fails on a pipe.
void ScriptFile::adopt(int fd) {
    fd_ = fd;
    owned_ = true;
    at_ = 0;
    setg(buffer_, buffer_, buffer_);
}

ScriptFile::int_type ScriptFile::underflow() {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    ssize_t n = 0;
    for (;;) {
        n = at_ >= 0 ? ::pread(fd_, buffer_, sizeof buffer_, at_) : ::read(fd_, buffer_, sizeof buffer_);
        if (n >= 0) break;
        if (errno == EINTR) continue;
        throw std::ios_base::failure("read", std::error_code(errno, std::generic_category()));
    }
    if (n == 0) return traits_type::eof();
    // `at_` is the offset just past the buffered bytes, not that of the next character.
    if (at_ >= 0) at_ += n;
    setg(buffer_, buffer_, buffer_ + n);
    return traits_type::to_int_type(*gptr());
}

// Answers only the question of where the reader is. With 300 bytes fetched from offset 0 and 100
// of them unread, the position is 200. Any other move fails with -1.
ScriptFile::pos_type ScriptFile::seekoff(off_type off, std::ios_base::seekdir dir, std::ios_base::openmode) {
    if (dir == std::ios_base::cur && off == 0 && at_ >= 0) return pos_type(at_ - (egptr() - gptr()));
    return pos_type(off_type(-1));
}

ScriptFile::pos_type ScriptFile::seekpos(pos_type pos, std::ios_base::openmode) {
    if (at_ < 0 || off_type(pos) < 0) return pos_type(off_type(-1));
    at_ = off_type(pos);
    // The emptied buffer forces the next read to fetch from the new offset.
    setg(buffer_, buffer_, buffer_);
    return pos;
}

// Checks form only: header options are not applied, so one that `give_option` would refuse passes
// here. The stream is left where parsing stopped.
std::optional<ScriptError> check_script(std::istream& in) {
    ScriptInput input(in);
    std::optional<ScriptError> error;
    while (parse_script(input, error)) {
    }
    return error;
}

}  // namespace ulpa::hosts::sim
