// The written form of single-precision numbers (line 2 of the picture program).
#include "runtime/number_text.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cmath>
#include <limits>
#include <string>

namespace ulpa::runtime {
namespace {

struct Case {
    float value;
    const char* text;
};

void expect_all(std::initializer_list<Case> cases) {
    for (const Case& c : cases) {
        char bits[16];
        std::snprintf(bits, sizeof bits, "%08X", std::bit_cast<std::uint32_t>(c.value));
        EXPECT_EQ(number_text(c.value).view(), c.text) << "value " << c.value << " (bits " << bits << ")";
    }
}

TEST(NumberText, WorkedExamples) {
    expect_all({
        {5.0f, " 5"},
        {10.0f, " 10"},
        {2.5f, " 2.5"},
        {0.1f, " .1"},
        {-3.0f, "-3"},
        {-0.5f, "-.5"},
        {0.0f, " 0"},
        {1234567.0f, " 1234567"},
        {12345678.0f, " 1.234568E+07"},
        {10000000.0f, " 1E+07"},
        {1e20f, " 1E+20"},
        {0.0000001f, " .0000001"},
        {0.00000001f, " 1E-08"},
        {0.01234567f, " 1.234567E-02"},
        {3.14159265f, " 3.141593"},  // held as 3.14159274..., the eighth digit 7 rounds up
    });
}

TEST(NumberText, ZeroAndSign) {
    expect_all({
        {-0.0f, " 0"},
        {1.0f, " 1"},
        {-1.0f, "-1"},
        {-12345678.0f, "-1.234568E+07"},
        {-0.0000001f, "-.0000001"},
        {-1e-8f, "-1E-08"},
    });
}

TEST(NumberText, EdgesOfTheFixedForm) {
    expect_all({
        {9999999.0f, " 9999999"},          // n + e = 7: still fixed
        {1000000.0f, " 1000000"},          // digits 1, six zeros added
        {9999998.0f, " 9999998"},
        {10000001.0f, " 1E+07"},           // eight digits: the eighth (1) is dropped
        {16777216.0f, " 1.677722E+07"},    // 2^24: the eighth digit 6 rounds up
        {16777215.0f, " 1.677722E+07"},
        {8388607.5f, " 8388608"},          // the eighth digit 5 rounds up, into the integer part
        {0.1234567f, " .1234567"},         // n + e = 0 with seven digits
        {0.000001234567f, " 1.234567E-06"},  // e = -12: too small for the fixed form
        {0.0000012f, " .0000012"},         // e = -7, n = 2
        {0.00000012f, " 1.2E-07"},         // e = -8
        {123.4567f, " 123.4567"},
        {1.5f, " 1.5"},
    });
}

TEST(NumberText, SevenNinesCarryToOne) {
    // Singles just below a power of ten whose eighth digit rounds up; the
    // carry raises the exponent, which can change the form.
    expect_all({
        {std::bit_cast<float>(0x3C23D70Au), " .01"},          // 0.009999999776...
        {std::bit_cast<float>(0x358637BDu), " .000001"},      // 9.99999997475e-07
        {std::bit_cast<float>(0x322BCC77u), " 1E-08"},        // 9.99999993923e-09
        {std::bit_cast<float>(0x51BA43B7u), " 1E+11"},        // 99999997952
        {std::bit_cast<float>(0x5368D4A5u), " 1E+12"},        // 999999995904
        {std::bit_cast<float>(0x02081CEAu), " 1E-37"},        // 9.99999991e-38
                {0.99999994f, " .9999999"},                           // the eighth digit is 4: no carry
        {9.9999995f, " 9.999999"},                            // held as 9.99999904...
        {9.9999996f, " 10"},                                  // held as exactly 10
    });
}

TEST(NumberText, EdgesOfSinglePrecision) {
    expect_all({
        {std::numeric_limits<float>::max(), " 3.402823E+38"},
        {3.402823e38f, " 3.402823E+38"},
        {std::numeric_limits<float>::min(), " 1.175494E-38"},         // smallest normal
        {std::numeric_limits<float>::denorm_min(), " 1.401298E-45"},  // 2^-149
        {-std::numeric_limits<float>::denorm_min(), "-1.401298E-45"},
        {std::bit_cast<float>(0x00000002u), " 2.802597E-45"},
        {std::bit_cast<float>(0x00000007u), " 9.809089E-45"},
        {std::bit_cast<float>(0x00000008u), " 1.121039E-44"},
        {std::bit_cast<float>(0x007FFFFFu), " 1.175494E-38"},  // largest denormal
        {1e-45f, " 1.401298E-45"},
        {1e38f, " 1E+38"},
        {1e-38f, " 9.999999E-39"},  // a denormal: held as 9.99999935...E-39
    });
}

TEST(NumberText, NotNumbers) {
    expect_all({
        {std::numeric_limits<float>::infinity(), " INF"},
        {-std::numeric_limits<float>::infinity(), "-INF"},
        {std::numeric_limits<float>::quiet_NaN(), " NAN"},
    });
}

// The same rule built another way, from the C library's correctly rounded
// 16-digit form, for a sweep over the whole range of singles.
std::string reference(float v) {
    if (v == 0) return " 0";
    std::string out = v < 0 ? "-" : " ";
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.15e", static_cast<double>(std::abs(v)));
    std::string digits;
    for (const char* p = buf; *p != 'e'; ++p)
        if (*p != '.') digits += *p;
    int exponent = std::atoi(std::strchr(buf, 'e') + 1);  // of the first digit
    std::string seven = digits.substr(0, 7);
    if (digits[7] >= '5') {
        int i = 6;
        while (i >= 0 && seven[static_cast<std::size_t>(i)] == '9') seven[static_cast<std::size_t>(i--)] = '0';
        if (i < 0) {
            seven = "1000000";
            ++exponent;
        } else {
            ++seven[static_cast<std::size_t>(i)];
        }
    }
    while (seven.size() > 1 && seven.back() == '0') seven.pop_back();
    const int n = static_cast<int>(seven.size());
    const int e = exponent - n + 1;
    if (e >= -7 && n + e <= 7) {
        if (e >= 0) return out + seven + std::string(static_cast<std::size_t>(e), '0');
        if (n + e > 0) return out + seven.substr(0, static_cast<std::size_t>(n + e)) + "." + seven.substr(static_cast<std::size_t>(n + e));
        return out + "." + std::string(static_cast<std::size_t>(-(n + e)), '0') + seven;
    }
    std::snprintf(buf, sizeof buf, "E%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
    return out + seven.substr(0, 1) + (n > 1 ? "." + seven.substr(1) : "") + buf;
}

TEST(NumberText, AgreesWithAnIndependentRoundingOverAllMagnitudes) {
    // Every 16381st bit pattern of the positive finite singles, and its negative.
    for (std::uint32_t bits = 1; bits < 0x7F800000u; bits += 16381) {
        const float v = std::bit_cast<float>(bits);
        ASSERT_EQ(number_text(v).view(), reference(v)) << "bits " << bits;
        ASSERT_EQ(number_text(-v).view(), reference(-v)) << "bits " << bits;
    }
}

}  // namespace
}  // namespace ulpa::runtime
