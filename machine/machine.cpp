#include "machine/machine.h"

#include <algorithm>
#include <cstring>

namespace ulpa::machine {

// The standard 16-colour levels: 42 for a set bit of blue, green, red, 21 more
// for the intensity bit, and brown instead of dark yellow.
const std::array<Rgb6, 16> kDefaultPalette = {{
    {0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},
    {42, 0, 0},   {42, 0, 42},  {42, 21, 0},  {42, 42, 42},
    {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
    {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63},
}};

std::uint32_t rgb_of(Rgb6 level) {
    auto wide = [](std::uint8_t v) -> std::uint32_t { return (v * 255u + 31u) / 63u; };
    return wide(level.r) << 16 | wide(level.g) << 8 | wide(level.b);
}

namespace {

Rect union_of(const Rect& a, const Rect& b) {
    const int x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
    const int x1 = std::max(a.x + a.width, b.x + b.width), y1 = std::max(a.y + a.height, b.y + b.height);
    return {x0, y0, x1 - x0, y1 - y0};
}

// Pixels the union of a and b covers that neither does alone (at most).
std::size_t waste(const Rect& a, const Rect& b) {
    const std::size_t both = union_of(a, b).area(), apart = a.area() + b.area();
    return both > apart ? both - apart : 0;
}

}  // namespace

void DirtyRects::merge(std::size_t i, std::size_t j) {
    rects_[i] = union_of(rects_[i], rects_[j]);
    rects_[j] = rects_[--count_];
    last_ = i;
}

void DirtyRects::add(Rect r) {
    if (r.width <= 0 || r.height <= 0) return;
    for (std::size_t i = 0; i < count_; ++i) {
        if (waste(rects_[i], r) > kSlack) continue;
        rects_[i] = union_of(rects_[i], r);
        last_ = i;
        // The grown part may now reach others, and each merge may reach more,
        // among those already passed too.
        for (std::size_t j = 0; j < count_;) {
            if (j != last_ && waste(rects_[last_], rects_[j]) <= kSlack) {
                merge(std::min(last_, j), std::max(last_, j));
                j = 0;
            } else {
                ++j;
            }
        }
        return;
    }
    if (count_ < kMost) {
        rects_[count_] = r;
        last_ = count_++;
        return;
    }
    // Full: the new part joins the one it wastes least with, or two old
    // parts join to make room, whichever wastes less.
    std::size_t best_i = 0, best_j = kMost, best = waste(rects_[0], r);
    for (std::size_t i = 0; i < count_; ++i) {
        if (waste(rects_[i], r) < best) best = waste(rects_[i], r), best_i = i, best_j = kMost;
        for (std::size_t j = i + 1; j < count_; ++j)
            if (waste(rects_[i], rects_[j]) < best) best = waste(rects_[i], rects_[j]), best_i = i, best_j = j;
    }
    if (best_j == kMost) {
        rects_[best_i] = union_of(rects_[best_i], r);
        last_ = best_i;
        return;
    }
    merge(best_i, best_j);
    rects_[count_] = r;
    last_ = count_++;
}

Machine::Machine(Host& h, Fitting fitting) : host_(h) {
    mouse_.driver_installed = fitting.mouse_driver;
    vga_.mode12_available = fitting.mode12;
    keyboard_.stand_behind(fitting.typed_ahead);
}

bool Machine::set_video_mode(std::uint8_t mode) {
    if (mode == kGraphicsMode) {
        if (!vga_.mode12_available || !host_.open_display(*this)) return false;
        vga_.mode = mode;
        // memset, not fill: built for size (the page), fill is a loop of
        // single bytes, and the page waits for this before its first frame.
        std::memset(vga_.pixels.data(), 0, vga_.pixels.size());
        vga_.stored({0, 0, kScreenWidth, kScreenHeight});
        for (std::uint8_t i = 0; i < 16; ++i) {
            vga_.attribute[i] = i;
            vga_.dac[i] = kDefaultPalette[i];
        }
        return true;
    }
    if (mode == kTextMode) {
        host_.close_display(*this);
        vga_.mode = mode;
        vga_.text.fill(0x0720);
        return true;
    }
    return false;
}

int Machine::software_interrupt(int number, const Registers& in, Registers& out) {
    if (number < 0 || number > 255) return -1;
    Registers r = in;
    if (number == 0x33 && mouse_.driver_installed) mouse_driver(in, r);
    // Without a driver the vector points at a bare return: nothing changes.
    out = r;
    return number;
}

void Machine::mouse_driver(const Registers& in, Registers& r) {
    auto u16 = [](std::int16_t v) { return static_cast<std::uint16_t>(v); };
    switch (u16(in.ax)) {
        case 0:  // reset and detect: the driver's own pointer stays hidden
            mouse_.xmin = 0;
            mouse_.xmax = kScreenWidth - 1;
            mouse_.ymin = 0;
            mouse_.ymax = kScreenHeight - 1;
            r.ax = -1;
            r.bx = 3;
            break;
        case 3:  // buttons and position
            host_.input(*this, Need::MouseSample);
            r.bx = static_cast<std::int16_t>(mouse_.buttons);
            r.cx = static_cast<std::int16_t>(std::clamp(mouse_.x, mouse_.xmin, mouse_.xmax));
            r.dx = static_cast<std::int16_t>(std::clamp(mouse_.y, mouse_.ymin, mouse_.ymax));
            break;
        case 7:  // horizontal range
            mouse_.xmin = std::min(in.cx, in.dx);
            mouse_.xmax = std::max(in.cx, in.dx);
            break;
        case 8:  // vertical range
            mouse_.ymin = std::min(in.cx, in.dx);
            mouse_.ymax = std::max(in.cx, in.dx);
            break;
        default:
            break;
    }
}

KeyPair Machine::wait_key() {
    while (!keyboard_.waiting()) host_.input(*this, Need::Key);
    return keyboard_.take();
}

void Machine::console_out(std::uint8_t byte) {
    host_.console_out(byte);
    if (byte == 7) host_.beep();
}

const Vga& video(const Machine& pc) { return pc.vga_; }
void shown(Machine& pc) { pc.vga_.changes.clear(); }
void move_mouse(Machine& pc, int x, int y, std::uint16_t buttons) { pc.mouse_.set(x, y, buttons); }
bool type_key(Machine& pc, KeyPair key) { return pc.keyboard_.type(key); }
bool key_buffer_full(const Machine& pc) { return pc.keyboard_.full(); }
bool keys_waiting(const Machine& pc) { return pc.keyboard_.waiting(); }
void redirect_console(Machine& pc) { pc.console_redirected_ = true; }

}  // namespace ulpa::machine
