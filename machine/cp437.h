// Code page 437, the character set of the machine's text.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace ulpa::machine {

extern const std::array<char32_t, 256> kCp437;  // code -> Unicode

// The code of a Unicode character, or -1 when the page has none.
int cp437_from_unicode(char32_t c);

// Text for a UTF-8 terminal; control codes are passed through.
std::string utf8_from_cp437(std::string_view bytes);

// Takes one character off the front of UTF-8 text; false when it is empty.
// A malformed sequence gives U+FFFD.
bool next_utf8(std::string_view& text, char32_t& c);

}  // namespace ulpa::machine
