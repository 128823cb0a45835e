// What the editor's screen should look like, built independently of the
// editor's code: the palette bar, the colour strip, painted cells and the
// arrow, and a comparison that names the first wrong pixel.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>

#include "machine/machine.h"
#include "tests/harness.h"

namespace ulpa::test {

// The arrow as the user sees it: B black, W white, '.' the picture showing through.
inline constexpr std::array<const char*, 16> kArrow = {
    "BB........", "BWB.......", "BWWB......", "BWWWB.....", "BWWWWB....", "BWWWWWB...",
    "BWWWWWWB..", "BWWWWWWWB.", "BWWWWWWWWB", "BWWWWWBBBB", "BWWBWWB...", "BWB.BWWB..",
    "BB..BWWB..", ".....BWWB.", ".....BWWB.", "......BBB.",
};

// Pixels of the arrow that are drawn (not '.').
inline int arrow_pixels() {
    int n = 0;
    for (const char* row : kArrow)
        for (const char* p = row; *p; ++p) n += *p != '.';
    return n;
}

struct ScreenModel {
    std::array<std::uint8_t, 640 * 480> px{};

    std::uint8_t& at(int x, int y) { return px[static_cast<std::size_t>(y) * 640 + static_cast<std::size_t>(x)]; }

    ScreenModel& fill(int left, int top, int right, int bottom, int colour) {
        for (int y = std::max(top, 0); y <= std::min(bottom, 479); ++y)
            for (int x = std::max(left, 0); x <= std::min(right, 639); ++x) at(x, y) = static_cast<std::uint8_t>(colour);
        return *this;
    }

    // The screen right after start-up: swatch i at x 40i..40i+39, y 0..39,
    // under a strip of the current colour at y 0..5; the canvas black.
    static ScreenModel start(int strip_colour = 15) {
        ScreenModel m;
        for (int i = 0; i < 16; ++i) m.fill(40 * i, 0, 40 * i + 39, 39, i);
        m.strip(strip_colour);
        return m;
    }

    ScreenModel& strip(int colour) { return fill(0, 0, 639, 5, colour); }

    // The cell holding (x, y) painted.
    ScreenModel& cell(int x, int y, int colour) {
        const int cx = x / 10 * 10, cy = y / 10 * 10;
        return fill(cx, cy, cx + 9, cy + 9, colour);
    }

    // A copy with the arrow's tip at (x, y), cut off at the edges.
    ScreenModel with_arrow(int x, int y) const {
        ScreenModel m = *this;
        for (int r = 0; r < 16; ++r)
            for (int c = 0; c < 10; ++c) {
                const char k = kArrow[static_cast<std::size_t>(r)][c];
                if (k != '.' && x + c <= 639 && y + r <= 479) m.at(x + c, y + r) = k == 'W' ? 15 : 0;
            }
        return m;
    }
};

// Empty when equal, else where the first difference is and how many differ.
inline testing::AssertionResult same_screen(const std::uint8_t* got, const ScreenModel& want) {
    int differ = 0, fx = 0, fy = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            if (got[y * 640 + x] != want.px[static_cast<std::size_t>(y * 640 + x)]) {
                if (!differ++) fx = x, fy = y;
            }
    if (!differ) return testing::AssertionSuccess();
    return testing::AssertionFailure() << differ << " pixels differ, the first at (" << fx << ", " << fy << "): "
                                       << int{got[fy * 640 + fx]} << " instead of "
                                       << int{want.px[static_cast<std::size_t>(fy * 640 + fx)]};
}

inline testing::AssertionResult same_screen(const SimRun& r, const ScreenModel& want) {
    return same_screen(r.pc->adapter().pixels.data(), want);
}

// A screen written by the script's `dump` command, as colour indices.
inline std::array<std::uint8_t, 640 * 480> read_dump(const std::filesystem::path& p) {
    std::array<std::uint8_t, 640 * 480> px{};
    const std::string text = read_file(p);
    EXPECT_EQ(text.size(), 641u * 480u) << p;
    if (text.size() != 641u * 480u) return px;
    for (std::size_t y = 0; y < 480; ++y)
        for (std::size_t x = 0; x < 640; ++x) {
            const char h = text[y * 641 + x];
            px[y * 640 + x] = static_cast<std::uint8_t>(h <= '9' ? h - '0' : h - 'a' + 10);
        }
    return px;
}

}  // namespace ulpa::test
