// The sixteen colours as the screen shows them after the mode set, 0xRRGGBB
// by index: the 6-bit levels 0, 21, 42 and 63 as 0x00, 0x55, 0xAA and 0xFF.
// What a PNG of the picture is painted in, and what an image's colours are
// matched against.
#pragma once

#include <array>
#include <cstdint>

namespace ulpa::picture {

constexpr std::array<std::uint32_t, 16> kColours = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

}  // namespace ulpa::picture
