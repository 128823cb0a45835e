// SDL keyboard events to keyboard BIOS pairs, as the window delivers them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "machine/keys.h"
#include "hosts/sdl/sdl_keys.h"

namespace {

using ulpa::machine::KeyPair;
using ulpa::hosts::sdl::KeyTranslator;
using ulpa::hosts::sdl::pair_for_keydown;

struct DownCase {
    const char* what;
    SDL_Keycode key;
    Uint16 mod;
    bool gives;
    KeyPair pair;
};

// The standard PC pairs: 0 + scan code for keys without a character, 224 for
// the dedicated cursor block, 0 for the same keys on the keypad.
const DownCase kDown[] = {
    {"Esc", SDLK_ESCAPE, 0, true, {27, 1}},
    {"Enter", SDLK_RETURN, 0, true, {13, 28}},
    {"keypad Enter", SDLK_KP_ENTER, KMOD_NUM, true, {13, 28}},
    {"Backspace", SDLK_BACKSPACE, 0, true, {8, 14}},
    {"Tab", SDLK_TAB, 0, true, {9, 15}},
    {"F1", SDLK_F1, 0, true, {0, 59}},
    {"F10", SDLK_F10, 0, true, {0, 68}},
    {"F11", SDLK_F11, 0, true, {0, 133}},
    {"F12", SDLK_F12, 0, true, {0, 134}},
    {"Up", SDLK_UP, 0, true, {224, 72}},
    {"Down", SDLK_DOWN, 0, true, {224, 80}},
    {"Left", SDLK_LEFT, 0, true, {224, 75}},
    {"Right", SDLK_RIGHT, 0, true, {224, 77}},
    {"Ins", SDLK_INSERT, 0, true, {224, 82}},
    {"Del", SDLK_DELETE, 0, true, {224, 83}},
    {"Home", SDLK_HOME, 0, true, {224, 71}},
    {"End", SDLK_END, 0, true, {224, 79}},
    {"PgUp", SDLK_PAGEUP, 0, true, {224, 73}},
    {"PgDn", SDLK_PAGEDOWN, 0, true, {224, 81}},
    {"Shift+Up", SDLK_UP, KMOD_LSHIFT, true, {224, 72}},
    {"keypad 8 without Num Lock", SDLK_KP_8, 0, true, {0, 72}},
    {"keypad 7 without Num Lock", SDLK_KP_7, 0, true, {0, 71}},
    {"keypad 3 without Num Lock", SDLK_KP_3, 0, true, {0, 81}},
    {"keypad 0 without Num Lock", SDLK_KP_0, 0, true, {0, 82}},
    {"keypad . without Num Lock", SDLK_KP_PERIOD, 0, true, {0, 83}},
    {"keypad 8 with Num Lock (a digit, as text)", SDLK_KP_8, KMOD_NUM, false, {}},
    {"keypad 5 without Num Lock", SDLK_KP_5, 0, false, {}},
    {"Ctrl+C", SDLK_c, KMOD_LCTRL, true, {3, 46}},
    {"right Ctrl+C", SDLK_c, KMOD_RCTRL, true, {3, 46}},
    {"Ctrl+A", SDLK_a, KMOD_LCTRL, true, {1, 30}},
    {"Ctrl+Z", SDLK_z, KMOD_LCTRL, true, {26, 44}},
    {"Ctrl+Shift+Z (the keyboard BIOS gives Ctrl+Z)", SDLK_z, KMOD_LCTRL | KMOD_LSHIFT, true, {26, 44}},
    {"Ctrl+Y", SDLK_y, KMOD_LCTRL, true, {25, 21}},
    {"Ctrl+Break", SDLK_PAUSE, KMOD_LCTRL, true, {0, 0}},
    {"Pause alone", SDLK_PAUSE, 0, false, {}},
    {"Alt+S", SDLK_s, KMOD_LALT, true, {0, 31}},
    {"AltGr+S (a character on some layouts)", SDLK_s, KMOD_RALT, false, {}},
    {"a letter (comes as text)", SDLK_s, 0, false, {}},
    {"Shift+letter (comes as text)", SDLK_s, KMOD_LSHIFT, false, {}},
    {"Space (comes as text)", SDLK_SPACE, 0, false, {}},
    {"a digit (comes as text)", SDLK_1, 0, false, {}},
    {"Shift alone", SDLK_LSHIFT, KMOD_LSHIFT, false, {}},
};

TEST(SdlKeys, KeyDownGivesThePcPair) {
    for (const auto& c : kDown) {
        KeyPair got{99, 99};
        const bool gives = pair_for_keydown(c.key, c.mod, got);
        EXPECT_EQ(gives, c.gives) << c.what;
        if (gives && c.gives) {
            EXPECT_EQ(got.ch, c.pair.ch) << c.what;
            EXPECT_EQ(got.scan, c.pair.scan) << c.what;
        }
    }
}

TEST(SdlKeys, NamedPairsAreTheSharedTable) {
    KeyPair got;
    ASSERT_TRUE(pair_for_keydown(SDLK_c, KMOD_LCTRL, got));
    EXPECT_EQ(got, *ulpa::machine::key_by_name("Ctrl+C"));
    ASSERT_TRUE(pair_for_keydown(SDLK_PAUSE, KMOD_LCTRL, got));
    EXPECT_EQ(got, *ulpa::machine::key_by_name("Ctrl+Break"));
    ASSERT_TRUE(pair_for_keydown(SDLK_HOME, 0, got));
    EXPECT_EQ(got, ulpa::machine::grey(*ulpa::machine::key_by_name("Home")));
    // Every Ctrl+letter, as ulpa-sim's scripts name it.
    for (char letter = 'a'; letter <= 'z'; ++letter) {
        const std::string name = std::string("Ctrl+") + static_cast<char>(letter - 'a' + 'A');
        ASSERT_TRUE(pair_for_keydown(SDLK_a + (letter - 'a'), KMOD_LCTRL, got)) << name;
        const auto named = ulpa::machine::key_by_name(name);
        ASSERT_TRUE(named) << name;
        EXPECT_EQ(got, *named) << name;
    }
}

// Events as SDL sends them for one key stroke.
SDL_Event key_down(SDL_Keycode key, Uint16 mod = 0, Uint8 repeat = 0) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.state = SDL_PRESSED;
    e.key.repeat = repeat;
    e.key.keysym.sym = key;
    e.key.keysym.mod = mod;
    return e;
}
SDL_Event key_up(SDL_Keycode key, Uint16 mod = 0) {
    SDL_Event e = key_down(key, mod);
    e.type = SDL_KEYUP;
    e.key.state = SDL_RELEASED;
    return e;
}
SDL_Event text(const std::string& utf8) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    utf8.copy(e.text.text, sizeof e.text.text - 1);
    return e;
}
SDL_Event motion() {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    return e;
}

struct Result {
    std::vector<KeyPair> keys;
    int toggles = 0;       // of full screen
    int grid_toggles = 0;
};

Result feed(const std::vector<SDL_Event>& events, bool grid = false) {
    KeyTranslator t;
    t.keep_grid_key(grid);
    Result r;
    for (const SDL_Event& e : events) {
        auto typed = t.translate(e);
        for (std::size_t i = 0; i < typed.count; ++i) r.keys.push_back(typed.pairs[i]);
        r.toggles += typed.toggle_fullscreen;
        r.grid_toggles += typed.toggle_grid;
    }
    return r;
}

using Keys = std::vector<KeyPair>;

TEST(SdlKeys, PrintableKeyIsTypedOnceFromItsText) {
    EXPECT_EQ(feed({key_down(SDLK_s), text("s"), key_up(SDLK_s)}).keys, (Keys{{'s', 31}}));
    EXPECT_EQ(feed({key_down(SDLK_s, KMOD_LSHIFT), text("S"), key_up(SDLK_s)}).keys, (Keys{{'S', 31}}));
    EXPECT_EQ(feed({key_down(SDLK_SPACE), text(" "), key_up(SDLK_SPACE)}).keys, (Keys{{32, 57}}));
    EXPECT_EQ(feed({key_down(SDLK_KP_5, KMOD_NUM), text("5"), key_up(SDLK_KP_5)}).keys, (Keys{{'5', 6}}));
}

TEST(SdlKeys, LettersThatComeOnlyAsTextGetCodePage437) {
    // ä and ö have no key event of their own; they carry the Nordic keys' scan codes.
    EXPECT_EQ(feed({text("\xC3\xA4"), key_up(0xE4)}).keys, (Keys{{0x84, 40}}));
    EXPECT_EQ(feed({text("\xC3\xB6")}).keys, (Keys{{0x94, 39}}));
    EXPECT_EQ(feed({text("\xC3\x84")}).keys, (Keys{{0x8E, 40}}));
    // Text of several characters (an input method) gives each in turn.
    EXPECT_EQ(feed({text("a\xC3\xA4")}).keys, (Keys{{'a', 30}, {0x84, 40}}));
    // A character the code page lacks types nothing.
    EXPECT_TRUE(feed({text("\xE2\x82\xAC")}).keys.empty());
}

TEST(SdlKeys, KeyTypedFromItsKeyEventIsNotTypedAgainFromText) {
    // Alt+S: some systems also send the text "s"; the key is Alt+S only.
    EXPECT_EQ(feed({key_down(SDLK_s, KMOD_LALT), text("s"), key_up(SDLK_s, KMOD_LALT)}).keys, (Keys{{0, 31}}));
    // Keys pressed in quick succession: the second one's text is its own.
    EXPECT_EQ(feed({key_down(SDLK_ESCAPE), key_down(SDLK_t), text("t"), key_up(SDLK_ESCAPE)}).keys,
              (Keys{{27, 1}, {'t', 20}}));
    // Typematic repeat types the key again each time.
    EXPECT_EQ(feed({key_down(SDLK_UP), key_down(SDLK_UP, 0, 1), key_down(SDLK_UP, 0, 1)}).keys,
              (Keys{{224, 72}, {224, 72}, {224, 72}}));
    // Other events in between do not swallow text.
    EXPECT_EQ(feed({key_down(SDLK_ESCAPE), motion(), text("x")}).keys, (Keys{{27, 1}, {'x', 45}}));
}

// The window's own keys toggle full screen and the grid and reach no
// program; held down, each toggles once, not on every repeat. F2 is the
// grid's only where the window has one to show (the editor's, not the
// viewer's).
TEST(SdlKeys, TheWindowsOwnKeysToggleAndReachNoProgram) {
    const KeyPair kF2{0, 60};
    struct Case {
        const char* what;
        std::vector<SDL_Event> events;
        bool grid;
        Keys keys;
        int toggles, grid_toggles;
    };
    const Case cases[] = {
        {"Alt+Enter", {key_down(SDLK_RETURN, KMOD_LALT), key_up(SDLK_RETURN, KMOD_LALT)}, true, {}, 1, 0},
        {"right Alt+Enter held", {key_down(SDLK_RETURN, KMOD_RALT), key_down(SDLK_RETURN, KMOD_RALT, 1)}, true, {}, 1, 0},
        {"Alt+keypad Enter", {key_down(SDLK_KP_ENTER, KMOD_LALT)}, false, {}, 1, 0},
        {"F11", {key_down(SDLK_F11), key_up(SDLK_F11)}, false, {}, 1, 0},
        {"F11 held", {key_down(SDLK_F11), key_down(SDLK_F11, 0, 1), key_down(SDLK_F11, 0, 1)}, true, {}, 1, 0},
        {"F11 twice", {key_down(SDLK_F11), key_up(SDLK_F11), key_down(SDLK_F11), key_up(SDLK_F11)}, true, {}, 2, 0},
        {"F2 with a grid", {key_down(SDLK_F2), key_up(SDLK_F2)}, true, {}, 0, 1},
        {"F2 held with a grid", {key_down(SDLK_F2), key_down(SDLK_F2, 0, 1)}, true, {}, 0, 1},
        {"F2 without a grid", {key_down(SDLK_F2), key_up(SDLK_F2)}, false, {kF2}, 0, 0},
        {"Enter alone", {key_down(SDLK_RETURN), key_up(SDLK_RETURN)}, true, {{13, 28}}, 0, 0},
        {"F1", {key_down(SDLK_F1)}, true, {{0, 59}}, 0, 0},
        {"F12", {key_down(SDLK_F12)}, true, {{0, 134}}, 0, 0},
    };
    for (const Case& c : cases) {
        const Result r = feed(c.events, c.grid);
        EXPECT_EQ(r.keys, c.keys) << c.what;
        EXPECT_EQ(r.toggles, c.toggles) << c.what;
        EXPECT_EQ(r.grid_toggles, c.grid_toggles) << c.what;
    }
}

}  // namespace
