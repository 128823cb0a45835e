// The host seam: everything the simulated PC needs from the world outside it,
// and everything of the PC the world outside may touch.
//
// Start here when you write a new host. The PC itself (video adapter, keyboard
// BIOS, mouse driver, DOS) lives in machine.h and is shared by every host; a
// host only shows the screen, delivers input, stores files and makes a sound.
// The whole contract is this file: the calls of Host, which the machine makes
// and in which it hands the host itself, and the few functions below it, which
// are all a host can do to the machine. To a host the machine is an incomplete
// type: host code that includes machine.h does not compile (ULPA_HOST, set for
// every host library), so reaching past this file is a build error. The window
// (hosts/sdl), the script runner (hosts/sim), the web page (hosts/web) and the
// null host (null_host.h, the smallest complete one) implement exactly this.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "machine/vga.h"

namespace ulpa::machine {

class Machine;

// What the program is waiting for when it hands control to the host.
enum class Need {
    MouseSample,  // mouse function 3 is about to report: deliver at most one new mouse state
    Key,          // the keyboard buffer is empty and the program waits for a key
    Pause,        // a short pause before typed-ahead keys are discarded; may return at once
};

// A key as the keyboard BIOS hands it over.
struct KeyPair {
    std::uint8_t ch;    // character code; 0 (or 224, 240) for a key without one
    std::uint8_t scan;  // scan code
    bool operator==(const KeyPair&) const = default;
};

class Host {
public:
    virtual ~Host() = default;

    // The program switches the adapter into graphics mode 12h on `pc`. Return
    // false when this host cannot show it (no display): the program then fails
    // as a machine without that mode would.
    virtual bool open_display(Machine& pc) = 0;

    // The start-up video mode is set again as the program ends (whether or not
    // the display was ever opened): the graphics screen is about to be cleared
    // for good. The machine still holds the last picture.
    virtual void close_display(const Machine& pc) = 0;

    // The program wants input (see Need). Feed it through move_mouse and
    // type_key; show the screen first if it changed (video). May block, and
    // may throw HostQuit when the user closes the host, HostLost when it can
    // show nothing more.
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

// Keys typed ahead without a limit, for a host whose input is all known
// beforehand (a script): the keyboard buffer hands them to the program after
// the keys of its own ring, in order, taking each only as the program takes
// it, so that a host can read them from where they are written instead of
// keeping them all.
class TypedAhead {
public:
    virtual ~TypedAhead() = default;
    // Whether a key is still to come.
    virtual bool waiting() const = 0;
    // The oldest key still to come; only while one is waiting.
    virtual KeyPair take() = 0;
    // The program discards every key typed ahead: so are these.
    virtual void discard() = 0;
};

// How the machine is fitted out before the program starts (the Machine's
// constructor takes it): what the user asked of the host's command line.
struct Fitting {
    bool mouse_driver = true;  // false: no mouse driver is installed
    bool mode12 = true;        // false: an adapter whose BIOS lacks mode 12h
    // Behind the BIOS's ring, the keys that the host types ahead without a
    // limit; it must outlive the machine. Null: only the ring.
    TypedAhead* typed_ahead = nullptr;
};

// Thrown by a host from input() when the user closes it (the window's close
// button): the program takes its normal end, as on Esc.
struct HostQuit {};

// Thrown by a host from input() when it can no longer show the program (its
// display went away): the program ends as on a display that could not be
// opened, with the failure report "Illegal function call", exit code 255.
// At the end's "Hit any key" after a failure, that failure's report stands.
struct HostLost {};

// --- What a host may do to the machine: these, and nothing else ------------
// The rest of the machine is the program's, reached through its BIOS, driver
// and DOS calls.

// The screen, read-only: its pixels (pixels, at), its mode, the colour of each
// index as shown now (rgb, colours), and where pixels were stored since this
// host last showed it (changes).
const Vga& video(const Machine& pc);

// The host has shown the screen as it is now: the record of changes starts
// afresh.
void shown(Machine& pc);

// Where the physical mouse is now, in screen pixels, and its buttons (bit 0
// left, bit 1 right, bit 2 middle). The driver reads it at the next sample.
void move_mouse(Machine& pc, int x, int y, std::uint16_t buttons);

// The keyboard buffer: type_key puts a key in (false when the buffer is full
// and the key was refused), key_buffer_full tells whether the next would be
// refused, keys_waiting whether any is still unread, those of the host's
// TypedAhead included. The program takes them.
bool type_key(Machine& pc, KeyPair key);
bool key_buffer_full(const Machine& pc);
bool keys_waiting(const Machine& pc);

// Nobody can answer at this host's console (there is no display): the end
// does not wait for a key.
void redirect_console(Machine& pc);

}  // namespace ulpa::machine
