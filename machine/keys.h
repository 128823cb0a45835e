// The keys of the standard PC keyboard as the keyboard BIOS hands them over:
// character code and scan code. Every host maps its input through this table.
#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "machine/host.h"

namespace ulpa::machine {

struct NamedKey {
    std::string_view name;  // Esc, Enter, F1, Ctrl+C, ...
    KeyPair key;
};

// Keys without a printable character of their own, and Space.
std::span<const NamedKey> named_keys();

std::optional<KeyPair> key_by_name(std::string_view name);

// The pair that typing a character (code page 437) gives: its code and the
// scan code of the key that carries it (0 for characters typed another way).
KeyPair key_for_char(std::uint8_t code);

// Keys of the grey cursor block of an enhanced keyboard carry 224 instead of 0.
constexpr KeyPair grey(KeyPair k) { return {static_cast<std::uint8_t>(k.ch == 0 ? 224 : k.ch), k.scan}; }

}  // namespace ulpa::machine
