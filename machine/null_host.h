// The host with nothing behind it: no display to look at, nobody at the
// keyboard, no disk, no sound. The screen exists only in the machine, where
// a caller reads it (the viewer's picture, a fuzzer's checks, a benchmark).
//
// It is also the smallest complete host: a new one can start as a copy.
#pragma once

#include "machine/dos_errors.h"
#include "machine/host.h"

namespace ulpa::machine {

class NullHost : public Host {
public:
    bool open_display(Machine&) override { return true; }
    void close_display(const Machine&) override {}
    // No mouse moves and no time passes. Nobody is there to answer a wait for
    // a key: it ends as a closed window does.
    void input(Machine&, Need need) override {
        if (need == Need::Key) throw HostQuit{};
    }
    int file_create(std::string_view, int&) override { return dos::kAccessDenied; }
    int file_write(int, const std::uint8_t*, std::size_t, std::size_t& written) override {
        written = 0;
        return dos::kInvalidHandle;
    }
    int file_close(int) override { return dos::kInvalidHandle; }
    void console_out(std::uint8_t) override {}
    void beep() override {}
};

}  // namespace ulpa::machine
