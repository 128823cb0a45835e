// The text beside the screen in full screen: how it wraps and where it goes
// in the room the picture leaves, and the characters drawn as the adapter's
// font has them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "machine/vga.h"
#include "hosts/sdl/layout.h"
#include "hosts/sdl/margin_text.h"

namespace {

using ulpa::hosts::sdl::adapter_text;
using ulpa::hosts::sdl::Area;
using ulpa::hosts::sdl::fit_text;
using ulpa::hosts::sdl::lay_out;
using ulpa::hosts::sdl::MarginText;
using Lines = std::vector<std::string>;

TEST(MarginText, WrapsAtBlanksAndBreaksPathsAfterASlash) {
    struct Case {
        const char* what;
        const char* text;
        Area area;
        int largest;
        bool clip;
        int scale;
        Lines lines;
        bool cut = false;
    };
    // 96 pixels wide: 10 characters at 1 with a blank's width clear of each side.
    const Case cases[] = {
        {"one line", "S or T saves", {0, 0, 1920, 60}, 1, false, 1, {"S or T saves"}},
        {"larger where there is room", "S or T saves", {0, 0, 1920, 100}, 2, false, 2, {"S or T saves"}},
        {"smaller where there is not", "S or T saves", {0, 0, 1920, 60}, 3, false, 1, {"S or T saves"}},
        {"wrapped", "S or T saves Esc ends", {0, 0, 96, 100}, 1, false, 1, {"S or T", "saves Esc", "ends"}},
        {"blanks run together", "a   b", {0, 0, 96, 100}, 1, false, 1, {"a b"}},
        {"a path", "saved /tmp/wshots/ulpa.bas", {0, 0, 96, 200}, 1, false, 1, {"saved", "/tmp/", "wshots/", "ulpa.bas"}},
        {"a word too long", "abcdefghijklmnop", {0, 0, 96, 100}, 1, false, 1, {"abcdefghij", "klmnop"}},
        {"lines of its own", "first\nsecond", {0, 0, 400, 60}, 1, false, 1, {"first", "second"}},
        {"no room for a line", "a", {0, 0, 96, 20}, 1, true, 0, {}},
        {"no room for a character", "a", {0, 0, 23, 100}, 1, true, 0, {}},
        {"too many lines", "one two three", {0, 0, 64, 48}, 1, false, 0, {}},
        {"too many lines, cut", "one two three", {0, 0, 64, 48}, 2, true, 1, {"one", "two"}, true},
    };
    for (const Case& c : cases) {
        const auto block = fit_text(c.text, c.area, c.largest, c.clip);
        EXPECT_EQ(block.scale, c.scale) << c.what;
        EXPECT_EQ(block.lines, c.lines) << c.what;
        EXPECT_EQ(block.cut, c.cut) << c.what;
        if (block.scale) {
            // Centred up and down.
            EXPECT_EQ(block.y, (c.area.height - block.height()) / 2) << c.what;
        }
    }
}

TEST(MarginText, AdapterTextIsCodePage437) {
    EXPECT_EQ(adapter_text("*cat.bas \u2014 saved 14:02"), "*cat.bas - saved 14:02");
    EXPECT_EQ(adapter_text("S \u00B7 T"), "S \xFA T");
    EXPECT_EQ(adapter_text("h\u00e4n"), "h\x84n");
    EXPECT_EQ(adapter_text("5 \u20AC\x01"), "5 ??");
    EXPECT_EQ(adapter_text("a\nb"), "a\nb");
}

// Above the screen as a title bar and the guide below it where the picture
// leaves room there; down its sides where it fills the height; and where it
// leaves none at all (a full screen of its own shape), room kept for them.
TEST(MarginText, GoesWhereThePictureLeavesRoom) {
    MarginText text;
    const std::vector<std::string> status = {"*ulpa.bas \u2014 saved 14:02, point size 5 \u2014 ulpa",
                                             "saved /home/me/pictures/ulpa.bas (8914 bytes) with the point size 5"};
    const std::string guide = "S or T saves \u00B7 Esc ends \u00B7 right button picks \u00B7 Alt+Enter or F11 full screen";
    ASSERT_TRUE(text.show(status, guide));
    EXPECT_FALSE(text.show(status, guide));

    const auto wide = lay_out(1920, 1080, false);  // 2x, 60 rows above and below
    auto p = text.place(wide, 1920, 1080);
    EXPECT_EQ(p.status_area, (Area{0, 0, 1920, 59}));
    EXPECT_EQ(p.status.lines.size(), 2u);
    EXPECT_EQ(p.guide_area, (Area{0, 1021, 1920, 59}));
    EXPECT_EQ(p.guide.lines.size(), 1u);
    EXPECT_EQ(text.room_needed(wide, 1920, 1080), 0);

    const auto tall = lay_out(1366, 768, false);  // the height filled, 171 columns each side
    p = text.place(tall, 1366, 768);
    EXPECT_EQ(p.status_area, (Area{0, 0, 170, 768}));
    EXPECT_EQ(p.guide_area, (Area{1196, 0, 170, 768}));
    EXPECT_GT(p.status.lines.size(), 2u);
    EXPECT_FALSE(p.status.cut);
    EXPECT_EQ(text.room_needed(tall, 1366, 768), 0);

    const auto filled = lay_out(1024, 768, false);
    EXPECT_EQ(text.place(filled, 1024, 768).status.scale, 0);
    const int room = text.room_needed(filled, 1024, 768);
    EXPECT_EQ(room, 3 * 16 + 1);  // two lines, half a line above and below, the frame
    const auto kept = lay_out(1024, 768, false, room);
    EXPECT_LE(kept.height, 768 - 2 * room);
    p = text.place(kept, 1024, 768);
    EXPECT_EQ(p.status_area.y, 0);
    EXPECT_EQ(p.status.lines.size(), 2u);
    EXPECT_FALSE(p.status.cut);
    EXPECT_EQ(p.guide.scale, 1);

    // On a display three times as tall as 720 lines, characters larger, as
    // far as the room above the picture allows: 2 of the 3.
    EXPECT_EQ(text.place(lay_out(3840, 2160, false), 3840, 2160).status.scale, 2);
}

// Each character as the adapter draws it: its glyph's bits, and nothing else.
TEST(MarginText, DrawsTheAdaptersGlyphs) {
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 800, 600, 32, SDL_PIXELFORMAT_RGB888);
    ASSERT_NE(surface, nullptr);
    SDL_FillRect(surface, nullptr, 0);
    MarginText text;
    text.show(std::vector<std::string>{"A\u00e4"}, "");
    const auto at = lay_out(800, 600, false);  // 1x at (80, 60)
    text.draw(surface, at);
    const auto p = text.place(at, 800, 600);
    ASSERT_EQ(p.status.scale, 1);
    const int left = (800 - 16) / 2, top = p.status_area.y + p.status.y;
    const auto* pixels = static_cast<const std::uint32_t*>(surface->pixels);
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 800; ++x) {
            bool ink = false;
            if (x >= left && x < left + 16 && y >= top && y < top + 16) {
                const auto& glyph = ulpa::machine::font_glyph(x < left + 8 ? 'A' : 0x84);
                ink = glyph[static_cast<std::size_t>(y - top)] & (0x80 >> ((x - left) % 8));
            }
            const std::uint32_t v = pixels[y * surface->pitch / 4 + x] & 0xFFFFFF;
            ASSERT_EQ(v, ink ? ulpa::hosts::sdl::kStatusRgb : 0u) << x << "," << y;
        }
    SDL_FreeSurface(surface);
}

}  // namespace
