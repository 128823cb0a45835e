// The answer of a number prompt as a number: the syntax, the type marks, the
// ranges and the rounding, straight on the parser.
#include "runtime/number_parse.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace ulpa::runtime {
namespace {

// One row of the tables below. A row that expects a refusal gives only text and status, since the
// test body looks at the value only for accepted input.
struct Case {
    // A std::string rather than a C string, because one row holds a NUL after the 5. A C string
    // would end there and be read as a plain "5".
    std::string text;
    NumberStatus status;
    float value = 0;
};

// GoogleTest prints a failing parameter through this operator, found by argument-dependent lookup,
// so it must stay in the namespace of Case. The quotes make blank inputs such as "   " visible.
std::ostream& operator<<(std::ostream& os, const Case& c) { return os << '"' << c.text << '"'; }

constexpr auto A = NumberStatus::Accepted;
constexpr auto R = NumberStatus::Rejected;
constexpr auto O = NumberStatus::Overflow;
constexpr auto T = NumberStatus::TypeMismatch;

class ParseNumber : public ::testing::TestWithParam<Case> {};

// Runs once per table row, so a new input needs only a new Case.
TEST_P(ParseNumber, GivesTheValueOrTheReason) {
    const Case& c = GetParam();
    const ParsedNumber got = parse_number(c.text);
    EXPECT_EQ(got.status, c.status);
    if (c.status == A) {
        // Compared exactly, with no tolerance: the expected literals are singles themselves, so a
        // result one step off in the last bit fails.
        EXPECT_EQ(got.value, c.value);
        // -0.0f == 0.0f holds, so the comparison above cannot tell them apart. Inputs such as "-0"
        // and "-1E-50" must give plus zero.
        EXPECT_FALSE(std::signbit(got.value) && got.value == 0) << "minus zero";
    }
}

// Blank input counts as 0, and blanks inside a number are skipped: "- 2 . 5 e - 1" reads as
// -2.5e-1, which is -0.25. D marks an exponent just as E does. Too small a value is no error:
// "1E-50" becomes 0, while "1E-40" survives as a denormal.
INSTANTIATE_TEST_SUITE_P(Decimal, ParseNumber, ::testing::Values(
    Case{"", A, 0}, Case{"   ", A, 0}, Case{"\t\n ", A, 0},
    Case{"5", A, 5}, Case{" 5 ", A, 5}, Case{"\t5\n", A, 5},
    Case{"1 2", A, 12}, Case{"-0.5", A, -0.5f}, Case{"+.5", A, 0.5f}, Case{"5.", A, 5},
    Case{"- 2 . 5 e - 1", A, -0.25f}, Case{"007", A, 7}, Case{"0.001", A, 0.001f},
    Case{"2.5E1", A, 25}, Case{"2.5d1", A, 25}, Case{"2.5e+1", A, 25}, Case{"250D-1", A, 25},
    Case{"1E38", A, 1e38f}, Case{"-0", A, 0}, Case{"-0.0E5", A, 0}, Case{"0E999999999999", A, 0},
    Case{"1E-50", A, 0}, Case{"-1E-50", A, 0}, Case{"1E-40", A, 1e-40f},
    Case{"0.1", A, 0.1f}, Case{"3.14159265358979", A, 3.14159265358979f}));

// Once, correctly rounded to single: ties to even, and a digit far behind a
// tie still decides (through double first these would go the other way).
INSTANTIATE_TEST_SUITE_P(Rounding, ParseNumber, ::testing::Values(
    Case{"16777217", A, 16777216.0f}, Case{"16777219", A, 16777220.0f},
    Case{"16777217.0000000001", A, 16777218.0f},
    Case{"1.000000059604644775390625", A, 1.0f},
    Case{"1.00000005960464477539062500001", A, 1.00000011920928955078125f},
    Case{"3.4028235E38", A, FLT_MAX}, Case{"3.4028235677E38", A, FLT_MAX},
    Case{"3.4028236E38", O}, Case{"1E39", O}, Case{"-1E39", O}, Case{"1D39", O},
    Case{"1E99999999999999999999", O}));

// With % and & the range is checked after rounding to a whole number, ties to even: "32767.4%"
// gives 32767, but "32767.5%" rounds to 32768 and is a mismatch. "2147483647&" passes that check
// and only then becomes 2147483648 as a single. "1E39#" fits a double but not the single result,
// so it overflows, whereas "1E39!" already fails its own mark.
INSTANTIATE_TEST_SUITE_P(TypeMarks, ParseNumber, ::testing::Values(
    Case{"5!", A, 5}, Case{"5#", A, 5}, Case{"5%", A, 5}, Case{"5&", A, 5}, Case{"5 %", A, 5},
    Case{"2.5E1 ! ", A, 25}, Case{"0.1#", A, 0.1f},
    Case{"2.5%", A, 2}, Case{"3.5%", A, 4}, Case{"-2.5%", A, -2}, Case{"2.50000001%", A, 3},
    Case{"0.5%", A, 0}, Case{"0.05%", A, 0}, Case{"1E-30%", A, 0},
    Case{"32767%", A, 32767}, Case{"-32768%", A, -32768}, Case{"32767.4%", A, 32767},
    Case{"-32768.5%", A, -32768}, Case{"32767.5%", T}, Case{"40000%", T}, Case{"-32769%", T},
    Case{"40000&", A, 40000}, Case{"2147483647&", A, 2147483648.0f},
    Case{"-2147483648&", A, -2147483648.0f}, Case{"2147483648&", T}, Case{"1E10&", T},
    Case{"1E39!", T}, Case{"1E38!", A, 1e38f}, Case{"1E39#", O}, Case{"1E309#", T},
    Case{"1E400", O}, Case{"5%%", R}, Case{"5%5", R}, Case{"5&17", R}, Case{"%", R}));

// Whole numbers of any width, rounded once to single like decimal ones.
INSTANTIATE_TEST_SUITE_P(HexAndOctal, ParseNumber, ::testing::Values(
    Case{"&H1A", A, 26}, Case{"&h1a", A, 26}, Case{" &H10 ", A, 16}, Case{"&17", A, 15},
    Case{"&O17", A, 15}, Case{"&o17", A, 15}, Case{"&H7FFF", A, 32767}, Case{"&H8000", A, 32768},
    Case{"&HFFFF", A, 65535}, Case{"&O177777", A, 65535}, Case{"&177777", A, 65535},
    Case{"&H10000", A, 65536}, Case{"&O200000", A, 65536}, Case{"&200000", A, 65536},
    Case{"&HFFFFFFFF", A, 4294967296.0f}, Case{"&H00000000000000000001", A, 1},
    Case{"&H" + std::string(300, '0') + "1", A, 1},
    Case{"&", R}, Case{"&H", R}, Case{"&O", R}, Case{"&8", R}, Case{"&18", R},
    Case{"&H1G", R}, Case{"& H1", R}, Case{"&H 1A", R}, Case{"&H1 A", R}, Case{"&H1A%", R},
    Case{"&H1A&", R}, Case{"-&H1", R}, Case{"&H10000x", R}));

// Ties to even, a bit far behind a tie still decides, and the top of the
// single range: the largest single, and the first values that round beyond it.
INSTANTIATE_TEST_SUITE_P(HexAndOctalRounding, ParseNumber, ::testing::Values(
    Case{"&H1000001", A, 16777216.0f}, Case{"&H1000003", A, 16777220.0f},
    Case{"&O100000001", A, 16777216.0f},
    Case{"&H1000001" + std::string(20, '0') + "1", A, std::ldexp(16777218.0f, 84)},
    Case{"&H1000001" + std::string(20, '0'), A, std::ldexp(16777216.0f, 80)},
    Case{"&HFFFFFF" + std::string(26, '0'), A, FLT_MAX},
    Case{"&HFFFFFF7" + std::string(25, 'F'), A, FLT_MAX},
    Case{"&HFFFFFF8" + std::string(25, '0'), O},
    Case{"&H1" + std::string(32, '0'), O}, Case{"&O4" + std::string(42, '0'), O},
    Case{"&O1" + std::string(42, '0'), A, std::ldexp(1.0f, 126)},
    Case{"&H" + std::string(250, 'F'), O}));

// Bad syntax outranks range: "1E39x" is rejected, not an overflow. A carriage return is not
// skipped, though tab and newline are.
INSTANTIATE_TEST_SUITE_P(NotANumber, ParseNumber, ::testing::Values(
    Case{"5x", R}, Case{"abc", R}, Case{"3,5", R}, Case{"1.2.3", R}, Case{".", R}, Case{"-", R},
    Case{"+", R}, Case{"- .", R}, Case{"E5", R}, Case{"5E", R}, Case{"5E+", R}, Case{"5 -", R},
    Case{"1E5E5", R}, Case{"1E39x", R}, Case{"\r5", R}, Case{std::string("5\0", 2), R},
    Case{"\x81", R}, Case{"5 5 x", R}));

TEST(ParseNumber, TakesEveryDigitOfAFullLine) {
    // 255 characters, the longest line: the 5 far behind the point still counts.
    std::string tiny = "0." + std::string(248, '0') + "5E250";
    ASSERT_EQ(tiny.size(), 255u);
    // The 5 is the 249th decimal, so the value is 5E-249 times 1E250, which is 50.
    EXPECT_EQ(parse_number(tiny), (ParsedNumber{A, 50}));
    // This is 1E254, within a double's range but far beyond a single's.
    std::string huge = "1" + std::string(254, '0');
    EXPECT_EQ(parse_number(huge).status, O);
    // Length alone must not overflow: 255 zeros are still 0.
    std::string zeros(255, '0');
    EXPECT_EQ(parse_number(zeros), (ParsedNumber{A, 0}));
}

// Longer than any typed line, as a point size in a picture file may be:
// past the kept digits a nonzero one still rounds, and never moves the point.
INSTANTIATE_TEST_SUITE_P(PastTheKeptDigits, ParseNumber, ::testing::Values(
    Case{"5." + std::string(300, '0') + "1", A, 5},
    Case{"1" + std::string(300, '0') + "1E-300", A, 10},
    Case{"0." + std::string(300, '3') + "1", A, 1.0f / 3},
    Case{"1.000000059604644775390625" + std::string(300, '0') + "1", A, 1.00000011920928955078125f},
    Case{"1.000000059604644775390625" + std::string(300, '0'), A, 1.0f}));

TEST(ParseNumber, LowerCaseCountsAsUpperCase) {
    // The last text is a refused one, so the failure status must match in both cases too.
    for (const char* text : {"2.5e1", "2.5d1", "&hff", "&o7", "1e39!"}) {
        std::string upper = text;
        // std::toupper is undefined for negative values other than EOF, which a signed char can
        // hold, hence the inner cast.
        for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        EXPECT_EQ(parse_number(text), parse_number(upper)) << text;
    }
}

// The C library's strtof and strtod round correctly, as the parser must: on
// the same text they are the answer, and the hard texts are the ones near a
// tie between two singles (or the double range's end) and the ends of the
// ranges, subnormals included.
class RoundsAsTheCLibrary : public ::testing::Test {
protected:
    // Without a mark: the single, or Overflow; with #, Type mismatch when the
    // double overflows, else the same.
    static void expect_as_c_library(const std::string& text) {
        const float single = std::strtof(text.c_str(), nullptr);
        const ParsedNumber got = parse_number(text);
        if (std::isinf(single)) {
            EXPECT_EQ(got.status, O) << text;
        } else {
            EXPECT_EQ(got, (ParsedNumber{A, single == 0 ? 0.0f : single})) << text;
        }
        const double wide = std::strtod(text.c_str(), nullptr);
        const ParsedNumber marked = parse_number(text + "#");
        if (std::isinf(wide)) EXPECT_EQ(marked.status, T) << text << "#";
        else EXPECT_EQ(marked, got) << text << "#";
    }
    static std::string printed(const char* format, double v) {
        char text[1100];
        std::snprintf(text, sizeof text, format, v);
        return text;
    }
};

TEST_F(RoundsAsTheCLibrary, NearTiesBetweenSingles) {
    std::mt19937_64 random(34);
    std::vector<float> singles = {FLT_MIN, FLT_MAX, FLT_TRUE_MIN, 1.0f, 16777216.0f, 0.1f, 3.0e-39f,
                                  std::nextafter(FLT_MIN, 0.0f), std::nextafter(FLT_MAX, 0.0f)};
    std::uniform_int_distribution<std::uint32_t> bits(1, 0x7F7FFFFF);
    for (int i = 0; i < 4000; ++i) {
        std::uint32_t b = bits(random);
        float f;
        std::memcpy(&f, &b, sizeof f);
        singles.push_back(f);
    }
    for (const float f : singles) {
        // Beyond the largest single the next would be 2^128.
        const double next = f == FLT_MAX ? std::ldexp(1.0, 128) : std::nextafter(f, INFINITY);
        const double tie = (static_cast<double>(f) + next) / 2;  // exact in a double
        for (const double v : {tie, std::nextafter(tie, 0.0), std::nextafter(tie, INFINITY), static_cast<double>(f)})
            for (const char* format : {"%.200e", "%.9e", "%.12g", "%.30e"}) expect_as_c_library(printed(format, v));
        // The tie written out exactly, then a 1 far behind it: just above.
        std::string above = printed("%.200e", tie);
        above.insert(above.find('e'), "1");
        expect_as_c_library(above);
    }
}

TEST_F(RoundsAsTheCLibrary, AnyDigitsAnyPower) {
    std::mt19937_64 random(58);
    std::uniform_int_distribution<int> length(1, 60), digit(0, 9), power(-380, 330), coin(0, 3);
    for (int i = 0; i < 20000; ++i) {
        std::string text = coin(random) == 0 ? "-" : "";
        const int n = i % 50 == 0 ? 240 : length(random);
        const int point = std::uniform_int_distribution<int>(0, n)(random);
        for (int k = 0; k < n; ++k) {
            if (k == point) text += '.';
            text += static_cast<char>('0' + digit(random));
        }
        text += "E" + std::to_string(power(random) - (coin(random) == 0 ? 0 : point));
        expect_as_c_library(text);
    }
}

TEST_F(RoundsAsTheCLibrary, EndsOfTheRanges) {
    // The double range ends at DBL_MAX + 2^970 = 1.797693134862315807937...E308,
    // a tie that rounds up to infinity.
    for (const std::string& text : std::vector<std::string>{
             "1.7976931348623157E308", "1.7976931348623158E308", "1.797693134862315807E308",
             "1.797693134862315808E308", "4.9406564584124654E-324", "2.4703282292062327E-324",
             "2.4703282292062328E-324", "1E-324", "1E-325", "3E-324", "1.4E-45", "7.006492321624085E-46",
             "7.006492321624086E-46", "1E-46", "1E-47", "1.1754942E-38", "1.17549435E-38", "3.4028235E38",
             "3.40282356779733661637539395458142568448E38", "3.40282356779733661637539395458142568449E38",
             "9.999999E-39", "1E38", "1E39", "1E308", "1E309", "0.000001E-318"})
        expect_as_c_library(text);
}

}  // namespace
}  // namespace ulpa::runtime
