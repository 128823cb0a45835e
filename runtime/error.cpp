/*
 * Keeps each failure's message and offset in one table, read by the enumerator's value, and throws
 * the failure itself.
 */
#include "runtime/error.h"

#include <array>

namespace ulpa::runtime {

namespace {

struct Entry {
    std::string_view message;
    std::uint16_t offset;
};

// Rows follow the order of Error: Overflow is 1, so it reads row 1, 0x1D06. A new enumerator needs
// its row at the same position.
constexpr std::array<Entry, 13> kErrors = {{
    {"Illegal function call", 0x2A1C},
    {"Overflow", 0x1D06},
    {"Type mismatch", 0x1D3E},
    {"Device unavailable", 0x3410},
    {"Path not found", 0x3428},
    {"Too many files", 0x3440},
    {"Path/File access error", 0x3458},
    {"Permission denied", 0x3470},
    {"Disk not ready", 0x3488},
    {"Disk-media error", 0x34A0},
    {"Device fault", 0x34B8},
    {"Device I/O error", 0x34D0},
    {"Disk full", 0x352E},
}};

}  // namespace

std::string_view message(Error e) { return kErrors[static_cast<std::size_t>(e)].message; }

std::uint16_t raised_at(Error e) { return kErrors[static_cast<std::size_t>(e)].offset; }

void fail(Error e) { throw Failure{e}; }

}  // namespace ulpa::runtime
