// The host seam: everything the simulated PC needs from the world outside it.
//
// Start here when you write a new host. The PC itself (video adapter, keyboard
// BIOS, mouse driver, DOS) lives in machine.h and is shared by every host; a
// host only shows the screen, delivers input, stores files and makes a sound.
// Nine calls, nothing else. The window (sdl/), the script runner (sim/) and
// anything later implement exactly this.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace ulpa::platform {

class Machine;

// What the program is waiting for when it hands control to the host.
enum class Need {
    MouseSample,  // mouse function 3 is about to report: deliver at most one new mouse state
    Key,          // the keyboard buffer is empty and the program waits for a key
    Pause,        // a short pause before typed-ahead keys are discarded; may return at once
};

class Host {
public:
    virtual ~Host() = default;

    // The program switches the adapter into graphics mode 12h. Return false when
    // this host cannot show it (no display): the program then fails as a
    // machine without that mode would.
    virtual bool open_display() = 0;

    // The start-up video mode is set again as the program ends (whether or not
    // the display was ever opened): the graphics screen is about to be cleared
    // for good. The machine still holds the last picture.
    virtual void close_display(const Machine& pc) = 0;

    // The program wants input (see Need). Feed it through pc.mouse and
    // pc.keyboard; present pc.vga first if it changed. May block, and may throw
    // HostQuit (machine.h) when the user closes the host.
    virtual void input(Machine& pc, Need need) = 0;

    // DOS file service, in DOS terms: each returns 0 or a DOS extended error
    // code. `create` makes or replaces a file for writing; `write` may store
    // fewer bytes than given (a full disk) and says how many in `written`.
    virtual int file_create(std::string_view name, int& handle) = 0;
    virtual int file_write(int handle, const std::uint8_t* data, std::size_t size,
                           std::size_t& written) = 0;
    virtual int file_close(int handle) = 0;

    // One byte of console output, code page 437, in the order written: the
    // transcript of what the text console shows (7 for a beep, 13 10 for a
    // line end).
    virtual void console_out(std::uint8_t byte) = 0;

    // A short tone; nothing where there is no sound.
    virtual void beep() = 0;
};

}  // namespace ulpa::platform

namespace ulpa::platform {

// Thrown by a host from input() when the user closes it (the window's close
// button): the program takes its normal end, as on Esc.
struct HostQuit {};

}  // namespace ulpa::platform
