// The answer of a number prompt taken as one number.
//
// A pure function of the line's bytes: no console, no machine, no allocation.
//
// What is a number here:
//   - blanks, tabs and line feeds are ignored before and after any number and
//     anywhere inside a decimal one ("1 2" is 12, "- 5" is -5, "5 %" is 5);
//   - lower-case letters count as upper case;
//   - decimal: an optional sign, digits with an optional point (at least one
//     digit: "." and "-" alone are no number), an optional exponent of E or D,
//     an optional sign and at least one digit ("5E" is 5 followed by junk),
//     then optionally one type mark ! # % &;
//   - &H and hexadecimal digits, &O and octal digits, or & and octal digits,
//     at least one digit, nothing inside them ignored, no sign, no type mark;
//   - an empty line, or one of nothing but blanks, is 0.
//
// Decisions where the rules above leave room:
//   - A decimal number is rounded once, correctly (to nearest, ties to even),
//     straight to single precision. A value that rounds beyond the largest
//     single is Overflow; one too small for the smallest single becomes 0 (or
//     the nearest subnormal): underflow is no failure.
//   - A type mark checks the value against its type and is otherwise only a
//     mark: % and & round the value to the nearest integer (halves to even,
//     as every real-to-integer conversion of the program does) and ask for
//     -32768..32767 and -2147483648..2147483647; ! asks for the single range
//     and # for the double range. A value outside is Type mismatch; within, the
//     integer (for % and &) or the decimal value is the answer, in single
//     precision. So 1E39 is Overflow, 1E39! Type mismatch, 1E39# Overflow.
//   - &H and &O constants have no width: the digits are a whole number that
//     is rounded once to single precision like a decimal one (&HFFFF is
//     65535, &H1000001 is 16777216), and only a value that rounds beyond the
//     largest single is Overflow. Leading zeros are free.
//   - The D exponent means nothing more than E: the answer is single anyway.
//   - Minus zero is answered as 0.
#pragma once

#include <cstdint>
#include <string_view>

#include "runtime/number.h"

namespace ulpa::runtime {

enum class NumberStatus : std::uint8_t {
    Accepted,      // `value` holds the number
    Rejected,      // not one number: something else on the line, or no number at all
    Overflow,      // beyond the single-precision range
    TypeMismatch,  // the value does not fit the type its mark asks for
};

struct ParsedNumber {
    NumberStatus status = NumberStatus::Rejected;
    Real value = 0;
    bool operator==(const ParsedNumber&) const = default;
};

ParsedNumber parse_number(std::string_view line) noexcept;

}  // namespace ulpa::runtime
