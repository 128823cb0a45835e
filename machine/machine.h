// The simulated PC: the parts of the old machine that the program talks to.
//
// The run-time layer uses only what is declared here, the way the original
// run-time used the BIOS, the mouse driver and DOS. The machine forwards to its
// Host (host.h) whenever the outside world is involved.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <span>
#include <string_view>

#include "machine/host.h"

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

struct KeyPair {
    std::uint8_t ch;    // character code; 0 (or 224, 240) for a key without one
    std::uint8_t scan;  // scan code
    bool operator==(const KeyPair&) const = default;
};

// The keyboard BIOS's buffer of keys typed ahead, oldest first. A fixed ring,
// so that typing allocates nothing while the program runs: a key offered to a
// full ring is refused, and the keys before it stay as they were. A host whose
// input is all known beforehand (a script) may lift the limit; the keys beyond
// the ring then wait behind it in a list that grows.
class Keyboard {
public:
    static constexpr std::size_t kCapacity = 4096;

    // Host side. False when the buffer is full and the key was refused.
    bool type(KeyPair key) {
        if (overflow_.empty() && size_ < kCapacity) {
            ring_[(head_ + size_) % kCapacity] = key;
            ++size_;
            return true;
        }
        if (!unlimited_) return false;
        overflow_.push_back(key);
        return true;
    }
    void lift_limit() { unlimited_ = true; }
    bool full() const { return !unlimited_ && size_ == kCapacity; }
    std::size_t size() const { return size_ + overflow_.size(); }

    bool waiting() const { return size_ > 0; }
    // The oldest key; only while one is waiting.
    KeyPair take() {
        const KeyPair k = ring_[head_];
        head_ = (head_ + 1) % kCapacity;
        --size_;
        if (!overflow_.empty()) {
            ring_[(head_ + size_) % kCapacity] = overflow_.front();
            ++size_;
            overflow_.pop_front();
        }
        return k;
    }
    void flush() {
        head_ = size_ = 0;
        overflow_.clear();
    }

private:
    std::array<KeyPair, kCapacity> ring_{};
    std::size_t head_ = 0, size_ = 0;
    bool unlimited_ = false;
    std::deque<KeyPair> overflow_;
};

// The physical mouse as the host sees it, and the driver's view of it.
class Mouse {
public:
    bool driver_installed = true;
    // Host side: where the mouse is now, in screen pixels, and its buttons
    // (bit 0 left, bit 1 right, bit 2 middle).
    void set(int x_, int y_, std::uint16_t buttons_) {
        x = x_;
        y = y_;
        buttons = buttons_;
    }
    int x = 0, y = 0;
    std::uint16_t buttons = 0;
    // Driver state: the ranges of functions 7 and 8.
    int xmin = 0, xmax = kScreenWidth - 1, ymin = 0, ymax = kScreenHeight - 1;
};

// The register block of a software interrupt: ax, bx, cx, dx, bp, si, di, flags.
struct Registers {
    std::int16_t ax, bx, cx, dx, bp, si, di, flags;
    bool operator==(const Registers&) const = default;
};

class Machine {
public:
    explicit Machine(Host& h) : host(h) {}
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    Host& host;
    Vga vga;
    Keyboard keyboard;
    Mouse mouse;
    bool ctrl_break_checking = true;  // the DOS BREAK setting, on as the user left it

    // Video BIOS, set mode: false when the adapter cannot provide the mode.
    // Mode 12h clears video memory and loads the default palette; returning to
    // the text mode closes the graphics display.
    bool set_video_mode(std::uint8_t mode);

    // Issue software interrupt `number` with registers loaded from `in`, and
    // store them afterwards into `out`. A number outside 0..255 issues nothing,
    // leaves `out` alone and is handed back as -1; otherwise it is handed back.
    int software_interrupt(int number, const Registers& in, Registers& out);

    // Keyboard BIOS: take a key, waiting for one.
    KeyPair wait_key();
    // A short pause (before typed-ahead keys are discarded).
    void pause() { host.input(*this, Need::Pause); }

    // DOS console output of one byte; 7 sounds the bell.
    void console_out(std::uint8_t byte);

    // DOS: standard input or output redirected away from the console. A host
    // sets it (redirect_console) when nobody can answer its console.
    bool console_redirected = false;

    // DOS file service: 0 or a DOS extended error code.
    int file_create(std::string_view name, int& handle) { return host.file_create(name, handle); }
    int file_write(int handle, const std::uint8_t* data, std::size_t size, std::size_t& written) {
        return host.file_write(handle, data, size, written);
    }
    int file_close(int handle) { return host.file_close(handle); }

private:
    void mouse_driver(const Registers& in, Registers& out);
};

// What a host may touch (host.h).
inline Vga& video(Machine& pc) { return pc.vga; }
inline const Vga& video(const Machine& pc) { return pc.vga; }
inline void move_mouse(Machine& pc, int x, int y, std::uint16_t buttons) { pc.mouse.set(x, y, buttons); }
inline Keyboard& keyboard_buffer(Machine& pc) { return pc.keyboard; }
inline void redirect_console(Machine& pc) { pc.console_redirected = true; }
inline void fit_out(Machine& pc, bool mouse_driver, bool mode12) {
    pc.mouse.driver_installed = mouse_driver;
    pc.vga.mode12_available = mode12;
}

}  // namespace ulpa::machine
