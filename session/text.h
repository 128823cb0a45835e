// How every program of ulpa shows a name or a user's words in a message: the
// one escaping that the hosts, the session and the command lines share.
#pragma once

#include <string>
#include <string_view>

namespace ulpa::session {

// The bytes as a message may show them: control characters, bytes that are
// not UTF-8 and characters that print as nothing become \xNN escapes, a
// backslash two. Every file name and every piece of a user's input that goes
// into a message goes through here, so that none can move the cursor, ring
// the bell or forge a line on the terminal.
std::string printable(std::string_view bytes);

// One byte as printable writes a byte it cannot show: \xNN, in lower case.
void append_escaped(std::string& out, unsigned char byte);

// "NAME: reason", the name made printable: how a message names its file.
std::string about(std::string_view name, std::string_view reason);

// Whether the name `name` ends in `ending` (given in lower case), in any
// case, after at least one byte of its own: how a program tells a PNG
// ("logo.PNG") from a picture program ("logo.bas") by its name.
bool has_ending(std::string_view name, std::string_view ending);

// True for a character that a terminal shows as nothing, or that moves or
// rewrites what it shows: what printable escapes although it is UTF-8.
bool prints_as_nothing(char32_t c);

}  // namespace ulpa::session
