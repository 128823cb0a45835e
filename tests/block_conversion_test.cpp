// The block buffer's bytes for blocks of every width shape (partial groups of
// eight, several groups, a whole row), checked against the layout written out
// bit by bit; and the conversion of reals to integers at its extremes.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "runtime/pc.h"
#include "runtime/program.h"
#include "runtime/screen.h"
#include "tests/harness.h"

namespace ulpa::test {
namespace {

using namespace runtime;

// The layout as its definition reads: w, h as little-endian words, then per
// row per plane ceil(w / 8) bytes, leftmost pixel in the most significant bit.
std::vector<std::uint8_t> layout(const machine::Vga& vga, int left, int top, int w, int h) {
    std::vector<std::uint8_t> out = {static_cast<std::uint8_t>(w & 255), static_cast<std::uint8_t>(w >> 8),
                                     static_cast<std::uint8_t>(h & 255), static_cast<std::uint8_t>(h >> 8)};
    // Rounds up to whole bytes: width 8 takes 1, width 9 takes 2.
    const int stride = (w + 7) / 8;
    for (int y = top; y < top + h; ++y)
        for (int plane = 0; plane < 4; ++plane)
            for (int byte = 0; byte < stride; ++byte) {
                std::uint8_t b = 0;
                for (int bit = 0; bit < 8; ++bit) {
                    const int x = left + byte * 8 + bit;
                    // Bits past the width stay 0, and the width test comes first so that no pixel
                    // is read there: at left 635 and width 5, bits 5 to 7 would be columns 640 to
                    // 642.
                    if (byte * 8 + bit < w && (vga.at(x, y) >> plane & 1)) b |= static_cast<std::uint8_t>(0x80 >> bit);
                }
                out.push_back(b);
            }
    return out;
}

struct Shape {
    int left, top, w, h;
};

// Saves each shape from a noisy screen, compares the bytes with layout(), then restores the block
// over new noise. The widths fall below, on and just past multiples of 8, and several shapes touch
// the right or bottom edge, such as 630 + 10 = 640.
TEST(BlockBuffer, EveryWidthMatchesTheLayoutAndComesBackWhole) {
    const std::vector<Shape> shapes = {{0, 0, 1, 1},    {3, 7, 7, 3},     {100, 100, 8, 2},  {101, 90, 9, 16},
                                       {630, 464, 10, 16}, {13, 40, 17, 5}, {600, 1, 40, 3},  {0, 478, 640, 2},
                                       {635, 470, 5, 10}, {639, 0, 1, 480}};
    // Static, so the lambda can use them without a capture; they keep their values between runs of
    // the test, hence the clearing below.
    static std::vector<Shape> all;
    static std::vector<std::vector<std::uint8_t>> saved, want;
    static bool restored_ok;
    all = shapes;
    saved.clear();
    want.clear();
    restored_ok = true;
    SimRun r = run_in_graphics_mode([] {
        std::mt19937 rng(7);
        auto paint_noise = [&] {
            for (int y = 0; y < 480; ++y)
                for (int x = 0; x < 640; ++x) set_pixel(x, y, static_cast<int>(rng() % 16));
        };
        // Room for the largest block, the whole screen: a 4-byte header, then 480 rows of 4 planes
        // of 80 bytes.
        static std::array<std::uint8_t, 4 + 4 * 80 * 480> buf;
        for (const Shape& s : all) {
            paint_noise();
            const auto& vga = pc().adapter();
            want.push_back(layout(vga, s.left, s.top, s.w, s.h));
            // Refilled for each shape, so that bytes left by the block before cannot pass for new
            // ones and the byte after the block can show an overrun.
            buf.fill(0xA5);
            // The corners are inclusive, hence the - 1: left 3 and width 7 end at column 9.
            save_block(s.left, s.top, s.left + s.w - 1, s.top + s.h - 1, buf);
            saved.emplace_back(buf.begin(), buf.begin() + static_cast<long>(block_size(s.w, s.h)));
            restored_ok = restored_ok && buf[block_size(s.w, s.h)] == 0xA5;  // nothing written past the block
            // Put it back over different pixels: the block returns exactly,
            // its neighbours stay as they are.
            const auto before = vga.pixels;
            // The copy in before survives this repaint, while vga is a reference and sees the new
            // pixels.
            paint_noise();
            const auto noise = vga.pixels;
            restore_block(s.left, s.top, buf);
            for (int y = 0; y < 480; ++y)
                for (int x = 0; x < 640; ++x) {
                    const bool inside = x >= s.left && x < s.left + s.w && y >= s.top && y < s.top + s.h;
                    const std::size_t i = static_cast<std::size_t>(y * 640 + x);
                    if (vga.pixels[i] != (inside ? before[i] : noise[i])) restored_ok = false;
                }
        }
    });
    ASSERT_EQ(r.exit_code, 0);
    // A run that stopped early would leave fewer blocks, so the count is checked before indexing.
    ASSERT_EQ(saved.size(), shapes.size());
    for (std::size_t i = 0; i < shapes.size(); ++i) EXPECT_EQ(saved[i], want[i]) << shapes[i].w << " x " << shapes[i].h;
    EXPECT_TRUE(restored_ok);
}

TEST(ToInteger, AgreesWithNearestEvenAcrossTheRange) {
    static std::vector<float> values;
    static std::vector<int> got;
    values.clear();
    got.clear();
    std::mt19937 rng(11);
    // The bounds stay inside the ties at -32768.5 and 32767.5, so every random value rounds to a
    // 16-bit integer.
    std::uniform_real_distribution<float> any(-32768.4f, 32767.4f);
    for (int i = 0; i < 200000; ++i) values.push_back(any(rng));
    for (int k = -40; k <= 40; ++k) values.push_back(static_cast<float>(k) + 0.5f);  // every tie near 0
    // -32768.5 ties to the even -32768 and still fits. 0.49999997 must give 0, though adding 0.5
    // in float and truncating would give 1.
    for (float v : {-32768.5f, -32767.5f, 32766.5f, 0.49999997f, -0.49999997f, 1e-30f, -0.0f})
        values.push_back(v);
    run_in_graphics_mode([] {
        for (float v : values) got.push_back(to_integer(v));
    });
    ASSERT_EQ(got.size(), values.size());
    // In the default rounding mode nearbyint sends ties to the even neighbour: 0.5 to 0, 1.5 to 2,
    // 2.5 to 2.
    for (std::size_t i = 0; i < values.size(); ++i)
        ASSERT_EQ(got[i], static_cast<int>(std::nearbyint(values[i]))) << values[i];
}

class ToIntegerOverflow : public testing::TestWithParam<float> {};

TEST_P(ToIntegerOverflow, EndsTheProgram) {
    static float v;
    v = GetParam();
    SimRun r = run_in_graphics_mode([] { to_integer(v); }, "key x\n");
    EXPECT_EQ(r.exit_code, 255);
    // Twelve characters: the line break's two and the ten of the message's start.
    EXPECT_EQ(r.transcript.substr(0, 12), "\r\nOverflow i") << v;
}

// 32767.5 ties to 32768, one past the range, and -32768.51 rounds to -32769. 65536 has 16 zero low
// bits, so a conversion that kept only those would return 0 unnoticed; 1e10 and the infinities do
// not fit 32 bits either.
INSTANTIATE_TEST_SUITE_P(Cases, ToIntegerOverflow,
                         testing::Values(32767.5f, 32768.0f, -32768.51f, -32769.0f, 65536.0f, -65536.0f, 4194304.5f,
                                         -12582912.0f, 8388608.0f, 1e10f, -1e10f,
                                         std::numeric_limits<float>::infinity(),
                                         -std::numeric_limits<float>::infinity(),
                                         std::numeric_limits<float>::max(), std::numeric_limits<float>::lowest()));

}  // namespace
}  // namespace ulpa::test
