// Number input on the text console: a prompt, one edited line, one number.
#pragma once

#include <string_view>

#include "runtime/number.h"

namespace ulpa::runtime {

// Writes the prompt at the text cursor and reads lines until one is a number;
// waits for the user. Ctrl+C and Ctrl+Break end the program ("*Break*").
Real input_number(std::string_view prompt);

}  // namespace ulpa::runtime
