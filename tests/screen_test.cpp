// The graphics screen's primitives: clipping, real coordinates, the block
// buffer and the failures that end the program.
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <regex>
#include <span>
#include <string>

#include "runtime/program.h"
#include "runtime/screen.h"
#include "tests/harness.h"

namespace ulpa::test {
namespace {

using namespace runtime;

// Counts over the whole screen, not just where the drawing should be, so a pixel that lands in the
// wrong place changes the result.
int count_colour(const SimRun& r, int colour) {
    int n = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) n += r.pixel(x, y) == colour;
    return n;
}

TEST(SetScreenMode, BlackScreenDefaultPaletteCursorHome) {
    SimRun r = run_in_graphics_mode([] {});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(count_colour(r, 0), 640 * 480);
    const auto& vga = r.pc->adapter();
    // A colour number passes through two tables: attribute picks a DAC entry, and that entry holds
    // the colour. Following both checks the colour that is seen, wherever in the DAC it is kept.
    for (int i = 0; i < 16; ++i) EXPECT_EQ(vga.dac[vga.attribute[i]], machine::kDefaultPalette[i]) << i;
    EXPECT_EQ(vga.rgb(6), 0xAA5500u);   // brown, not dark yellow
    EXPECT_EQ(vga.rgb(8), 0x555555u);
    EXPECT_EQ(vga.rgb(15), 0xFFFFFFu);
}

// The first four numbers are passed to fill_rectangle unchanged. The box includes its right and
// bottom edges.
struct FillCase {
    int x1, y1, x2, y2;
    int left, top, right, bottom;  // the expected filled box; left > right for none
};

class FillRectangle : public testing::TestWithParam<FillCase> {};

// The count shows that nothing is missing or spilled, and two opposite corners tie the box to its
// place. For {600, 0, 640, 39} the clipped box is x 600..639, y 0..39, so 40 * 40 = 1600 pixels.
TEST_P(FillRectangle, FillsExactlyTheClippedBox) {
    const FillCase c = GetParam();
    SimRun r = run_in_graphics_mode([c] { fill_rectangle(c.x1, c.y1, c.x2, c.y2, 9); });
    ASSERT_EQ(r.exit_code, 0);
    int expected = c.left > c.right ? 0 : (c.right - c.left + 1) * (c.bottom - c.top + 1);
    EXPECT_EQ(count_colour(r, 9), expected);
    if (expected) {
        EXPECT_EQ(r.pixel(c.left, c.top), 9);
        EXPECT_EQ(r.pixel(c.right, c.bottom), 9);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, FillRectangle,
                         testing::Values(FillCase{600, 0, 640, 39, 600, 0, 639, 39},
                                         FillCase{640, 39, 600, 0, 600, 0, 639, 39},  // corners exchanged
                                         FillCase{700, 10, 800, 20, 1, 0, 0, 0},      // wholly off
                                         FillCase{-5, -5, -1, 10, 1, 0, 0, 0},
                                         FillCase{-5, 470, 3, 900, 0, 470, 3, 479},
                                         FillCase{5, 5, 5, 5, 5, 5, 5, 5}));

// Rounding halves up would fill x 11..13 on rows 12 and 13, and truncating would fill x 10..12 on
// rows 11 and 12. Both give six pixels, so the count of three tells them from ties to even.
TEST(FillRectangle, RealCornersRoundHalvesToEven) {
    SimRun r = run_in_graphics_mode([] { fill_rectangle(Real{10.5f}, Real{11.5f}, Real{12.5f}, Real{12.5f}, 3); });
    // 10.5 -> 10, 11.5 -> 12, 12.5 -> 12: x 10..12 on row 12 alone.
    EXPECT_EQ(count_colour(r, 3), 3);
    EXPECT_EQ(r.pixel(10, 12), 3);
    EXPECT_EQ(r.pixel(12, 12), 3);
}

TEST(ToInteger, NearestWithTiesToEven) {
    std::vector<std::pair<float, int>> cases = {{10.5f, 10}, {11.5f, 12}, {-2.5f, -2}, {2.4999f, 2},
                                                {-0.5f, 0},  {32767.4f, 32767}, {-32768.f, -32768}};
    std::vector<int> got;
    // The lambda captures nothing and reaches the two local vectors through static pointers. They
    // are set again on each run of the test and are used only while the vectors are alive.
    static std::vector<std::pair<float, int>>* all = &cases;
    static std::vector<int>* out = &got;
    run_in_graphics_mode([] {
        for (auto [v, want] : *all) out->push_back(to_integer(v));
    });
    // Had the program ended part way through, got would be shorter than cases, and the loop below
    // would read past its end.
    ASSERT_EQ(got.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(got[i], cases[i].second) << cases[i].first;
}

TEST(PixelOffScreen, SetSkipsAndReadGivesMinusOne) {
    static std::vector<int> reads;
    // A static vector outlives the test, so a repeated run in the same process would otherwise
    // begin with old readings.
    reads.clear();
    SimRun r = run_in_graphics_mode([] {
        // If the column were not checked, x 640 on row 10 would land in a row-by-row screen at (0,
        // 11). The count of colour 5 over the whole screen would find it there.
        set_pixel(640, 10, 5);
        set_pixel(5, 480, 5);
        set_pixel(Real{-0.6f}, Real{3.f}, 5);
        // Colour 7 in the last pixel makes a real reading there different from both black, 0, and
        // the off-screen answer, -1.
        fill_rectangle(639, 479, 639, 479, 7);
        for (auto [x, y] : {std::pair{640, 0}, {0, -1}, {639, 479}, {0, 0}}) reads.push_back(read_pixel(x, y));
        reads.push_back(read_pixel(Real{639.4f}, Real{479.5f}));  // 479.5 -> 480: off
    });
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(count_colour(r, 5), 0);
    EXPECT_EQ(reads, (std::vector<int>{-1, -1, 7, 0, -1}));
}

// The call is a plain function pointer, so the lambdas in the table can't capture; the buffers
// they share are at namespace scope.
struct FailCase {
    const char* name;
    void (*call)();
    const char* message;
};

class FatalPrimitive : public testing::TestWithParam<FailCase> {};

// The scripted key answers the report's wait for one. The transcript is compared from its first
// byte, so nothing may be printed before the report; the address is left to FailureReport.
TEST_P(FatalPrimitive, EndsWithTheReportAndExit255) {
    const FailCase c = GetParam();
    SimRun r = run_in_graphics_mode(c.call, "key x\n");
    EXPECT_EQ(r.exit_code, 255);
    std::string head = std::string("\r\n") + c.message + " in line 0 of module ULPA     at address ";
    EXPECT_EQ(r.transcript.substr(0, head.size()), head);
    EXPECT_NE(r.transcript.find("\r\n\r\nHit any key to return to system\r\n"), std::string::npos);
}

// A 10 x 16 block takes 4 + 16 * 4 * 2 = 132 bytes. The small buffer is one byte short, while the
// big one has room to spare, so with it a refusal comes from the position and not from the size.
std::array<std::uint8_t, 374> big;
std::array<std::uint8_t, 131> small;

// The real values lie just outside -32768..32767 after rounding: 32767.5 ties to the even 32768,
// and -32768.6 goes to -32769. NaN has no nearest integer and ends in the same way.
const FailCase kFailCases[] = {
        FailCase{"RealAbove", [] { set_pixel(Real{32767.5f}, Real{0.f}, 1); }, "Overflow"},
        FailCase{"RealBelow", [] { fill_rectangle(Real{0.f}, Real{-32768.6f}, Real{1.f}, Real{1.f}, 1); }, "Overflow"},
        FailCase{"RealNaN", [] { read_pixel(Real{0.f}, Real{__builtin_nanf("")}); }, "Overflow"},
        FailCase{"SmallBuffer", [] { save_block(0, 0, 9, 15, small); }, "Illegal function call"},
        // A block not wholly on the screen is refused, not clipped.
        FailCase{"SaveBeyondTheRight", [] { save_block(635, 100, 644, 115, big); }, "Illegal function call"},
        FailCase{"SaveAboveTheTop", [] { save_block(0, -1, 9, 14, big); }, "Illegal function call"},
        FailCase{"RestoreRight",
                 [] {
                     // The block is ten columns wide, so at x 631 its last column would be 640,
                     // one past the edge.
                     save_block(0, 0, 9, 15, big);
                     restore_block(631, 100, big);
                 },
                 "Illegal function call"},
        FailCase{"RestoreBottom",
                 [] {
                     // With sixteen rows from y 465, the last would be row 480, one below the
                     // screen.
                     save_block(0, 0, 9, 15, big);
                     restore_block(100, 465, big);
                 },
                 "Illegal function call"},
};

INSTANTIATE_TEST_SUITE_P(Cases, FatalPrimitive, testing::ValuesIn(kFailCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The report's code address depends on the message alone, whichever call
// failed, and each message has its own: four upper-case hexadecimal digits, a
// colon and four more.
TEST(FailureReport, AddressIsFixedForEachMessage) {
    std::map<std::string, std::string> address_of;
    for (const FailCase& c : kFailCases) {
        SimRun r = run_in_graphics_mode(c.call, "key x\n");
        const std::string head = std::string("\r\n") + c.message + " in line 0 of module ULPA     at address ";
        ASSERT_EQ(r.transcript.substr(0, head.size()), head) << c.name;
        const std::string address = r.transcript.substr(head.size(), 9);
        EXPECT_TRUE(std::regex_match(address, std::regex("[0-9A-F]{4}:[0-9A-F]{4}"))) << c.name << ": " << address;
        // emplace keeps an address already stored for the message, so later cases are compared
        // with the first one seen.
        const auto [known, first] = address_of.emplace(c.message, address);
        EXPECT_EQ(known->second, address) << c.name;
    }
    // A case with a third message needs this count changed.
    ASSERT_EQ(address_of.size(), 2u);
    EXPECT_NE(address_of["Overflow"], address_of["Illegal function call"]);
}

TEST(Block, LayoutIsWidthHeightThenPlanesPerRow) {
    static std::array<std::uint8_t, 374> buf;
    buf.fill(0xEE);
    run_in_graphics_mode([] {
        // A 10 x 2 block: row 0 has colour 5 (planes 0 and 2) at column 0 and
        // colour 8 (plane 3) at column 9; row 1 is colour 15 throughout.
        set_pixel(100, 50, 5);
        set_pixel(109, 50, 8);
        fill_rectangle(100, 51, 109, 51, 15);
        save_block(109, 51, 100, 50, buf);  // corners in any order
    });
    // The leftmost pixel is the highest bit. Column 9 is bit 6 of the second byte, hence 0x40 in
    // plane 3, and ten set pixels make 0xFF, 0xC0.
    const std::vector<std::uint8_t> want = {
        10, 0, 2, 0,                                      // w, h
        0x80, 0x00, 0x00, 0x00, 0x80, 0x00, 0x00, 0x40,  // row 0: planes 0..3, two bytes each
        0xFF, 0xC0, 0xFF, 0xC0, 0xFF, 0xC0, 0xFF, 0xC0,  // row 1
    };
    EXPECT_EQ(std::vector<std::uint8_t>(buf.begin(), buf.begin() + want.size()), want);
    EXPECT_EQ(buf[want.size()], 0xEE);  // nothing past the block
    EXPECT_EQ(block_size(10, 16), 132u);
}

// Blocks that end at the bottom row and the right edge, cut in every way a
// group of eight pixels can be cut, read back plane by plane. Under the asan
// preset every pixel read is bounds-checked, so a read past the end of video
// memory stops the test.
TEST(Block, SavesBlocksAtTheBottomRightCorner) {
    struct Corner {
        int left, top;  // to (639, 479)
    };
    // Room for the header, sixteen rows of four planes at 80 bytes each, and one guard byte. A
    // corner with more rows may need a larger buffer.
    static std::array<std::uint8_t, 4 + 16 * 4 * 80 + 1> buf;
    for (Corner c : {Corner{639, 479}, Corner{630, 464}, Corner{625, 479}, Corner{632, 470}, Corner{0, 479},
                     Corner{1, 470}}) {
        // The assignment is separate because a static's initialiser runs once, which would leave
        // the first corner in place for all the later ones.
        static Corner at;
        at = c;
        buf.fill(0xEE);
        const std::size_t w = static_cast<std::size_t>(640 - c.left), h = static_cast<std::size_t>(480 - c.top);
        const std::size_t stride = (w + 7) / 8, size = block_size(static_cast<int>(w), static_cast<int>(h));
        SimRun r = run_in_graphics_mode([] {
            // Sixteen neighbouring pixels in a row have sixteen different colours, since 7 and 16
            // share no factor. A block read a few columns off therefore can't match.
            for (int y = at.top; y < 480; ++y)
                for (int x = at.left; x < 640; ++x) set_pixel(x, y, (x * 7 + y * 3) % 16);
            save_block(639, 479, at.left, at.top, std::span(buf).first(block_size(640 - at.left, 480 - at.top)));
        });
        ASSERT_EQ(r.exit_code, 0) << c.left << "," << c.top;
        EXPECT_EQ(buf[0] | buf[1] << 8, static_cast<int>(w));
        EXPECT_EQ(buf[2] | buf[3] << 8, static_cast<int>(h));
        // The columns run to the end of the last byte, so the unused bits are checked too: a width
        // of 10 gives a stride of 2, and columns 10..15 must be 0.
        for (std::size_t row = 0; row < h; ++row)
            for (std::size_t col = 0; col < stride * 8; ++col) {
                int colour = 0;
                // For width 10, row 1, plane 2 and column 9, the byte is 4 + 8 + 4 + 1 = 17 and
                // the bit is 6; if set, it adds 4 to the colour.
                for (std::size_t plane = 0; plane < 4; ++plane)
                    colour |= (buf[4 + row * 4 * stride + plane * stride + col / 8] >> (7 - col % 8) & 1) << plane;
                const int x = c.left + static_cast<int>(col), y = c.top + static_cast<int>(row);
                ASSERT_EQ(colour, col < w ? (x * 7 + y * 3) % 16 : 0) << "block from " << c.left << "," << c.top
                                                                      << ": row " << row << ", column " << col;
            }
        EXPECT_EQ(buf[size], 0xEE);
    }
}

TEST(Block, RestoreCopiesAsIsAndMayBeRepeated) {
    static std::array<std::uint8_t, 132> buf;  // exactly enough for 10 x 16
    SimRun r = run_in_graphics_mode([] {
        // Each row has its own colour, so a shifted row or exchanged planes would show. Row 0 is
        // black and must replace the colour 12 beneath it, not let it through.
        for (int i = 0; i < 16; ++i) fill_rectangle(0, i, 9, i, i);
        save_block(0, 0, 9, 15, buf);
        fill_rectangle(300, 200, 320, 220, 12);
        restore_block(305, 205, buf);
        // This overwrites the 10 x 16 block, so it must follow the restore at (305, 205). The new
        // one needs 4 + 16 * 4 = 68 bytes and ends exactly at column 639, which is allowed.
        save_block(635, 100, 639, 115, buf);  // 5 x 16 at the right edge
        restore_block(635, 100, buf);
        restore_block(635, 100, buf);
    });
    ASSERT_EQ(r.exit_code, 0);
    for (int row = 0; row < 16; ++row)
        for (int col = 0; col < 10; ++col) ASSERT_EQ(r.pixel(305 + col, 205 + row), row) << row << "," << col;
    // The columns on either side of the restored x 305..314 keep the background.
    EXPECT_EQ(r.pixel(304, 205), 12);
    EXPECT_EQ(r.pixel(315, 205), 12);
}

}  // namespace
}  // namespace ulpa::test
