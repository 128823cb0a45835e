// What the viewer draws for a picture program: the boxes of its arithmetic in
// single precision, clipped, later over earlier, and the stop at Overflow.
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "machine/null_host.h"
#include "tests/viewer_fixture.h"
#include "viewer/draw.h"
#include "picture/reader.h"

namespace ulpa::test {
namespace {

using Screen = std::array<std::uint8_t, 640 * 480>;

picture::PictureProgram program_of(float p, const Colours& colours = pattern_colours()) {
    picture::PictureProgram program;
    program.point_size = p;
    for (int r = 0; r < 44; ++r)
        for (int c = 0; c < 64; ++c)
            program.colours[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)] = static_cast<std::uint8_t>(colours[r][c]);
    return program;
}

struct Viewed {
    machine::NullHost host;
    machine::Machine pc{host};
    viewer::ViewResult result;
    int at(int x, int y) const { return pc.adapter().at(x, y); }
};

std::unique_ptr<Viewed> view(float p, const Colours& colours = pattern_colours()) {
    auto v = std::make_unique<Viewed>();
    v->result = viewer::run_viewer(v->pc, program_of(p, colours), false);
    EXPECT_TRUE(v->result.shown);
    return v;
}

// The boxes worked out on their own: every operation of the program's
// expressions rounded to single, each corner to the nearest integer (halves to
// even), clipped, drawn in order. Only for sizes that overflow nowhere.
Screen expected_screen(float p, const Colours& colours) {
    Screen s{};
    for (int r = 0; r < 44; ++r)
        for (int c = 0; c < 64; ++c) {
            const float x = static_cast<float>(c), y = static_cast<float>(r);
            const float x1 = x * p, y1 = y * p;
            const float x_next = x + 1.0f, y_next = y + 1.0f;
            const float x_far = x_next * p, y_far = y_next * p;
            const float x2 = x_far - 1.0f, y2 = y_far - 1.0f;
            const long a = std::lrint(x1), b = std::lrint(x2), t = std::lrint(y1), u = std::lrint(y2);
            const long left = std::max(std::min(a, b), 0L), right = std::min(std::max(a, b), 639L);
            const long top = std::max(std::min(t, u), 0L), bottom = std::min(std::max(t, u), 479L);
            for (long py = top; py <= bottom; ++py)
                for (long px = left; px <= right; ++px)
                    s[static_cast<std::size_t>(py * 640 + px)] = static_cast<std::uint8_t>(colours[r][c]);
        }
    return s;
}

void expect_screen(const Viewed& v, const Screen& expected) {
    int wrong = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            const int want = expected[static_cast<std::size_t>(y * 640 + x)];
            if (v.at(x, y) != want && ++wrong <= 5)
                ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << v.at(x, y) << ", expected " << want;
        }
    EXPECT_EQ(wrong, 0);
}

int lit_pixels(const Viewed& v) {
    int n = 0;
    for (std::uint8_t px : v.pc.adapter().pixels) n += px != 0;
    return n;
}

TEST(ViewPicture, SizeTenIsTheCanvasAtTheTopOfTheScreen) {
    const Colours colours = pattern_colours();
    auto v = view(10);
    EXPECT_TRUE(v->result.outcome.complete);
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            ASSERT_EQ(v->at(x, y), y < 440 ? colours[y / 10][x / 10] : 0) << x << "," << y;
    // On a black screen through the default palette.
    for (int i = 0; i < 16; ++i) EXPECT_EQ(v->pc.adapter().dac[v->pc.adapter().attribute[i]], machine::kDefaultPalette[i]) << i;
}

TEST(ViewPicture, SizeOneIsOnePixelACell) {
    const Colours colours = pattern_colours();
    auto v = view(1);
    for (int r = 0; r < 44; ++r)
        for (int c = 0; c < 64; ++c) ASSERT_EQ(v->at(c, r), colours[r][c]) << c << "," << r;
    EXPECT_EQ(lit_pixels(*v), 64 * 44);
    expect_screen(*v, expected_screen(1, colours));
}

TEST(ViewPicture, SizeTwoAndAHalfRoundsCornersHalvesToEven) {
    const Colours colours = pattern_colours();
    auto v = view(2.5f);
    expect_screen(*v, expected_screen(2.5f, colours));
    // Across: cell 0 covers 0..2 (1.5 goes to 2), cell 1 2..4 (2.5 goes to 2)
    // over it, cell 2 5..6 (6.5 goes to 6), cell 3 8..9 (7.5 goes to 8): pixel
    // 7 is left black, and so is every tenth pixel after it, down as across.
    EXPECT_EQ(v->at(0, 0), colours[0][0]);
    EXPECT_EQ(v->at(2, 0), colours[0][1]);
    EXPECT_EQ(v->at(6, 0), colours[0][2]);
    EXPECT_EQ(v->at(8, 0), colours[0][3]);
    EXPECT_EQ(v->at(159, 109), colours[43][63]);
    for (int k = 0; k < 16; ++k) {
        EXPECT_EQ(v->at(7 + 10 * k, 30), 0) << k;
        EXPECT_EQ(v->at(30, 7 + 10 * k), 0) << k;
    }
    EXPECT_EQ(v->at(160, 0), 0);
    EXPECT_EQ(v->at(0, 110), 0);
}

TEST(ViewPicture, SizeZeroLeavesTheLastCellInTheCorner) {
    // Every box runs from (0, 0) to (-1, -1): clipped, the corner pixel.
    const Colours colours = pattern_colours();
    auto v = view(0);
    EXPECT_TRUE(v->result.outcome.complete);
    EXPECT_EQ(v->at(0, 0), colours[43][63]);
    EXPECT_EQ(lit_pixels(*v), 1);
    expect_screen(*v, expected_screen(0, colours));
}

TEST(ViewPicture, NegativeSizeDrawsOnlyWhatReachesTheScreen) {
    const Colours colours = pattern_colours();
    auto v = view(-1);
    EXPECT_TRUE(v->result.outcome.complete);
    EXPECT_EQ(v->at(0, 0), colours[0][0]);
    EXPECT_EQ(lit_pixels(*v), 1);
    expect_screen(*v, expected_screen(-1, colours));
}

TEST(ViewPicture, CornersComeFromSinglePrecision) {
    // 15 * .1 is 1.5 in single precision, not 1.50000002: the box of cell 14
    // ends at 0.5, which goes to 0, so the corner pixel is cell (14, 14)'s.
    // Worked in double precision it would be cell (13, 13)'s.
    const Colours colours = pattern_colours();
    auto v = view(0.1f);
    EXPECT_EQ(v->at(0, 0), colours[14][14]);
    EXPECT_NE(colours[14][14], colours[13][13]);
    expect_screen(*v, expected_screen(0.1f, colours));
}

TEST(ViewPicture, OddSizesMatchTheArithmetic) {
    const Colours colours = pattern_colours();
    for (float p : {3.3f, 7.0f, 9.99f, 12.5f, -0.6f, 0.5f}) {
        SCOPED_TRACE(p);
        auto v = view(p);
        EXPECT_TRUE(v->result.outcome.complete);
        expect_screen(*v, expected_screen(p, colours));
    }
}

struct OverflowCase {
    float p;
    int column, row;  // the box that stops the drawing
    int corner;       // what pixel (0, 0) holds then
    int lit;          // pixels drawn before it
};

TEST(ViewPicture, OverflowStopsTheDrawingAndKeepsWhatWasDrawn) {
    const Colours colours = pattern_colours();
    for (const OverflowCase& c : {
             // 33 * 1000 - 1 is beyond 32767; the first box fills the screen.
             OverflowCase{1000, 32, 0, colours[0][0], 640 * 480},
             OverflowCase{-1000, 32, 0, colours[0][0], 1},
             // The first box's far corner is already beyond.
             OverflowCase{1e20f, 0, 0, 0, 0},
             // The first box ends at 32767 exactly; the next one starts beyond.
             OverflowCase{32768, 1, 0, colours[0][0], 640 * 480},
             // Halves go to even at the edge too: 32767.5 is 32768, beyond,
             // while 32766.5 is 32766.
             OverflowCase{32768.5f, 0, 0, 0, 0},
             OverflowCase{32767.5f, 1, 0, colours[0][0], 640 * 480},
         }) {
        SCOPED_TRACE(c.p);
        auto v = view(c.p);
        EXPECT_EQ(v->result.outcome, (viewer::DrawOutcome{false, c.column, c.row}));
        EXPECT_EQ(v->at(0, 0), c.corner);
        EXPECT_EQ(lit_pixels(*v), c.lit);
    }
}

TEST(ViewPicture, ReportsTheOutcomeBeforeWaitingForAKey) {
    machine::NullHost host;
    machine::Machine pc(host);
    int calls = 0;
    viewer::DrawOutcome seen;
    const auto result = viewer::run_viewer(pc, program_of(1000), true, [&](const viewer::DrawOutcome& o) {
        ++calls;
        seen = o;
        EXPECT_EQ(pc.adapter().at(639, 479), pattern_colours()[0][0]);  // already drawn
    });
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(seen, result.outcome);
    EXPECT_FALSE(result.outcome.complete);
}

class NoDisplay : public machine::NullHost {
public:
    bool open_display(machine::Machine&) override { return false; }
};

TEST(ViewPicture, WithoutADisplayNothingIsShown) {
    NoDisplay host;
    machine::Machine pc(host);
    const auto result = viewer::run_viewer(pc, program_of(10), false);
    EXPECT_FALSE(result.shown);
    for (std::uint8_t px : pc.adapter().pixels) ASSERT_EQ(px, 0);
}

}  // namespace
}  // namespace ulpa::test
