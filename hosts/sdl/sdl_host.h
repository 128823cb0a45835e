// The desktop host: the screen in a window, input from the window system,
// files in the current directory, the beep through the sound card.
#pragma once

#include <SDL.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "machine/host.h"
#include "hosts/seam.h"
#include "hosts/posix_files.h"
#include "hosts/input_queue.h"
#include "hosts/recorder.h"
#include "hosts/sdl/sdl_keys.h"
#include "hosts/sdl/surface_screen.h"
#include "hosts/sdl/x11_errors.h"
#include "session/session.h"

namespace ulpa::hosts::sdl {

class SdlHost : public Host {
public:
    // `name` is the window's title and the program named in its messages.
    explicit SdlHost(std::string name = "ulpa");
    ~SdlHost() override;
    SdlHost(const SdlHost&) = delete;
    SdlHost& operator=(const SdlHost&) = delete;

    // The window shows `session` (session/session.h): its title, with the
    // mark while the picture differs from its file, its opening notice (at
    // once) and each save's notice on standard error. The session must
    // outlive the host; call before the program runs. Without one the title
    // is the host's name.
    void use_session(session::Session* session);
    // Notes the session in `recorder` (recorder.h); call before the program runs.
    void record_to(Recorder* recorder) { queue_.record_to(recorder); }
    // The editor's window: F2 shows and hides a grid between the cells of its
    // picture, shown from the start when `shown`. Without it (the viewer's
    // window, whose pictures have cells of any size) F2 is the program's.
    void offer_grid(bool shown);
    // The key guide that the full screen shows below the picture, in UTF-8.
    void show_guide(std::string guide);

    bool open_display(Machine& pc) override;
    void close_display(const Machine& pc) override;
    void input(Machine& pc, Need need) override;
    int file_create(std::string_view name, int& handle) override;
    int file_write(int handle, const std::uint8_t* data, std::size_t size, std::size_t& written) override;
    int file_close(int handle) override;
    void console_out(std::uint8_t byte) override;
    void beep() override;

    // The window while the display is open, else null (for tests).
    SDL_Window* window() const { return window_; }
    // The window's title as it is now, or would be once the window opens.
    const char* title() const { return session_ ? session_->title() : name_.c_str(); }
    // The areas of the window the last present handed to the window system (for tests).
    std::span<const SDL_Rect> presented() const { return screen_.rects(); }
    // Where the screen lies in the window now (layout.h).
    const Layout& layout() const;
    bool grid_shown() const { return grid_; }

private:
    bool refuse_display(Machine& pc, const char* why, const char* detail);
    bool open_window(Machine& pc);
    void close_window();
    void say_lost(const DisplayLost& lost);

    // Hands SDL's events to the queue, as far as it has room.
    void pump();
    void handle(const SDL_Event& e);
    static int SDLCALL filter(void* host, SDL_Event* e);
    // Input has come that the program has not taken yet (with `keys_only`,
    // keys; mouse states collapse while it waits for a key). The window is
    // shown only once it has taken all: a present waits for the X server to
    // answer, and meanwhile reads every event the server holds for the
    // window, which during a burst made each of its later events cost as
    // much as all those before it.
    bool input_waiting(bool keys_only) const;
    // Waits at most `ms` for an event and handles it with any that follow.
    void wait(int ms);
    // The same when the host has nothing to do until an event comes.
    void rest(int ms);
    // The window was closed, or a signal asks the program to end (hosts/end_signals.h).
    bool quitting() const;

    void input_mouse(Machine& pc);
    void input_key(Machine& pc);
    void input_pause(Machine& pc);

    // True when the window does not show what video memory holds.
    bool stale(const Vga& vga) const;
    bool frame_due() const;
    // Shows what changed since the last present (or everything, when asked to).
    void present(Machine& pc);
    const Layout& layout_for(int width, int height) const;
    // What the full screen shows beside the picture, as things are now.
    void update_margin();
    // The mouse state for an event at this window position.
    MouseState mouse_at(int window_x, int window_y) const;

    void stop_finished_tone();

    // What the session found at a mouse sample, or at the end, shown.
    void show(const session::Session::Seen& seen);
    void update_title();

    std::string name_;
    bool console_at_line_start_ = true;
    PosixFiles files_;

    session::Session* session_ = nullptr;

    SDL_Window* window_ = nullptr;
    bool grid_ = false;
    std::string guide_;
    std::atomic<bool> quit_ = false;  // the window was closed, or SIGTERM came
    bool repaint_ = false;        // the whole window must be drawn again (start, resize, lost contents)

    // The most queue entries one SDL event gives: a text event's keys.
    static constexpr std::size_t kMostQueuedPerEvent = sizeof(TypedKeys::pairs) / sizeof(KeyPair);
    InputQueue queue_;
    KeyTranslator keys_;
    std::uint16_t buttons_ = 0;

    SurfaceScreen screen_;
    mutable Layout layout_;  // for the window size, grid and text of layout_key_
    mutable std::array<unsigned, 4> layout_key_{~0u, ~0u, ~0u, ~0u};  // none before the first layout
    mutable unsigned layout_serial_ = 0;  // counts the layouts that differed from the one before
    unsigned drawn_serial_ = 0;           // the layout of the last present
    std::array<std::uint32_t, 16> shown_colours_{};  // the palette at the last present
    std::optional<std::uint64_t> last_present_ms_;  // none before the first frame, which is due at once
    std::uint64_t frame_ms_ = 16;

    bool audio_tried_ = false;
    SDL_AudioDeviceID audio_ = 0;
    std::vector<std::int16_t> tone_;
    bool tone_playing_ = false;
};

}  // namespace ulpa::hosts::sdl
