// The browser's host: the screen on a canvas, input from the page's events,
// files kept in the page's memory and offered as downloads.
//
// The program's loop never ends by itself, so the host gives the browser its
// turn inside the program's input calls: when nothing new has come and no key
// waits in the keyboard buffer, it shows the screen if it changed and lets the
// page wait for the next event. A pass of the loop without new input changes
// nothing, so waking up for it would only cost time: a page woken every frame
// uses several per cent of a core. Everything that touches the browser is
// behind Page, so the host itself runs anywhere.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "machine/host.h"
#include "hosts/seam.h"
#include "hosts/input_queue.h"
#include "hosts/recorder.h"
#include "session/session.h"

namespace ulpa::hosts::web {

// One frame: 640 x 480 pixels, each four bytes R, G, B, A, rows top first.
using Frame = std::array<std::uint8_t, kScreenWidth * kScreenHeight * 4>;

using machine::Rect;

class WebHost;

// What the host needs of the page around it.
class Page {
public:
    virtual ~Page() = default;
    // Shows these parts of `frame`; the rest of the canvas shows the frame already.
    virtual void present(const Frame& frame, std::span<const Rect> parts) = 0;
    // Hands the browser its turn until an event arrives; the page passes the
    // event to the host before this returns.
    virtual void wait_for_input() = 0;
    // The display is switched off: the canvas goes blank.
    virtual void blank() = 0;
    // A finished file, for the user to keep.
    virtual void offer_download(std::string_view name, std::span<const std::uint8_t> bytes) = 0;
    virtual void beep() = 0;
    // The program has switched the display on: the page's events go to
    // `host` from now on.
    virtual void opened(WebHost& host) { static_cast<void>(host); }
    // The session's title, for the page's own (the browser's tab).
    virtual void show_title(std::string_view title) { static_cast<void>(title); }
    // A save has written the picture, as `notice` says in the session's words.
    virtual void saved(std::string_view notice) { static_cast<void>(notice); }
};

class WebHost : public Host {
public:
    explicit WebHost(Page& page) : page_(page) {}

    // From the page's event handlers, in the order the browser delivers them.
    void mouse(MouseState m) { queue_.mouse(m); }
    void key(KeyPair k) { queue_.key(k); }
    // The program ends at its next input, as on Esc: the page starts another.
    void quit() { quit_ = true; }
    // Notes the session in `recorder` (recorder.h); call before the program runs.
    void record_to(Recorder* recorder) { queue_.record_to(recorder); }
    // The page shows `session` (session/session.h): its title and each
    // save's notice. The session must outlive the host; call before the
    // program runs.
    void use_session(session::Session* session) { session_ = session; }

    bool open_display(Machine& pc) override;
    void close_display(const Machine& pc) override;
    void input(Machine& pc, Need need) override;
    int file_create(std::string_view name, int& handle) override;
    int file_write(int handle, const std::uint8_t* data, std::size_t size, std::size_t& written) override;
    int file_close(int handle) override;
    void console_out(std::uint8_t byte) override { transcript_ += static_cast<char>(byte); }
    void beep() override { page_.beep(); }

    // Every console byte so far, code page 437.
    const std::string& transcript() const { return transcript_; }

    // Shows the parts of the screen that changed since it was last shown.
    void present_if_changed(Machine& pc);

private:
    struct File {
        bool open = false;
        std::string name;
        std::vector<std::uint8_t> bytes;
    };
    File* file(int handle);
    // The next queued input into the machine; false when none was queued.
    bool take(Machine& pc);
    void show(const session::Session::Seen& seen);
    void input_for(Machine& pc, Need need);

    static constexpr int kFirstHandle = 5;  // 0..4 are DOS's own devices

    Page& page_;
    InputQueue queue_;
    // Left uncleared: the first present converts the whole screen into it,
    // and clearing 1.2 MB is a millisecond of the page's start.
    Frame frame_;
    bool shown_ = false;
    std::array<std::uint32_t, 16> shown_colours_{};
    std::string transcript_;
    std::array<File, 8> files_;
    bool quit_ = false;
    session::Session* session_ = nullptr;
};

// The transcript as readable text: UTF-8, one LF for each line end, no bells.
std::string readable_transcript(std::string_view cp437);

}  // namespace ulpa::hosts::web
