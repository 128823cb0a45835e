#include "hosts/sdl/sdl_keys.h"

#include <string_view>

#include "machine/cp437.h"
#include "machine/keys.h"
#include "hosts/seam.h"

namespace ulpa::hosts::sdl {

namespace {

// SDL's names for the keys that give no character, by their names in the one
// table of PC keys. The pairs themselves come from that table.
struct SdlKey {
    SDL_Keycode code;
    std::string_view name;
    bool grey;  // the dedicated cursor block of an enhanced keyboard
};

constexpr SdlKey kKeys[] = {
    {SDLK_ESCAPE, "Esc", false},     {SDLK_RETURN, "Enter", false},  {SDLK_KP_ENTER, "Enter", false},
    {SDLK_BACKSPACE, "Backspace", false}, {SDLK_TAB, "Tab", false},
    {SDLK_F1, "F1", false},          {SDLK_F2, "F2", false},         {SDLK_F3, "F3", false},
    {SDLK_F4, "F4", false},          {SDLK_F5, "F5", false},         {SDLK_F6, "F6", false},
    {SDLK_F7, "F7", false},          {SDLK_F8, "F8", false},         {SDLK_F9, "F9", false},
    {SDLK_F10, "F10", false},        {SDLK_F11, "F11", false},       {SDLK_F12, "F12", false},
    {SDLK_UP, "Up", true},           {SDLK_DOWN, "Down", true},      {SDLK_LEFT, "Left", true},
    {SDLK_RIGHT, "Right", true},     {SDLK_INSERT, "Ins", true},     {SDLK_DELETE, "Del", true},
    {SDLK_HOME, "Home", true},       {SDLK_END, "End", true},        {SDLK_PAGEUP, "PgUp", true},
    {SDLK_PAGEDOWN, "PgDn", true},
};

// The keypad with Num Lock off; with it on, its digits come as text.
constexpr SdlKey kKeypad[] = {
    {SDLK_KP_8, "Up", false},   {SDLK_KP_2, "Down", false}, {SDLK_KP_4, "Left", false},
    {SDLK_KP_6, "Right", false}, {SDLK_KP_0, "Ins", false}, {SDLK_KP_PERIOD, "Del", false},
    {SDLK_KP_7, "Home", false}, {SDLK_KP_1, "End", false},  {SDLK_KP_9, "PgUp", false},
    {SDLK_KP_3, "PgDn", false},
};

bool named(const SdlKey& k, KeyPair& out) {
    auto pair = key_by_name(k.name);
    if (!pair) return false;
    out = k.grey ? grey(*pair) : *pair;
    return true;
}

template <std::size_t N>
const SdlKey* find(const SdlKey (&table)[N], SDL_Keycode code) {
    for (const auto& k : table)
        if (k.code == code) return &k;
    return nullptr;
}

bool letter(SDL_Keycode key) { return key >= SDLK_a && key <= SDLK_z; }

}  // namespace

bool pair_for_keydown(SDL_Keycode key, Uint16 mod, KeyPair& out) {
    if (mod & KMOD_CTRL) {
        if (key == SDLK_PAUSE) {
            out = *key_by_name("Ctrl+Break");
            return true;
        }
        if (letter(key)) {  // Ctrl+A is 1, Ctrl+C 3, ... on the letter's own key
            out = {static_cast<std::uint8_t>(key - SDLK_a + 1), key_for_char(static_cast<std::uint8_t>(key)).scan};
            return true;
        }
    }
    // Left Alt only: on many layouts the right one is AltGr, which types characters.
    if ((mod & KMOD_LALT) && letter(key)) {
        out = {0, key_for_char(static_cast<std::uint8_t>(key)).scan};
        return true;
    }
    if (const SdlKey* k = find(kKeys, key)) return named(*k, out);
    if (!(mod & KMOD_NUM))
        if (const SdlKey* k = find(kKeypad, key)) return named(*k, out);
    return false;
}

TypedKeys KeyTranslator::translate(const SDL_Event& e) {
    TypedKeys typed;
    const bool after_keydown = typed_from_keydown_;
    typed_from_keydown_ = false;
    if (e.type == SDL_KEYDOWN) {
        const SDL_Keycode key = e.key.keysym.sym;
        const Uint16 mod = e.key.keysym.mod;
        // Held down, a toggle would flicker: only the first press counts.
        if (((key == SDLK_RETURN || key == SDLK_KP_ENTER) && (mod & KMOD_ALT)) || key == SDLK_F11) {
            typed.toggle_fullscreen = e.key.repeat == 0;
            typed_from_keydown_ = true;
            return typed;
        }
        if (key == SDLK_F2 && keep_grid_key_) {
            typed.toggle_grid = e.key.repeat == 0;
            typed_from_keydown_ = true;
            return typed;
        }
        KeyPair k;
        if (pair_for_keydown(key, mod, k)) {
            typed.pairs[typed.count++] = k;
            typed_from_keydown_ = true;  // its text event, if SDL sends one, is this key again
        }
    } else if (e.type == SDL_TEXTINPUT && !after_keydown) {
        std::string_view text(e.text.text);
        char32_t c;
        while (typed.count < typed.pairs.size() && next_utf8(text, c)) {
            int code = cp437_from_unicode(c);
            if (code > 0) typed.pairs[typed.count++] = key_for_char(static_cast<std::uint8_t>(code));
        }
    }
    return typed;
}

}  // namespace ulpa::hosts::sdl
