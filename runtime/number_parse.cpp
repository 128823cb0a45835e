#include "runtime/number_parse.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <type_traits>

namespace ulpa::runtime {

namespace {

constexpr int kEnd = -1;

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n'; }

// Significant digits kept of a decimal mantissa. The line editor hands over at
// most 255 characters, so every digit of a typed answer is kept; past that a
// last digit 1 stands for whatever nonzero digits were dropped, which keeps
// the rounding direction right.
constexpr int kKeptDigits = 256;

// Exponents are counted up to here and no further: far beyond any range, and
// no sum of it with a digit count can overflow.
constexpr long long kExponentCap = 1'000'000;

class Scanner {
public:
    explicit Scanner(std::string_view s) : s_(s) {}

    // The character here, upper case, or kEnd.
    int peek() const {
        if (i_ >= s_.size()) return kEnd;
        const auto c = static_cast<unsigned char>(s_[i_]);
        return c >= 'a' && c <= 'z' ? c - ('a' - 'A') : c;
    }
    void next() { ++i_; }
    void skip_blanks() {
        while (i_ < s_.size() && is_blank(s_[i_])) ++i_;
    }
    bool at_end() const { return i_ >= s_.size(); }

private:
    std::string_view s_;
    std::size_t i_ = 0;
};

int digit_value(int c, int radix) {
    int d = 36;
    if (c >= '0' && c <= '9') d = c - '0';
    if (c >= 'A' && c <= 'Z') d = c - 'A' + 10;
    return d < radix ? d : -1;
}

// A decimal number as sign, significant digits D (no leading or trailing
// zeros; none for zero) and a power of ten: D x 10^power.
struct Decimal {
    bool negative = false;
    std::array<char, kKeptDigits + 1> digits{};
    int count = 0;
    bool dropped_nonzero = false;
    long long power = 0;
    char mark = 0;  // ! # % & or 0

    void append(char d, bool after_point) {
        if (count == 0 && d == '0') {
            if (after_point) --power;
            return;
        }
        if (count < kKeptDigits) {
            digits[static_cast<std::size_t>(count++)] = d;
            if (after_point) --power;
            return;
        }
        if (d != '0') dropped_nonzero = true;
        if (!after_point) ++power;
    }

    void finish(long long exponent) {
        power += exponent;
        if (dropped_nonzero) digits[static_cast<std::size_t>(count++)] = '1';
        while (count > 0 && digits[static_cast<std::size_t>(count - 1)] == '0') {
            --count;
            ++power;
        }
    }

    // The decimal order of the value: it lies in [10^order, 10^(order + 1)).
    long long order() const { return count + power - 1; }
};

ParsedNumber accepted(Real v) { return {NumberStatus::Accepted, v == 0 ? Real{0} : v}; }
constexpr ParsedNumber kRejected{NumberStatus::Rejected, 0};
constexpr ParsedNumber kOverflow{NumberStatus::Overflow, 0};
constexpr ParsedNumber kTypeMismatch{NumberStatus::TypeMismatch, 0};

// From after the optional sign to the end of the line; false when the line is
// not one decimal number.
bool scan_decimal(Scanner& in, Decimal& d) {
    bool any_digit = false;
    bool after_point = false;
    for (;;) {
        in.skip_blanks();
        const int c = in.peek();
        if (c >= '0' && c <= '9') {
            any_digit = true;
            d.append(static_cast<char>(c), after_point);
        } else if (c == '.' && !after_point) {
            after_point = true;
        } else {
            break;
        }
        in.next();
    }
    if (!any_digit) return false;

    long long exponent = 0;
    if (in.peek() == 'E' || in.peek() == 'D') {
        in.next();
        in.skip_blanks();
        bool negative = false;
        if (in.peek() == '+' || in.peek() == '-') {
            negative = in.peek() == '-';
            in.next();
        }
        bool any = false;
        for (;;) {
            in.skip_blanks();
            const int c = in.peek();
            if (c < '0' || c > '9') break;
            any = true;
            if (exponent < kExponentCap) exponent = exponent * 10 + (c - '0');
            in.next();
        }
        if (!any) return false;
        if (exponent > kExponentCap) exponent = kExponentCap;
        if (negative) exponent = -exponent;
    }
    d.finish(exponent);

    in.skip_blanks();
    const int c = in.peek();
    if (c == '!' || c == '#' || c == '%' || c == '&') {
        d.mark = static_cast<char>(c);
        in.next();
        in.skip_blanks();
    }
    return in.at_end();
}

// The nearest integer of the value, halves to even; false when it is 10^10 or
// more in size, beyond any integer type of the marks.
bool nearest_integer(const Decimal& d, long long& out) {
    out = 0;
    if (d.count == 0) return true;
    if (d.order() >= 10) return false;
    const long long whole = d.count + d.power;  // digits before the point
    long long n = 0;
    for (long long k = 0; k < whole && k < d.count; ++k) n = n * 10 + (d.digits[static_cast<std::size_t>(k)] - '0');
    for (long long k = d.count; k < whole; ++k) n *= 10;
    if (whole >= 0 && whole < d.count) {
        const char first = d.digits[static_cast<std::size_t>(whole)];
        // The last digit is never 0, so any digit after the first one means
        // more than that digit.
        const bool more = whole + 1 < d.count;
        if (first > '5' || (first == '5' && (more || n % 2 == 1))) ++n;
    }
    out = d.negative ? -n : n;
    return true;
}

// D x 10^power to the nearest T; false when it lies beyond T's range. Too
// small a value gives 0.
template <typename T>
bool nearest(const Decimal& d, T& out) {
    out = 0;
    if (d.count == 0) return true;
    // The digits and "e-1000000" at most.
    std::array<char, kKeptDigits + 1 + 16> text{};
    std::size_t n = 0;
    for (int k = 0; k < d.count; ++k) text[n++] = d.digits[static_cast<std::size_t>(k)];
    text[n++] = 'e';
    const auto r = std::to_chars(text.data() + n, text.data() + text.size() - 1, d.power);
    *r.ptr = '\0';
    // strtof and strtod round correctly (the program never leaves the C
    // locale); the web build's library has no floating-point from_chars.
    if constexpr (std::is_same_v<T, float>)
        out = std::strtof(text.data(), nullptr);
    else
        out = std::strtod(text.data(), nullptr);
    // The digits are never all 0: 0 is an underflow, infinity an overflow.
    if (out == 0 || std::isinf(out)) {
        out = 0;
        return d.order() < 0;
    }
    if (d.negative) out = -out;
    return true;
}

ParsedNumber decimal_value(const Decimal& d) {
    switch (d.mark) {
        case '%':
        case '&': {
            long long n = 0;
            const long long low = d.mark == '%' ? -32768 : -2147483648LL;
            const long long high = d.mark == '%' ? 32767 : 2147483647LL;
            if (!nearest_integer(d, n) || n < low || n > high) return kTypeMismatch;
            return accepted(static_cast<Real>(n));
        }
        case '#': {
            double wide = 0;
            if (!nearest(d, wide)) return kTypeMismatch;
            break;
        }
        default:
            break;
    }
    Real v = 0;
    if (!nearest(d, v)) return d.mark == '!' ? kTypeMismatch : kOverflow;
    return accepted(v);
}

// After the "&": H and hexadecimal digits, O and octal digits, or octal digits.
// The digits give a whole number of any size, rounded once to single. The
// leading bits are kept exactly, far more than single precision needs, and
// every bit after them counts only as "something more", which is all the
// rounding must know of them.
ParsedNumber radix_constant(Scanner& in) {
    int radix = 8;
    int bits_per_digit = 3;
    if (in.peek() == 'H') {
        radix = 16;
        bits_per_digit = 4;
        in.next();
    } else if (in.peek() == 'O') {
        in.next();
    }
    constexpr std::uint64_t kKeptBits = std::uint64_t{1} << 56;
    // Well beyond the single range, so that the count can never overflow.
    constexpr int kShiftCap = 4096;
    std::uint64_t kept = 0;
    int shift = 0;
    bool dropped_nonzero = false;
    bool any = false;
    for (int d; (d = digit_value(in.peek(), radix)) >= 0; in.next()) {
        any = true;
        if (kept < kKeptBits) {
            kept = kept * static_cast<std::uint64_t>(radix) + static_cast<std::uint64_t>(d);
        } else {
            dropped_nonzero = dropped_nonzero || d != 0;
            shift = std::min(shift + bits_per_digit, kShiftCap);
        }
    }
    in.skip_blanks();
    if (!any || !in.at_end()) return kRejected;
    // Below 2^60 the lowest kept bit lies far under single's last place, so
    // it can stand for the dropped ones; the conversion rounds to nearest,
    // ties to even, and scaling by a power of two is exact up to infinity.
    if (dropped_nonzero) kept |= 1;
    const Real v = std::ldexp(static_cast<Real>(kept), shift);
    if (std::isinf(v)) return kOverflow;
    return accepted(v);
}

}  // namespace

ParsedNumber parse_number(std::string_view line) noexcept {
    Scanner in(line);
    in.skip_blanks();
    if (in.at_end()) return accepted(0);
    if (in.peek() == '&') {
        in.next();
        return radix_constant(in);
    }
    Decimal d;
    if (in.peek() == '+' || in.peek() == '-') {
        d.negative = in.peek() == '-';
        in.next();
    }
    if (!scan_decimal(in, d)) return kRejected;
    return decimal_value(d);
}

}  // namespace ulpa::runtime
