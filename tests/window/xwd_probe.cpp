// Reads a rectangle of an X window dump (xwd, 24 or 32 bits per pixel) and
// prints how many pixels of each colour it holds, most frequent first, one
// "RRGGBB COUNT" line each; optionally writes the rectangle as a PNG, or
// prints instead where in it the pixels of one colour lie, "X0 Y0 X1 Y1"
// (inclusive, in the dump's coordinates; "none" when there are none).
//
//   xwd_probe DUMP X Y W H [OUT.png | --box RRGGBB]
#include <png.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace {

// Returns 1 so that main can print the message and leave with a failing exit status in one return
// statement.
int fail(const std::string& message) {
    std::fprintf(stderr, "xwd_probe: %s\n", message.c_str());
    return 1;
}

// Joins four bytes, most significant first, whatever the byte order of the machine running this; p
// must have four readable bytes.
std::uint32_t be32(const unsigned char* p) {
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

// Counts the zero bits below the lowest set bit, so 0x00FF00 gives 8. The test of mask itself ends
// the loop for a zero mask, which gives 0.
int shift_of(std::uint32_t mask) {
    int s = 0;
    while (mask && !(mask & 1)) {
        mask >>= 1;
        ++s;
    }
    return s;
}

// Expects w * h colours in rgb, row after row from the top, each packed as 0xRRGGBB.
bool write_png(const char* path, int w, int h, const std::vector<std::uint32_t>& rgb) {
    FILE* f = std::fopen(path, "wb");
    if (!f) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports an error by jumping back to this point, where setjmp then returns nonzero;
    // the struct and the file are released here because the normal path below is never finished.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<png_byte> row(static_cast<std::size_t>(w) * 3);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            std::uint32_t c = rgb[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)];
            // The narrowing casts keep the low eight bits: 0x112233 is stored as 11, 22, 33.
            row[static_cast<std::size_t>(x) * 3] = static_cast<png_byte>(c >> 16);
            row[static_cast<std::size_t>(x) * 3 + 1] = static_cast<png_byte>(c >> 8);
            row[static_cast<std::size_t>(x) * 3 + 2] = static_cast<png_byte>(c);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Buffered bytes may reach the disk only on closing, so a failure here also counts as a failed
    // write.
    return std::fclose(f) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    const bool box = argc == 8 && std::string(argv[6]) == "--box";
    if (argc != 6 && argc != 7 && !box) return fail("usage: xwd_probe DUMP X Y W H [OUT.png | --box RRGGBB]");
    std::ifstream in(argv[1], std::ios::binary);
    // A file that cannot be opened gives an empty vector and is turned away by the size check
    // below.
    std::vector<unsigned char> d((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (d.size() < 100) return fail("not an xwd file");
    // Numbers the header's 32-bit words from 0; the highest one read is 19, ending at byte 80,
    // within the 100 bytes checked above.
    auto field = [&](int i) { return be32(&d[static_cast<std::size_t>(i) * 4]); };
    const std::uint32_t header = field(0), format = field(2), width = field(4), height = field(5);
    const std::uint32_t order = field(7), bpp = field(11), line = field(12);
    const std::uint32_t rmask = field(14), gmask = field(15), bmask = field(16), ncolors = field(19);
    if (field(1) != 7 || format != 2 || (bpp != 24 && bpp != 32)) return fail("only 24 or 32-bit ZPixmap dumps");
    // The pixels follow the header and the colour table, whose entries take 12 bytes each.
    const std::size_t data = header + ncolors * 12u;
    if (d.size() < data + std::size_t(line) * height) return fail("dump is truncated");

    const long x0 = std::atol(argv[2]), y0 = std::atol(argv[3]), w = std::atol(argv[4]), h = std::atol(argv[5]);
    if (x0 < 0 || y0 < 0 || w <= 0 || h <= 0 || x0 + w > long(width) || y0 + h > long(height))
        return fail("rectangle outside the dump");

    const int bytes = static_cast<int>(bpp / 8);
    std::vector<std::uint32_t> rgb(static_cast<std::size_t>(w * h));
    std::map<std::uint32_t, long> counts;
    for (long y = 0; y < h; ++y)
        for (long x = 0; x < w; ++x) {
            // Rows are stepped by the dump's own line length, which may include padding after the
            // last pixel.
            const unsigned char* p = &d[data + std::size_t(y0 + y) * line + std::size_t(x0 + x) * std::size_t(bytes)];
            std::uint32_t v = 0;
            // Order 0 means the least significant byte comes first: bytes 33 22 11 00 give
            // 0x00112233, as 00 11 22 33 do in the other order.
            for (int i = 0; i < bytes; ++i) v |= std::uint32_t(order == 0 ? p[i] : p[bytes - 1 - i]) << (8 * i);
            const std::uint32_t c = ((v & rmask) >> shift_of(rmask)) << 16 | ((v & gmask) >> shift_of(gmask)) << 8 |
                                    ((v & bmask) >> shift_of(bmask));
            rgb[std::size_t(y * w + x)] = c;
            ++counts[c];
        }

    if (box) {
        const std::uint32_t want = static_cast<std::uint32_t>(std::strtoul(argv[7], nullptr, 16));
        // -1 stands for no match yet.
        long left = -1, top = -1, right = -1, bottom = -1;
        for (long y = 0; y < h; ++y)
            for (long x = 0; x < w; ++x) {
                if (rgb[std::size_t(y * w + x)] != want) continue;
                // The first match must replace the -1, which min would otherwise keep; max needs
                // no such test. Rows are scanned downwards, so the first match fixes top and the
                // latest one sets bottom.
                left = left < 0 ? x : std::min(left, x);
                right = std::max(right, x);
                if (top < 0) top = y;
                bottom = y;
            }
        if (left < 0)
            std::printf("none\n");
        else
            std::printf("%ld %ld %ld %ld\n", x0 + left, y0 + top, x0 + right, y0 + bottom);
        return 0;
    }

    // The count goes first for sorting; colours with equal counts come out in no promised order.
    std::vector<std::pair<long, std::uint32_t>> sorted;
    for (auto [c, n] : counts) sorted.push_back({n, c});
    std::sort(sorted.begin(), sorted.end(), [](auto a, auto b) { return a.first > b.first; });
    for (auto [n, c] : sorted) std::printf("%06X %ld\n", c, n);

    // The counts are already printed by now, so a failed PNG changes only the exit status and the
    // error output.
    if (argc == 7 && !write_png(argv[6], static_cast<int>(w), static_cast<int>(h), rgb)) return fail("cannot write the PNG");
    return 0;
}
