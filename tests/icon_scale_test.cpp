// The icon's scaling: sharp whole-number enlargements, exact means for
// reductions, weights that always add up, and the crop taken where asked.
#include <gtest/gtest.h>

#include <cstdint>

#include "tools/icon_scale.h"

namespace ulpa::test {
namespace {

using tools::Picture;
using tools::scale_square;

Picture picture(int width, int height) {
    Picture p;
    p.width = width;
    p.height = height;
    p.rgb.resize(static_cast<std::size_t>(width) * height * 3);
    return p;
}

std::uint8_t* at(Picture& p, int x, int y) { return &p.rgb[(static_cast<std::size_t>(y) * p.width + x) * 3]; }
const std::uint8_t* at(const Picture& p, int x, int y) {
    return &p.rgb[(static_cast<std::size_t>(y) * p.width + x) * 3];
}

// Every pixel different, so a pixel taken from the wrong place shows.
Picture pattern(int width, int height) {
    Picture p = picture(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t* q = at(p, x, y);
            q[0] = static_cast<std::uint8_t>(x * 7 + y);
            q[1] = static_cast<std::uint8_t>(y * 5 + 3);
            q[2] = static_cast<std::uint8_t>(x ^ y);
        }
    return p;
}

TEST(IconScale, SameSizeIsTheCropItself) {
    const Picture screen = pattern(20, 16);
    const Picture icon = scale_square(screen, 5, 3, 8, 8);
    ASSERT_EQ(icon.width, 8);
    ASSERT_EQ(icon.height, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            for (int c = 0; c < 3; ++c) EXPECT_EQ(at(icon, x, y)[c], at(screen, x + 5, y + 3)[c]) << x << "," << y;
}

TEST(IconScale, WholeNumberEnlargementKeepsPixelsSharp) {
    const Picture screen = pattern(12, 12);
    for (int factor : {2, 3, 5}) {
        const Picture icon = scale_square(screen, 2, 1, 6, 6 * factor);
        for (int y = 0; y < icon.height; ++y)
            for (int x = 0; x < icon.width; ++x)
                for (int c = 0; c < 3; ++c)
                    ASSERT_EQ(at(icon, x, y)[c], at(screen, 2 + x / factor, 1 + y / factor)[c])
                        << "factor " << factor << " at " << x << "," << y;
    }
}

TEST(IconScale, WholeNumberReductionIsTheRoundedMean) {
    // A 3 x 3 block of 0 and 255 in each channel: means of 255 * k / 9.
    Picture screen = picture(3, 3);
    for (int k = 0; k <= 9; ++k) {
        for (int i = 0; i < 9; ++i) {
            std::uint8_t* q = at(screen, i % 3, i / 3);
            q[0] = i < k ? 255 : 0;
            q[1] = i < k ? 0 : 255;
            q[2] = 100;
        }
        const Picture icon = scale_square(screen, 0, 0, 3, 1);
        // Nearest integer; 255 * k / 9 is never exactly a half.
        EXPECT_EQ(at(icon, 0, 0)[0], (255 * k + 4) / 9) << k;
        EXPECT_EQ(at(icon, 0, 0)[1], (255 * (9 - k) + 4) / 9) << k;
        EXPECT_EQ(at(icon, 0, 0)[2], 100) << k;
    }
}

TEST(IconScale, FractionalReductionWeighsByCoveredArea) {
    // 3 pixels to 2: the top-left icon pixel covers source (0,0) whole, half
    // of (1,0) and of (0,1), a quarter of (1,1): weights 4, 2, 2, 1 of 9.
    struct Case {
        int x, y;         // the one lit source pixel
        int expected[4];  // icon pixels (0,0), (1,0), (0,1), (1,1)
    };
    const Case cases[] = {
        {0, 0, {113, 0, 0, 0}},     // 255 * 4 / 9 = 113.3
        {1, 0, {57, 57, 0, 0}},     // 255 * 2 / 9 = 56.7
        {1, 1, {28, 28, 28, 28}},   // 255 / 9 = 28.3
        {2, 2, {0, 0, 0, 113}},
        {0, 2, {0, 0, 113, 0}},
    };
    for (const Case& k : cases) {
        Picture screen = picture(3, 3);
        at(screen, k.x, k.y)[0] = 255;
        const Picture icon = scale_square(screen, 0, 0, 3, 2);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(at(icon, i % 2, i / 2)[0], k.expected[i]) << k.x << "," << k.y << " #" << i;
    }
}

TEST(IconScale, OneColourStaysOneColourAtEveryIconSize) {
    // The weights of each icon pixel must add up exactly, or some pixels of
    // an even area come out darker or lighter.
    Picture screen = picture(60, 60);
    for (std::size_t i = 0; i < screen.rgb.size(); i += 3) {
        screen.rgb[i] = 255;
        screen.rgb[i + 1] = 85;
        screen.rgb[i + 2] = 1;
    }
    for (int size : {16, 22, 24, 32, 36, 48, 64, 72, 96, 128, 192, 256}) {
        const Picture icon = scale_square(screen, 6, 6, 48, size);
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                const std::uint8_t* q = at(icon, x, y);
                ASSERT_TRUE(q[0] == 255 && q[1] == 85 && q[2] == 1) << size << " at " << x << "," << y;
            }
    }
}

}  // namespace
}  // namespace ulpa::test
