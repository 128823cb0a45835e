// The number parser on any bytes: no crash, no undefined behaviour, and the
// answers it gives obey the rules every answer obeys. An &H, &O or & answer
// has the value, or the Overflow, of the same whole number written in decimal;
// a plain decimal one the value, or the Overflow, the C library reads in it.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "runtime/number_parse.h"

using ulpa::runtime::NumberStatus;
using ulpa::runtime::parse_number;

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

std::string with_case(std::string s, bool upper) {
    for (char& c : s) {
        if (upper && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (!upper && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return s;
}

int digit_in(char c, int radix) {
    int d = 99;
    if (c >= '0' && c <= '9') d = c - '0';
    if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
    if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
    return d < radix ? d : -1;
}

// The decimal digits of an &H, &O or & answer with blanks around it, done
// digit by digit on a long decimal number; nothing for any other line, or for
// more digits than keep a run quick.
std::optional<std::string> as_decimal(const std::string& line) {
    constexpr std::size_t kMostDigits = 600;
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n'; };
    std::size_t i = 0;
    while (i < line.size() && blank(line[i])) ++i;
    if (i == line.size() || line[i] != '&') return std::nullopt;
    ++i;
    int radix = 8;
    if (i < line.size() && (line[i] == 'H' || line[i] == 'h')) {
        radix = 16;
        ++i;
    } else if (i < line.size() && (line[i] == 'O' || line[i] == 'o')) {
        ++i;
    }
    std::vector<int> decimal;  // least significant first
    std::size_t count = 0;
    for (int d; i < line.size() && (d = digit_in(line[i], radix)) >= 0; ++i, ++count) {
        if (count == kMostDigits) return std::nullopt;
        int carry = d;
        for (int& place : decimal) {
            const int v = place * radix + carry;
            place = v % 10;
            carry = v / 10;
        }
        for (; carry > 0; carry /= 10) decimal.push_back(carry % 10);
    }
    while (i < line.size() && blank(line[i])) ++i;
    if (count == 0 || i != line.size()) return std::nullopt;
    std::string text = decimal.empty() ? "0" : "";
    for (auto d = decimal.rbegin(); d != decimal.rend(); ++d) text += static_cast<char>('0' + *d);
    return text;
}

// A line that is one plain decimal number, sign, digits, point and E
// exponent with nothing between them, and no more digits than the parser
// keeps: the C library reads it as the parser must.
bool plain_decimal(const std::string& line) {
    std::size_t i = 0, digits = 0;
    auto run = [&](bool count) {
        const std::size_t from = i;
        while (i < line.size() && line[i] >= '0' && line[i] <= '9') ++i;
        if (count) digits += i - from;
        return i > from;
    };
    if (i < line.size() && (line[i] == '+' || line[i] == '-')) ++i;
    bool any = run(true);
    if (i < line.size() && line[i] == '.') {
        ++i;
        any = run(true) || any;
    }
    if (!any) return false;
    if (i < line.size() && (line[i] == 'E' || line[i] == 'e')) {
        ++i;
        if (i < line.size() && (line[i] == '+' || line[i] == '-')) ++i;
        if (!run(false)) return false;
    }
    return i == line.size() && digits <= 200;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string line(reinterpret_cast<const char*>(data), size);
    const auto got = parse_number(line);
    if (got.status == NumberStatus::Accepted) {
        check(std::isfinite(got.value));
        check(!(got.value == 0 && std::signbit(got.value)));
    } else {
        check(got.value == 0);
    }
    // Case does not matter, and neither do blanks around the answer.
    check(parse_number(with_case(line, true)) == got);
    check(parse_number(with_case(line, false)) == got);
    check(parse_number(" \t" + line + "\n ") == got);
    if (const auto decimal = as_decimal(line)) check(parse_number(*decimal) == got);
    if (plain_decimal(line)) {
        const float single = std::strtof(line.c_str(), nullptr);
        check(std::isinf(single) ? got.status == NumberStatus::Overflow
                                 : got.status == NumberStatus::Accepted && got.value == single);
    }
    return 0;
}
