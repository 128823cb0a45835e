// SDL's keyboard events as the keyboard BIOS pairs of machine/keys.h.
//
// A printable character arrives twice from SDL, as the key going down and as
// text; letters such as ä and ö arrive only as text. Characters are therefore
// taken from the text events (UTF-8 to code page 437) and everything else from
// the key events, so that no key is typed twice.
#pragma once

#include <SDL.h>

#include <array>
#include <cstddef>

#include "machine/host.h"
#include "hosts/seam.h"

namespace ulpa::hosts::sdl {

struct TypedKeys {
    std::array<KeyPair, SDL_TEXTINPUTEVENT_TEXT_SIZE> pairs{};
    std::size_t count = 0;
    // The window's own keys, not the program's: Alt+Enter or F11, and F2
    // where the window has a grid to show.
    bool toggle_fullscreen = false;
    bool toggle_grid = false;
};

// The pair a key going down gives on its own, when it gives one that its text
// event does not. Pure: no state, no SDL calls.
bool pair_for_keydown(SDL_Keycode key, Uint16 mod, KeyPair& out);

class KeyTranslator {
public:
    // Every event goes through here, in order, so that the text event of a key
    // already typed from its key event (Alt+letter) is recognised and dropped.
    TypedKeys translate(const SDL_Event& e);
    // F2 toggles the grid instead of reaching the program (it ignores F2 but
    // as any key where it waits for one).
    void keep_grid_key(bool keep) { keep_grid_key_ = keep; }

private:
    bool typed_from_keydown_ = false;
    bool keep_grid_key_ = false;
};

}  // namespace ulpa::hosts::sdl
