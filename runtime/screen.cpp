#include "runtime/screen.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "runtime/console.h"
#include "runtime/error.h"
#include "runtime/pc.h"

namespace ulpa::runtime {

namespace {

constexpr int kPlanes = 4;

bool on_screen(int x, int y) { return x >= 0 && x <= kScreenRight && y >= 0 && y <= kScreenBottom; }

struct Box {
    int left, top, right, bottom;
};

Box ordered(int x1, int y1, int x2, int y2) {
    return {std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
}

// The block buffer holds each row as four planes of bits, while video memory
// here holds one colour index per byte. Both directions go eight pixels at a
// time through tables, so that moving the arrow stays cheap.

// A colour index spread over four bytes: byte k holds bit k of the index.
constexpr std::array<std::uint32_t, 16> kSpread = [] {
    std::array<std::uint32_t, 16> t{};
    for (std::uint32_t c = 0; c < 16; ++c)
        for (std::uint32_t k = 0; k < 4; ++k) t[c] |= (c >> k & 1) << (8 * k);
    return t;
}();

// One plane byte spread over eight pixels: pixel i (byte i) gets bit 7 - i.
constexpr std::array<std::uint64_t, 256> kExpand = [] {
    std::array<std::uint64_t, 256> t{};
    for (std::uint64_t b = 0; b < 256; ++b)
        for (std::uint64_t i = 0; i < 8; ++i) t[b] |= (b >> (7 - i) & 1) << (8 * i);
    return t;
}();

}  // namespace

std::int16_t to_integer(Real v) {
    // Adding and taking away 1.5 * 2^23 rounds v to an integer in the current
    // rounding mode, which is to nearest, ties to even: the sum lies where
    // single precision has no fraction bits, and 1.5 * 2^23 is even. This is
    // exact for |v| < 2^22; beyond that the result still lies far outside the
    // 16-bit range, as NaN and the infinities fail the test as well. Cheaper
    // than a library call, and every pixel of the arrow comes here.
    constexpr float kRound = 12582912.0f;
    const float n = (v + kRound) - kRound;
    if (!(n >= -32768.0f && n <= 32767.0f)) fail(Error::Overflow);
    return static_cast<std::int16_t>(n);
}

void set_screen_mode() {
    auto& m = pc();
    if (m.adapter().mode == machine::kGraphicsMode) return;
    // The mode set itself loads the default palette, as the video BIOS does.
    if (!m.set_video_mode(machine::kGraphicsMode)) fail(Error::IllegalFunctionCall);
    reset_text_console();
}

void fill_rectangle(int x1, int y1, int x2, int y2, int colour) {
    Box b = ordered(x1, y1, x2, y2);
    if (b.right < 0 || b.left > kScreenRight || b.bottom < 0 || b.top > kScreenBottom) return;
    b.left = std::max(b.left, 0);
    b.right = std::min(b.right, kScreenRight);
    b.top = std::max(b.top, 0);
    b.bottom = std::min(b.bottom, kScreenBottom);
    auto& vga = pc().adapter();
    const auto width = static_cast<std::size_t>(b.right - b.left + 1);
    for (int y = b.top; y <= b.bottom; ++y)
        std::memset(&vga.pixels[static_cast<std::size_t>(y) * machine::kScreenWidth + static_cast<std::size_t>(b.left)],
                    colour & 15, width);
    vga.stored({b.left, b.top, b.right - b.left + 1, b.bottom - b.top + 1});
}

void fill_rectangle(Real x1, Real y1, Real x2, Real y2, int colour) {
    fill_rectangle(int{to_integer(x1)}, int{to_integer(y1)}, int{to_integer(x2)}, int{to_integer(y2)}, colour);
}

void set_pixel(int x, int y, int colour) {
    if (on_screen(x, y)) pc().adapter().plot(x, y, static_cast<std::uint8_t>(colour));
}

void set_pixel(Real x, Real y, int colour) { set_pixel(int{to_integer(x)}, int{to_integer(y)}, colour); }

std::int16_t read_pixel(int x, int y) { return on_screen(x, y) ? pc().adapter().at(x, y) : std::int16_t{-1}; }

std::int16_t read_pixel(Real x, Real y) { return read_pixel(int{to_integer(x)}, int{to_integer(y)}); }

void save_block(int x1, int y1, int x2, int y2, std::span<std::uint8_t> buffer) {
    Box b = ordered(x1, y1, x2, y2);
    const int w = b.right - b.left + 1;
    const int h = b.bottom - b.top + 1;
    if (buffer.size() < block_size(w, h)) fail(Error::IllegalFunctionCall);
    // A block that is not wholly on the screen is refused rather than clipped.
    if (!on_screen(b.left, b.top) || !on_screen(b.right, b.bottom)) fail(Error::IllegalFunctionCall);
    const auto& vga = pc().adapter();
    buffer[0] = static_cast<std::uint8_t>(w & 0xFF);
    buffer[1] = static_cast<std::uint8_t>(w >> 8);
    buffer[2] = static_cast<std::uint8_t>(h & 0xFF);
    buffer[3] = static_cast<std::uint8_t>(h >> 8);
    // Every pixel is read by its index: a pointer stepped by whole groups
    // would be carried past the end of video memory on the bottom row, which
    // is undefined even where nothing is read.
    const std::size_t stride = static_cast<std::size_t>(w + 7) / 8;
    for (int row = 0; row < h; ++row) {
        const std::size_t line = static_cast<std::size_t>(b.top + row) * machine::kScreenWidth + static_cast<std::size_t>(b.left);
        const std::size_t out = 4 + static_cast<std::size_t>(row) * kPlanes * stride;
        for (std::size_t group = 0; group < stride; ++group) {
            // Byte k of `bits` collects plane k of up to eight pixels, the
            // leftmost in the most significant bit; missing pixels are 0.
            const std::size_t first = group * 8;
            const std::size_t n = std::min<std::size_t>(8, static_cast<std::size_t>(w) - first);
            std::uint32_t bits = 0;
            for (std::size_t i = 0; i < n; ++i) bits = bits << 1 | kSpread[vga.pixels[line + first + i] & 15];
            bits <<= 8 - n;
            for (std::size_t plane = 0; plane < kPlanes; ++plane)
                buffer[out + plane * stride + group] = static_cast<std::uint8_t>(bits >> (8 * plane));
        }
    }
}

void restore_block(int x, int y, std::span<const std::uint8_t> buffer) {
    if (buffer.size() < 4) fail(Error::IllegalFunctionCall);
    const int w = buffer[0] | buffer[1] << 8;
    const int h = buffer[2] | buffer[3] << 8;
    if (w < 1 || h < 1 || buffer.size() < block_size(w, h)) fail(Error::IllegalFunctionCall);
    if (!on_screen(x, y) || !on_screen(x + w - 1, y + h - 1)) fail(Error::IllegalFunctionCall);
    auto& vga = pc().adapter();
    const std::size_t stride = static_cast<std::size_t>(w + 7) / 8;
    const std::uint8_t* in = buffer.data() + 4;
    for (int row = 0; row < h; ++row, in += kPlanes * stride) {
        std::uint8_t* dst = &vga.pixels[static_cast<std::size_t>(y + row) * machine::kScreenWidth + static_cast<std::size_t>(x)];
        for (std::size_t group = 0; group < stride; ++group) {
            // Byte i of `colours` is the colour index of pixel i of the group.
            const std::uint64_t colours = kExpand[in[group]] | kExpand[in[stride + group]] << 1 |
                                          kExpand[in[2 * stride + group]] << 2 | kExpand[in[3 * stride + group]] << 3;
            const std::size_t n = std::min<std::size_t>(8, static_cast<std::size_t>(w) - group * 8);
            for (std::size_t i = 0; i < n; ++i) dst[group * 8 + i] = static_cast<std::uint8_t>(colours >> (8 * i));
        }
    }
    vga.stored({x, y, w, h});
}

void copy_screen(ScreenCopy& copy) { std::memcpy(copy.data(), pc().adapter().pixels.data(), copy.size()); }

void restore_screen(const ScreenCopy& copy) {
    auto& vga = pc().adapter();
    std::memcpy(vga.pixels.data(), copy.data(), copy.size());
    vga.stored({0, 0, machine::kScreenWidth, machine::kScreenHeight});
}

}  // namespace ulpa::runtime
