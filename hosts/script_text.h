// How the script language of ulpa-sim writes what is not a plain word: keys,
// file names, and script bytes in messages. The script runner reads it, the
// recorder writes it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "machine/host.h"
#include "hosts/seam.h"
#include "session/text.h"

namespace ulpa::hosts {

// The one escaping of names and a user's words in messages (session/text.h),
// at hand in the hosts' namespace.
using session::about;
using session::printable;

// The most mouse samples one `pass` line grants. Passes beyond the keys still
// waiting change nothing in the program, and a session in the window or on
// the page never makes more than a few thousand between two inputs: a count
// past this is a mistake that would keep ulpa-sim busy for hours, not a
// wait. A recording of a longer run writes it on several lines.
constexpr long long kMostPasses = 1'000'000;

// A file name as an `open` line holds it: printable, and a blank at either end
// as \x20 too, so that no editor's trimming changes the name. Any byte string
// comes back whole from read_file_name, and none can end the line.
std::string script_file_name(std::string_view name);

// The name that script_file_name wrote: \\ a backslash, \xNN the byte NN (two
// hexadecimal digits), every other byte itself. Null for another escape.
std::optional<std::string> read_file_name(std::string_view text);

// A key as a script names it: `key Esc`, `key a`, `key ä`, or `key code A S`
// for a pair that no name gives (a key with Ctrl, Alt or Shift that the
// names do not cover), so that every pair replays as it was typed.
std::string script_key(KeyPair k);

}  // namespace ulpa::hosts
