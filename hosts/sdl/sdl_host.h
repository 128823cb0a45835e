// The desktop host: the screen in a window, input from the window system,
// files in the current directory, the beep through the sound card.
#pragma once

#include <SDL.h>

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "machine/host.h"
#include "hosts/seam.h"
#include "hosts/canvas_cells.h"
#include "hosts/posix_files.h"
#include "hosts/input_queue.h"
#include "hosts/recorder.h"
#include "hosts/sdl/sdl_keys.h"
#include "hosts/sdl/surface_screen.h"
#include "hosts/sdl/x11_errors.h"

namespace ulpa::hosts::sdl {

class SdlHost : public Host {
public:
    // `name` is the window's title and the program named in its messages.
    explicit SdlHost(std::string name = "ulpa");
    ~SdlHost() override;
    SdlHost(const SdlHost&) = delete;
    SdlHost& operator=(const SdlHost&) = delete;

    // The program edits the picture saved in `file` (as the user named it),
    // which starts as `start` on the screen, or does not exist yet (`is_new`).
    // The window's title then names the file, says when it was last saved,
    // and carries a mark while the screen's picture differs from the saved
    // one; each save is told on standard error with the file's full path and
    // size. Call before the program runs.
    void edit_picture(const std::string& file, bool is_new, const Cells& start);
    // Notes the session in `recorder` (recorder.h); call before the program runs.
    void record_to(Recorder* recorder) { queue_.record_to(recorder); }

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
    const char* title() const { return title_.data(); }
    // The areas of the window the last present handed to the window system (for tests).
    std::span<const SDL_Rect> presented() const { return screen_.rects(); }

private:
    bool refuse_display(Machine& pc, const char* why, const char* detail);
    void close_window();
    void say_lost(const DisplayLost& lost);

    void pump();
    void handle(const SDL_Event& e);
    // Waits at most `ms` for an event and handles it with any that follow.
    void wait(int ms);

    void input_mouse(Machine& pc);
    void input_key(Machine& pc);
    void input_pause(Machine& pc);

    // True when the window does not show what video memory holds.
    bool stale(const Vga& vga) const;
    bool frame_due() const;
    // Shows what changed since the last present (or everything, when asked to).
    void present(Machine& pc);
    Placement placement() const;
    // The mouse state for an event at this window position.
    MouseState mouse_at(int window_x, int window_y) const;

    void stop_finished_tone();

    // The picture on the screen against the saved one, at a mouse sample.
    void look_at_picture(Machine& pc);
    // The save is written and closed: the title and standard error say so.
    void confirm_save();
    void update_title();

    std::string name_;
    bool console_at_line_start_ = true;
    PosixFiles files_;

    // The picture being edited and its file; all made before the program
    // runs, so that a save or a change of the mark allocates nothing.
    struct Picture {
        bool edited = false;      // edit_picture was called
        std::string file;         // as the program names it to DOS
        std::string shown_name;   // its last part, for the title
        std::string full_path;    // for the line on standard error, made printable
        bool is_new = false;      // not saved yet, and not there before
        char saved_at[16] = {};   // the time of the last save, empty before one
        int handle = -1;          // the file while the program writes it
        std::size_t bytes = 0;    // written to it so far
        bool write_failed = false;
        bool adopt = false;       // saved: the screen's picture is the saved one
    } picture_;
    SavedPicture saved_picture_;
    MouseState last_sample_;      // what the previous mouse sample reported
    bool title_marked_ = false;   // the title carries the unsaved mark
    std::array<char, 1024> title_{};

    SDL_Window* window_ = nullptr;
    bool fullscreen_ = false;
    bool quit_ = false;           // the window was closed
    bool repaint_ = false;        // the whole window must be drawn again (start, resize, lost contents)

    InputQueue queue_;
    KeyTranslator keys_;
    std::uint16_t buttons_ = 0;

    SurfaceScreen screen_;
    std::array<std::uint32_t, 16> shown_colours_{};  // the palette at the last present
    std::uint64_t last_present_ms_ = 0;
    std::uint64_t frame_ms_ = 16;

    bool audio_tried_ = false;
    SDL_AudioDeviceID audio_ = 0;
    std::vector<std::int16_t> tone_;
    bool tone_playing_ = false;
};

}  // namespace ulpa::hosts::sdl
