/*
 * Turns key names and typed characters into character and scan code pairs by linear search of
 * constant tables. Names are looked up in one list; characters go through a few special cases
 * first, then through the keyboard rows, where position in the row gives the scan code. Nothing
 * here keeps state.
 */
#include "machine/keys.h"

#include <array>

namespace ulpa::machine {

namespace {

// The size must equal the number of entries: a larger one would add nameless keys that an empty
// name finds. Ctrl+H and Backspace share character 8, and only the scan code tells them apart.
constexpr std::array<NamedKey, 54> kNamed = {{
    {"Esc", {27, 1}},       {"Enter", {13, 28}},    {"Backspace", {8, 14}}, {"Tab", {9, 15}},
    {"Space", {32, 57}},    {"Del", {0, 83}},       {"Ins", {0, 82}},       {"Home", {0, 71}},
    {"End", {0, 79}},       {"Left", {0, 75}},      {"Right", {0, 77}},     {"Up", {0, 72}},
    {"Down", {0, 80}},      {"PgUp", {0, 73}},      {"PgDn", {0, 81}},      {"F1", {0, 59}},
    {"F2", {0, 60}},        {"F3", {0, 61}},        {"F4", {0, 62}},        {"F5", {0, 63}},
    {"F6", {0, 64}},        {"F7", {0, 65}},        {"F8", {0, 66}},        {"F9", {0, 67}},
    {"F10", {0, 68}},       {"F11", {0, 133}},      {"F12", {0, 134}},      {"Ctrl+Break", {0, 0}},
    // A letter with Ctrl is the letter's place in the alphabet, on its own key.
    {"Ctrl+A", {1, 30}}, {"Ctrl+B", {2, 48}}, {"Ctrl+C", {3, 46}}, {"Ctrl+D", {4, 32}},
    {"Ctrl+E", {5, 18}}, {"Ctrl+F", {6, 33}}, {"Ctrl+G", {7, 34}}, {"Ctrl+H", {8, 35}},
    {"Ctrl+I", {9, 23}}, {"Ctrl+J", {10, 36}}, {"Ctrl+K", {11, 37}}, {"Ctrl+L", {12, 38}},
    {"Ctrl+M", {13, 50}}, {"Ctrl+N", {14, 49}}, {"Ctrl+O", {15, 24}}, {"Ctrl+P", {16, 25}},
    {"Ctrl+Q", {17, 16}}, {"Ctrl+R", {18, 19}}, {"Ctrl+S", {19, 31}}, {"Ctrl+T", {20, 20}},
    {"Ctrl+U", {21, 22}}, {"Ctrl+V", {22, 47}}, {"Ctrl+W", {23, 17}}, {"Ctrl+X", {24, 45}},
    {"Ctrl+Y", {25, 21}}, {"Ctrl+Z", {26, 44}},
}};

// Scan codes of the main block, by the unshifted and shifted character they carry.
constexpr std::string_view kRows[] = {
    "1234567890-=", "!@#$%^&*()_+",  // scan 2..13
    "qwertyuiop[]", "QWERTYUIOP{}",  // scan 16..27
    "asdfghjkl;'`", "ASDFGHJKL:\"~", // scan 30..41
    "zxcvbnm,./",   "ZXCVBNM<>?",    // scan 44..53
};
// Runs parallel to kRows, each start given twice because the unshifted and shifted strings name
// the same keys.
constexpr std::uint8_t kRowStart[] = {2, 2, 16, 16, 30, 30, 44, 44};

}  // namespace

std::span<const NamedKey> named_keys() { return kNamed; }

std::optional<KeyPair> key_by_name(std::string_view name) {
    for (const auto& k : kNamed)
        if (k.name == name) return k.key;
    // An empty result, not a zero pair, since Ctrl+Break is itself {0, 0}. Matching is exact, so
    // "esc" ends here.
    return std::nullopt;
}

KeyPair key_for_char(std::uint8_t code) {
    if (code == ' ') return {32, 57};
    if (code == '\\' || code == '|') return {code, 43};
    if (code == 0x84 || code == 0x8E) return {code, 40};  // ä Ä on the Nordic layout
    if (code == 0x94 || code == 0x99) return {code, 39};  // ö Ö
    if (code == 0x86 || code == 0x8F) return {code, 26};  // å Å
    for (std::size_t r = 0; r < std::size(kRows); ++r) {
        auto at = kRows[r].find(static_cast<char>(code));
        // For 'D', row 5 starts at 30 and the letter is at 2, giving scan code 32, as for Ctrl+D.
        if (at != std::string_view::npos) return {code, static_cast<std::uint8_t>(kRowStart[r] + at)};
    }
    // Control codes end here too: 13 gives {13, 0}, not Enter's {13, 28}.
    return {code, 0};
}

}  // namespace ulpa::machine
