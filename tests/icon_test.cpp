// The application icon as built: every size of the theme, and at 48 x 48 (the
// painted square, pixel for pixel) the 16 colours in their white frame with
// the editor's arrow over them.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/harness.h"

namespace ulpa::test {
namespace {

bool read_icon(int size, RgbImage& out) {
    return read_png(std::string(ULPA_ICON_DIR) + "/" + std::to_string(size) + "x" + std::to_string(size) +
                        "/apps/ulpa.png",
                    out);
}

// The default palette as the screen shows it.
constexpr std::array<std::uint32_t, 16> kColour = {
    0x000000, 0x0000aa, 0x00aa00, 0x00aaaa, 0xaa0000, 0xaa00aa, 0xaa5500, 0xaaaaaa,
    0x555555, 0x5555ff, 0x55ff55, 0x55ffff, 0xff5555, 0xff55ff, 0xffff55, 0xffffff,
};

TEST(Icon, EveryThemeSizeIsBuilt) {
    for (int size : {16, 32, 48, 64, 128, 256}) {
        RgbImage icon;
        ASSERT_TRUE(read_icon(size, icon)) << size;
        EXPECT_EQ(icon.width, size);
        EXPECT_EQ(icon.height, size);
    }
}

TEST(Icon, SixteenColoursInAWhiteFrameUnderTheArrow) {
    RgbImage icon;
    ASSERT_TRUE(read_icon(48, icon));
    // The block of cells, 4 pixels in from each side; white swapped inwards
    // with magenta so that the frame does not swallow it.
    std::array<std::size_t, 16> colour_at{};
    for (std::size_t i = 0; i < 16; ++i) colour_at[i] = i;
    std::swap(colour_at[5], colour_at[15]);
    const int arrow_x = 27, arrow_y = 27;  // the arrow's 10 x 16 box
    int arrow_black = 0, arrow_white = 0;
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 48; ++x) {
            const bool in_block = x >= 4 && x < 44 && y >= 4 && y < 44;
            const int cell = (y - 4) / 10 * 4 + (x - 4) / 10;
            const std::uint32_t background = in_block ? kColour[colour_at[static_cast<std::size_t>(cell)]] : kColour[15];
            const std::uint32_t seen = icon.at(x, y);
            const bool in_arrow = x >= arrow_x && x < arrow_x + 10 && y >= arrow_y && y < arrow_y + 16;
            if (seen == background) continue;
            ASSERT_TRUE(in_arrow && (seen == kColour[0] || seen == kColour[15]))
                << "pixel " << x << "," << y << " is " << std::hex << seen << ", expected " << background;
            (seen == kColour[0] ? arrow_black : arrow_white)++;
        }
    // The tip and the outline black, the body white: most of the arrow's 100
    // visible pixels stand out from the cells under it.
    EXPECT_EQ(icon.at(arrow_x, arrow_y), kColour[0]);
    EXPECT_EQ(icon.at(arrow_x + 1, arrow_y + 2), kColour[15]);
    EXPECT_GT(arrow_black, 30);
    EXPECT_GT(arrow_white, 30);
}

}  // namespace
}  // namespace ulpa::test
