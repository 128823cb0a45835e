#include "hosts/sdl/sdl_host.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "machine/cp437.h"
#include "machine/host.h"
#include "hosts/end_signals.h"
#include "hosts/script_text.h"
#include "hosts/seam.h"
#include "hosts/sdl/x11_errors.h"
#include "hosts/sdl/x11_input.h"
#include "hosts/sdl/x11_title.h"

namespace ulpa::hosts::sdl {

namespace {

constexpr int kDefaultScale = 2;
constexpr int kIdleWaitMs = 500;   // nothing to do: sleep until an event, waking now and then
constexpr int kToneWaitMs = 50;    // a tone sounds: wake often enough to stop the device after it
constexpr int kPauseMs = 300;

constexpr int kToneHz = 800;
constexpr int kToneMs = 200;
constexpr int kToneTailMs = 60;    // silence after the tone, so that stopping the device cuts nothing heard

std::uint16_t buttons_from_sdl(Uint32 mask) {
    std::uint16_t b = 0;
    if (mask & SDL_BUTTON_LMASK) b |= 1;
    if (mask & SDL_BUTTON_RMASK) b |= 2;
    if (mask & SDL_BUTTON_MMASK) b |= 4;
    return b;
}

}  // namespace

SdlHost::SdlHost(std::string name) : name_(std::move(name)) {
    // A picture editor left open must not keep the screen saver away.
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    // The window's pixels go straight to the window system. Through a GL
    // context every change would upload and scale the whole frame, and with
    // no GPU that alone takes most of a core during a drag, a tenth of a
    // second at start-up and dozens of threads.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // A click is never lost, not even the one that brings the window to the front.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    // X11 already gives a pressed button's window the pointer until the
    // release. SDL's own grab on top of it costs two round trips to the X
    // server per button event, and each reads every event the server holds
    // for the window into memory: a burst of clicks took quadratic time and
    // its memory grew with the burst.
    SDL_SetHint(SDL_HINT_MOUSE_AUTO_CAPTURE, "0");
}

SdlHost::~SdlHost() {
    if (audio_) SDL_CloseAudioDevice(audio_);
    close_window();
    // After a lost display the video subsystem is left as it is: closing its
    // connections would meet the break again.
    if (display_lost())
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    else
        SDL_Quit();
}

bool SdlHost::refuse_display(Machine& pc, const char* why, const char* detail) {
    std::fprintf(stderr, "%s: %s%s%s\n", name_.c_str(), why, detail ? ": " : "", detail ? detail : "");
    // Nobody can answer a question on a screen that never appeared: the
    // failure report goes to the terminal only, and nothing waits for a key.
    redirect_console(pc);
    return false;
}

bool SdlHost::open_display(Machine& pc) {
    if (window_) return true;
    tolerate_messages_to_a_closed_window();
    throw_when_the_display_is_lost();
    try {
        return open_window(pc);
    } catch (const DisplayLost& lost) {
        // Lost while it opened: as a display that could not be opened.
        say_lost(lost);
        window_ = nullptr;
        redirect_console(pc);
        return false;
    }
}

bool SdlHost::open_window(Machine& pc) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return refuse_display(pc, "cannot open a window", SDL_GetError());
    SDL_SetEventFilter(&SdlHost::filter, this);

    // Without a display SDL quietly falls back to drivers that show nothing.
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    const char* driver = SDL_GetCurrentVideoDriver();
    if ((!asked || !*asked) && driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0)) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return refuse_display(pc, "no display to open a window on (is DISPLAY set?)", nullptr);
    }

    int scale = kDefaultScale;
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && (usable.w < kScreenWidth * scale || usable.h < kScreenHeight * scale))
        scale = 1;

    window_ = SDL_CreateWindow("ulpa", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kScreenWidth * scale,
                               kScreenHeight * scale, SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN);
    if (!window_) {
        std::string error = SDL_GetError();
        close_window();
        return refuse_display(pc, "cannot open a window", error.c_str());
    }
    hold_input(window_);
    notice_when_the_window_is_destroyed(window_);
    SDL_SetWindowMinimumSize(window_, kScreenWidth, kScreenHeight);
    update_title();
    SDL_ShowCursor(SDL_DISABLE);  // the program draws its own arrow

    SDL_DisplayMode mode;
    int display = SDL_GetWindowDisplayIndex(window_);
    if (display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate > 0)
        frame_ms_ = static_cast<std::uint64_t>(std::max(1, 1000 / mode.refresh_rate));

    SDL_ShowWindow(window_);
    if (!SDL_GetWindowSurface(window_)) {
        std::string error = SDL_GetError();
        close_window();
        return refuse_display(pc, "cannot open a window", error.c_str());
    }
    // The mode set clears video memory right after this, and the program
    // draws its first screen and asks for input within a millisecond or two:
    // that frame, due at once, is the window's first. (Filling the window
    // black before it and showing that took a further whole frame's update.)
    repaint_ = true;
    last_present_ms_.reset();
    return true;
}

int SdlHost::filter(void* host, SDL_Event* e) {
    // The close button or SIGTERM is seen as SDL hears of it, not behind
    // every event queued before it, however long a burst of them is.
    if (e->type == SDL_QUIT) static_cast<SdlHost*>(host)->quit_ = true;
    return 1;
}

void SdlHost::close_window() {
    SDL_SetEventFilter(nullptr, nullptr);
    if (!display_lost()) stop_holding_input();
    if (window_ && !display_lost()) {
        try {
            SDL_DestroyWindow(window_);
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
        } catch (const DisplayLost& lost) {
            // Lost as the program ends: it has ended already, as it was going to.
            say_lost(lost);
        }
    }
    window_ = nullptr;
}

void SdlHost::say_lost(const DisplayLost& lost) {
    // On a line of its own, also after a prompt that waits for its answer.
    if (!console_at_line_start_) std::fputc('\n', stderr);
    if (lost.window_destroyed)
        std::fprintf(stderr, "%s: lost the window on the display %s: another program destroyed it\n", name_.c_str(),
                     printable(lost.display).c_str());
    else
        std::fprintf(stderr, "%s: lost the display %s: the connection to the window system broke\n", name_.c_str(),
                     printable(lost.display).c_str());
}

void SdlHost::close_display(const Machine&) {
    if (Recorder* recorder = queue_.recorder()) recorder->flush();
    if (session_) show(session_->end());
    close_window();
}

void SdlHost::console_out(std::uint8_t byte) {
    if (byte == 7) return;  // the bell is a sound, not text
    console_at_line_start_ = byte == '\n';
    const char c = static_cast<char>(byte);
    std::string text = utf8_from_cp437(std::string_view(&c, 1));
    std::fwrite(text.data(), 1, text.size(), stderr);
}

// --- the screen ----------------------------------------------------------

bool SdlHost::stale(const Vga& vga) const {
    return repaint_ || !vga.changes.empty() || vga.colours() != shown_colours_;
}

bool SdlHost::frame_due() const { return !last_present_ms_ || SDL_GetTicks64() - *last_present_ms_ >= frame_ms_; }

const Layout& SdlHost::layout_for(int width, int height) const {
    // Laid out again only when the window's size, the grid or the text beside
    // the screen changes: the mouse asks at every event.
    const std::array<unsigned, 4> key{static_cast<unsigned>(width), static_cast<unsigned>(height), grid_,
                                      screen_.text_version()};
    if (key != layout_key_) {
        Layout at = lay_out(width, height, grid_);
        // A full screen of the screen's own shape leaves no room for its text
        // but what the picture gives up.
        if (const int room = screen_.text_room(at, width, height)) at = lay_out(width, height, grid_, room);
        if (at != layout_) ++layout_serial_;
        layout_ = at;
        layout_key_ = key;
    }
    return layout_;
}

const Layout& SdlHost::layout() const {
    int w = kScreenWidth, h = kScreenHeight;
    if (window_) SDL_GetWindowSize(window_, &w, &h);
    return layout_for(w, h);
}

void SdlHost::present(Machine& pc) {
    const Vga& vga = video(pc);
    // After a resize the window has a new surface: always ask for the current one.
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (!surface) return;  // none while minimised; the restore repaints
    const auto colours = vga.colours();
    // New colours change every pixel; the window system may have lost them.
    const Layout& at = layout_for(surface->w, surface->h);
    if (repaint_ || colours != shown_colours_ || layout_serial_ != drawn_serial_) {
        screen_.draw_all(surface, at, vga);
        SDL_UpdateWindowSurface(window_);
    } else {
        screen_.draw_parts(surface, at, vga, vga.changes.rects());
        const auto rects = screen_.rects();
        if (!rects.empty()) SDL_UpdateWindowSurfaceRects(window_, rects.data(), static_cast<int>(rects.size()));
    }
    shown(pc);
    shown_colours_ = colours;
    drawn_serial_ = layout_serial_;
    repaint_ = false;
    last_present_ms_ = SDL_GetTicks64();
}

// --- the session -------------------------------------------------------

void SdlHost::use_session(session::Session* session) {
    session_ = session;
    if (session_ && *session_->opening_notice()) std::fprintf(stderr, "%s: %s\n", name_.c_str(), session_->opening_notice());
    update_title();
}

void SdlHost::update_title() {
    if (!window_) return;
    SDL_SetWindowTitle(window_, title());
    show_utf8_title(window_, title());
    update_margin();
}

void SdlHost::show(const session::Session::Seen& seen) {
    if (seen.title) update_title();
    if (seen.saved) std::fprintf(stderr, "%s: %s\n", name_.c_str(), session_->saved_notice());
    if (seen.kept) {
        // On a line of its own, also after a prompt that waits for its answer.
        if (!console_at_line_start_) std::fputc('\n', stderr);
        console_at_line_start_ = true;
        std::fprintf(stderr, "%s: %s\n", name_.c_str(), session_->keeper_notice());
    }
}

bool SdlHost::quitting() const { return quit_ || ending_signal() != 0; }

void SdlHost::rest(int ms) {
    // Nothing is left to show: the session may do what it put off, before
    // the sleep that may be long.
    if (session_) session_->idle();
    wait(ms);
}

void SdlHost::offer_grid(bool shown) {
    grid_ = shown;
    keys_.keep_grid_key(true);
}

void SdlHost::show_guide(std::string guide) {
    guide_ = std::move(guide);
    update_margin();
}

void SdlHost::update_margin() {
    // In full screen there is no title bar: what it says goes beside the
    // picture, with the guide to the keys.
    const bool full = window_ && (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN);
    if (!full) {
        screen_.show_text({}, "");
        return;
    }
    std::array<std::string, 2> status;
    if (session_) {
        status[0] = session_->title();
        status[1] = session_->saved_notice();
    }
    screen_.show_text(status, guide_);
}

int SdlHost::file_create(std::string_view name, int& handle) { return files_.create(name, handle); }

int SdlHost::file_write(int handle, const std::uint8_t* data, std::size_t size, std::size_t& written) {
    return files_.write(handle, data, size, written);
}

int SdlHost::file_close(int handle) { return files_.close(handle); }

// --- input ---------------------------------------------------------------

void SdlHost::handle(const SDL_Event& e) {
    switch (e.type) {
        case SDL_QUIT:
            quit_ = true;
            break;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
                e.window.event == SDL_WINDOWEVENT_RESTORED || e.window.event == SDL_WINDOWEVENT_SHOWN) {
                repaint_ = true;
                // The window manager may have taken the window in or out of full screen.
                update_margin();
            }
            break;
        case SDL_MOUSEMOTION:
            buttons_ = buttons_from_sdl(e.motion.state);
            queue_.mouse(mouse_at(e.motion.x, e.motion.y));
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            std::uint16_t bit = e.button.button == SDL_BUTTON_LEFT     ? 1
                                : e.button.button == SDL_BUTTON_RIGHT  ? 2
                                : e.button.button == SDL_BUTTON_MIDDLE ? 4
                                                                       : 0;
            if (bit == 0) break;
            buttons_ = e.type == SDL_MOUSEBUTTONDOWN ? buttons_ | bit : buttons_ & ~bit;
            queue_.mouse(mouse_at(e.button.x, e.button.y));
            break;
        }
        default:
            break;
    }
    TypedKeys typed = keys_.translate(e);
    for (std::size_t i = 0; i < typed.count; ++i) queue_.key(typed.pairs[i]);
    if (typed.toggle_fullscreen && window_) {
        const bool full = SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN;
        SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
        update_margin();
        repaint_ = true;
    }
    if (typed.toggle_grid && window_) {
        grid_ = !grid_;
        repaint_ = true;
    }
}

MouseState SdlHost::mouse_at(int window_x, int window_y) const {
    if (!window_) return {0, 0, buttons_};
    const ScreenPoint p = screen_point(layout(), window_x, window_y);
    return {p.x, p.y, buttons_};
}

void SdlHost::pump() {
    // Events move from SDL into the queue only while it has room for all
    // that one of them can give, and SDL reads the window system again only
    // once it holds none: the rest of a burst waits, in order, in the input
    // held back (x11_input.h) and in the X server, and SDL's own queue, which
    // drops events beyond 65,535, stays short.
    SDL_Event e;
    bool read = false;
    while (queue_.room() > kMostQueuedPerEvent) {
        const int got = SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT);
        if (got < 0) return;
        if (got > 0) {
            handle(e);
            continue;
        }
        if (release_input() == 0 && read) return;
        SDL_PumpEvents();
        read = true;
    }
}

bool SdlHost::input_waiting(bool keys_only) const {
    SDL_Event e;
    if (input_held() || SDL_PeepEvents(&e, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) return true;
    return keys_only ? queue_.keys() > 0 : !queue_.empty();
}

void SdlHost::wait(int ms) {
    SDL_Event e;
    if (input_held()) {
        // SDL has not seen them: it would sleep with input waiting.
        pump();
    } else if (SDL_WaitEventTimeout(&e, std::max(ms, 1))) {
        handle(e);
        pump();
    }
    stop_finished_tone();
}

void SdlHost::input(Machine& pc, Need need) {
    if (!window_) {
        // No window, no keyboard: a key wait could never end.
        if (need == Need::Key) throw HostQuit{};
        return;
    }
    Recorder* const recorder = queue_.recorder();
    try {
        switch (need) {
            case Need::MouseSample:
                if (session_) show(session_->look());
                input_mouse(pc);
                if (recorder) recorder->pass();
                break;
            case Need::Key:
                input_key(pc);
                break;
            case Need::Pause:
                input_pause(pc);
                break;
        }
    } catch (const HostQuit&) {
        if (recorder) recorder->close();
        throw;
    } catch (const DisplayLost& lost) {
        // As a display that could not be opened: the reason here, the report
        // on the terminal, and nothing waits for a key that cannot come.
        say_lost(lost);
        window_ = nullptr;
        redirect_console(pc);
        throw HostLost{};
    }
}

void SdlHost::input_mouse(Machine& pc) {
    pump();
    for (;;) {
        if (quitting()) throw HostQuit{};
        throw_if_the_window_is_destroyed();
        MouseState sample;
        const InputQueue::Taken taken = queue_.take(pc, sample);
        // Busy, or keys typed earlier still wait for the loop to poll them:
        // keep the loop running and show its work once per frame.
        if (taken.any() || keys_waiting(pc)) {
            if (frame_due() && stale(video(pc)) && !input_waiting(false)) present(pc);
            return;
        }
        // Nothing new. Show what the program drew, then sleep until something
        // happens: the loop would only draw the same again. The record is
        // whole up to here, should the program never wake.
        if (Recorder* recorder = queue_.recorder()) recorder->flush();
        const int idle = tone_playing_ ? kToneWaitMs : kIdleWaitMs;
        if (!stale(video(pc))) {
            rest(idle);
        } else if (frame_due()) {
            present(pc);
            rest(idle);
        } else {
            wait(static_cast<int>(frame_ms_ - (SDL_GetTicks64() - *last_present_ms_)));
        }
    }
}

void SdlHost::input_key(Machine& pc) {
    pump();
    queue_.collapse(pc);
    for (;;) {
        if (stale(video(pc)) && !input_waiting(true)) present(pc);
        if (keys_waiting(pc)) return;
        if (quitting()) throw HostQuit{};
        throw_if_the_window_is_destroyed();
        if (Recorder* recorder = queue_.recorder()) recorder->flush();
        rest(tone_playing_ ? kToneWaitMs : kIdleWaitMs);
        queue_.collapse(pc);
    }
}

void SdlHost::input_pause(Machine& pc) {
    // A closed window ends the program at its next input; here it only
    // waits. A destroyed one can show nothing more.
    const std::uint64_t end = SDL_GetTicks64() + kPauseMs;
    for (;;) {
        throw_if_the_window_is_destroyed();
        pump();
        queue_.collapse(pc);
        if (stale(video(pc)) && !input_waiting(true)) present(pc);
        const std::uint64_t now = SDL_GetTicks64();
        if (now >= end) return;
        wait(static_cast<int>(std::min<std::uint64_t>(end - now, tone_playing_ ? kToneWaitMs : kPauseMs)));
    }
}

// --- sound ---------------------------------------------------------------

void SdlHost::beep() {
    if (!audio_tried_) {
        audio_tried_ = true;
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;  // no sound here: the bell is silent
        SDL_AudioSpec want{}, have{};
        want.freq = 44100;
        want.format = AUDIO_S16SYS;
        want.channels = 1;
        want.samples = 1024;
        audio_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
        if (!audio_) {
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            return;
        }
        // A square wave, as a PC speaker gives, softened at both ends against clicks.
        const int rate = have.freq;
        const int tone = rate * kToneMs / 1000, tail = rate * kToneTailMs / 1000, ramp = rate / 200;
        tone_.assign(static_cast<std::size_t>(tone + tail), 0);
        for (int i = 0; i < tone; ++i) {
            const double level = std::min({1.0, double(i) / ramp, double(tone - i) / ramp});
            const bool high = (i * 2 * kToneHz / rate) % 2 == 0;
            tone_[static_cast<std::size_t>(i)] = static_cast<std::int16_t>((high ? 6000 : -6000) * level);
        }
    }
    if (!audio_) return;
    // Bells in a row sound one after the other, a few at most.
    const Uint32 bytes = static_cast<Uint32>(tone_.size() * sizeof tone_[0]);
    if (SDL_GetQueuedAudioSize(audio_) >= 2 * bytes) return;
    SDL_QueueAudio(audio_, tone_.data(), bytes);
    SDL_PauseAudioDevice(audio_, 0);
    tone_playing_ = true;
}

void SdlHost::stop_finished_tone() {
    // A running device costs CPU even when it plays silence.
    if (tone_playing_ && SDL_GetQueuedAudioSize(audio_) == 0) {
        SDL_PauseAudioDevice(audio_, 1);
        tone_playing_ = false;
    }
}

}  // namespace ulpa::hosts::sdl
