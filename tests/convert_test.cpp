// Pictures in and out: the cells of any PNG as a picture program, and a
// picture program as a PNG of its cells; in-process for the rules, through
// ulpa-convert as a user runs it for the files, the messages and the exit codes.
#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "hosts/png_file.h"
#include "machine/vga.h"
#include "picture/colours.h"
#include "picture/from_image.h"
#include "picture/png_writer.h"
#include "picture/reader.h"
#include "picture/writer.h"
#include "tests/harness.h"
#include "ulpa_version.h"

namespace ulpa::test {
namespace {

using picture::Canvas;
using picture::ImageLayout;

// The arguments are passed on as one string, so a test that needs quotes writes them itself.
Command run_convert(const std::string& args) { return run_command(std::string(ULPA_CONVERT_BINARY) + " " + args); }

// --- images for the tests, written with libpng apart from the program -------

struct TestImage {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgba;  // 4 bytes a pixel
    // The image starts as opaque black unless fill says otherwise. The buffer gets its full size
    // before set writes into it.
    TestImage(int w, int h, std::uint32_t fill = 0xFF000000) : width(w), height(h), rgba(static_cast<std::size_t>(w * h) * 4) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) set(x, y, fill);
    }
    // 0xAARRGGBB
    void set(int x, int y, std::uint32_t argb) {
        // Pixels lie row by row from the top, and the bytes go in as red, green, blue, alpha
        // although the argument has alpha in its top byte. Nothing checks x and y against the
        // size.
        std::uint8_t* p = &rgba[static_cast<std::size_t>(y * width + x) * 4];
        p[0] = static_cast<std::uint8_t>(argb >> 16);
        p[1] = static_cast<std::uint8_t>(argb >> 8);
        p[2] = static_cast<std::uint8_t>(argb);
        p[3] = static_cast<std::uint8_t>(argb >> 24);
    }
    // Paints the square of pixels that belongs to one cell, with top as the number of pixel rows
    // above the first cell. With per_cell 10 and top 40, cell (2, 1) covers x 20 to 29 and y 50 to
    // 59.
    void fill_cell(int c, int r, int per_cell, std::uint32_t argb, int top = 0) {
        for (int y = 0; y < per_cell; ++y)
            for (int x = 0; x < per_cell; ++x) set(c * per_cell + x, top + r * per_cell + y, argb);
    }
};

std::uint32_t opaque(int colour) { return 0xFF000000 | picture::kColours[static_cast<std::size_t>(colour)]; }

enum class Kind { Rgb8, Rgba8, Rgb16, Gray8, Palette8Permuted, RgbInterlaced };

// `image` as a PNG of `kind`. Gray takes the red level; the permuted palette
// lists the sixteen colours backwards, so that index i holds colour 15 - i.
void write_test_png(const std::string& path, const TestImage& image, Kind kind) {
    FILE* f = std::fopen(path.c_str(), "wb");
    // A fatal assertion returns from this helper alone. The calling test goes on and then fails
    // where it uses the missing file.
    ASSERT_TRUE(f);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, f);
    const int type = kind == Kind::Rgba8                ? PNG_COLOR_TYPE_RGBA
                     : kind == Kind::Gray8              ? PNG_COLOR_TYPE_GRAY
                     : kind == Kind::Palette8Permuted   ? PNG_COLOR_TYPE_PALETTE
                                                        : PNG_COLOR_TYPE_RGB;
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height),
                 kind == Kind::Rgb16 ? 16 : 8, type,
                 kind == Kind::RgbInterlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (kind == Kind::Palette8Permuted) {
        png_color palette[16];
        for (int i = 0; i < 16; ++i) {
            const std::uint32_t rgb = picture::kColours[static_cast<std::size_t>(15 - i)];
            palette[i] = {static_cast<png_byte>(rgb >> 16), static_cast<png_byte>(rgb >> 8), static_cast<png_byte>(rgb)};
        }
        png_set_PLTE(png, info, palette, 16);
    }
    // Three-channel kinds drop the alpha byte, and the kinds with one channel store a level or an
    // index.
    const int channels = kind == Kind::Rgba8 ? 4 : kind == Kind::Gray8 || kind == Kind::Palette8Permuted ? 1 : 3;
    const int bytes = kind == Kind::Rgb16 ? 2 : 1;
    std::vector<std::vector<png_byte>> rows(static_cast<std::size_t>(image.height),
                                            std::vector<png_byte>(static_cast<std::size_t>(image.width * channels * bytes)));
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const std::uint8_t* p = &image.rgba[static_cast<std::size_t>(y * image.width + x) * 4];
            png_byte* out = &rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x * channels * bytes)];
            if (kind == Kind::Palette8Permuted) {
                // The palette is searched for the pixel's exact colour: light red, colour 12, is
                // written as index 3. The image must hold nothing but the sixteen colours, since
                // another one would keep index 0, which stands for white here.
                const std::uint32_t rgb = static_cast<std::uint32_t>(p[0]) << 16 | p[1] << 8 | p[2];
                int index = 0;
                for (int i = 0; i < 16; ++i)
                    if (picture::kColours[static_cast<std::size_t>(15 - i)] == rgb) index = i;
                out[0] = static_cast<png_byte>(index);
                continue;
            }
            for (int ch = 0; ch < channels; ++ch) {
                const std::uint8_t v = p[ch];
                // PNG stores 16-bit samples with the high byte first, but with both bytes equal
                // the order makes no difference.
                if (bytes == 2) {
                    out[ch * 2] = v;  // v * 257: the same level in 16 bits
                    out[ch * 2 + 1] = v;
                } else {
                    out[ch] = v;
                }
            }
        }
    }
    // libpng keeps these pointers and reads through them in png_write_png, so rows must stay alive
    // and unmoved until that call is done.
    std::vector<png_bytep> pointers;
    for (auto& row : rows) pointers.push_back(row.data());
    png_set_rows(png, info, pointers.data());
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&png, &info);
    // Closing flushes the file, which the caller reads back or hands to another process straight
    // after.
    std::fclose(f);
}

Canvas random_cells(unsigned seed) {
    // The standard fixes the output of mt19937, so a seed gives the same cells with any library.
    // The distributions have no such guarantee, hence the plain remainder, which is even for 16.
    std::mt19937 random(seed);
    Canvas cells{};
    for (auto& row : cells)
        for (auto& v : row) v = static_cast<std::uint8_t>(random() % 16);
    return cells;
}

// Draws a canvas the way the converter reads it, 64 x 44 cells of per_cell by per_cell pixels, so
// converting the result has to give back the same cells.
TestImage image_of(const Canvas& cells, int per_cell) {
    TestImage image(64 * per_cell, 44 * per_cell);
    for (int r = 0; r < 44; ++r)
        for (int c = 0; c < 64; ++c) image.fill_cell(c, r, per_cell, opaque(cells[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)]));
    return image;
}

// Runs the conversion and checks the layout it reports. Images of the wrong size or too large must
// come back as not taken, the other layouts as taken.
Canvas convert(const TestImage& image, picture::ImageOptions options = {}, ImageLayout expected = ImageLayout::Cells) {
    Canvas cells{};
    ImageLayout layout{};
    const bool taken = picture::cells_from_image(image.width, image.height, image.rgba, options, cells, layout);
    // These checks do not stop the test: the fatal kind needs a function that returns void, and
    // this one returns the cells.
    EXPECT_EQ(layout, expected);
    EXPECT_EQ(taken, expected != ImageLayout::WrongSize && expected != ImageLayout::TooLarge);
    return cells;
}

// Takes the column first, as coordinates are written in the tests, while the canvas itself is
// indexed by row first.
int cell(const Canvas& cells, int c, int r) { return cells[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)]; }

// --- the rules, in-process -----------------------------------------------------

TEST(ConvertColours, TheSixteenAreTheScreensOwn) {
    // The tests paint with kColours and expect indices back, so the table has to agree with what
    // the screen shows for the same index.
    for (std::size_t i = 0; i < 16; ++i)
        EXPECT_EQ(picture::kColours[i], machine::rgb_of(machine::kDefaultPalette[i])) << "colour " << i;
}

TEST(ConvertColours, NearColoursGoToTheNearestOfTheSixteen) {
    struct Case {
        std::uint32_t rgb;
        int colour;
    };
    // Each near one of the sixteen but off it; then what the plainer
    // distances get wrong: a 50 % grey (plain OKLab: cyan), a dark navy (RGB:
    // dark grey, CIELAB: black), an ochre (RGB: light red).
    const Case cases[] = {
        {0x0A0A0A, 0},  {0x0000B4, 1},  {0x08A008, 2},  {0x00A0B0, 3},  {0xB40000, 4},  {0xA008A8, 5},
        {0xA85A08, 6},  {0xB4B4B4, 7},  {0x5A5A5A, 8},  {0x5050F0, 9},  {0x50F050, 10}, {0x5AF5F5, 11},
        {0xF05A5A, 12}, {0xF55AF5, 13}, {0xF0F05A, 14}, {0xF5F5F5, 15}, {0x808080, 7},  {0x1A1A50, 1},
        {0xC08040, 6},
    };
    // At 64 x 44 a cell is a single pixel, so neither a majority nor an average comes between the
    // colour and its index. Case i sits in column i of the top row.
    TestImage image(64, 44);
    for (std::size_t i = 0; i < std::size(cases); ++i) image.set(static_cast<int>(i), 0, 0xFF000000 | cases[i].rgb);
    const Canvas cells = convert(image);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(cell(cells, static_cast<int>(i), 0), cases[i].colour) << std::hex << cases[i].rgb;
        // The same colour goes through the single lookup as well, so the two ways cannot drift
        // apart unnoticed.
        EXPECT_EQ(picture::nearest_colour(cases[i].rgb), cases[i].colour) << std::hex << cases[i].rgb;
    }
}

TEST(ConvertLayout, SizesTakenAndRefused) {
    struct Case {
        int width, height;
        bool fit;
        ImageLayout layout;
    };
    const Case cases[] = {
        {64, 44, false, ImageLayout::Cells},      {128, 88, false, ImageLayout::Cells},
        {640, 440, false, ImageLayout::Cells},    {4096, 2816, false, ImageLayout::Cells},
        {640, 480, false, ImageLayout::ScreenSized}, {640, 480, true, ImageLayout::ScreenSized},
        {128, 44, false, ImageLayout::WrongSize}, {100, 100, false, ImageLayout::WrongSize},
        {63, 44, false, ImageLayout::WrongSize},  {100, 100, true, ImageLayout::Fitted},
        {1, 1, true, ImageLayout::Fitted},        {4097, 10, true, ImageLayout::TooLarge},
        {10, 4097, true, ImageLayout::TooLarge},  {0, 44, true, ImageLayout::TooLarge},
    };
    for (const Case& c : cases)
        EXPECT_EQ(picture::layout_of(c.width, c.height, c.fit), c.layout) << c.width << " x " << c.height << " " << c.fit;
}

TEST(ConvertCells, EachCellTakesTheColourMostOfItsPixelsHave) {
    // At 128 x 88 a cell is a block of 2 x 2 pixels: cell (1, 0) reads x 2 and 3, y 0 and 1.
    TestImage image(128, 88, opaque(2));
    // Cell (0, 0): three of 12, one of 9. Cell (1, 0): two each of 5 and
    // 3, a tie, to the lower index. Cell (2, 0): four different, to the
    // lowest. Cell (3, 0): a transparent pixel and one half transparent
    // white, laid over black, beside two of 14.
    image.set(0, 0, opaque(12)), image.set(1, 0, opaque(12)), image.set(0, 1, opaque(12)), image.set(1, 1, opaque(9));
    image.set(2, 0, opaque(5)), image.set(3, 0, opaque(3)), image.set(2, 1, opaque(3)), image.set(3, 1, opaque(5));
    image.set(4, 0, opaque(15)), image.set(5, 0, opaque(11)), image.set(4, 1, opaque(7)), image.set(5, 1, opaque(13));
    image.set(6, 0, 0x00FFFFFF), image.set(7, 0, 0x80FFFFFF), image.set(6, 1, opaque(14)), image.set(7, 1, opaque(14));
    const Canvas cells = convert(image);
    EXPECT_EQ(cell(cells, 0, 0), 12);
    EXPECT_EQ(cell(cells, 1, 0), 3);
    EXPECT_EQ(cell(cells, 2, 0), 7);
    // Over black the transparent pixel counts as 0 and the half transparent white as a grey, so
    // the two of 14 outnumber each of them.
    EXPECT_EQ(cell(cells, 3, 0), 14);
    EXPECT_EQ(cell(cells, 4, 0), 2);
    // The last cell shows that the blocks reach the lower right corner.
    EXPECT_EQ(cell(cells, 63, 43), 2);
}

TEST(ConvertCells, TransparentPixelsAreColourZero) {
    TestImage image(64, 44, 0x00FFFFFF);  // white, but wholly transparent
    image.set(1, 0, 0xFFFFFFFF);
    image.set(2, 0, 0x80FFFFFF);  // half: a grey over black
    // With an alpha of 1 in 255 hardly any red is left over the black, so the nearest colour is 0.
    // Testing alpha for zero alone would give a red here.
    image.set(3, 0, 0x01FF0000);
    const Canvas cells = convert(image);
    EXPECT_EQ(cell(cells, 0, 0), 0);
    EXPECT_EQ(cell(cells, 1, 0), 15);
    // Light grey rather than white: the pixel is blended by its alpha, not just kept or dropped.
    EXPECT_EQ(cell(cells, 2, 0), 7);
    EXPECT_EQ(cell(cells, 3, 0), 0);
    EXPECT_EQ(cell(cells, 40, 30), 0);
}

// The editor's screen as a shot shows it: the colour strip in `strip`, the
// sixteen swatches below it, and the canvas of `cells`.
TestImage shot_of(const Canvas& cells, int strip = 15) {
    TestImage screen(640, 480);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 640; ++x) screen.set(x, y, opaque(y < 6 ? strip : x / 40));
    for (int r = 0; r < 44; ++r)
        for (int c = 0; c < 64; ++c) screen.fill_cell(c, r, 10, opaque(cell(cells, c, r)), 40);
    return screen;
}

// `image` fitted as the same image at twice its size is, a size that is
// never a screenshot: what fitting makes of every row of it.
Canvas fitted_at_twice(const TestImage& image) {
    TestImage twice(image.width * 2, image.height * 2);
    for (int y = 0; y < twice.height; ++y)
        std::copy_n(&image.rgba[static_cast<std::size_t>(y / 2 * image.width) * 4], image.width * 4,
                    &twice.rgba[static_cast<std::size_t>(y * twice.width) * 4]);
    for (int y = 0; y < twice.height; ++y)
        for (int x = twice.width - 1; x >= 0; --x)
            std::copy_n(&twice.rgba[static_cast<std::size_t>(y * twice.width + x / 2) * 4], 4,
                        &twice.rgba[static_cast<std::size_t>(y * twice.width + x) * 4]);
    return convert(twice, {.fit = true}, ImageLayout::Fitted);
}

// A 640 x 480 image is a screenshot by its palette bar, not by its size: a
// real one gives its canvas with or without --fit, what the arrow or the save
// question covers of the bar notwithstanding; any other is another size,
// refused without --fit and fitted whole with it, its top rows too.
TEST(ConvertCells, A640By480ImageIsAScreenshotOnlyWithThePaletteBar) {
    const Canvas cells = random_cells(7);
    std::mt19937 random(12);
    const std::function<void(TestImage&)> untouched = [](TestImage&) {};
    struct Case {
        const char* what;
        std::function<void(TestImage&)> change;
        bool shot;
    };
    const Case cases[] = {
        {"a screenshot", untouched, true},
        {"the arrow on a swatch", [](TestImage& i) {
             for (int y = 10; y < 26; ++y)
                 for (int x = 300; x < 310; ++x) i.set(x, y, opaque((x + y) % 2 ? 15 : 0));
         }, true},
        {"the save question over the strip and the first swatches", [](TestImage& i) {
             for (int y = 0; y < 16; ++y)
                 for (int x = 0; x < 320; ++x) i.set(x, y, opaque(x % 3 ? 0 : 15));
         }, true},
        {"a swatch in another colour", [](TestImage& i) {
             for (int y = 6; y < 40; ++y)
                 for (int x = 360; x < 400; ++x) i.set(x, y, opaque(12));
         }, false},
        {"two swatches changed places", [](TestImage& i) {
             for (int y = 6; y < 40; ++y)
                 for (int x = 120; x < 200; ++x) i.set(x, y, opaque(x < 160 ? 4 : 3));
         }, false},
        {"the bar a level off its colours", [](TestImage& i) {
             for (int y = 0; y < 40; ++y)
                 for (int x = 0; x < 640; ++x) i.rgba[static_cast<std::size_t>(y * 640 + x) * 4 + 2] ^= 1;
         }, false},
        {"the bar not wholly opaque", [](TestImage& i) {
             for (int y = 0; y < 40; ++y)
                 for (int x = 0; x < 640; ++x) i.rgba[static_cast<std::size_t>(y * 640 + x) * 4 + 3] = 254;
         }, false},
        {"the swatches up to the top, no strip", [](TestImage& i) {
             for (int y = 0; y < 6; ++y)
                 for (int x = 0; x < 640; ++x) i.set(x, y, opaque(x / 40));
         }, false},
        {"a photo", [&random](TestImage& i) {
             for (int y = 0; y < 480; ++y)
                 for (int x = 0; x < 640; ++x) i.set(x, y, 0xFF000000 | (random() & 0xFFFFFF));
         }, false},
        {"a photo in the sixteen colours, another colour on top", [](TestImage& i) {
             for (int y = 0; y < 480; ++y)
                 for (int x = 0; x < 640; ++x) i.set(x, y, opaque(y < 40 ? 12 : 1));
         }, false},
    };
    for (const Case& c : cases) {
        TestImage image = shot_of(cells);
        c.change(image);
        for (const bool fit : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (fit ? ", with --fit" : ""));
            const ImageLayout expected = c.shot ? ImageLayout::Screen : fit ? ImageLayout::Fitted : ImageLayout::WrongSize;
            const Canvas got = convert(image, {.fit = fit}, expected);
            if (c.shot) {
                EXPECT_EQ(got, cells);
            } else if (fit) {
                EXPECT_EQ(got, fitted_at_twice(image));
            }
            // Given row by row, the image is judged the same way at its 40th row.
            picture::ImageCells rows(640, 480, {.fit = fit});
            for (int y = 0; y < 480; ++y) {
                EXPECT_EQ(rows.layout(), y < 40 ? ImageLayout::ScreenSized : expected) << "before row " << y;
                rows.add_row(&image.rgba[static_cast<std::size_t>(y * 640) * 4]);
            }
            if (rows.taken()) {
                EXPECT_EQ(rows.cells(), got);
            }
        }
    }
    // Fitted whole: a band of light red along the top 40 of 480 rows covers
    // 3 2/3 of the 44 cell rows, across the 58 2/3 columns in the middle.
    TestImage banded(640, 480);
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) banded.set(x, y, opaque(y < 40 ? 12 : 1));
    const Canvas fitted = convert(banded, {.fit = true}, ImageLayout::Fitted);
    for (int r = 0; r < 44; ++r)
        for (int c = 0; c < 64; ++c)
            if (r != 3 && c != 2 && c != 61) {
                ASSERT_EQ(cell(fitted, c, r), c < 2 || c > 61 ? 0 : r < 3 ? 12 : 1) << c << ", " << r;
            }
    // A dithered screenshot is its canvas too.
    EXPECT_EQ(convert(shot_of(cells, 4), {.fit = false, .dither = true}, ImageLayout::Screen), cells);
}

TEST(ConvertCells, FittingScalesWithTheAspectKeptAndBlackAround) {
    // Half the size: each pixel is 2 x 2 cells.
    const Canvas cells = random_cells(3);
    // 32 x 22 has the canvas's own proportions, so it fills all of it at a factor of two, with no
    // black border.
    TestImage half(32, 22);
    for (int y = 0; y < 22; ++y)
        for (int x = 0; x < 32; ++x) half.set(x, y, opaque(cell(cells, 2 * x, 2 * y)));
    const Canvas fitted = convert(half, {.fit = true}, ImageLayout::Fitted);
    // c / 2 * 2 rounds down to an even number: cells 4 and 5 both come from the pixel that was
    // taken from cell 4.
    for (int r = 0; r < 44; ++r)
        for (int c = 0; c < 64; ++c) ASSERT_EQ(cell(fitted, c, r), cell(cells, c / 2 * 2, r / 2 * 2)) << c << ", " << r;

    // A square: 44 x 44 cells in the middle, 10 columns of black each side.
    TestImage square(300, 300, opaque(4));
    const Canvas centred = convert(square, {.fit = true}, ImageLayout::Fitted);
    for (int r = 0; r < 44; ++r)
        for (int c = 0; c < 64; ++c) ASSERT_EQ(cell(centred, c, r), c >= 10 && c < 54 ? 4 : 0) << c << ", " << r;

    // Fine stripes of white and black average to a grey: area, not samples.
    TestImage stripes(1300, 880);
    for (int y = 0; y < 880; ++y)
        for (int x = 0; x < 1300; ++x) stripes.set(x, y, x % 2 ? opaque(15) : opaque(0));
    const Canvas grey = convert(stripes, {.fit = true}, ImageLayout::Fitted);
    // The mean in linear light of white and black, about 0xBC, is nearest light grey.
    EXPECT_EQ(cell(grey, 30, 20), 7);
    // The same stripes as a multiple of 64 x 44 are taken as drawn: a tie of
    // black and white, to black.
    TestImage drawn(1280, 880);
    for (int y = 0; y < 880; ++y)
        for (int x = 0; x < 1280; ++x) drawn.set(x, y, x % 2 ? opaque(15) : opaque(0));
    EXPECT_EQ(cell(convert(drawn), 30, 20), 0);
}

TEST(ConvertCells, DitheringSpreadsWhatACellMisses) {
    // A grey between black and dark grey, on every cell.
    TestImage image(64, 44, 0xFF2E2E2E);
    const Canvas plain = convert(image);
    // The image is even, so without dithering the cells must all agree, and a difference between
    // two cells can come from the spreading alone.
    const Canvas dithered = convert(image, {.dither = true});
    std::array<int, 16> plain_count{}, dithered_count{};
    for (int r = 0; r < 44; ++r)
        for (int c = 0; c < 64; ++c) {
            ++plain_count[static_cast<std::size_t>(cell(plain, c, r))];
            ++dithered_count[static_cast<std::size_t>(cell(dithered, c, r))];
        }
    EXPECT_EQ(plain_count[8], 64 * 44);
    // In linear light 0x2E is about 0.027 and 0x55 0.091: three in ten grey.
    EXPECT_EQ(dithered_count[0] + dithered_count[8], 64 * 44);
    // The share is about 0.297, or some 835 of the 2816 cells. The tolerance of 0.03 leaves room
    // for what is lost at the edges, about 84 cells either way.
    EXPECT_NEAR(dithered_count[8] / (64.0 * 44), 0.027 / 0.091, 0.03);
    // The sixteen themselves stay as they are.
    const Canvas cells = random_cells(11);
    // Cells that already have one of the sixteen colours miss nothing, so no error reaches their
    // neighbours.
    EXPECT_EQ(convert(image_of(cells, 3), {.dither = true}), cells);
}

TEST(ConvertCells, RowsCanComeInSlices) {
    const Canvas cells = random_cells(5);
    const TestImage image = image_of(cells, 2);
    // Takes the image one row at a time from the top, which spares a caller from holding the whole
    // image. The size has to be known first, since it decides which rows make up a cell.
    picture::ImageCells taken(image.width, image.height, {});
    // A row is width * 4 bytes of RGBA, 512 here, and two rows complete a row of cells.
    for (int y = 0; y < image.height; ++y) taken.add_row(&image.rgba[static_cast<std::size_t>(y * image.width) * 4]);
    EXPECT_EQ(taken.cells(), cells);
}

// --- the PNG of the cells ---------------------------------------------------------

TEST(CellsPng, IndexedInTheScreensColoursOnePixelOrABlockACell) {
    // The object is not used by name, but it has to live until the end of the test: the files
    // below are named relative to its directory.
    TempDir dir;
    const Canvas cells = random_cells(1);
    for (int scale : {1, 3, 10}) {
        const std::vector<std::uint8_t> bytes = picture::cells_png(cells, scale);
        put_file("cells.png", std::string(bytes.begin(), bytes.end()));
        FILE* f = std::fopen("cells.png", "rb");
        ASSERT_TRUE(f);
        png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        png_init_io(png, f);
        // Packing spreads indices of fewer than eight bits to one byte each, so rows[y][x] is an
        // index whatever bit depth the writer chose.
        png_read_png(png, info, PNG_TRANSFORM_PACKING, nullptr);  // indices, one byte each
        EXPECT_EQ(png_get_image_width(png, info), 64u * static_cast<unsigned>(scale));
        EXPECT_EQ(png_get_image_height(png, info), 44u * static_cast<unsigned>(scale));
        EXPECT_EQ(png_get_color_type(png, info), PNG_COLOR_TYPE_PALETTE);
        png_colorp palette = nullptr;
        int entries = 0;
        png_get_PLTE(png, info, &palette, &entries);
        // Fatal, because the loop below reads sixteen entries.
        ASSERT_EQ(entries, 16);
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(static_cast<std::uint32_t>(palette[i].red << 16 | palette[i].green << 8 | palette[i].blue),
                      picture::kColours[static_cast<std::size_t>(i)]);
        // The rows belong to the read structure and are gone once it is destroyed, so the
        // comparison comes first.
        png_bytepp rows = png_get_rows(png, info);
        // Whole-number division leads a pixel back to its cell: at scale 3, x 3 to 5 belong to
        // column 1.
        for (int y = 0; y < 44 * scale; ++y)
            for (int x = 0; x < 64 * scale; ++x)
                ASSERT_EQ(rows[y][x], cell(cells, x / scale, y / scale)) << x << ", " << y << " at scale " << scale;
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(f);
    }
    // Runs and repeated rows are what it is made of: far below the raw size.
    EXPECT_LT(picture::cells_png(Canvas{}, 10).size(), 2000u);
}

// --- ulpa-convert as a user runs it ------------------------------------------------

// A picture painted in the editor through ulpa-sim and saved with `size`; the
// arrow rests on the palette bar, where it is no part of a shot's canvas. The
// shot is taken before the save, or while the save's question and its answer
// are over the bar.
std::string painting_script(const std::string& size, const std::string& shot = "", bool at_question = false) {
    std::string s;
    for (int k = 0; k < 40; ++k) s += paint_at(k % 16, (k * 149) % 640, 40 + (k * 97) % 440);
    s += paint_at(13, 0, 40) + paint_at(5, 639, 40) + paint_at(11, 0, 479) + paint_at(14, 639, 479);
    s += "mouse 300 10\npass 2\n";
    if (!shot.empty() && !at_question) s += "shot " + shot + "\n";
    s += "key s\npass\ntype " + size + "\n";
    if (!shot.empty() && at_question) s += "pass\nshot " + shot + "\n";
    s += "key Enter\npass 2\nkey Esc\npass\n";
    return s;
}

TEST(ConvertCli, RoundTripsGiveTheSameBytes) {
    TempDir dir;
    Command sim = run_sim_binary("script.txt", painting_script("10"));
    ASSERT_EQ(sim.exit_code, 0) << sim.err;
    const std::string drawn = read_file("ulpa.bas");
    Canvas every{};
    for (int r = 0; r < 44; ++r)
        for (int c = 0; c < 64; ++c) every[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)] = static_cast<std::uint8_t>((c + r) % 16);
    struct Case {
        const char* name;
        std::string program;
        const char* size;
    };
    const Case cases[] = {
        {"empty", picture::picture_program(Canvas{}, 5), "5"},
        {"all sixteen", picture::picture_program(every, 2.5f), "2.5"},
        {"random", picture::picture_program(random_cells(99), 10), ""},
        {"drawn in the editor", drawn, "10"},
        {"negative size", picture::picture_program(random_cells(4), -0.5f), "-.5"},
    };
    for (const Case& c : cases) {
        put_file("in.bas", c.program);
        for (int scale : {1, 4, 10}) {
            Command to_png = run_convert("--scale " + std::to_string(scale) + " in.bas cells.png");
            ASSERT_EQ(to_png.exit_code, 0) << c.name << ": " << to_png.err;
            const std::string size = *c.size ? std::string("--size=") + c.size + " " : "";
            Command back = run_convert(size + "cells.png back.bas");
            ASSERT_EQ(back.exit_code, 0) << c.name << ": " << back.err;
            EXPECT_EQ(back.out, "");
            // A size that draws nothing is written as asked, with a warning.
            if (std::string(c.size) == "-.5")
                EXPECT_EQ(back.err.rfind("ulpa-convert: back.bas: warning: with the point size -.5 ", 0), 0u) << back.err;
            else
                EXPECT_EQ(back.err, "");
            EXPECT_EQ(read_file("back.bas"), c.program) << c.name << " at scale " << scale;
        }
    }
}

TEST(ConvertCli, AShotOfTheEditorGivesItsOwnExport) {
    TempDir dir;
    for (const bool at_question : {false, true}) {
        for (const char* size : {"10", "3"}) {
            Command sim = run_sim_binary("script.txt", painting_script(size, "shot.png", at_question));
            ASSERT_EQ(sim.exit_code, 0) << sim.err;
            Command c = run_convert(std::string("--size ") + size + " shot.png shot.bas");
            ASSERT_EQ(c.exit_code, 0) << c.err;
            EXPECT_EQ(read_file("shot.bas"), read_file("ulpa.bas")) << size << (at_question ? " at the question" : "");
        }
    }
}

TEST(ConvertCli, EveryKindOfPngMapsByColourNotByIndex) {
    TempDir dir;
    const Canvas cells = random_cells(21);
    TestImage image = image_of(cells, 2);
    const std::string expected = picture::picture_program(cells, 10);
    // The permuted palette would turn colour c into 15 - c in a converter that trusted the index.
    // Gray8 is left out because it keeps the red level alone; it gets its own picture below.
    for (Kind kind : {Kind::Rgb8, Kind::Rgba8, Kind::Rgb16, Kind::Palette8Permuted, Kind::RgbInterlaced}) {
        write_test_png("in.png", image, kind);
        Command c = run_convert("in.png out.bas");
        ASSERT_EQ(c.exit_code, 0) << static_cast<int>(kind) << ": " << c.err;
        EXPECT_EQ(read_file("out.bas"), expected) << static_cast<int>(kind);
    }
    // Grey levels: black, the two greys and white are among the sixteen.
    Canvas greys{};
    const int levels[] = {0, 8, 7, 15};
    // A step of 3 modulo 4 visits all four levels in any four neighbouring cells: row 0 begins 0,
    // 15, 7, 8.
    for (int r = 0; r < 44; ++r)
        for (int c = 0; c < 64; ++c) greys[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)] = static_cast<std::uint8_t>(levels[(c * 3 + r) % 4]);
    write_test_png("grey.png", image_of(greys, 1), Kind::Gray8);
    Command c = run_convert("grey.png grey.bas");
    ASSERT_EQ(c.exit_code, 0) << c.err;
    EXPECT_EQ(read_file("grey.bas"), picture::picture_program(greys, 10));
}

TEST(ConvertCli, RefusalsNameTheFileExitTwoAndLeaveTheOldOutput) {
    TempDir dir;
    const Canvas cells = random_cells(8);
    write_test_png("good.png", image_of(cells, 1), Kind::Rgb8);
    const std::string good = read_file("good.png");
    put_file("text.png", "SCREEN 12\r\n");
    put_file("cut.png", good.substr(0, good.size() / 2));
    std::string damaged = good;
    damaged[good.find("IDAT") + 10] ^= 0x55;
    put_file("damaged.png", damaged);
    write_test_png("square.png", TestImage(100, 100), Kind::Rgb8);
    // Of the screen's size, its top rows light red: a screenshot's would be the bar.
    TestImage photo_image(640, 480, 0xFF406080);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 640; ++x) photo_image.set(x, y, opaque(12));
    write_test_png("photo.png", photo_image, Kind::Rgb8);
    // A header that claims 5000 x 44 pixels, checked before anything is decoded.
    std::string wide = good;
    wide[16] = 0, wide[17] = 0, wide[18] = 0x13, wide[19] = static_cast<char>(0x88);
    const std::uint32_t crc = static_cast<std::uint32_t>(::crc32(0, reinterpret_cast<const Bytef*>(&wide[12]), 17));
    for (int i = 0; i < 4; ++i) wide[29 + i] = static_cast<char>(crc >> (24 - 8 * i));
    put_file("wide.png", wide);
    std::filesystem::create_directory("dir.png");
    struct Case {
        const char* in;
        const char* message;
    };
    const Case cases[] = {
        {"missing.png", "ulpa-convert: missing.png: No such file or directory\n"},
        {"dir.png", "ulpa-convert: dir.png: Is a directory\n"},
        {"text.png", "ulpa-convert: text.png: not a PNG file\n"},
        {"cut.png", "ulpa-convert: cut.png: the PNG is cut short: the file ends inside it\n"},
        {"damaged.png", "ulpa-convert: damaged.png: a damaged PNG ("},
        {"wide.png", "ulpa-convert: wide.png: the image is 5000 x 44 pixels; at most 4096 x 4096 are taken\n"},
        {"square.png", "ulpa-convert: square.png: the image is 100 x 100 pixels; taken are 64 x 44, a whole multiple "
                       "of it (128 x 88, 640 x 440, ...) and 640 x 480 (a screenshot of the editor), or any size with "
                       "--fit\n"},
        {"photo.png", "ulpa-convert: photo.png: the image is 640 x 480 pixels but no screenshot of the editor (its top "
                      "40 rows are not the palette bar); taken are 64 x 44, a whole multiple of it (128 x 88, 640 x "
                      "440, ...) and 640 x 480 (a screenshot of the editor), or any size with --fit\n"},
    };
    for (const Case& c : cases) {
        put_file("old.bas", "the old file\n");
        Command r = run_convert(std::string(c.in) + " old.bas");
        EXPECT_EQ(r.exit_code, 2) << c.in;
        EXPECT_EQ(r.out, "") << c.in;
        EXPECT_EQ(r.err.rfind(c.message, 0), 0u) << c.in << ": " << r.err;
        EXPECT_EQ(read_file("old.bas"), "the old file\n") << c.in;
    }
    EXPECT_EQ(names_in("."), (std::vector<std::string>{"cut.png", "damaged.png", "dir.png", "good.png", "old.bas",
                                                        "photo.png", "square.png", "text.png", "wide.png"}));
    // --fit takes the square, and the photo whole.
    EXPECT_EQ(run_convert("--fit square.png old.bas").exit_code, 0);
    EXPECT_EQ(read_file("old.bas").size(), 8914u + 1);  // " 10 "
    EXPECT_EQ(run_convert("--fit photo.png old.bas").exit_code, 0);
    picture::PictureProgram photo;
    picture::ReadError problem;
    ASSERT_TRUE(picture::read_picture_program(read_file("old.bas"), photo, problem)) << problem.text();
    EXPECT_EQ(cell(photo.colours, 30, 0), 12);  // the top rows are not cropped
    EXPECT_EQ(cell(photo.colours, 30, 43), picture::nearest_colour(0x406080));

    // An output that cannot be written: named, exit 1.
    Command r = run_convert("good.png no/such/dir/out.bas");
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err, "ulpa-convert: no/such/dir/out.bas: No such file or directory\n");
    put_file("bad.bas", "SCREEN 12\r\n");
    put_file("old.png", "the old image\n");
    r = run_convert("bad.bas old.png");
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_EQ(r.err.rfind("ulpa-convert: bad.bas: line 2, column 1: ", 0), 0u) << r.err;
    EXPECT_EQ(read_file("old.png"), "the old image\n");
}

TEST(ConvertCli, CommandLine) {
    TempDir dir;
    Command help = run_convert("--help");
    EXPECT_EQ(help.exit_code, 0);
    EXPECT_EQ(help.out.rfind("Usage: ulpa-convert [OPTIONS] IN.png OUT.bas\n", 0), 0u) << help.out;
    for (const char* option : {"--size N", "--scale N", "--fit", "--dither", "--version"})
        EXPECT_NE(help.out.find(option), std::string::npos) << option;
    Command version = run_convert("--version");
    EXPECT_EQ(version.exit_code, 0);
    EXPECT_EQ(version.out, std::string("ulpa-convert ") + ULPA_VERSION + "\n" + std::string(kLicenceLines));

    // Both inputs are good files, so the refusals below can come from the arguments alone.
    put_file("in.bas", picture::picture_program(Canvas{}, 5));
    write_test_png("in.png", TestImage(64, 44), Kind::Rgb8);
    struct Case {
        const char* args;
        const char* message;
    };
    const Case cases[] = {
        {"", "IN and OUT are both needed"},
        {"in.png", "IN and OUT are both needed"},
        {"in.png a.bas b.bas", "only IN and OUT may be given"},
        {"in.png out.txt", "IN and OUT must end in .png and .bas, or .bas and .png, to say which way to convert: "
                           "'in.png' and 'out.txt'"},
        {"in.bas out.bas", "IN and OUT must end in .png and .bas, or .bas and .png, to say which way to convert: "
                           "'in.bas' and 'out.bas'"},
        {"--scale 2 in.png out.bas", "--scale goes with a PNG to write, not a picture program"},
        {"--size 5 in.bas out.png", "--size goes with a picture program to write, not a PNG"},
        {"--fit in.bas out.png", "--fit goes with a PNG to read, not a picture program"},
        {"--dither in.bas out.png", "--dither goes with a PNG to read, not a picture program"},
        {"--scale 0 in.bas out.png", "--scale needs a whole number from 1 to 64"},
        {"--scale 65 in.bas out.png", "--scale needs a whole number from 1 to 64"},
        {"--size x in.png out.bas", "--size needs a number, such as 5 or 2.5, not 'x'"},
        {"--size= in.png out.bas", "--size needs a number, such as 5 or 2.5, not ''"},
        {"--size 1 --size 2 in.png out.bas", "--size given twice"},
        {"--fit=yes in.png out.bas", "--fit takes no value"},
        {"--colour in.png out.bas", "unknown option '--colour'"},
        {"-x in.png out.bas", "unknown option '-x'"},
    };
    for (const Case& c : cases) {
        Command r = run_convert(c.args);
        EXPECT_EQ(r.exit_code, 2) << c.args;
        // The message is compared whole, with the pointer to the help after it, so a second
        // complaint would fail the test too.
        EXPECT_EQ(r.err, std::string("ulpa-convert: ") + c.message + "\nTry 'ulpa-convert --help'.\n") << c.args;
    }
    // A refused command line must not leave an output behind, not even an empty one; a.bas,
    // out.txt and the others are absent.
    EXPECT_EQ(names_in("."), (std::vector<std::string>{"in.bas", "in.png"}));

    // The size as the prompt takes it; the endings in any case; -- before a name with a dash.
    Command sized = run_convert("--size '1E-8' -- in.png -OUT.BAS");
    EXPECT_EQ(sized.exit_code, 0) << sized.err;
    // The size is a single-precision number, so the expected program is built from the float
    // 1e-8f.
    EXPECT_EQ(read_file("-OUT.BAS"), picture::picture_program(Canvas{}, 1e-8f));
    // The option said 1E-8 and the program says 1E-08: the number is parsed and printed again, not
    // copied as typed.
    EXPECT_NE(read_file("-OUT.BAS").find("pistekoko = 1E-08 \r\n"), std::string::npos);
}

// A point size that shows little or none of the picture is written as asked,
// and warned of in ulpa-view --check's words for the file written (an
// Overflow, which ulpa-view refuses, as a warning).
TEST(ConvertCli, APointSizeOutsideOneToTenIsWarnedOfAsTheViewerDoes) {
    TempDir dir;
    const Canvas cells = random_cells(41);
    write_test_png("in.png", image_of(cells, 1), Kind::Rgb8);
    struct Case {
        const char* size;
        float value;
        bool warned;
        bool overflow;
    };
    const Case cases[] = {
        {"0", 0, true, false},         {"-1", -1, true, false},  {"11", 11, true, false},
        {"1E+38", 1e38f, true, true},  {"1", 1, false, false},   {"10", 10, false, false},
        {"2.5", 2.5f, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        const Command convert = run_convert(std::string("--size ") + c.size + " in.png out.bas");
        EXPECT_EQ(convert.exit_code, 0);
        EXPECT_EQ(convert.out, "");
        EXPECT_EQ(read_file("out.bas"), picture::picture_program(cells, c.value));
        const Command view = run_command(std::string(ULPA_VIEW_BINARY) + " --check out.bas");
        EXPECT_EQ(view.exit_code, c.overflow ? 2 : 0);
        if (!c.warned) {
            EXPECT_EQ(view.err, "");
            EXPECT_EQ(convert.err, "");
            continue;
        }
        const std::string viewer_says = "ulpa-view: out.bas: ";
        ASSERT_EQ(view.err.rfind(viewer_says, 0), 0u) << view.err;
        EXPECT_EQ(convert.err, "ulpa-convert: out.bas: " + std::string(c.overflow ? "warning: " : "") +
                                   view.err.substr(viewer_says.size()));
        EXPECT_NE(convert.err.find(c.size), std::string::npos) << convert.err;
    }
}

// --- hostile PNGs: whatever a file holds beside its image costs no more than reading past it ---

std::string be32(std::uint32_t v) {
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}

std::string png_chunk(const std::string& type, const std::string& data) {
    const std::string body = type + data;
    const auto crc = static_cast<std::uint32_t>(::crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size())));
    return be32(static_cast<std::uint32_t>(data.size())) + body + be32(crc);
}

std::string deflated(const std::string& raw) {
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    std::string out(size, '\0');
    EXPECT_EQ(compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(raw.data()),
                        static_cast<uLong>(raw.size()), 9),
              Z_OK);
    out.resize(size);
    return out;
}

std::string inflated(const std::string& z) {
    z_stream stream{};
    EXPECT_EQ(inflateInit(&stream), Z_OK);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(z.data()));
    stream.avail_in = static_cast<uInt>(z.size());
    std::string out;
    char piece[1 << 16];
    int ret = Z_OK;
    while (ret == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef*>(piece);
        stream.avail_out = sizeof piece;
        ret = inflate(&stream, Z_NO_FLUSH);
        out.append(piece, sizeof piece - stream.avail_out);
    }
    EXPECT_EQ(ret, Z_STREAM_END);
    inflateEnd(&stream);
    return out;
}

// The chunks of a PNG as libpng wrote it, after the signature: type and data.
std::vector<std::pair<std::string, std::string>> chunks_of(const std::string& png) {
    std::vector<std::pair<std::string, std::string>> chunks;
    for (std::size_t at = 8; at + 12 <= png.size();) {
        const std::uint32_t length = static_cast<std::uint32_t>(static_cast<unsigned char>(png[at]) << 24 |
                                                                static_cast<unsigned char>(png[at + 1]) << 16 |
                                                                static_cast<unsigned char>(png[at + 2]) << 8 |
                                                                static_cast<unsigned char>(png[at + 3]));
        chunks.emplace_back(png.substr(at + 4, 4), png.substr(at + 8, length));
        at += 12 + length;
    }
    return chunks;
}

// `png` with `extra` chunks (whole, as png_chunk makes them) before its
// image data, and its image data deflated again as one IDAT chunk, with
// `trailing` zero bytes in the stream after the image's own and
// `empty_idats` empty IDAT chunks before it.
std::string rebuilt(const std::string& png, const std::string& extra, std::size_t trailing = 0, std::size_t empty_idats = 0) {
    std::string head = png.substr(0, 8), image_data;
    for (const auto& [type, data] : chunks_of(png)) {
        if (type == "IDAT")
            image_data += data;
        else if (type != "IEND")
            head += png_chunk(type, data);
    }
    std::string out = head + extra;
    for (std::size_t i = 0; i < empty_idats; ++i) out += png_chunk("IDAT", "");
    out += png_chunk("IDAT", deflated(inflated(image_data) + std::string(trailing, '\0')));
    return out + png_chunk("IEND", "");
}

// ulpa-convert IN OUT, with the most memory it held resident.
struct Peak {
    int exit_code = -1;
    std::string err;
    long kilobytes = 0;
};
Peak convert_peak(const std::string& in, const std::string& out) {
    const Command c = run_command(std::string(ULPA_PEAK_MEMORY_BINARY) + " " + ULPA_CONVERT_BINARY + " " + in + " " + out);
    return {c.exit_code, c.err, std::atol(c.out.c_str())};
}

TEST(HostilePng, ChunksBesideTheImageAreSkippedUnreadAndUnkept) {
    TempDir dir;
    const Canvas cells = random_cells(31);
    write_test_png("plain.png", image_of(cells, 1), Kind::Rgb8);
    const std::string plain = read_file("plain.png");
    const std::string expected = picture::picture_program(cells, 10);
    const Peak floor = convert_peak("plain.png", "plain.bas");
    ASSERT_EQ(floor.exit_code, 0) << floor.err;

    // Text that inflates to 158 MB from a file of 150 KB, and chunks that
    // libpng would keep as they are (a suggested palette of 400,000
    // entries, Exif data), 16 MB each kind.
    const std::string text = deflated(std::string(7'900'000, 'a'));
    const std::string megabytes(4'000'000, '\x01');
    struct Case {
        const char* what;
        std::string chunk;
        int copies;
    };
    const Case cases[] = {
        {"zTXt", png_chunk("zTXt", std::string("Comment\0\0", 9) + text), 20},
        {"iTXt", png_chunk("iTXt", std::string("Comment\0\1\0\0\0", 12) + text), 20},
        {"iCCP", png_chunk("iCCP", std::string("profile\0\0", 9) + text), 20},
        {"sPLT", png_chunk("sPLT", std::string("palette\0\x10", 9) + megabytes), 4},
        {"eXIf", png_chunk("eXIf", "MM" + megabytes), 4},
        {"tEXt", png_chunk("tEXt", "Comment" + std::string(1, '\0') + megabytes), 4},
        {"unknown", png_chunk("prIv", megabytes), 4},
    };
    for (const Case& c : cases) {
        std::string chunks;
        for (int i = 0; i < c.copies; ++i) chunks += c.chunk;
        put_file("hostile.png", rebuilt(plain, chunks));
        const Peak peak = convert_peak("hostile.png", "hostile.bas");
        EXPECT_EQ(peak.exit_code, 0) << c.what << ": " << peak.err;
        EXPECT_EQ(read_file("hostile.bas"), expected) << c.what;
        // Nothing of them is held: the peak is the plain image's, give or take
        // far less than one chunk's worth.
        EXPECT_LT(peak.kilobytes, floor.kilobytes + 2048) << c.what << ": " << peak.kilobytes << " KB against "
                                                         << floor.kilobytes << " KB for the plain image";
    }
}

TEST(HostilePng, FilesInMoreChunksThanTheCapAreRefused) {
    TempDir dir;
    const Canvas cells = random_cells(32);
    write_test_png("plain.png", image_of(cells, 1), Kind::Rgb8);
    const std::string plain = read_file("plain.png");
    // The plain file has IHDR, IDAT and IEND; the rest are empty chunks: of
    // image data, which libpng reads past one by one, or of text, skipped.
    struct Case {
        const char* kind;
        std::size_t chunks;
        bool read;
    };
    const Case cases[] = {
        {"IDAT", hosts::kMostPngChunks, true},
        {"IDAT", hosts::kMostPngChunks + 1, false},
        {"tEXt", hosts::kMostPngChunks, true},
        {"tEXt", hosts::kMostPngChunks + 1, false},
    };
    for (const Case& c : cases) {
        std::string empty;
        const std::size_t extra = c.chunks - 3;
        if (std::string(c.kind) == "IDAT") {
            put_file("many.png", rebuilt(plain, "", 0, extra));
        } else {
            const std::string one = png_chunk(c.kind, "");
            for (std::size_t i = 0; i < extra; ++i) empty += one;
            put_file("many.png", rebuilt(plain, empty));
        }
        ASSERT_EQ(chunks_of(read_file("many.png")).size(), c.chunks);
        put_file("many.bas", "the old file\n");
        Command r = run_convert("many.png many.bas");
        if (c.read) {
            EXPECT_EQ(r.exit_code, 0) << c.kind << " " << c.chunks << ": " << r.err;
            EXPECT_EQ(read_file("many.bas"), picture::picture_program(cells, 10)) << c.kind << " " << c.chunks;
        } else {
            EXPECT_EQ(r.exit_code, 2) << c.kind << " " << c.chunks;
            EXPECT_EQ(r.err, "ulpa-convert: many.png: the PNG is in more than 65536 chunks; at most 65536 are read\n");
            EXPECT_TRUE(read_file("many.bas") == "the old file\n") << c.kind << " " << c.chunks << ": replaced";
        }
    }
}

TEST(HostilePng, ImageDataPastTheImageIsRefusedUninflated) {
    TempDir dir;
    const Canvas cells = random_cells(33);
    const std::string expected = picture::picture_program(cells, 10);
    struct Case {
        Kind kind;
        std::size_t trailing;  // zero bytes in the stream after the image's own
        bool read;
    };
    // A little more than the image is mended quietly, as libpng does; 64 MB
    // of zeros, 64 KB in the file, are refused, not inflated. An interlaced
    // image's last row comes in its last pass, after every other row.
    const Case cases[] = {
        {Kind::Rgb8, 0, true},          {Kind::Rgb8, 1000, true},          {Kind::Rgb8, 64 << 20, false},
        {Kind::RgbInterlaced, 0, true}, {Kind::RgbInterlaced, 1000, true}, {Kind::RgbInterlaced, 64 << 20, false},
    };
    for (const Case& c : cases) {
        write_test_png("plain.png", image_of(cells, 2), c.kind);
        put_file("bomb.png", rebuilt(read_file("plain.png"), "", c.trailing));
        put_file("bomb.bas", "the old file\n");
        const Command r = run_convert("bomb.png bomb.bas");
        const std::string what = std::to_string(static_cast<int>(c.kind)) + " with " + std::to_string(c.trailing);
        if (c.read) {
            EXPECT_EQ(r.exit_code, 0) << what << ": " << r.err;
            EXPECT_EQ(read_file("bomb.bas"), expected) << what;
        } else {
            EXPECT_EQ(r.exit_code, 2) << what;
            EXPECT_EQ(r.err, "ulpa-convert: bomb.png: a damaged PNG (more image data than the image holds)\n") << what;
            EXPECT_TRUE(read_file("bomb.bas") == "the old file\n") << what << ": replaced";
        }
    }
}

}  // namespace
}  // namespace ulpa::test
