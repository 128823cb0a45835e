#include "runtime/number_parse.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>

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
        // The stand-in digit comes one place after the last kept one.
        if (dropped_nonzero) {
            digits[static_cast<std::size_t>(count++)] = '1';
            --power;
        }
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

// A whole number of up to kWords 32-bit words, least significant first, on
// the stack: enough for any value a decimal answer within the ranges below
// can need exactly (10^580 shifted by a double's 54 bits is under 2000 bits).
class Whole {
public:
    static constexpr int kWords = 64;

    explicit Whole(std::uint32_t v = 0) { word_[0] = v; }

    void multiply_add(std::uint32_t factor, std::uint32_t addend) {
        std::uint64_t carry = addend;
        for (int i = 0; i < used_; ++i) {
            const std::uint64_t v = std::uint64_t{word_[i]} * factor + carry;
            word_[i] = static_cast<std::uint32_t>(v);
            carry = v >> 32;
        }
        if (carry) word_[used_++] = static_cast<std::uint32_t>(carry);
    }
    void multiply_power_of_ten(long long power) {
        for (; power >= 9; power -= 9) multiply_add(1'000'000'000, 0);
        for (; power > 0; --power) multiply_add(10, 0);
    }
    void shift_left(int bits) {
        const int words = bits / 32, rest = bits % 32;
        for (int i = used_ - 1 + words + 1; i >= 0; --i) {
            const int from = i - words;
            const std::uint32_t high = from >= 0 && from < used_ ? word_[from] : 0;
            const std::uint32_t low = from - 1 >= 0 && from - 1 < used_ ? word_[from - 1] : 0;
            word_[i] = rest ? high << rest | low >> (32 - rest) : high;
        }
        used_ += words + 1;
        trim();
    }
    void shift_right_one() {
        for (int i = 0; i < used_; ++i) word_[i] = word_[i] >> 1 | (i + 1 < used_ ? word_[i + 1] << 31 : 0);
        trim();
    }
    void subtract(const Whole& b) {  // b no greater than this
        std::int64_t borrow = 0;
        for (int i = 0; i < used_; ++i) {
            const std::int64_t v = std::int64_t{word_[i]} - (i < b.used_ ? b.word_[i] : 0) - borrow;
            borrow = v < 0;
            word_[i] = static_cast<std::uint32_t>(v);
        }
        trim();
    }
    int bits() const {
        int n = (used_ - 1) * 32;
        for (std::uint32_t top = word_[used_ - 1]; top; top >>= 1) ++n;
        return n;
    }
    bool bit(int i) const { return i / 32 < used_ && (word_[i / 32] >> (i % 32) & 1); }
    bool any_below(int i) const {  // a bit set under bit i
        for (int w = 0; w < i / 32 && w < used_; ++w)
            if (word_[w]) return true;
        return i / 32 < used_ && (word_[i / 32] & ((std::uint32_t{1} << (i % 32)) - 1));
    }
    friend int compare(const Whole& a, const Whole& b) {
        if (a.used_ != b.used_) return a.used_ < b.used_ ? -1 : 1;
        for (int i = a.used_ - 1; i >= 0; --i)
            if (a.word_[i] != b.word_[i]) return a.word_[i] < b.word_[i] ? -1 : 1;
        return 0;
    }

private:
    void trim() {
        while (used_ > 1 && word_[used_ - 1] == 0) --used_;
    }
    std::array<std::uint32_t, kWords + 2> word_{};
    int used_ = 1;
};

// The integer q, rounded to nearest with ties to even by what was cut off:
// `half` the first bit below it, `more` any bit after that.
std::uint64_t rounded(std::uint64_t q, bool half, bool more) { return q + (half && (more || (q & 1))); }

// D x 10^power to the nearest T, ties to even; false when it lies beyond T's
// range. Too small a value gives 0. Worked out exactly on whole numbers (the
// C library's strtod does the same, but brings long-double arithmetic that
// is a tenth of the page's program).
template <typename T>
bool nearest(const Decimal& d, T& out) {
    out = 0;
    if (d.count == 0) return true;
    using Limits = std::numeric_limits<T>;
    constexpr int kBits = Limits::digits;                      // 24 or 53
    constexpr int kLowest = kBits - Limits::min_exponent;  // 149 or 1074: 2^-kLowest is the smallest subnormal
    // From 10^39 (10^309) on the value is beyond the largest T; below 10^-46
    // (10^-324) it is under half the smallest subnormal.
    if (d.order() > Limits::max_exponent10) return false;
    if (d.order() < Limits::min_exponent10 - Limits::max_digits10) return true;

    Whole digits;
    for (int k = 0; k < d.count; ++k)
        digits.multiply_add(10, static_cast<std::uint32_t>(d.digits[static_cast<std::size_t>(k)] - '0'));
    T value;
    if (d.power >= 0) {
        // A whole number: its first kBits bits, rounded by the rest.
        digits.multiply_power_of_ten(d.power);
        const int cut = std::max(0, digits.bits() - kBits);
        std::uint64_t q = 0;
        for (int i = digits.bits() - 1; i >= cut; --i) q = q << 1 | digits.bit(i);
        if (cut) q = rounded(q, digits.bit(cut - 1), digits.any_below(cut - 1));
        value = std::ldexp(static_cast<T>(q), cut);
    } else {
        // D / 10^-power: the quotient of D x 2^shift by 10^-power, of kBits
        // bits (fewer for a subnormal, whose last bit is 2^-kLowest), worked
        // out a bit at a time; twice the remainder against the divisor rounds.
        Whole divisor(1);
        divisor.multiply_power_of_ten(-d.power);
        Whole scaled, below;
        auto scale = [&](int shift) {
            scaled = digits;
            below = divisor;
            if (shift >= 0) scaled.shift_left(shift);
            else below.shift_left(-shift);
        };
        // The quotient lies in [2^(kBits - 1), 2^(kBits + 1)) at first.
        int shift = kBits - digits.bits() + divisor.bits();
        scale(shift);
        Whole top = below;
        top.shift_left(kBits);
        if (compare(scaled, top) >= 0) --shift;
        shift = std::min(shift, kLowest);
        scale(shift);
        top = below;
        top.shift_left(kBits - 1);
        std::uint64_t q = 0;
        for (int i = kBits - 1; i >= 0; --i) {
            if (compare(scaled, top) >= 0) {
                scaled.subtract(top);
                q |= std::uint64_t{1} << i;
            }
            top.shift_right_one();
        }
        scaled.shift_left(1);
        const int against = compare(scaled, below);
        q = rounded(q, against >= 0, against > 0);
        value = std::ldexp(static_cast<T>(q), -shift);
    }
    // The digits are never all 0: 0 is an underflow, infinity an overflow.
    if (value == 0 || std::isinf(value)) return value == 0;
    out = d.negative ? -value : value;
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
