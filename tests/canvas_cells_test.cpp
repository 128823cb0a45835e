// The picture read back from the screen past the editor's arrow, and the
// difference from the saved picture that the window marks in its title: on
// a screen made for the purpose, and through the whole editor, one look at
// every mouse sample as the window takes it.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "editor/start.h"
#include "hosts/canvas_cells.h"
#include "machine/dos_errors.h"
#include "machine/machine.h"

namespace ulpa::test {
namespace {

using hosts::Arrow;
using hosts::Cells;
using hosts::MouseState;
using hosts::SavedPicture;
using machine::Vga;

// Cell (c, r) in a colour of its own among its neighbours, never 0 or 15.
std::uint8_t cell_colour(int c, int r) { return static_cast<std::uint8_t>(1 + (c * 3 + r * 5) % 14); }

// The canvas in those colours, and the arrow's rectangle over it in the
// arrow's own two colours, where the screen has room for them.
Vga screen_with_arrow(Arrow a) {
    Vga vga;
    for (int y = hosts::kCanvasTop; y < machine::kScreenHeight; ++y)
        for (int x = 0; x < machine::kScreenWidth; ++x)
            vga.plot(x, y, cell_colour(x / 10, (y - hosts::kCanvasTop) / 10));
    for (int y = a.y; y < std::min(a.y + hosts::kArrowHeight, machine::kScreenHeight); ++y)
        for (int x = a.x; x < std::min(a.x + hosts::kArrowWidth, machine::kScreenWidth); ++x)
            vga.plot(x, y, (x + y) % 2 ? 15 : 0);
    return vga;
}

struct ReadCase {
    const char* name;
    int arrow_x, arrow_y;
    int column, row;
    bool hidden;  // the arrow covers the whole cell
};

class ReadCell : public testing::TestWithParam<ReadCase> {};

TEST_P(ReadCell, ReadsPastTheArrowOrSaysItCannot) {
    const ReadCase c = GetParam();
    const Arrow arrow = hosts::arrow_at(c.arrow_x, c.arrow_y);
    const Vga vga = screen_with_arrow(arrow);
    const std::optional<std::uint8_t> got = hosts::read_cell(vga, c.column, c.row, arrow);
    if (c.hidden) {
        EXPECT_FALSE(got.has_value());
    } else {
        ASSERT_TRUE(got.has_value());
        EXPECT_EQ(*got, cell_colour(c.column, c.row));
    }
}

// Cell (10, 6) is x 100..109, y 100..109; the arrow is 10 x 16.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadCell,
    testing::Values(ReadCase{"far_away", 300, 300, 10, 6, false},
                    ReadCase{"tip_on_the_corner", 100, 100, 10, 6, true},
                    // The arrow is taller than a cell: it hides the cell below its tip's too.
                    ReadCase{"tip_six_rows_above", 100, 94, 10, 6, true},
                    ReadCase{"tip_seven_rows_above", 100, 93, 10, 6, false},
                    ReadCase{"the_tips_own_cell_above", 100, 94, 10, 5, false},
                    ReadCase{"tip_one_column_right", 101, 100, 10, 6, false},
                    ReadCase{"right_neighbour_under_one_column", 101, 100, 11, 6, false},
                    ReadCase{"tip_one_row_down", 100, 101, 10, 6, false},
                    ReadCase{"cell_below_the_tips", 100, 101, 10, 7, false},
                    ReadCase{"last_cell_tip_on_its_corner", 630, 470, 63, 43, true},
                    ReadCase{"past_the_screens_corner", 900, 700, 63, 43, false},
                    ReadCase{"first_row_under_the_bar", 0, 30, 0, 0, false},
                    ReadCase{"first_row_hidden_from_the_bar", 0, 34, 0, 0, true}),
    [](const testing::TestParamInfo<ReadCase>& i) { return std::string(i.param.name); });

TEST(ReadCell, WithoutAnArrowAnyCellIsItsCorner) {
    const Vga vga = screen_with_arrow({1000, 1000});
    for (int r = 0; r < hosts::kRows; ++r)
        for (int c = 0; c < hosts::kColumns; ++c) EXPECT_EQ(hosts::read_cell(vga, c, r, std::nullopt), cell_colour(c, r));
}

// --- through the editor ------------------------------------------------------

// A mouse state for the next sample, or (save) the picture on the screen
// taken as saved at the next look, as the window does after a save.
struct Step {
    int x = 0, y = 0, buttons = 0;
    bool save = false;
};
Step at(int x, int y, int buttons = 0) { return {x, y, buttons, false}; }
const Step kSave{0, 0, 0, true};

// The editor's input as the window gives it: at each sample, a look at the
// screen with the state the previous sample reported, then the next state.
class WatchingHost : public machine::Host {
public:
    explicit WatchingHost(std::vector<Step> steps, const Cells& start) : steps_(std::move(steps)) {
        picture.start(start);
    }

    bool open_display(machine::Machine&) override { return true; }
    void close_display(const machine::Machine&) override {}
    void input(machine::Machine& pc, machine::Need need) override {
        if (need != machine::Need::MouseSample) throw machine::HostQuit{};
        picture.look(machine::video(pc), last_);
        if (save_) picture.saved();
        save_ = false;
        while (next_ < steps_.size() && steps_[next_].save) {
            save_ = true;
            ++next_;
        }
        // One more look after the last state, then the end, as on Esc.
        if (next_ == steps_.size()) throw machine::HostQuit{};
        const Step& s = steps_[next_++];
        last_ = {s.x, s.y, static_cast<std::uint16_t>(s.buttons)};
        machine::move_mouse(pc, s.x, s.y, last_.buttons);
    }
    int file_create(std::string_view, int&) override { return machine::dos::kAccessDenied; }
    int file_write(int, const std::uint8_t*, std::size_t, std::size_t& written) override {
        written = 0;
        return machine::dos::kAccessDenied;
    }
    int file_close(int) override { return machine::dos::kInvalidHandle; }
    void console_out(std::uint8_t) override {}
    void beep() override {}

    SavedPicture picture;

private:
    std::vector<Step> steps_;
    std::size_t next_ = 0;
    MouseState last_;
    bool save_ = false;
};

struct Paint {
    int column, row;
    std::uint8_t colour;
};

struct WatchCase {
    const char* name;
    std::vector<Step> steps;
    std::vector<Paint> opened;    // cells of the picture opened at the start (else black)
    std::vector<Paint> expected;  // the cells that differ from the opened picture at the end
    bool changed;                 // the picture differs from the one last saved
};

// Swatch 4 (red) and swatch 0 (black) picked on the palette bar, the button released.
const std::vector<Step> kRed = {at(165, 20, 1), at(165, 20)};
const std::vector<Step> kBlack = {at(5, 20, 1), at(5, 20)};
const std::vector<Step> kWhite = {at(625, 20, 1), at(625, 20)};

std::vector<Step> operator+(std::vector<Step> a, const std::vector<Step>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::vector<Step> drag_along_row_16() {
    std::vector<Step> s;
    for (int x = 100; x <= 200; x += 10) s.push_back(at(x, 200, 1));
    s.push_back(at(200, 200));
    return s;
}

class Watch : public testing::TestWithParam<WatchCase> {};

TEST_P(Watch, KnowsEveryCellAndWhetherThePictureChanged) {
    const WatchCase& c = GetParam();
    Cells start{};
    for (const Paint& p : c.opened) start[static_cast<std::size_t>(p.row)][static_cast<std::size_t>(p.column)] = p.colour;
    editor::Start how;
    if (!c.opened.empty()) how.picture = start;
    WatchingHost host(c.steps, start);
    machine::Machine pc(host);
    ASSERT_EQ(editor::run(pc, how), 0);

    Cells want = start;
    for (const Paint& p : c.expected) want[static_cast<std::size_t>(p.row)][static_cast<std::size_t>(p.column)] = p.colour;
    const Cells& got = host.picture.on_screen();
    for (int r = 0; r < hosts::kRows; ++r)
        for (int col = 0; col < hosts::kColumns; ++col)
            EXPECT_EQ(got[static_cast<std::size_t>(r)][static_cast<std::size_t>(col)],
                      want[static_cast<std::size_t>(r)][static_cast<std::size_t>(col)])
                << "cell " << col << ", " << r;
    EXPECT_EQ(host.picture.changed(), c.changed);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Watch,
    testing::Values(
        WatchCase{"nothing_painted", {at(300, 300), at(100, 100), at(100, 100, 2)}, {}, {}, false},
        // The arrow hides the very cell it paints: its colour is the strip's.
        WatchCase{"tip_on_a_corner_paints_the_hidden_cell", kRed + std::vector{at(100, 100, 1), at(100, 100)},
                  {}, {{10, 6, 4}}, true},
        // Seen while painted, then hidden by an arrow that did not paint it.
        WatchCase{"hidden_after_the_paint_keeps_its_colour",
                  kRed + std::vector{at(105, 105, 1), at(105, 105), at(100, 96)}, {}, {{10, 6, 4}}, true},
        // Both buttons do nothing, not even on the cell the arrow comes to hide:
        // only the left one alone paints.
        WatchCase{"both_buttons_onto_a_hidden_cell",
                  kRed + std::vector{at(105, 105, 1), at(105, 105), kWhite[0], kWhite[1], at(100, 100, 3),
                                     at(100, 100)},
                  {}, {{10, 6, 4}}, true},
        WatchCase{"painted_back_as_saved_is_no_change",
                  kRed + std::vector{at(100, 100, 1), at(100, 100)} + kBlack + std::vector{at(100, 100, 1), at(100, 100)},
                  {}, {}, false},
        WatchCase{"the_last_cell_at_the_screens_corner",
                  kRed + std::vector{at(630, 470, 1), at(630, 470), at(700, 500)}, {}, {{63, 43, 4}}, true},
        WatchCase{"a_drag", drag_along_row_16(), {},
                  {{10, 16, 15}, {11, 16, 15}, {12, 16, 15}, {13, 16, 15}, {14, 16, 15}, {15, 16, 15},
                   {16, 16, 15}, {17, 16, 15}, {18, 16, 15}, {19, 16, 15}, {20, 16, 15}},
                  true},
        // An opened picture is the saved one: its own colour painted on it changes nothing.
        WatchCase{"opened_picture_painted_in_its_own_colour",
                  std::vector{at(105, 145, 2), at(105, 145), at(300, 140, 1), at(300, 140)},
                  {{10, 10, 4}, {30, 10, 4}}, {}, false},
        WatchCase{"opened_picture_painted_over",
                  std::vector{at(105, 145, 2), at(105, 145), at(200, 200, 1), at(200, 200)},
                  {{10, 10, 4}}, {{20, 16, 4}}, true},
        WatchCase{"saved_then_left_alone", kRed + std::vector{at(100, 100, 1), at(100, 100), kSave, at(300, 300)},
                  {}, {{10, 6, 4}}, false},
        WatchCase{"saved_then_painted_over",
                  kRed + std::vector{at(100, 100, 1), at(100, 100), kSave} + kWhite +
                      std::vector{at(100, 100, 1), at(100, 100)},
                  {}, {{10, 6, 15}}, true},
        WatchCase{"saved_then_painted_over_and_back",
                  kRed + std::vector{at(100, 100, 1), at(100, 100), kSave} + kWhite +
                      std::vector{at(100, 100, 1), at(100, 100)} + kRed + std::vector{at(100, 100, 1), at(100, 100)},
                  {}, {{10, 6, 4}}, false}),
    [](const testing::TestParamInfo<WatchCase>& i) { return std::string(i.param.name); });

// A pass that stores no pixel costs the look nothing: the same answer, and
// the change record is not even read again.
TEST(Watch, ALookWithoutNewStoresReadsNothing) {
    Vga vga = screen_with_arrow({1000, 1000});
    SavedPicture picture;
    picture.start(Cells{});
    picture.look(vga, {1000, 1000, 0});
    EXPECT_TRUE(picture.changed());
    // The screen goes black behind the record's back: no store was counted,
    // so the look keeps what it knew.
    vga.pixels.fill(0);
    picture.look(vga, {1000, 1000, 0});
    EXPECT_TRUE(picture.changed());
    vga.plot(0, 40, 0);  // one store, and the record still covers the whole screen
    picture.look(vga, {1000, 1000, 0});
    EXPECT_FALSE(picture.changed());
}

}  // namespace
}  // namespace ulpa::test
