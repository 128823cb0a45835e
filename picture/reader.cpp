/*
 * Checks a picture program byte by byte against the one layout it accepts, and takes the point
 * size and the colour codes out of it. A Reader hands out one line at a time, and each line goes
 * through the same order: next_line, a check of its content, then end_line, which needs the state
 * next_line left. The first mismatch throws a Failure that carries its position and both halves of
 * the message. read_picture_program catches it, so callers get a bool and a filled ReadError
 * instead of that exception.
 */
#include "picture/reader.h"

#include <type_traits>

#include "picture/program_text.h"
#include "runtime/number.h"
#include "runtime/number_parse.h"

namespace ulpa::picture {

// The point size is read as the editor's number input reads it.
static_assert(std::is_same_v<decltype(PictureProgram::point_size), runtime::Real>);

namespace {

constexpr std::string_view kSizePrefix = text::kPointSizePrefix;
constexpr std::string_view kDataPrefix = text::kDataPrefix;

// At most this many bytes of the text around a problem are shown.
constexpr std::size_t kShown = 24;

constexpr std::string_view kEndOfLine = "the end of the line";
constexpr std::string_view kEndOfFile = "the end of the file";

// Bytes for a message: in quotes, control and non-ASCII bytes escaped, cut
// with "..." when long.
std::string quoted(std::string_view s) {
    std::string out = "\"";
    // The limit counts source bytes, not output: an escaped byte may take four characters, so the
    // result can be longer than kShown.
    for (std::size_t i = 0; i < s.size() && i < kShown; ++i) {
        // Plain char may be signed; without the cast, bytes from 0x80 up could be negative and
        // give a wrong index into kHex below. Byte 0xE4 comes out as \xE4.
        const auto c = static_cast<unsigned char>(s[i]);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c < 0x20 || c > 0x7E) {
            constexpr char kHex[] = "0123456789ABCDEF";
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
        } else {
            out += static_cast<char>(c);
        }
    }
    if (s.size() > kShown) out += "...";
    return out + "\"";
}

// How the current line stopped: None and CrOnly occur only at the end of the file, where no LF
// follows. A CR elsewhere within a line stays in its content and fails the content check.
enum class Ending { None, CrOnly, Lf, CrLf };

std::string_view ending_name(Ending e) { return e == Ending::CrLf ? "CR LF" : "LF"; }

// Thrown by Reader::fail and caught in read_picture_program. Line and column count from 1, and
// columns count bytes.
struct Failure {
    int line;
    int column;
    std::string expected, found;
};

// Holds only a view of the file, and the lines it returns are views into the same bytes, so the
// caller's buffer must outlive both.
class Reader {
public:
    explicit Reader(std::string_view bytes) : bytes_(bytes) {}

    // The next line's content, or a failure naming what line `line_` should
    // have been when the file has ended.
    std::string_view next_line(std::string_view expected) {
        ++line_;
        if (pos_ >= bytes_.size()) fail(1, std::string(expected), std::string(kEndOfFile));
        const std::size_t lf = bytes_.find('\n', pos_);
        std::string_view content;
        if (lf == std::string_view::npos) {
            content = bytes_.substr(pos_);
            ending_ = Ending::None;
            if (!content.empty() && content.back() == '\r') {
                content.remove_suffix(1);
                ending_ = Ending::CrOnly;
            }
            pos_ = bytes_.size();
        } else {
            content = bytes_.substr(pos_, lf - pos_);
            ending_ = Ending::Lf;
            if (!content.empty() && content.back() == '\r') {
                content.remove_suffix(1);
                ending_ = Ending::CrLf;
            }
            pos_ = lf + 1;
        }
        content_ = content;
        return content;
    }

    // The current line's ending, checked once its content is found right.
    void end_line() {
        // The column just after the content, where the CR or LF stands: 10 for "SCREEN 12".
        const int column = static_cast<int>(content_.size()) + 1;
        if (ending_ == Ending::None || ending_ == Ending::CrOnly) {
            const std::string name =
                line_ == 1 ? "a line end (CR LF or LF)" : "a line end (" + std::string(ending_name(style_)) + ")";
            fail(column, name, (ending_ == Ending::CrOnly ? "CR and " : "") + std::string(kEndOfFile));
        }
        // The first line fixes the style for the whole file, and a later line that differs is
        // refused, so mixed line ends do not pass.
        if (line_ == 1) {
            style_ = ending_;
        } else if (ending_ != style_) {
            fail(column, "the line end " + std::string(ending_name(style_)) + " as on line 1",
                 std::string(ending_name(ending_)));
        }
    }

    void end_file() {
        ++line_;
        // Even one more empty line after the last DATA line is refused here.
        if (pos_ < bytes_.size()) fail(1, std::string(kEndOfFile), quoted(bytes_.substr(pos_)));
    }

    // `content` is exactly `text`.
    void expect_text(std::string_view content, std::string_view text) {
        // Stops at the first difference, so the message shows only what remains from there.
        // "SCREEN 13" against "SCREEN 12" stops at i = 8 and reports column 9, expected "2", found
        // "3".
        std::size_t i = 0;
        while (i < content.size() && i < text.size() && content[i] == text[i]) ++i;
        if (i == text.size() && i == content.size()) return;
        const std::string expected = i == text.size() ? std::string(kEndOfLine) : quoted(text.substr(i));
        fail(static_cast<int>(i) + 1, expected, found_at(content, i));
    }

    // `content` begins with `text`.
    void expect_prefix(std::string_view content, std::string_view text) {
        std::size_t i = 0;
        while (i < content.size() && i < text.size() && content[i] == text[i]) ++i;
        if (i == text.size()) return;
        fail(static_cast<int>(i) + 1, quoted(text.substr(i)), found_at(content, i));
    }

    // What stands at offset i of the current line: the rest of it, or how it ends.
    std::string found_at(std::string_view content, std::size_t i) const {
        if (i < content.size()) return quoted(content.substr(i));
        if (ending_ == Ending::None) return std::string(kEndOfFile);
        if (ending_ == Ending::CrOnly) return quoted("\r");
        return std::string(kEndOfLine);
    }

    // The `size` bytes at offset i, noting a file that ends right after them.
    std::string found_token(std::string_view content, std::size_t i, std::size_t size) const {
        // An empty token has nothing to quote, so what follows it is shown instead, or how the
        // line ends.
        if (size == 0) return found_at(content, i);
        std::string text = quoted(content.substr(i, size));
        if (i + size >= content.size() && ending_ == Ending::None) text += " and " + std::string(kEndOfFile);
        return text;
    }

    // "expected `expected`, found `found`", at `column` of the current line.
    [[noreturn]] void fail(int column, std::string expected, std::string found) {
        throw Failure{line_, column, std::move(expected), std::move(found)};
    }

private:
    std::string_view bytes_;
    std::size_t pos_ = 0;
    int line_ = 0;
    std::string_view content_;
    Ending ending_ = Ending::None;
    Ending style_ = Ending::None;
};

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Takes the prefix, a blank or "-", the digits with an optional point, an optional exponent, and
// exactly one closing blank. The shape is checked here first, and only then is the number parsed,
// so each kind of mistake gets its own column and message.
runtime::Real read_point_size(Reader& reader, std::string_view content) {
    reader.expect_prefix(content, kSizePrefix);
    std::size_t i = kSizePrefix.size();
    if (i >= content.size() || (content[i] != ' ' && content[i] != '-'))
        reader.fail(static_cast<int>(i) + 1, "a blank or \"-\" before the point size", reader.found_at(content, i));
    // The sign's place is kept apart from the first digit's: parsing starts at the sign, while
    // messages about the number point at `start`.
    const std::size_t sign = i++;
    const std::size_t start = i;

    // Counts digits on both sides of the point together, so "5." and ".5" pass but a lone "." does
    // not.
    std::size_t digits = 0;
    while (i < content.size() && is_digit(content[i])) ++i, ++digits;
    if (i < content.size() && content[i] == '.') {
        ++i;
        while (i < content.size() && is_digit(content[i])) ++i, ++digits;
    }
    if (digits == 0)
        reader.fail(static_cast<int>(start) + 1,
                    "the point size, a number such as 10, 2.5 or 1E+07", reader.found_at(content, start));
    if (i < content.size() && content[i] == 'E') {
        const std::size_t e = i++;
        const bool sign_given = i < content.size() && (content[i] == '+' || content[i] == '-');
        if (sign_given) ++i;
        std::size_t exponent_digits = 0;
        while (i < content.size() && is_digit(content[i])) ++i, ++exponent_digits;
        // "1E7" and "1E+7" both fail, at the column of the E.
        if (!sign_given || exponent_digits < 2)
            reader.fail(static_cast<int>(e) + 1,
                        "an exponent of a sign and two digits such as E+07", reader.found_at(content, e));
    }
    const std::size_t end = i;

    if (i >= content.size() || content[i] != ' ')
        reader.fail(static_cast<int>(i) + 1, "one blank after the point size", reader.found_at(content, i));
    ++i;
    if (i < content.size()) reader.fail(static_cast<int>(i) + 1, "the end of the line", reader.found_at(content, i));

    // For "pistekoko = 2.5 " the sign is at 11 and the end at 15, so " 2.5" is parsed, with its
    // leading blank and without the closing one.
    const runtime::ParsedNumber n = runtime::parse_number(content.substr(sign, end - sign));
    if (n.status != runtime::NumberStatus::Accepted)
        reader.fail(static_cast<int>(start) + 1,
                    "a point size within single precision", quoted(content.substr(start, end - start)));
    return n.value;
}

// Fills `row` from left to right; a failure part way leaves it partly filled, which is harmless
// because the caller passes its own local copy.
void read_data_line(Reader& reader, std::string_view content, std::array<std::uint8_t, kColumns>& row) {
    reader.expect_prefix(content, kDataPrefix);
    std::size_t i = kDataPrefix.size();
    for (int c = 0; c < kColumns; ++c) {
        if (c > 0) {
            // After a code, i is either at a comma or at the end of the line, so this test alone
            // tells whether another code can follow.
            if (i >= content.size()) {
                const int left = kColumns - c;
                reader.fail(static_cast<int>(i) + 1,
                            "\",\" and " + std::to_string(left) + " more colour code" + (left == 1 ? "" : "s") +
                                " (64 in a row)",
                            reader.found_at(content, i));
            }
            ++i;  // the "," that ended the code before
        }
        // The code runs to the next comma whatever its length, so a wrong one such as "007" is
        // shown whole. In "DATA 00,16" the second code starts at i = 8 and fails at column 9,
        // because 16 is above 15.
        std::size_t end = content.find(',', i);
        if (end == std::string_view::npos) end = content.size();
        const std::string_view code = content.substr(i, end - i);
        const bool good = code.size() == 2 && is_digit(code[0]) && is_digit(code[1]) &&
                          (code[0] - '0') * 10 + (code[1] - '0') <= 15;
        if (!good)
            reader.fail(static_cast<int>(i) + 1,
                        "a colour code 00..15", reader.found_token(content, i, code.size()));
        row[static_cast<std::size_t>(c)] = static_cast<std::uint8_t>((code[0] - '0') * 10 + (code[1] - '0'));
        i = end;
    }
    // Only a comma can stand here, since the last code took everything up to one.
    if (i < content.size())
        reader.fail(static_cast<int>(i) + 1, "the end of the line after 64 colour codes", reader.found_at(content, i));
}

}  // namespace

std::string ReadError::text(bool show_found) const {
    return "line " + std::to_string(line) + ", column " + std::to_string(column) + ": " + (show_found ? what : wanted);
}

bool read_picture_program(std::string_view bytes, PictureProgram& program, ReadError& error) {
    Reader reader(bytes);
    // Filled in place of `program`, which is assigned only after the end of the file is confirmed;
    // on failure the caller's program keeps its old value.
    PictureProgram read;
    try {
        for (int n = 1; n <= 8; ++n) {
            const std::string_view expected = n == 1 ? text::kFirstLine : n == 2 ? "" : text::kDrawingLoop[n - 3];
            if (n == 2) {
                const auto content = reader.next_line("\"pistekoko =\" and the point size");
                read.point_size = read_point_size(reader, content);
            } else {
                const auto content = reader.next_line(quoted(expected));
                reader.expect_text(content, expected);
            }
            reader.end_line();
        }
        const auto empty = reader.next_line("an empty line");
        if (!empty.empty()) reader.fail(1, "an empty line", quoted(empty));
        reader.end_line();
        for (int r = 0; r < kRows; ++r) {
            const auto content = reader.next_line("the DATA line for y = " + std::to_string(r));
            read_data_line(reader, content, read.colours[static_cast<std::size_t>(r)]);
            reader.end_line();
        }
        reader.end_file();
    } catch (Failure& f) {
        // `wanted` repeats the message without the found part, for ReadError::text when show_found
        // is false.
        error = ReadError{f.line, f.column, "expected " + f.expected + ", found " + f.found, "expected " + f.expected};
        return false;
    }
    program = read;
    return true;
}

}  // namespace ulpa::picture
