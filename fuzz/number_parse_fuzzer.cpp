// The number parser on any bytes: no crash, no undefined behaviour, and the
// answers it gives obey the rules every answer obeys.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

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
    return 0;
}
