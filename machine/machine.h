// The simulated PC: the parts of the old machine that the program talks to.
//
// The run-time layer uses only what is declared here, the way the original
// run-time used the BIOS, the mouse driver and DOS. The machine forwards to its
// Host (host.h) whenever the outside world is involved. Its state is its own:
// the program's side reaches it through the services below, a host through
// host.h alone, which is why this header is closed to hosts.
#pragma once

#ifdef ULPA_HOST
#error "a host reaches the machine only through machine/host.h"
#endif

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "machine/host.h"
#include "machine/vga.h"

namespace ulpa::machine {

// The keyboard BIOS's buffer of keys typed ahead, oldest first. A fixed ring,
// so that typing allocates nothing while the program runs: a key offered to a
// full ring is refused, and the keys before it stay as they were. A host whose
// input is all known beforehand (a script) may stand behind the ring with its
// own keys, without a limit (TypedAhead): they come after the ring's, and are
// taken from the host one by one as the program takes them.
class Keyboard {
public:
    static constexpr std::size_t kCapacity = 4096;

    // Host side. False when the ring is full and the key was refused.
    bool type(KeyPair key) {
        if (size_ == kCapacity) return false;
        ring_[(head_ + size_) % kCapacity] = key;
        ++size_;
        return true;
    }
    void stand_behind(TypedAhead* more) { more_ = more; }
    bool full() const { return size_ == kCapacity; }
    std::size_t size() const { return size_; }  // in the ring

    bool waiting() const { return size_ > 0 || (more_ && more_->waiting()); }
    // The oldest key; only while one is waiting.
    KeyPair take() {
        if (size_ == 0) return more_->take();
        const KeyPair k = ring_[head_];
        head_ = (head_ + 1) % kCapacity;
        --size_;
        return k;
    }
    void flush() {
        head_ = size_ = 0;
        if (more_) more_->discard();
    }

private:
    std::array<KeyPair, kCapacity> ring_{};
    std::size_t head_ = 0, size_ = 0;
    TypedAhead* more_ = nullptr;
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
    explicit Machine(Host& h, Fitting fitting = {});
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    // --- The program's side: the services of the old PC -------------------

    // The video adapter's memory and registers, which the program stores into
    // as the original run-time stored into video memory.
    Vga& adapter() { return vga_; }
    const Vga& adapter() const { return vga_; }

    // Video BIOS, set mode: false when the adapter cannot provide the mode.
    // Mode 12h clears video memory and loads the default palette; returning to
    // the text mode closes the graphics display.
    bool set_video_mode(std::uint8_t mode);

    // Issue software interrupt `number` with registers loaded from `in`, and
    // store them afterwards into `out`. A number outside 0..255 issues nothing,
    // leaves `out` alone and is handed back as -1; otherwise it is handed back.
    int software_interrupt(int number, const Registers& in, Registers& out);

    // Keyboard BIOS: whether a key waits, take the oldest (only while one
    // waits), take one waiting for it, and discard all typed ahead.
    bool key_waiting() const { return keyboard_.waiting(); }
    KeyPair take_key() { return keyboard_.take(); }
    KeyPair wait_key();
    void flush_keys() { keyboard_.flush(); }
    // A short pause (before typed-ahead keys are discarded).
    void pause() { host_.input(*this, Need::Pause); }

    // DOS console output of one byte; 7 sounds the bell.
    void console_out(std::uint8_t byte);

    // DOS: standard input or output redirected away from the console. A host
    // sets it (redirect_console) when nobody can answer its console.
    bool console_redirected() const { return console_redirected_; }

    // The DOS BREAK setting, on as the user left it.
    bool ctrl_break_checking() const { return ctrl_break_checking_; }
    void set_ctrl_break_checking(bool on) { ctrl_break_checking_ = on; }

    // DOS file service: 0 or a DOS extended error code.
    int file_create(std::string_view name, int& handle) { return host_.file_create(name, handle); }
    int file_write(int handle, const std::uint8_t* data, std::size_t size, std::size_t& written) {
        return host_.file_write(handle, data, size, written);
    }
    int file_close(int handle) { return host_.file_close(handle); }

    // What the mouse driver holds now: the physical mouse and its ranges.
    const Mouse& mouse() const { return mouse_; }

private:
    void mouse_driver(const Registers& in, Registers& out);

    friend const Vga& video(const Machine& pc);
    friend void shown(Machine& pc);
    friend void move_mouse(Machine& pc, int x, int y, std::uint16_t buttons);
    friend bool type_key(Machine& pc, KeyPair key);
    friend bool key_buffer_full(const Machine& pc);
    friend bool keys_waiting(const Machine& pc);
    friend void redirect_console(Machine& pc);

    Host& host_;
    Vga vga_;
    Keyboard keyboard_;
    Mouse mouse_;
    bool ctrl_break_checking_ = true;
    bool console_redirected_ = false;
};

}  // namespace ulpa::machine
