// The written form of a single-precision number, as line 2 of the picture
// program holds it: a sign position, then the digits.
//
// The value is shown with at most 7 significant digits: the first 16 decimal
// digits of the exact binary value are taken (rounded at the sixteenth), the
// eighth of them rounds the seventh up when it is 5 or more, and trailing
// zeros go. Small and middling magnitudes are written plainly (".5", "10",
// ".0000001"); others in exponent form ("1.234568E+07", "1E-08").
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "runtime/number.h"

namespace ulpa::runtime {

struct NumberText {
    // The longest text is a sign, 7 digits, a point and "E-45": 13 bytes.
    char bytes[16] = {};
    std::uint8_t size = 0;
    std::string_view view() const { return {bytes, size}; }
    bool operator==(std::string_view text) const { return view() == text; }
};

// " 5", "-.5", " 0" (negative zero too), " 1.401298E-45", " 3.402823E+38".
// Infinities and NaN, which no number input of this run-time produces, are
// written " INF", "-INF" and " NAN".
NumberText number_text(Real value);

}  // namespace ulpa::runtime
