// The window host in-process, on SDL's offscreen video driver: events pushed
// into SDL's queue as the window system would report them, read back through
// the mouse driver and the keyboard BIOS.
#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>

#include "editor/record.h"
#include "editor/state.h"
#include "machine/machine.h"
#include "hosts/sdl/sdl_host.h"
#include "runtime/program.h"
#include "session/session.h"
#include "tests/window/surface_check.h"

namespace {

using ulpa::machine::HostQuit;
using ulpa::machine::KeyPair;
using ulpa::machine::Machine;
using ulpa::machine::Need;
using ulpa::machine::Registers;
using ulpa::hosts::sdl::SdlHost;

struct Sample {
    int x, y, buttons;
    bool operator==(const Sample&) const = default;
};
std::ostream& operator<<(std::ostream& o, const Sample& s) { return o << "(" << s.x << ", " << s.y << ", " << s.buttons << ")"; }

// Ends a wait that should never have started: pushes a quit after a while, so
// that a host that sleeps when it should not fails the test instead of hanging it.
class Watchdog {
public:
    Watchdog() : thread_([this] {
        std::unique_lock lock(m_);
        if (!cv_.wait_for(lock, std::chrono::seconds(3), [this] { return done_; })) {
            SDL_Event e{};
            e.type = SDL_QUIT;
            SDL_PushEvent(&e);
        }
    }) {}
    ~Watchdog() {
        {
            std::lock_guard lock(m_);
            done_ = true;
        }
        cv_.notify_one();
        thread_.join();
    }

private:
    std::mutex m_;
    std::condition_variable cv_;
    bool done_ = false;
    std::thread thread_;
};

class OffscreenHost : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);  // asked for by name: the host accepts it
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        ASSERT_TRUE(pc.set_video_mode(ulpa::machine::kGraphicsMode));
        ASSERT_NE(host.window(), nullptr);
        id = SDL_GetWindowID(host.window());
        int w, h;
        SDL_GetWindowSize(host.window(), &w, &h);
        scale = w / ulpa::machine::kScreenWidth;
        ASSERT_GE(scale, 1);
        ASSERT_EQ(h, ulpa::machine::kScreenHeight * scale);
    }

    void push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1); }
    // Positions in screen pixels, sent in window pixels.
    void motion(int x, int y, Uint32 state = 0) {
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.windowID = id;
        e.motion.x = x * scale;
        e.motion.y = y * scale;
        e.motion.state = state;
        push(e);
    }
    void button(bool down, Uint8 which, int x, int y) {
        SDL_Event e{};
        e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button.windowID = id;
        e.button.button = which;
        e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.button.x = x * scale;
        e.button.y = y * scale;
        push(e);
    }
    void key(SDL_Keycode sym) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.windowID = id;
        e.key.state = SDL_PRESSED;
        e.key.keysym.sym = sym;
        push(e);
        e.type = SDL_KEYUP;
        e.key.state = SDL_RELEASED;
        push(e);
    }
    void text(const char* utf8) {
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        e.text.windowID = id;
        std::snprintf(e.text.text, sizeof e.text.text, "%s", utf8);
        push(e);
    }
    void quit() {
        SDL_Event e{};
        e.type = SDL_QUIT;
        push(e);
    }
    // One mouse function 3 call, as the editor makes it.
    Sample read_mouse() {
        Registers in{3, 0, 0, 0, 0, 0, 0, 0}, out{};
        pc.software_interrupt(0x33, in, out);
        return {out.cx, out.dx, out.bx};
    }

    SdlHost host;
    Machine pc{host};
    Uint32 id = 0;
    int scale = 1;
};

TEST_F(OffscreenHost, EveryMouseEventReachesOneReadInOrder) {
    motion(10, 20);
    button(true, SDL_BUTTON_LEFT, 10, 20);
    motion(30, 20, SDL_BUTTON_LMASK);
    motion(40, 21, SDL_BUTTON_LMASK);
    button(false, SDL_BUTTON_LEFT, 40, 21);
    button(true, SDL_BUTTON_RIGHT, 40, 21);
    button(true, SDL_BUTTON_MIDDLE, 40, 21);
    button(false, SDL_BUTTON_RIGHT, 40, 21);
    button(false, SDL_BUTTON_MIDDLE, 40, 21);
    Watchdog dog;
    const Sample want[] = {{10, 20, 0}, {10, 20, 1}, {30, 20, 1}, {40, 21, 1}, {40, 21, 0},
                           {40, 21, 2}, {40, 21, 6}, {40, 21, 4}, {40, 21, 0}};
    for (const Sample& s : want) EXPECT_EQ(read_mouse(), s);
}

TEST_F(OffscreenHost, ABurstLongerThanTheQueueIsTakenWholeInOrderWithTheKeyAfterIt) {
    // 8,000 button events waiting at once, twice what the host's queue holds.
    const int clicks = 4000;
    for (int i = 0; i < clicks; ++i) {
        button(true, SDL_BUTTON_LEFT, i % 640, i / 640);
        button(false, SDL_BUTTON_LEFT, i % 640, i / 640);
    }
    key(SDLK_ESCAPE);
    Watchdog dog;
    for (int i = 0; i < clicks; ++i) {
        ASSERT_EQ(read_mouse(), (Sample{i % 640, i / 640, 1})) << "click " << i;
        ASSERT_EQ(read_mouse(), (Sample{i % 640, i / 640, 0})) << "click " << i;
        // The key comes with the last state before it.
        ASSERT_EQ(pc.key_waiting(), i == clicks - 1) << "click " << i;
    }
    EXPECT_EQ(pc.take_key(), (KeyPair{27, 1}));
}

TEST_F(OffscreenHost, PositionsBeyondThePictureStopAtItsEdge) {
    motion(-3, -7);
    motion(639, 479);
    motion(700, 500);
    Watchdog dog;
    EXPECT_EQ(read_mouse(), (Sample{0, 0, 0}));
    EXPECT_EQ(read_mouse(), (Sample{639, 479, 0}));
    EXPECT_EQ(read_mouse(), (Sample{639, 479, 0}));
}

TEST_F(OffscreenHost, KeysTypedTogetherAreAllPolledBeforeTheHostSleeps) {
    key(SDLK_F1);
    key(SDLK_UP);
    key(SDLK_ESCAPE);
    Watchdog dog;  // a host that slept with keys in the buffer would end in HostQuit
    KeyPair got[3];
    for (auto& k : got) {
        ASSERT_NO_THROW(read_mouse());
        ASSERT_TRUE(pc.key_waiting());
        k = pc.take_key();
    }
    EXPECT_EQ(got[0], (KeyPair{0, 59}));
    EXPECT_EQ(got[1], (KeyPair{224, 72}));
    EXPECT_EQ(got[2], (KeyPair{27, 1}));
}

TEST_F(OffscreenHost, KeyWaitTakesTextAndCollapsesTheMouse) {
    motion(1, 1);
    motion(2, 2);
    motion(3, 3);
    text("\xC3\xA4");  // ä
    Watchdog dog;
    EXPECT_EQ(pc.wait_key(), (KeyPair{0x84, 40}));
    EXPECT_EQ(read_mouse(), (Sample{3, 3, 0}));
}

TEST_F(OffscreenHost, ClosingTheWindowEndsTheNextInput) {
    quit();
    EXPECT_THROW(host.input(pc, Need::MouseSample), HostQuit);

    // A pause only waits; the key wait after it ends.
    quit();
    EXPECT_NO_THROW(pc.pause());
    EXPECT_THROW(pc.wait_key(), HostQuit);
}

TEST_F(OffscreenHost, WholeProgramPaintsAndEndsOnEsc) {
    motion(100, 100);
    button(true, SDL_BUTTON_LEFT, 104, 107);
    button(false, SDL_BUTTON_LEFT, 104, 107);
    motion(300, 300);
    motion(301, 300);  // the arrow has left the painted cell when Esc is read
    key(SDLK_ESCAPE);
    Watchdog dog;
    EXPECT_EQ(ulpa::editor::run(pc, {}), 0);
    int painted = 0;
    for (int y = 95; y < 115; ++y)
        for (int x = 95; x < 115; ++x) painted += pc.adapter().at(x, y) == 15;
    EXPECT_EQ(painted, 100);  // the one cell under the click, in the start colour 15
    EXPECT_EQ(pc.adapter().at(100, 100), 15);
    EXPECT_EQ(pc.adapter().at(109, 109), 15);
    EXPECT_EQ(host.window(), nullptr);  // the start-up video mode closed the window
}

TEST_F(OffscreenHost, AfterTheFirstFrameOnlyTheChangedPixelsGoToTheWindowSystem) {
    pc.pause();
    ASSERT_EQ(host.presented().size(), 1u);  // the start: all of it
    EXPECT_EQ(host.presented()[0].w, 640 * scale);
    pc.adapter().plot(3, 4, 4);
    pc.adapter().plot(639, 479, 2);
    pc.pause();
    ASSERT_EQ(host.presented().size(), 2u);
    const SDL_Rect a = host.presented()[0], b = host.presented()[1];
    EXPECT_EQ((std::array{a.x, a.y, a.w, a.h}), (std::array{3 * scale, 4 * scale, scale, scale}));
    EXPECT_EQ((std::array{b.x, b.y, b.w, b.h}), (std::array{639 * scale, 479 * scale, scale, scale}));
    EXPECT_EQ(ulpa::test::first_difference(SDL_GetWindowSurface(host.window()), pc.adapter(), host.layout()), "");
    // New colours change every pixel: all of it again.
    pc.adapter().dac[0] = {0, 0, 20};
    pc.pause();
    ASSERT_EQ(host.presented().size(), 1u);
    EXPECT_EQ(host.presented()[0].h, 480 * scale);
    EXPECT_EQ(ulpa::test::first_difference(SDL_GetWindowSurface(host.window()), pc.adapter(), host.layout()), "");
}

TEST_F(OffscreenHost, AfterAResizeThePictureIsCentredWholeAndTheMouseFollowsIt) {
    for (int y = 0; y < 480; y += 7)
        for (int x = 0; x < 640; x += 3) pc.adapter().plot(x, y, static_cast<std::uint8_t>(x % 16));
    pc.pause();  // shows it at the start size
    SDL_SetWindowSize(host.window(), 1700, 1100);  // 2x at (210, 70), black around
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.windowID = id;
    e.motion.x = 210 + 2 * 100 + 1;
    e.motion.y = 70 + 2 * 50;
    push(e);
    e.motion.x = 100;  // in the bar left of the picture
    push(e);
    Watchdog dog;
    EXPECT_EQ(read_mouse(), (Sample{100, 50, 0}));
    EXPECT_EQ(read_mouse(), (Sample{0, 50, 0}));
    pc.adapter().plot(639, 479, 4);
    pc.pause();
    SDL_Surface* surface = SDL_GetWindowSurface(host.window());
    ASSERT_NE(surface, nullptr);
    ASSERT_EQ(surface->w, 1700);
    const ulpa::hosts::sdl::Layout& at = host.layout();
    EXPECT_EQ((std::array{at.scale, at.x, at.y}), (std::array{2, 210, 70}));
    EXPECT_EQ(ulpa::test::first_difference(surface, pc.adapter(), at), "");
}

// Window pixels of colour `rgb` (0xRRGGBB) inside and outside the screen
// and its frame.
std::array<long, 2> count_colour(SDL_Surface* surface, const ulpa::hosts::sdl::Layout& at, std::uint32_t rgb) {
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_ARGB8888, 0);
    std::array<long, 2> n{};
    for (int y = 0; y < argb->h; ++y)
        for (int x = 0; x < argb->w; ++x) {
            const auto v = reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(argb->pixels) + y * argb->pitch)[x];
            const bool inside = x >= at.x - 1 && y >= at.y - 1 && x <= at.x + at.width && y <= at.y + at.height;
            if ((v & 0xFFFFFF) == rgb) ++n[inside ? 0 : 1];
        }
    SDL_FreeSurface(argb);
    return n;
}

void some_picture(Machine& pc) {
    for (int y = 0; y < 480; y += 3)
        for (int x = 0; x < 640; x += 7) pc.adapter().plot(x, y, static_cast<std::uint8_t>(1 + (x + y) % 15));
}

// F2 shows the grid between the cells and hides it again, the screen's own
// pixels as before; the mouse follows the picture as it is laid out, a line
// giving the pixel before it; the program never sees the key.
TEST_F(OffscreenHost, F2ShowsAndHidesTheGridBetweenTheCells) {
    host.offer_grid(false);
    some_picture(pc);
    SDL_SetWindowSize(host.window(), 1920, 1080);
    pc.pause();
    ASSERT_FALSE(host.grid_shown());
    SDL_Surface* surface = SDL_GetWindowSurface(host.window());
    ASSERT_EQ(surface->w, 1920);
    EXPECT_EQ(ulpa::test::first_difference(surface, pc.adapter(), host.layout()), "");
    for (const bool shown : {true, false}) {
        key(SDLK_F2);
        pc.pause();
        EXPECT_EQ(host.grid_shown(), shown);
        const ulpa::hosts::sdl::Layout& at = host.layout();
        ASSERT_EQ(at.grid, shown);
        EXPECT_EQ(at.scale, 2);
        EXPECT_EQ(ulpa::test::first_difference(SDL_GetWindowSurface(host.window()), pc.adapter(), at), "") << shown;
        EXPECT_EQ(count_colour(SDL_GetWindowSurface(host.window()), at, ulpa::hosts::sdl::kGridRgb)[0] > 2 * 2562 + 2 * 1922,
                  shown);
        // The window pixel just before cell (1, 1)'s first: a line when shown.
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.windowID = id;
        e.motion.x = at.x + at.column[10] - 1;
        e.motion.y = at.y + at.row[50] - 1;
        push(e);
        Watchdog dog;
        EXPECT_EQ(read_mouse(), (Sample{9, 49, 0})) << shown;
        EXPECT_FALSE(pc.key_waiting());
    }
}

TEST_F(OffscreenHost, WithoutAGridF2IsTheProgramsKey) {
    key(SDLK_F2);
    Watchdog dog;
    read_mouse();
    ASSERT_TRUE(pc.key_waiting());
    EXPECT_EQ(pc.take_key(), (KeyPair{0, 60}));
    EXPECT_FALSE(host.grid_shown());
}

// In full screen, where no title bar shows, the title and the notice of the
// last save go beside the picture, with the key guide, none of it on the
// screen's own pixels; back in a window they go.
TEST_F(OffscreenHost, FullScreenShowsTheTitleAndTheGuideBesideThePicture) {
    ulpa::session::Session session("ulpa", ulpa::editor::record);
    session.edit("cat.bas", true);
    host.use_session(&session);
    host.show_guide("S or T saves \u00B7 Esc ends");
    some_picture(pc);
    pc.pause();
    for (const bool full : {true, false}) {
        key(SDLK_F11);
        pc.pause();
        pc.pause();
        EXPECT_EQ((SDL_GetWindowFlags(host.window()) & SDL_WINDOW_FULLSCREEN) != 0, full);
        SDL_Surface* surface = SDL_GetWindowSurface(host.window());
        const ulpa::hosts::sdl::Layout& at = host.layout();
        EXPECT_EQ(ulpa::test::first_difference(surface, pc.adapter(), at, false), "") << full;
        const auto status = count_colour(surface, at, ulpa::hosts::sdl::kStatusRgb);
        const auto guide = count_colour(surface, at, ulpa::hosts::sdl::kGuideRgb);
        EXPECT_EQ(status[0], 0) << full;
        EXPECT_EQ(guide[0], 0) << full;
        EXPECT_EQ(status[1] > 0, full) << surface->w << "x" << surface->h;
        EXPECT_EQ(guide[1] > 0, full) << surface->w << "x" << surface->h;
        EXPECT_FALSE(pc.key_waiting());
    }
}

// Standard error of this process into a file while it lives.
class CaptureStderr {
public:
    CaptureStderr() : path_("sdl_host_test_stderr.txt") {
        std::fflush(stderr);
        saved_ = dup(2);
        std::FILE* f = std::fopen(path_.c_str(), "wb");
        dup2(fileno(f), 2);
        std::fclose(f);
    }
    std::string finish() {
        std::fflush(stderr);
        dup2(saved_, 2);
        close(saved_);
        std::ifstream in(path_, std::ios::binary);
        std::string s((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::remove(path_.c_str());
        return s;
    }

private:
    std::string path_;
    int saved_;
};

TEST(SdlHostConsole, ConsoleGoesToStandardErrorAsUtf8WithoutTheBell) {
    SdlHost host;
    CaptureStderr capture;
    for (unsigned char c : std::string("Hiirt\x84 ei l\x94ytynyt!\x07\r\n")) host.console_out(c);
    EXPECT_EQ(capture.finish(), "Hiirt\xC3\xA4 ei l\xC3\xB6ytynyt!\r\n");
}

TEST(SdlHostSound, BeepCarriesOnWithOrWithoutASoundDevice) {
    for (const char* driver : {"dummy", "no-such-driver"}) {
        setenv("SDL_AUDIODRIVER", driver, 1);
        SdlHost host;
        EXPECT_NO_THROW(host.beep()) << driver;
        EXPECT_NO_THROW(host.beep()) << driver;
    }
}

}  // namespace
