#include "runtime/number_text.h"

#include <array>
#include <cmath>
#include <cstring>
#include <utility>

namespace ulpa::runtime {

namespace {

constexpr std::uint64_t kTen16 = 10'000'000'000'000'000ULL;
constexpr std::uint64_t kTen15 = 1'000'000'000'000'000ULL;
constexpr std::uint64_t kTen9 = 1'000'000'000ULL;
constexpr std::uint64_t kTen8 = 100'000'000ULL;
constexpr std::uint32_t kTen7 = 10'000'000;
constexpr std::uint32_t kTen6 = 1'000'000;

// The exact decimal value of a finite, non-zero single: mantissa times a power
// of two is an integer times a power of ten (2^-k = 5^k / 10^k). The largest
// integer needed, 2^24 x 5^149, has 112 digits; it is built in limbs of nine
// digits and then spelled out.
struct ExactDecimal {
    std::array<std::uint8_t, 128> digit{};  // most significant first
    int count = 0;                          // digits in use
    int exponent = 0;                       // value = digits x 10^exponent

    // The i-th digit from the most significant one, 0 past the end.
    unsigned at(int i) const { return i < count ? digit[static_cast<std::size_t>(i)] : 0; }
};

class Limbs {
public:
    explicit Limbs(std::uint32_t mantissa) { limb_[0] = mantissa; }  // below 2^24, one limb

    void multiply(std::uint64_t factor) {  // factor below 2^31
        std::uint64_t carry = 0;
        for (int i = 0; i < used_; ++i) {
            const std::uint64_t v = limb_[static_cast<std::size_t>(i)] * factor + carry;
            limb_[static_cast<std::size_t>(i)] = static_cast<std::uint32_t>(v % kBase);
            carry = v / kBase;
        }
        if (carry) limb_[static_cast<std::size_t>(used_++)] = static_cast<std::uint32_t>(carry);
    }
    void multiply_power(std::uint64_t base, int power, int step) {
        std::uint64_t chunk = 1;
        for (int i = 0; i < step; ++i) chunk *= base;
        for (; power >= step; power -= step) multiply(chunk);
        for (; power > 0; --power) multiply(base);
    }
    void spell(ExactDecimal& d) const {
        char top[10];
        int n = 0;
        for (std::uint32_t v = limb_[static_cast<std::size_t>(used_ - 1)]; v; v /= 10) top[n++] = static_cast<char>(v % 10);
        while (n) d.digit[static_cast<std::size_t>(d.count++)] = static_cast<std::uint8_t>(top[--n]);
        for (int i = used_ - 2; i >= 0; --i) {
            std::uint32_t v = limb_[static_cast<std::size_t>(i)];
            for (int k = 8; k >= 0; --k) {
                d.digit[static_cast<std::size_t>(d.count + k)] = static_cast<std::uint8_t>(v % 10);
                v /= 10;
            }
            d.count += 9;
        }
    }

private:
    static constexpr std::uint64_t kBase = 1'000'000'000;
    std::array<std::uint32_t, 14> limb_{};
    int used_ = 1;
};

ExactDecimal exact(float magnitude) {
    std::uint32_t bits;  // memcpy rather than std::bit_cast: the web build's library lacks it
    std::memcpy(&bits, &magnitude, sizeof bits);
    const int biased = static_cast<int>(bits >> 23);
    std::uint32_t mantissa = bits & 0x7FFFFF;
    int power_of_two = -149;  // denormals
    if (biased != 0) {
        mantissa |= 0x800000;
        power_of_two = biased - 150;
    }
    Limbs value(mantissa);
    if (power_of_two > 0) value.multiply_power(2, power_of_two, 30);
    if (power_of_two < 0) value.multiply_power(5, -power_of_two, 13);
    ExactDecimal d;
    value.spell(d);
    d.exponent = power_of_two < 0 ? power_of_two : 0;
    return d;
}

class Writer {
public:
    explicit Writer(NumberText& t) : t_(t) {}
    void put(char c) { t_.bytes[t_.size++] = c; }
    void put(std::string_view s) {
        for (char c : s) put(c);
    }
    void zeros(int n) {
        for (int i = 0; i < n; ++i) put('0');
    }

private:
    NumberText& t_;
};

// Seven significant digits at most, trailing zeros gone: the value is about
// `digits` x 10^power, and `digits` is never 0.
struct Rounded {
    char digits[7];
    int count;
    int power;
    std::string_view all() const { return {digits, static_cast<std::size_t>(count)}; }
};

// Of a finite, non-zero magnitude: its first 16 significant digits, rounded at
// the sixteenth, and then seven of them, the eighth rounding up; seven nines
// carry to a 1.
Rounded round_to_seven(float magnitude) {
    const ExactDecimal d = exact(magnitude);
    std::uint64_t first16 = 0;
    for (int i = 0; i < 16; ++i) first16 = first16 * 10 + d.at(i);
    int e16 = d.exponent + d.count - 16;
    if (d.at(16) >= 5 && ++first16 == kTen16) {
        first16 = kTen15;
        ++e16;
    }

    auto digits = static_cast<std::uint32_t>(first16 / kTen9);
    Rounded r{};
    r.power = e16 + 9;
    if ((first16 / kTen8) % 10 >= 5 && ++digits == kTen7) {
        digits = kTen6;
        ++r.power;
    }
    while (digits % 10 == 0) {
        digits /= 10;
        ++r.power;
    }
    for (std::uint32_t v = digits; v; v /= 10) r.digits[r.count++] = static_cast<char>('0' + v % 10);
    for (int i = 0; i < r.count / 2; ++i) std::swap(r.digits[i], r.digits[r.count - 1 - i]);
    return r;
}

// Plain digits serve while they need at most 7 places before the point and
// reach no further than the 7th after it.
bool fits_fixed_form(const Rounded& r) { return r.power >= -7 && r.count + r.power <= 7; }

// "10", "1.5", ".0000001": no 0 before the point.
void put_fixed_form(Writer& out, const Rounded& r) {
    const std::string_view all = r.all();
    const int before_point = r.count + r.power;
    if (r.power >= 0) {
        out.put(all);
        out.zeros(r.power);
    } else if (before_point > 0) {
        out.put(all.substr(0, static_cast<std::size_t>(before_point)));
        out.put('.');
        out.put(all.substr(static_cast<std::size_t>(before_point)));
    } else {
        out.put('.');
        out.zeros(-before_point);
        out.put(all);
    }
}

// "1E+07", "1.234568E-08", "1.401298E-45": one digit before the point, an
// exponent of at least two digits.
void put_exponent_form(Writer& out, const Rounded& r) {
    const std::string_view all = r.all();
    out.put(all[0]);
    if (r.count > 1) {
        out.put('.');
        out.put(all.substr(1));
    }
    const int k = r.count + r.power - 1;
    out.put('E');
    out.put(k < 0 ? '-' : '+');
    const int magnitude_k = k < 0 ? -k : k;
    if (magnitude_k >= 100) out.put(static_cast<char>('0' + magnitude_k / 100));
    out.put(static_cast<char>('0' + magnitude_k / 10 % 10));
    out.put(static_cast<char>('0' + magnitude_k % 10));
}

}  // namespace

NumberText number_text(Real value) {
    NumberText text;
    Writer out(text);
    if (std::isnan(value)) {
        out.put(" NAN");
        return text;
    }
    const bool negative = std::signbit(value) && value != 0;
    out.put(negative ? '-' : ' ');
    const float magnitude = negative ? -value : value;

    if (std::isinf(magnitude)) {
        out.put("INF");
        return text;
    }
    if (magnitude == 0) {
        out.put('0');
        return text;
    }

    const Rounded r = round_to_seven(magnitude);
    if (fits_fixed_form(r))
        put_fixed_form(out, r);
    else
        put_exponent_form(out, r);
    return text;
}

}  // namespace ulpa::runtime
