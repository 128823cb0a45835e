// The one PNG encoder of the picture's cells and of the screen: whatever it
// is given, libpng reads back exactly those rows, without a complaint; and a
// PNG of the screen is the screen through its palette as it is then.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "hosts/image.h"
#include "machine/vga.h"
#include "picture/colours.h"
#include "picture/png_writer.h"
#include "tests/harness.h"

namespace ulpa::test {
namespace {

struct Decoded {
    std::uint32_t width = 0, height = 0;
    std::vector<std::uint32_t> palette;
    std::vector<std::uint8_t> indices;  // one a pixel, rows top first
    std::string complaint;              // libpng's first error or warning
};

struct Reading {
    const std::vector<std::uint8_t>* bytes = nullptr;
    std::size_t at = 0;
    Decoded decoded;
};

void read_bytes(png_structp png, png_bytep to, png_size_t size) {
    auto* r = static_cast<Reading*>(png_get_io_ptr(png));
    if (r->at + size > r->bytes->size()) png_error(png, "the file ends early");
    std::memcpy(to, r->bytes->data() + r->at, size);
    r->at += size;
}

void complain(png_structp png, png_const_charp message) {
    auto* r = static_cast<Reading*>(png_get_error_ptr(png));
    if (r->decoded.complaint.empty()) r->decoded.complaint = message;
}

[[noreturn]] void fail(png_structp png, png_const_charp message) {
    complain(png, message);
    png_longjmp(png, 1);
}

// The palette indices of `bytes`, read with libpng, which checks every CRC
// and the image data's checksum.
Decoded decode(const std::vector<std::uint8_t>& bytes) {
    Reading r;
    r.bytes = &bytes;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &r, fail, complain);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return r.decoded;
    }
    png_set_read_fn(png, &r, read_bytes);
    png_read_info(png, info);
    r.decoded.width = png_get_image_width(png, info);
    r.decoded.height = png_get_image_height(png, info);
    if (png_get_color_type(png, info) != PNG_COLOR_TYPE_PALETTE || png_get_bit_depth(png, info) != 4)
        png_error(png, "not four bits through a palette");
    png_colorp palette = nullptr;
    int entries = 0;
    png_get_PLTE(png, info, &palette, &entries);
    for (int i = 0; i < entries; ++i)
        r.decoded.palette.push_back(static_cast<std::uint32_t>(palette[i].red << 16 | palette[i].green << 8 | palette[i].blue));
    png_set_packing(png);  // an index a byte
    png_read_update_info(png, info);
    r.decoded.indices.resize(static_cast<std::size_t>(r.decoded.width) * r.decoded.height);
    for (std::uint32_t y = 0; y < r.decoded.height; ++y)
        png_read_row(png, &r.decoded.indices[static_cast<std::size_t>(y) * r.decoded.width], nullptr);
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    if (r.at != bytes.size()) r.decoded.complaint = "bytes after the end chunk";
    return r.decoded;
}

using Row = std::vector<std::uint8_t>;

// Random runs of random colours below `colours`, as a screen holds them.
Row runs(std::uint32_t width, std::mt19937& random, int colours = 16) {
    Row row(width);
    for (std::uint32_t x = 0; x < width;) {
        const std::uint32_t run = 1 + random() % 40, colour = random() % static_cast<unsigned>(colours);
        for (std::uint32_t i = 0; i < run && x < width; ++i) row[x++] = static_cast<std::uint8_t>(colour);
    }
    return row;
}

Row noise(std::uint32_t width, std::mt19937& random) {
    Row row(width);
    for (auto& v : row) v = static_cast<std::uint8_t>(random() % 16);
    return row;
}

TEST(IndexedPng, LibpngReadsBackExactlyTheRowsGiven) {
    std::mt19937 random(5);
    const std::vector<std::uint32_t> sixteen(picture::kColours.begin(), picture::kColours.end());
    struct Case {
        const char* what;
        std::uint32_t width, height;
        std::vector<std::uint32_t> palette;
        std::vector<std::pair<Row, std::uint32_t>> given;  // each row, and how many times in one call
    };
    std::vector<Case> cases;
    cases.push_back({"one pixel", 1, 1, sixteen, {{{7}, 1}}});
    cases.push_back({"an odd width", 13, 7, sixteen, {}});
    for (int y = 0; y < 7; ++y) cases.back().given.push_back({noise(13, random), 1});
    // A screen at scale 4: each of its rows given four times at once.
    cases.push_back({"a screen at scale 4", 2560, 1920, sixteen, {}});
    for (int y = 0; y < 480; ++y) {
        Row row = runs(640, random), wide;
        for (std::uint8_t v : row) wide.insert(wide.end(), 4, v);
        cases.back().given.push_back({wide, 4});
    }
    // A row the same as the last but one is no repeat; the same as the last,
    // given in a call of its own, is.
    const Row a = runs(40, random), b = runs(40, random);
    cases.push_back({"rows that come back", 40, 6, sixteen, {{a, 1}, {b, 1}, {a, 1}, {a, 1}, {b, 2}}});
    // Bytes of two pixels that never repeat and have no row above: literals
    // only, and no distance at all.
    Row distinct;
    for (int i = 0; i < 64; ++i) distinct.insert(distinct.end(), {static_cast<std::uint8_t>(i % 16), static_cast<std::uint8_t>(i / 16 * 4 + i % 4)});
    cases.push_back({"nothing to match", 128, 1, sixteen, {{distinct, 1}}});
    // More than a block's worth of literals and matches.
    cases.push_back({"many blocks", 4000, 40, sixteen, {}});
    for (int y = 0; y < 40; ++y) cases.back().given.push_back({noise(4000, random), 1});
    // Rows farther apart than deflate reaches: the row above is no match.
    Row far = runs(70000, random), changed = far;
    changed[35000] = static_cast<std::uint8_t>((changed[35000] + 1) % 16);
    cases.push_back({"wider than deflate's window", 70000, 3, sixteen, {{far, 1}, {changed, 2}}});
    cases.push_back({"rows missing at the end", 20, 10, sixteen, {{runs(20, random), 2}, {runs(20, random), 2}}});
    cases.push_back({"rows past the end", 20, 3, sixteen, {{runs(20, random), 2}, {runs(20, random), 4}}});
    cases.push_back({"a palette of four, two of them alike", 33, 9, {0x123456, 0xABCDEF, 0x123456, 0x000001}, {}});
    for (int y = 0; y < 9; ++y) cases.back().given.push_back({runs(33, random, 4), 1 + y % 2});

    for (const Case& c : cases) {
        picture::IndexedPng png(c.width, c.height, c.palette);
        std::vector<std::uint8_t> expected;
        for (const auto& [row, count] : c.given) {
            png.add_rows(row.data(), count);
            for (std::uint32_t i = 0; i < count; ++i) expected.insert(expected.end(), row.begin(), row.end());
        }
        expected.resize(static_cast<std::size_t>(c.width) * c.height, 0);
        const Decoded d = decode(png.finish());
        EXPECT_EQ(d.complaint, "") << c.what;
        EXPECT_EQ(d.width, c.width) << c.what;
        EXPECT_EQ(d.height, c.height) << c.what;
        EXPECT_EQ(d.palette, c.palette) << c.what;
        if (d.indices == expected) continue;
        std::size_t i = 0;
        while (i < expected.size() && i < d.indices.size() && d.indices[i] == expected[i]) ++i;
        ADD_FAILURE() << c.what << ": the first index that differs is at (" << i % c.width << ", " << i / c.width << ")";
    }
}

TEST(IndexedPng, AScreenPngIsTheScreenThroughItsPaletteAsItIsThen) {
    TempDir dir;
    std::mt19937 random(9);
    machine::Vga vga;
    // The palette registers turned around and the colours changed, two of
    // them to the same: a PNG through the default colours would differ.
    for (std::uint8_t i = 0; i < 16; ++i) {
        vga.attribute[i] = static_cast<std::uint8_t>(15 - i);
        vga.dac[15 - i] = {static_cast<std::uint8_t>(i * 4 % 64), static_cast<std::uint8_t>(i * 13 % 64), static_cast<std::uint8_t>(i == 3 ? 0 : 63 - i)};
    }
    vga.dac[15 - 5] = vga.dac[15 - 6];
    for (int y = 0; y < machine::kScreenHeight; ++y) {
        const Row row = y % 7 == 3 ? noise(machine::kScreenWidth, random) : runs(machine::kScreenWidth, random);
        for (int x = 0; x < machine::kScreenWidth; ++x) vga.plot(x, y, row[static_cast<std::size_t>(x)]);
    }
    for (int scale : {1, 3}) {
        std::string error;
        ASSERT_TRUE(hosts::write_png("screen.png", vga, scale, error)) << error;
        EXPECT_EQ(png_differs_from_screen("screen.png", vga, scale), "") << "at scale " << scale;
    }
}

}  // namespace
}  // namespace ulpa::test
