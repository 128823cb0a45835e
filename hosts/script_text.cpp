/*
 * Turns file names and key pairs into words a script line can hold, and reads the names back.
 * script_file_name escapes what a line could lose and read_file_name undoes that in one pass from
 * left to right. script_key tries a key's name first, then the character itself, and falls back on
 * the two numbers.
 */
#include "hosts/script_text.h"

#include "machine/cp437.h"
#include "machine/keys.h"
#include "session/text.h"

namespace ulpa::hosts {

namespace {

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::string script_file_name(std::string_view name) {
    // The trailing count stops at what the leading one took, so a name of blanks alone is not
    // counted twice: three blanks give lead 3, trail 0 and an empty middle.
    std::size_t lead = 0, trail = 0;
    while (lead < name.size() && name[lead] == ' ') ++lead;
    while (trail < name.size() - lead && name[name.size() - 1 - trail] == ' ') ++trail;
    std::string out;
    for (std::size_t i = 0; i < lead; ++i) session::append_escaped(out, ' ');
    out += printable(name.substr(lead, name.size() - lead - trail));
    for (std::size_t i = 0; i < trail; ++i) session::append_escaped(out, ' ');
    return out;
}

std::optional<std::string> read_file_name(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out += text[i];
        } else if (i + 1 < text.size() && text[i + 1] == '\\') {
            out += '\\';
            // Steps over the second backslash, so that it cannot start an escape: \\x41 reads as a
            // backslash followed by x41, not as the byte 0x41.
            ++i;
        } else if (i + 3 < text.size() && text[i + 1] == 'x' && hex_digit(text[i + 2]) >= 0 &&
                   hex_digit(text[i + 3]) >= 0) {
            out += static_cast<char>(hex_digit(text[i + 2]) * 16 + hex_digit(text[i + 3]));
            i += 3;
        } else {
            return std::nullopt;
        }
    }
    return out;
}

std::string script_key(KeyPair k) {
    for (const machine::NamedKey& named : machine::named_keys())
        if (named.key == k) return "key " + std::string(named.name);
    // A character stands for itself when the script reads it back as this
    // very pair: its code page 437 code and the scan code that carries it.
    if (k.ch > 32 && machine::key_for_char(k.ch) == k) {
        const char code = static_cast<char>(k.ch);
        const std::string text = machine::utf8_from_cp437(std::string_view(&code, 1));
        std::string_view rest = text;
        char32_t c = 0;
        // The text must hold exactly one character, one that shows, and lead back to the same
        // code; otherwise the pair is written as numbers.
        if (machine::next_utf8(rest, c) && rest.empty() && c != 0xFFFD && !session::prints_as_nothing(c) &&
            machine::cp437_from_unicode(c) == k.ch)
            return "key " + text;
    }
    return "key code " + std::to_string(k.ch) + " " + std::to_string(k.scan);
}

}  // namespace ulpa::hosts
