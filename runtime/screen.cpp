#include "runtime/screen.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "runtime/console.h"
#include "runtime/program.h"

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

}  // namespace

std::int16_t to_integer(Real v) {
    // nearbyint rounds in the current mode, which is to nearest, ties to even.
    double n = std::nearbyint(static_cast<double>(v));
    if (!(n >= -32768.0 && n <= 32767.0)) fail(Error::Overflow);  // NaN too
    return static_cast<std::int16_t>(n);
}

void set_screen_mode() {
    auto& m = pc();
    if (m.vga.mode == platform::kGraphicsMode) return;
    if (!m.set_video_mode(platform::kGraphicsMode)) fail(Error::IllegalFunctionCall);
    // The palette registers map straight to the DAC, which gets the standard levels.
    for (std::uint8_t i = 0; i < 16; ++i) {
        m.vga.attribute[i] = i;
        m.vga.dac[i] = platform::kDefaultPalette[i];
    }
    reset_text_console();
}

void fill_rectangle(int x1, int y1, int x2, int y2, int colour) {
    Box b = ordered(x1, y1, x2, y2);
    if (b.right < 0 || b.left > kScreenRight || b.bottom < 0 || b.top > kScreenBottom) return;
    b.left = std::max(b.left, 0);
    b.right = std::min(b.right, kScreenRight);
    b.top = std::max(b.top, 0);
    b.bottom = std::min(b.bottom, kScreenBottom);
    auto& vga = pc().vga;
    const auto width = static_cast<std::size_t>(b.right - b.left + 1);
    for (int y = b.top; y <= b.bottom; ++y)
        std::memset(&vga.pixels[static_cast<std::size_t>(y) * platform::kScreenWidth + static_cast<std::size_t>(b.left)],
                    colour & 15, width);
    vga.stored(width * static_cast<std::size_t>(b.bottom - b.top + 1));
}

void fill_rectangle(Real x1, Real y1, Real x2, Real y2, int colour) {
    fill_rectangle(int{to_integer(x1)}, int{to_integer(y1)}, int{to_integer(x2)}, int{to_integer(y2)}, colour);
}

void set_pixel(int x, int y, int colour) {
    if (on_screen(x, y)) pc().vga.plot(x, y, static_cast<std::uint8_t>(colour));
}

void set_pixel(Real x, Real y, int colour) { set_pixel(int{to_integer(x)}, int{to_integer(y)}, colour); }

std::int16_t read_pixel(int x, int y) { return on_screen(x, y) ? pc().vga.at(x, y) : std::int16_t{-1}; }

std::int16_t read_pixel(Real x, Real y) { return read_pixel(int{to_integer(x)}, int{to_integer(y)}); }

void save_block(int x1, int y1, int x2, int y2, std::span<std::uint8_t> buffer) {
    Box b = ordered(x1, y1, x2, y2);
    const int w = b.right - b.left + 1;
    const int h = b.bottom - b.top + 1;
    if (buffer.size() < block_size(w, h)) fail(Error::IllegalFunctionCall);
    // A block that is not wholly on the screen is refused rather than clipped.
    if (!on_screen(b.left, b.top) || !on_screen(b.right, b.bottom)) fail(Error::IllegalFunctionCall);
    const auto& vga = pc().vga;
    buffer[0] = static_cast<std::uint8_t>(w & 0xFF);
    buffer[1] = static_cast<std::uint8_t>(w >> 8);
    buffer[2] = static_cast<std::uint8_t>(h & 0xFF);
    buffer[3] = static_cast<std::uint8_t>(h >> 8);
    const int stride = (w + 7) / 8;
    std::uint8_t* out = buffer.data() + 4;
    for (int y = b.top; y <= b.bottom; ++y) {
        for (int plane = 0; plane < kPlanes; ++plane) {
            std::memset(out, 0, static_cast<std::size_t>(stride));
            for (int i = 0; i < w; ++i)
                if (vga.at(b.left + i, y) >> plane & 1) out[i / 8] |= static_cast<std::uint8_t>(0x80 >> (i % 8));
            out += stride;
        }
    }
}

void restore_block(int x, int y, std::span<const std::uint8_t> buffer) {
    if (buffer.size() < 4) fail(Error::IllegalFunctionCall);
    const int w = buffer[0] | buffer[1] << 8;
    const int h = buffer[2] | buffer[3] << 8;
    if (w < 1 || h < 1 || buffer.size() < block_size(w, h)) fail(Error::IllegalFunctionCall);
    if (!on_screen(x, y) || !on_screen(x + w - 1, y + h - 1)) fail(Error::IllegalFunctionCall);
    auto& vga = pc().vga;
    const int stride = (w + 7) / 8;
    const std::uint8_t* in = buffer.data() + 4;
    for (int row = 0; row < h; ++row, in += kPlanes * stride) {
        std::uint8_t* dst = &vga.pixels[static_cast<std::size_t>(y + row) * platform::kScreenWidth + static_cast<std::size_t>(x)];
        for (int i = 0; i < w; ++i) {
            std::uint8_t c = 0;
            for (int plane = 0; plane < kPlanes; ++plane)
                c |= static_cast<std::uint8_t>((in[plane * stride + i / 8] >> (7 - i % 8) & 1) << plane);
            dst[i] = c;
        }
    }
    vga.stored(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
}

void copy_screen(ScreenCopy& copy) { std::memcpy(copy.data(), pc().vga.pixels.data(), copy.size()); }

void restore_screen(const ScreenCopy& copy) {
    auto& vga = pc().vga;
    std::memcpy(vga.pixels.data(), copy.data(), copy.size());
    vga.stored(copy.size());
}

}  // namespace ulpa::runtime
