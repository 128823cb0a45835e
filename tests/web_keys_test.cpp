// The browser's keydown events to keyboard BIOS pairs.
#include <gtest/gtest.h>

#include <optional>

#include "hosts/web/dom_keys.h"

namespace {

using ulpa::machine::KeyPair;
using ulpa::hosts::web::DomKey;
using ulpa::hosts::web::pair_for_dom_key;

// Table-driven checks of pair_for_dom_key: a row gives a key event and the pair expected for it,
// and the test loops compare the two. The small builders below start from a key name and set the
// modifier or keypad flags that the row needs. An empty pair and KeyPair{0, 0} are different
// results, since Ctrl+Break really yields the latter.
struct Case {
    const char* what;
    DomKey key;
    std::optional<KeyPair> pair;  // nothing: the key stays the browser's
};

// Shift has no flag here; it shows only in the letter's case, so ctrl("C") stands for
// Ctrl+Shift+C.
DomKey ctrl(const char* key) {
    DomKey k{key};
    k.ctrl = true;
    return k;
}
DomKey alt(const char* key) {
    DomKey k{key};
    k.alt = true;
    return k;
}
// The flag changes the result for the same name: "ArrowUp" gives {224, 72} from the cursor block
// but {0, 72} from the keypad.
DomKey keypad(const char* key) {
    DomKey k{key};
    k.keypad = true;
    return k;
}
// Both forms must give the same pair, although plain Alt leaves a key to the browser: "@" is {'@',
// 3} with or without the two extra flags.
DomKey alt_graph(const char* key, bool ctrl_and_alt) {
    DomKey k{key};
    k.alt_graph = true;
    k.ctrl = k.alt = ctrl_and_alt;  // Windows reports AltGr as Ctrl+Alt as well
    return k;
}

// Characters arrive as UTF-8 and leave as code page 437 bytes: ä is C3 A4 going in and 0x84 coming
// out. With Ctrl, a letter becomes its capital's code minus 64, so C (67) gives 3.
const Case kCases[] = {
    {"t", {"t"}, KeyPair{'t', 20}},
    {"S", {"S"}, KeyPair{'S', 31}},
    {"5", {"5"}, KeyPair{'5', 6}},
    {"Space", {" "}, KeyPair{32, 57}},
    {"ä", {"\xc3\xa4"}, KeyPair{0x84, 40}},
    {"Ö", {"\xc3\x96"}, KeyPair{0x99, 39}},
    {"å", {"\xc3\xa5"}, KeyPair{0x86, 26}},
    {"a character without a key of its own (é)", {"\xc3\xa9"}, KeyPair{0x82, 0}},
    {"a character outside code page 437 (€)", {"\xe2\x82\xac"}, std::nullopt},
    {"Esc", {"Escape"}, KeyPair{27, 1}},
    {"Enter", {"Enter"}, KeyPair{13, 28}},
    {"keypad Enter", keypad("Enter"), KeyPair{13, 28}},
    {"Backspace", {"Backspace"}, KeyPair{8, 14}},
    {"Tab stays the browser's (focus)", {"Tab"}, std::nullopt},
    {"F1 stays the browser's", {"F1"}, std::nullopt},
    {"F5 stays the browser's (reload)", {"F5"}, std::nullopt},
    {"F11 stays the browser's (full screen)", {"F11"}, std::nullopt},
    {"F12 stays the browser's (tools)", {"F12"}, std::nullopt},
    {"Up, cursor block", {"ArrowUp"}, KeyPair{224, 72}},
    {"Left, cursor block", {"ArrowLeft"}, KeyPair{224, 75}},
    {"Del, cursor block", {"Delete"}, KeyPair{224, 83}},
    {"PgDn, cursor block", {"PageDown"}, KeyPair{224, 81}},
    {"Up on the keypad without Num Lock", keypad("ArrowUp"), KeyPair{0, 72}},
    {"Ins on the keypad without Num Lock", keypad("Insert"), KeyPair{0, 82}},
    {"8 on the keypad with Num Lock", keypad("8"), KeyPair{'8', 9}},
    {"Ctrl+C", ctrl("c"), KeyPair{3, 46}},
    {"Ctrl+Shift+C", ctrl("C"), KeyPair{3, 46}},
    {"Ctrl+Break (Pause)", ctrl("Pause"), KeyPair{0, 0}},
    {"Ctrl+Break (Cancel)", ctrl("Cancel"), KeyPair{0, 0}},
    {"Ctrl+R stays the browser's", ctrl("r"), std::nullopt},
    {"Ctrl+Enter stays the browser's", ctrl("Enter"), std::nullopt},
    {"Alt+Left stays the browser's", alt("ArrowLeft"), std::nullopt},
    {"Alt+F stays the browser's", alt("f"), std::nullopt},
    {"AltGr+2 on a Nordic layout (Linux)", alt_graph("@", false), KeyPair{'@', 3}},
    {"AltGr+2 on a Nordic layout (Windows)", alt_graph("@", true), KeyPair{'@', 3}},
    {"Shift alone", {"Shift"}, std::nullopt},
    {"a dead key", {"Dead"}, std::nullopt},
    {"Pause without Ctrl", {"Pause"}, std::nullopt},
    {"an empty key", {""}, std::nullopt},
    {"a name that starts like a key (F13)", {"F13"}, std::nullopt},
};

TEST(DomKeys, PairsOfTheStandardKeyboard) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        const auto got = pair_for_dom_key(c.key);
        // Must be an ASSERT: it ends the test on a mismatch, so c.pair is known to hold a value
        // when it is dereferenced below.
        ASSERT_EQ(got.has_value(), c.pair.has_value());
        if (got) {
            EXPECT_EQ(got->ch, c.pair->ch);
            EXPECT_EQ(got->scan, c.pair->scan);
        }
    }
}

// Ctrl+Z and Ctrl+Y are the browser's (its own undo and redo) unless the
// editor runs with undo; then they, and Ctrl+Shift+Z, are the editor's.
TEST(DomKeys, UndoKeysOnlyForAnEditorWithUndo) {
    // Differs from the plain Ctrl+Z row by one added modifier, so that modifier alone must account
    // for the refusal.
    DomKey ctrl_alt_z = ctrl("z");
    ctrl_alt_z.alt = true;
    DomKey meta_z = ctrl("z");
    meta_z.meta = true;
    const struct {
        const char* what;
        DomKey key;
        // Expected result with undo on; the result with undo off is worked out in the loop.
        std::optional<KeyPair> with_undo;
    } cases[] = {
        {"Ctrl+Z", ctrl("z"), KeyPair{26, 44}},
        {"Ctrl+Shift+Z", ctrl("Z"), KeyPair{26, 44}},
        {"Ctrl+Y", ctrl("y"), KeyPair{25, 21}},
        {"Ctrl+Shift+Y", ctrl("Y"), KeyPair{25, 21}},
        {"Ctrl+Alt+Z", ctrl_alt_z, std::nullopt},
        {"Ctrl+Meta+Z", meta_z, std::nullopt},
        {"Ctrl+X stays the browser's", ctrl("x"), std::nullopt},
        {"Ctrl+C as ever", ctrl("c"), KeyPair{3, 46}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto with = pair_for_dom_key(c.key, true);
        ASSERT_EQ(with.has_value(), c.with_undo.has_value());
        if (with) {
            EXPECT_EQ(*with, *c.with_undo);
        }
        const auto without = pair_for_dom_key(c.key, false);
        // Ctrl+C is the one row that yields a pair without undo as well. The match is on the exact
        // lowercase name, so a "C" row added here would be expected to yield nothing.
        if (c.key.key == std::string_view("c"))
            EXPECT_TRUE(without.has_value());
        else
            EXPECT_FALSE(without.has_value());
    }
}

}  // namespace
