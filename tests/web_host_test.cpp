// The browser's host without a browser: when it shows the screen and gives the
// page its turn, how the page's events reach the program, and the files it
// keeps in memory.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "editor/record.h"
#include "editor/state.h"
#include "machine/machine.h"
#include "hosts/web/web_host.h"
#include "runtime/program.h"
#include "session/session.h"
#include "tests/harness.h"

namespace ulpa::test {
namespace {

using machine::KeyPair;
using machine::Machine;
using machine::Need;
using hosts::MouseState;
using hosts::web::Frame;
using hosts::web::WebHost;

// The page, as a log of what the host asked of it. During a wait the browser's
// turn comes: `turns` delivers what the user did meanwhile.
class FakePage : public hosts::web::Page {
public:
    void present(const Frame& frame, std::span<const hosts::web::Rect> shown) override {
        log += "present ";
        last = frame;
        parts.insert(parts.end(), shown.begin(), shown.end());
    }
    void wait_for_input() override {
        log += "wait ";
        if (!turns.empty()) {
            auto turn = std::move(turns.front());
            turns.pop_front();
            turn();
        } else if (script) {
            throw ScriptOver{};
        }
    }
    void blank() override { log += "blank "; }
    void offer_download(std::string_view name, std::span<const std::uint8_t> bytes) override {
        log += "download ";
        downloads.push_back({std::string(name), std::string(bytes.begin(), bytes.end())});
    }
    void beep() override { log += "beep "; }
    void show_title(std::string_view title) override { told.push_back("title " + std::string(title)); }
    void saved(std::string_view notice) override { told.push_back("notice " + std::string(notice)); }

    struct ScriptOver {};
    struct Download {
        std::string name, bytes;
    };
    std::string log;
    Frame last{};
    std::vector<hosts::web::Rect> parts;
    std::deque<std::function<void()>> turns;
    bool script = false;  // a wait with no turn left ends the run
    std::vector<Download> downloads;
    std::vector<std::string> told;  // the session's titles and notices, in turn
};

struct Rig {
    FakePage page;
    WebHost host{page};
    Machine pc{host};
    Rig() { pc.set_video_mode(machine::kGraphicsMode); }
    std::string take_log() { return std::exchange(page.log, ""); }
};

std::array<std::uint8_t, 4> pixel(const Frame& f, int x, int y) {
    const std::size_t at = (static_cast<std::size_t>(y) * machine::kScreenWidth + static_cast<std::size_t>(x)) * 4;
    return {f[at], f[at + 1], f[at + 2], f[at + 3]};
}

TEST(WebHost, IdleMouseReadShowsAChangedScreenOnceAndWaits) {
    Rig r;
    r.host.input(r.pc, Need::MouseSample);
    EXPECT_EQ(r.take_log(), "present wait ");
    r.host.input(r.pc, Need::MouseSample);
    EXPECT_EQ(r.take_log(), "wait ");  // nothing changed: nothing to show
    r.pc.adapter().plot(5, 5, 4);
    r.host.input(r.pc, Need::MouseSample);
    EXPECT_EQ(r.take_log(), "present wait ");
}

TEST(WebHost, NoWaitWhileAKeyIsInTheBuffer) {
    Rig r;
    r.host.mouse({10, 50, 0});
    r.host.key({'x', 45});
    r.host.key({'s', 31});
    r.host.input(r.pc, Need::MouseSample);  // the mouse state and both keys
    r.pc.take_key();                    // this pass's key poll
    r.host.input(r.pc, Need::MouseSample);  // the next pass: 's' is still to come
    EXPECT_EQ(r.take_log(), "");
    r.pc.take_key();
    r.host.input(r.pc, Need::MouseSample);
    EXPECT_EQ(r.take_log(), "present wait ");
}

TEST(WebHost, StoresThatChangeNoPixelAreNotShownAgain) {
    Rig r;
    r.pc.adapter().plot(5, 5, 4);
    r.host.present_if_changed(r.pc);
    r.pc.adapter().plot(5, 5, 4);  // a held button paints the same cell again
    r.host.present_if_changed(r.pc);
    EXPECT_EQ(r.take_log(), "present ");
    // Changed and changed back between two looks: shown again, that pixel only.
    r.pc.adapter().plot(5, 5, 2);
    r.pc.adapter().plot(5, 5, 4);
    r.host.present_if_changed(r.pc);
    EXPECT_EQ(r.take_log(), "present ");
    EXPECT_EQ(r.page.parts.back(), (hosts::web::Rect{5, 5, 1, 1}));
    r.pc.adapter().plot(639, 479, 1);
    r.host.present_if_changed(r.pc);
    EXPECT_EQ(r.take_log(), "present ");
}

TEST(WebHost, OnlyTheChangedPartIsShownAgain) {
    using hosts::web::Rect;
    Rig r;
    r.host.present_if_changed(r.pc);
    r.pc.adapter().plot(20, 7, 4);
    r.pc.adapter().plot(5, 5, 2);
    r.host.present_if_changed(r.pc);
    r.pc.adapter().plot(639, 479, 1);
    r.host.present_if_changed(r.pc);
    ASSERT_EQ(r.page.parts.size(), 3u);
    EXPECT_EQ(r.page.parts[0], (Rect{0, 0, 640, 480}));  // the first look shows all
    EXPECT_EQ(r.page.parts[1], (Rect{5, 5, 16, 3}));
    EXPECT_EQ(r.page.parts[2], (Rect{639, 479, 1, 1}));
    // The frame itself stays whole.
    EXPECT_EQ(pixel(r.page.last, 20, 7), (std::array<std::uint8_t, 4>{0xAA, 0, 0, 255}));
    EXPECT_EQ(pixel(r.page.last, 5, 5), (std::array<std::uint8_t, 4>{0, 0xAA, 0, 255}));
    // New colours are a change everywhere.
    r.pc.adapter().dac[0] = {0, 0, 10};
    r.host.present_if_changed(r.pc);
    EXPECT_EQ(r.page.parts.back(), (Rect{0, 0, 640, 480}));
    // So is the first look after the display was switched off.
    r.pc.set_video_mode(machine::kTextMode);
    r.pc.set_video_mode(machine::kGraphicsMode);
    r.host.present_if_changed(r.pc);
    EXPECT_EQ(r.page.parts.back(), (Rect{0, 0, 640, 480}));
}

TEST(WebHost, ChangesFarApartAreShownAsSeparatePartsInOneCall) {
    using hosts::web::Rect;
    Rig r;
    r.host.present_if_changed(r.pc);
    r.take_log();
    r.pc.adapter().plot(0, 0, 4);
    r.pc.adapter().plot(639, 479, 2);
    r.host.present_if_changed(r.pc);
    EXPECT_EQ(r.take_log(), "present ");
    ASSERT_EQ(r.page.parts.size(), 3u);
    EXPECT_EQ(r.page.parts[1], (Rect{0, 0, 1, 1}));
    EXPECT_EQ(r.page.parts[2], (Rect{639, 479, 1, 1}));
    EXPECT_EQ(pixel(r.page.last, 0, 0), (std::array<std::uint8_t, 4>{0xAA, 0, 0, 255}));
    EXPECT_EQ(pixel(r.page.last, 639, 479), (std::array<std::uint8_t, 4>{0, 0xAA, 0, 255}));
    r.host.present_if_changed(r.pc);
    EXPECT_EQ(r.take_log(), "");  // shown once, then nothing is left to show
}

TEST(WebHost, QueuedMouseStatesReachOneReadEachInOrderWithoutWaiting) {
    Rig r;
    // A click shorter than a pass: both the press and the release are seen.
    const MouseState states[] = {{100, 100, 1}, {100, 100, 0}, {101, 102, 2}};
    for (auto m : states) r.host.mouse(m);
    for (auto m : states) {
        r.host.input(r.pc, Need::MouseSample);
        EXPECT_EQ(r.take_log(), "");
        EXPECT_EQ(r.pc.mouse().x, m.x);
        EXPECT_EQ(r.pc.mouse().y, m.y);
        EXPECT_EQ(r.pc.mouse().buttons, m.buttons);
    }
    r.host.input(r.pc, Need::MouseSample);
    EXPECT_EQ(r.take_log(), "present wait ");
}

TEST(WebHost, AnEventDuringTheWaitIsTakenByTheSameRead) {
    Rig r;
    r.page.turns.push_back([&] { r.host.mouse({320, 200, 1}); });
    r.host.input(r.pc, Need::MouseSample);
    EXPECT_EQ(r.take_log(), "present wait ");
    EXPECT_EQ(r.pc.mouse().x, 320);
    EXPECT_EQ(r.pc.mouse().buttons, 1);
}

TEST(WebHost, KeysFollowTheMouseStatesBeforeThem) {
    Rig r;
    r.host.mouse({10, 50, 1});
    r.host.key({'s', 31});
    r.host.mouse({20, 50, 1});
    r.host.input(r.pc, Need::MouseSample);
    EXPECT_EQ(r.pc.mouse().x, 10);
    ASSERT_TRUE(r.pc.key_waiting());
    EXPECT_EQ(r.pc.take_key(), (KeyPair{'s', 31}));
    r.host.input(r.pc, Need::MouseSample);
    EXPECT_EQ(r.pc.mouse().x, 20);
    EXPECT_FALSE(r.pc.key_waiting());
}

TEST(WebHost, WhileTheProgramWaitsForAKeyMouseStatesCollapseToTheLatest) {
    Rig r;
    r.host.mouse({10, 50, 1});
    r.host.mouse({30, 60, 0});
    r.host.key({'5', 6});
    r.host.input(r.pc, Need::Key);
    EXPECT_EQ(r.take_log(), "");  // a key was there: no wait
    EXPECT_EQ(r.pc.take_key(), (KeyPair{'5', 6}));
    r.host.input(r.pc, Need::MouseSample);
    EXPECT_EQ(r.pc.mouse().x, 30);
    EXPECT_EQ(r.pc.mouse().y, 60);
    r.host.input(r.pc, Need::MouseSample);
    EXPECT_EQ(r.take_log(), "present wait ");
}

TEST(WebHost, KeyWaitShowsTheScreenAndWaitsUntilAKeyComes) {
    Rig r;
    r.page.turns.push_back([&] { r.host.mouse({1, 1, 0}); });
    r.page.turns.push_back([&] { r.host.key({13, 28}); });
    EXPECT_EQ(r.pc.wait_key(), (KeyPair{13, 28}));
    EXPECT_EQ(r.take_log(), "present wait wait ");
}

TEST(WebHost, PauseShowsTheScreenAndGoesOn) {
    Rig r;
    r.host.input(r.pc, Need::Pause);
    EXPECT_EQ(r.take_log(), "present ");
}

TEST(WebHost, FrameThroughTheCurrentColours) {
    Rig r;
    r.pc.adapter().plot(1, 0, 4);
    r.pc.adapter().plot(639, 479, 15);
    r.host.present_if_changed(r.pc);
    EXPECT_EQ(pixel(r.page.last, 0, 0), (std::array<std::uint8_t, 4>{0, 0, 0, 255}));
    EXPECT_EQ(pixel(r.page.last, 1, 0), (std::array<std::uint8_t, 4>{0xAA, 0, 0, 255}));
    EXPECT_EQ(pixel(r.page.last, 639, 479), (std::array<std::uint8_t, 4>{255, 255, 255, 255}));
    r.take_log();
    // A new colour register shows without any pixel stored.
    r.pc.adapter().dac[4] = {63, 32, 0};
    r.host.present_if_changed(r.pc);
    EXPECT_EQ(r.take_log(), "present ");
    EXPECT_EQ(pixel(r.page.last, 1, 0), (std::array<std::uint8_t, 4>{255, 130, 0, 255}));
}

TEST(WebHost, TheEndBlanksTheCanvasAndTheNextScreenIsShownAgain) {
    Rig r;
    r.host.present_if_changed(r.pc);
    r.pc.set_video_mode(machine::kTextMode);
    EXPECT_EQ(r.take_log(), "present blank ");
}

TEST(WebHost, FilesAreKeptInMemoryAndOfferedWhenClosed) {
    Rig r;
    int a = -1, b = -1;
    ASSERT_EQ(r.host.file_create("ulpa.bas", a), 0);
    ASSERT_EQ(r.host.file_create("other.txt", b), 0);
    EXPECT_NE(a, b);
    EXPECT_GE(a, 5);  // DOS's own devices keep 0..4
    const std::string line = "10 SCREEN 12\r\n";
    std::size_t written = 0;
    ASSERT_EQ(r.host.file_write(a, reinterpret_cast<const std::uint8_t*>(line.data()), line.size(), written), 0);
    EXPECT_EQ(written, line.size());
    ASSERT_EQ(r.host.file_write(a, reinterpret_cast<const std::uint8_t*>("\x1a\x00\xff"), 3, written), 0);
    EXPECT_EQ(r.take_log(), "");  // nothing is offered before the close
    ASSERT_EQ(r.host.file_close(a), 0);
    ASSERT_EQ(r.page.downloads.size(), 1u);
    EXPECT_EQ(r.page.downloads[0].name, "ulpa.bas");
    EXPECT_EQ(r.page.downloads[0].bytes, line + std::string("\x1a\x00\xff", 3));
    // A file created again starts empty.
    ASSERT_EQ(r.host.file_create("ulpa.bas", a), 0);
    ASSERT_EQ(r.host.file_close(a), 0);
    ASSERT_EQ(r.page.downloads.size(), 2u);
    EXPECT_EQ(r.page.downloads[1].bytes, "");
}

TEST(WebHost, HandlesThatAreNotOpenAreRefused) {
    Rig r;
    int h = -1;
    ASSERT_EQ(r.host.file_create("ulpa.bas", h), 0);
    ASSERT_EQ(r.host.file_close(h), 0);
    std::size_t written = 9;
    for (int bad : {h, 0, 4, -1, 5 + 8, 1000}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(r.host.file_write(bad, reinterpret_cast<const std::uint8_t*>("x"), 1, written), 6);
        EXPECT_EQ(written, 0u);
        EXPECT_EQ(r.host.file_close(bad), 6);
    }
}

TEST(WebHost, TooManyOpenFiles) {
    Rig r;
    int h = -1;
    for (int i = 0; i < 8; ++i) ASSERT_EQ(r.host.file_create("f", h), 0);
    EXPECT_EQ(r.host.file_create("f", h), 4);
    ASSERT_EQ(r.host.file_close(7), 0);
    EXPECT_EQ(r.host.file_create("f", h), 0);
    EXPECT_EQ(h, 7);
}

TEST(WebHost, TranscriptReadsAsText) {
    EXPECT_EQ(hosts::web::readable_transcript("\r\nIllegal function call\r\n\aHiirt\x84 ei l\x94ytynyt!\r\n"),
              "\nIllegal function call\nHiirtä ei löytynyt!\n");
}

// The page opens another picture while the editor waits: the program takes
// its normal end at once, whatever it waits for, and no further input reaches it.
TEST(WebHost, QuitEndsTheProgramAtItsNextWait) {
    struct Case {
        const char* name;
        std::vector<std::function<void(WebHost&)>> turns;
    };
    const std::vector<Case> cases = {
        {"waiting for the mouse", {[](WebHost& h) { h.mouse({100, 100, 0}); }, [](WebHost& h) { h.quit(); }}},
        {"at the point-size prompt",
         {[](WebHost& h) { h.key({'s', 31}); }, [](WebHost& h) { h.key({'5', 6}); }, [](WebHost& h) { h.quit(); }}},
        {"with keys still queued", {[](WebHost& h) {
             h.quit();
             h.key({'s', 31});
         }}},
    };
    for (const Case& c : cases) {
        Rig r;
        r.pc.set_video_mode(machine::kTextMode);
        r.page.script = true;
        for (const auto& turn : c.turns) r.page.turns.push_back([&r, turn] { turn(r.host); });
        int code = -1;
        ASSERT_NO_THROW(code = editor::run(r.pc, {})) << c.name;
        EXPECT_EQ(code, 0) << c.name;
        EXPECT_TRUE(r.page.turns.empty()) << c.name;
        EXPECT_TRUE(r.page.downloads.empty()) << c.name;
        EXPECT_EQ(r.page.log.substr(r.page.log.size() - 6), "blank ") << c.name;
    }
}

// The editor on the web host, driven the way the page drives it, against the
// same actions on the simulated PC.
TEST(WebHost, TheEditorRunsAsOnTheSimulator) {
    Rig r;
    r.pc.set_video_mode(machine::kTextMode);
    r.page.script = true;
    auto at = [&](int x, int y, std::uint16_t b) { r.page.turns.push_back([&r, x, y, b] { r.host.mouse({x, y, b}); }); };
    at(165, 20, 1);  // colour 4
    at(165, 20, 0);
    at(100, 100, 1);  // two cells
    at(110, 100, 1);
    at(110, 100, 0);
    at(300, 300, 0);
    r.page.turns.push_back([&r] { r.host.key({'x', 45}); });
    r.page.turns.push_back([&r] { r.host.key({27, 1}); });
    int code = -1;
    ASSERT_NO_THROW(code = editor::run(r.pc, {}));
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(r.page.turns.empty());
    EXPECT_EQ(r.page.log.substr(r.page.log.size() - 6), "blank ");

    const SimRun sim = run_editor(
        "mouse 165 20 1\npass\nmouse 165 20 0\npass\nmouse 100 100 1\npass\nmouse 110 100 1\npass\n"
        "mouse 110 100 0\npass\nmouse 300 300 0\npass\nkey x\npass\nkey Esc\npass 3\n");
    ASSERT_EQ(sim.exit_code, 0);
    // The last frame shown is the last picture; compare it pixel by pixel.
    for (int y = 0; y < machine::kScreenHeight; ++y)
        for (int x = 0; x < machine::kScreenWidth; ++x) {
            const std::uint32_t rgb = sim.pc->adapter().rgb(sim.pc->adapter().at(x, y));
            const auto p = pixel(r.page.last, x, y);
            ASSERT_EQ((std::array<std::uint8_t, 4>{static_cast<std::uint8_t>(rgb >> 16),
                                                   static_cast<std::uint8_t>(rgb >> 8),
                                                   static_cast<std::uint8_t>(rgb), 255}),
                      p)
                << "at " << x << "," << y;
        }
    EXPECT_EQ(r.pc.adapter().at(105, 105), 4);
    EXPECT_EQ(r.pc.adapter().at(115, 105), 4);
}

// The page shows the session: its title when the display opens and each
// time it changes, and the notice of a save, in the session's words, after
// the download it tells of.
TEST(WebHost, ThePageShowsTheSessionsTitleAndNotice) {
    Rig r;
    r.pc.set_video_mode(machine::kTextMode);
    r.page.script = true;
    session::Session session("ulpa", editor::record);
    session.edit_download("cat.bas");
    r.host.use_session(&session);
    auto turn = [&r](std::function<void()> f) { r.page.turns.push_back(std::move(f)); };
    auto at = [&](int x, int y, std::uint16_t b) { turn([&r, x, y, b] { r.host.mouse({x, y, b}); }); };
    at(105, 105, 1);
    at(105, 105, 0);
    turn([&r] { r.host.key({'s', 31}); });
    turn([&r] { r.host.key({'5', 6}); });
    turn([&r] { r.host.key({13, 28}); });
    at(300, 300, 0);
    turn([&r] { r.host.key({27, 1}); });
    editor::Start start;
    start.save_file = "cat.bas";
    ASSERT_EQ(editor::run(r.pc, start), 0);
    ASSERT_EQ(r.page.downloads.size(), 1u);
    std::vector<std::string> told;
    for (const std::string& t : r.page.told)
        told.push_back(std::regex_replace(t, std::regex("[0-2][0-9]:[0-5][0-9]"), "HH:MM"));
    EXPECT_EQ(told, (std::vector<std::string>{
                        "title cat.bas \u2014 ulpa", "title *cat.bas \u2014 ulpa",
                        "title cat.bas \u2014 saved HH:MM, point size 5 \u2014 ulpa",
                        "notice Saved cat.bas (" + std::to_string(r.page.downloads[0].bytes.size()) +
                            " bytes) with the point size 5 to the browser's downloads at HH:MM."}));
    EXPECT_FALSE(session.differs());
}

}  // namespace
}  // namespace ulpa::test
