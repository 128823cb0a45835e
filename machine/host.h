// The host seam: everything the simulated PC needs from the world outside it,
// and everything of the PC the world outside may touch.
//
// Start here when you write a new host. The PC itself (video adapter, keyboard
// BIOS, mouse driver, DOS) lives in machine.h and is shared by every host; a
// host only shows the screen, delivers input, stores files and makes a sound.
// The whole contract is this file: the eight calls of Host, which the machine
// makes, and the few accessors below it, which are all a host uses of the
// machine. The window (sdl/), the script runner (sim/), the web page (web/)
// and the null host (null_host.h, the smallest complete one) implement
// exactly this.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace ulpa::machine {

class Machine;
class Vga;
class Keyboard;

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

    // The program wants input (see Need). Feed it through move_mouse and
    // keyboard_buffer; show the screen first if it changed (video). May block,
    // and may throw HostQuit when the user closes the host.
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

// Thrown by a host from input() when the user closes it (the window's close
// button): the program takes its normal end, as on Esc.
struct HostQuit {};

// --- What a host may touch of the machine: these, and nothing else ---------
// The rest of the machine is the program's, reached through its BIOS, driver
// and DOS calls.

// The screen: read its pixels (pixels, at), its mode and the colour of each
// index as shown now (rgb); read where pixels were stored since this host
// last showed it (changes), and clear that record once shown.
Vga& video(Machine& pc);
const Vga& video(const Machine& pc);

// Where the physical mouse is now, in screen pixels, and its buttons (bit 0
// left, bit 1 right, bit 2 middle). The driver reads it at the next sample.
void move_mouse(Machine& pc, int x, int y, std::uint16_t buttons);

// The keyboard buffer: type() puts a key in, waiting() tells whether any is
// still unread. The program takes them.
Keyboard& keyboard_buffer(Machine& pc);

// Nobody can answer at this host's console (there is no display): the end
// does not wait for a key.
void redirect_console(Machine& pc);

// The machine's fit-out, before the program starts: with or without a mouse
// driver, with an adapter that has mode 12h or one that lacks it.
void fit_out(Machine& pc, bool mouse_driver, bool mode12);

}  // namespace ulpa::machine
