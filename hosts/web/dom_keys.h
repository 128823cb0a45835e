// The browser's key events in keyboard BIOS terms, through the one table of PC
// keys (machine/keys.h).
#pragma once

#include <optional>
#include <string_view>

#include "machine/host.h"
#include "hosts/seam.h"

namespace ulpa::hosts::web {

// What the page knows of a keydown: the event's `key` (UTF-8), its modifiers,
// and whether it came from the numeric keypad (`location` 3).
struct DomKey {
    std::string_view key;
    bool ctrl = false;
    bool alt = false;
    bool meta = false;
    bool alt_graph = false;  // AltGr held: the character in `key` is what it typed
    bool keypad = false;
};

// The pair the keyboard BIOS would hand over, or nothing when the key is the
// browser's (Tab, a function key, a shortcut such as Ctrl+R or Alt+Left) or
// has no pair (a dead key, a character outside code page 437). Only the keys
// given a pair are taken from the browser. With `undo` (the editor runs with
// it) Ctrl+Z, Ctrl+Shift+Z and Ctrl+Y are the editor's too.
std::optional<KeyPair> pair_for_dom_key(const DomKey& k, bool undo = false);

}  // namespace ulpa::hosts::web
