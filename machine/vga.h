// The video adapter as the hosts see it and the run-time drives it: video
// memory of mode 12h, the text screen, the palette and DAC registers, and the
// record of where the screen changed since a host last showed it.
//
// A host only ever holds it read-only (video() in host.h); the program's side
// stores into it through the machine (Machine::adapter()).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace ulpa::machine {

constexpr int kScreenWidth = 640;
constexpr int kScreenHeight = 480;
constexpr std::uint8_t kTextMode = 0x03;      // the mode the machine starts in
constexpr std::uint8_t kGraphicsMode = 0x12;  // 640 x 480, 16 colours

// A DAC register: three 6-bit levels.
struct Rgb6 {
    std::uint8_t r, g, b;
    bool operator==(const Rgb6&) const = default;
};

// The adapter's palette after a mode set: index i through attribute register
// i to DAC register i.
extern const std::array<Rgb6, 16> kDefaultPalette;

// The adapter's built-in 8 x 16 character set, code page 437: 16 rows, top
// first, most significant bit leftmost.
using Glyph = std::array<std::uint8_t, 16>;
const Glyph& font_glyph(std::uint8_t code);

// 0xRRGGBB for a 6-bit DAC level triple, each level v shown as v * 255 / 63.
std::uint32_t rgb_of(Rgb6 level);

// A part of the screen: left, top, width and height in pixels.
struct Rect {
    int x, y, width, height;
    bool operator==(const Rect&) const = default;
    std::size_t area() const { return static_cast<std::size_t>(width) * static_cast<std::size_t>(height); }
    bool contains(int px, int py) const { return px >= x && px < x + width && py >= y && py < y + height; }
};

// Where the screen changed since a host last showed it: a few rectangles that
// together cover every pixel stored since. A host shows just these, so a
// pointer move costs a few hundred pixels instead of a whole frame. They are
// few because every rectangle costs its own request to the display, and two
// are merged when their union wastes little more than that.
class DirtyRects {
public:
    static constexpr std::size_t kMost = 4;
    static constexpr std::size_t kSlack = 32 * 32;  // pixels a merge may add without need

    void add(Rect r);
    void add(int x, int y) {
        if (count_ == 0 || !rects_[last_].contains(x, y)) add(Rect{x, y, 1, 1});
    }
    void all() {
        rects_[0] = {0, 0, kScreenWidth, kScreenHeight};
        count_ = 1;
        last_ = 0;
    }
    bool empty() const { return count_ == 0; }
    std::span<const Rect> rects() const { return {rects_.data(), count_}; }
    void clear() { count_ = 0; }

private:
    // Merges rectangles i and j (i < j) into i and drops j.
    void merge(std::size_t i, std::size_t j);

    std::array<Rect, kMost> rects_{};
    std::size_t count_ = 0;
    std::size_t last_ = 0;  // the rectangle that grew last: the next store is likely beside it
};

class Vga {
public:
    std::uint8_t mode = kTextMode;
    bool mode12_available = true;  // false: an adapter whose BIOS lacks mode 12h

    // Video memory of mode 12h, one colour index (0..15) per pixel, rows top
    // first. The four planes of the real adapter are bits 0..3 of each byte.
    std::array<std::uint8_t, kScreenWidth * kScreenHeight> pixels{};

    // The start-up text screen: 80 x 25 cells of character and attribute.
    std::array<std::uint16_t, 80 * 25> text{};

    std::array<std::uint8_t, 16> attribute{};  // palette registers: index -> DAC register
    std::array<Rgb6, 256> dac{};

    // Every store into video memory goes through these, so that a host can
    // show just what changed since it last presented the screen.
    void plot(int x, int y, std::uint8_t colour) {
        std::uint8_t& p = pixels[static_cast<std::size_t>(y) * kScreenWidth + static_cast<std::size_t>(x)];
        ++writes;
        colour &= 15;
        // A held button paints the same cell on every pass: no change to show.
        if (p == colour) return;
        p = colour;
        changes.add(x, y);
    }
    std::uint8_t at(int x, int y) const {
        return pixels[static_cast<std::size_t>(y) * kScreenWidth + static_cast<std::size_t>(x)];
    }
    // After a bulk store straight into `pixels`, anywhere inside `part`.
    void stored(const Rect& part) {
        writes += part.area();
        changes.add(part);
    }

    std::uint64_t writes = 0;  // pixels stored since power-on

    // Where pixels were stored since the host last showed them; the host
    // clears it when it has.
    DirtyRects changes;

    // 0xRRGGBB of a colour index as the display shows it now.
    std::uint32_t rgb(std::uint8_t index) const { return rgb_of(dac[attribute[index & 15]]); }
    // All sixteen, by index: what a host compares to see the colours change.
    std::array<std::uint32_t, 16> colours() const {
        std::array<std::uint32_t, 16> c{};
        for (std::uint8_t i = 0; i < 16; ++i) c[i] = rgb(i);
        return c;
    }
};

}  // namespace ulpa::machine
