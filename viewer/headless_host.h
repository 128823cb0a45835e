// A host without display, input or files: the screen exists only in the
// machine, for writing it as a picture.
#pragma once

#include "platform/dos_errors.h"
#include "platform/host.h"
#include "platform/machine.h"

namespace ulpa::viewer {

class HeadlessHost : public platform::Host {
public:
    bool open_display() override { return true; }
    void close_display(const platform::Machine&) override {}
    // Nobody is there to answer: a wait for a key ends as a closed window does.
    void input(platform::Machine&, platform::Need need) override {
        if (need == platform::Need::Key) throw platform::HostQuit{};
    }
    int file_create(std::string_view, int&) override { return platform::dos::kAccessDenied; }
    int file_write(int, const std::uint8_t*, std::size_t, std::size_t& written) override {
        written = 0;
        return platform::dos::kInvalidHandle;
    }
    int file_close(int) override { return platform::dos::kInvalidHandle; }
    void console_out(std::uint8_t) override {}
    void beep() override {}
};

}  // namespace ulpa::viewer
