#include "hosts/web/dom_keys.h"

#include "machine/cp437.h"
#include "machine/keys.h"
#include "hosts/seam.h"

namespace ulpa::hosts::web {

namespace {

// The browser's names of the keys without a character, by their names in the
// one table of PC keys. The pairs themselves come from that table. Tab and the
// function keys are missing on purpose: the editor does nothing with them, and
// in the browser they move the focus, reload, go full screen, open the tools.
struct Named {
    std::string_view dom;
    std::string_view name;
    bool grey;  // the dedicated cursor block of an enhanced keyboard
};

constexpr Named kNamed[] = {
    {"Escape", "Esc", false},     {"Enter", "Enter", false},       {"Backspace", "Backspace", false},
    {"ArrowUp", "Up", true},      {"ArrowDown", "Down", true},     {"ArrowLeft", "Left", true},
    {"ArrowRight", "Right", true}, {"Insert", "Ins", true},        {"Delete", "Del", true},
    {"Home", "Home", true},       {"End", "End", true},            {"PageUp", "PgUp", true},
    {"PageDown", "PgDn", true},
};

// The one character of `key`, or nothing when it names a key instead.
std::optional<char32_t> single_character(std::string_view key) {
    char32_t c;
    if (!next_utf8(key, c) || !key.empty()) return std::nullopt;
    return c;
}

}  // namespace

std::optional<KeyPair> pair_for_dom_key(const DomKey& k, bool undo) {
    const auto ch = single_character(k.key);
    if (k.ctrl && !k.alt_graph) {
        // Of the Ctrl keys only those that the program itself knows are
        // taken; the rest stay the browser's shortcuts.
        if (k.key == "Pause" || k.key == "Cancel") return key_by_name("Ctrl+Break");
        if (!ch || k.alt || k.meta) return std::nullopt;
        if (*ch == U'c' || *ch == U'C') return key_by_name("Ctrl+C");
        // Shift with them is the same key to the keyboard BIOS.
        if (undo && (*ch == U'z' || *ch == U'Z')) return key_by_name("Ctrl+Z");
        if (undo && (*ch == U'y' || *ch == U'Y')) return key_by_name("Ctrl+Y");
        return std::nullopt;
    }
    if ((k.alt && !k.alt_graph) || k.meta) return std::nullopt;
    if (ch) {
        const int code = cp437_from_unicode(*ch);
        if (code <= 0) return std::nullopt;
        return key_for_char(static_cast<std::uint8_t>(code));
    }
    for (const Named& n : kNamed) {
        if (n.dom != k.key) continue;
        const auto pair = key_by_name(n.name);
        if (!pair) return std::nullopt;
        // The keypad's keys with Num Lock off are the plain ones.
        return n.grey && !k.keypad ? grey(*pair) : *pair;
    }
    return std::nullopt;
}

}  // namespace ulpa::hosts::web
