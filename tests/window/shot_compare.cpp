// Compares a screenshot of the window's picture with the simulator's shot of
// the same input, pixel for pixel: every window pixel must have the colour of
// the shot pixel nearest to it, the window's picture being any size of the
// shot's shape (at 2x, window pixel (x, y) shows shot pixel (x / 2, y / 2)).
// With --grid the window's picture has a grid line one pixel wide after each
// ten columns and, below the 40 rows of the palette bar, after each ten rows
// but the last: those pixels must be the grid's grey (across the bar, the
// pixel before them), the others as without. Prints how many differ and where
// the first is. SHOT may be a screen dump instead (ulpa-sim's dump, or
// --final-dump: a hexadecimal colour index a pixel), seen through the
// palette the editor keeps.
//
//   shot_compare [--grid] WINDOW.png SHOT.png|SCREEN.txt
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

struct Image {
    png_uint_32 width = 0, height = 0;
    std::vector<png_byte> rgb;
};

bool load(const char* path, Image& out) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path)) return false;
    image.format = PNG_FORMAT_RGB;
    out.width = image.width;
    out.height = image.height;
    out.rgb.resize(PNG_IMAGE_SIZE(image));
    return png_image_finish_read(&image, nullptr, out.rgb.data(), 0, nullptr) != 0;
}

// A dump of 480 lines of 640 digits through the default palette.
bool load_dump(const char* path, Image& out) {
    static constexpr unsigned kPalette[16] = {0x000000, 0x0000aa, 0x00aa00, 0x00aaaa, 0xaa0000, 0xaa00aa,
                                              0xaa5500, 0xaaaaaa, 0x555555, 0x5555ff, 0x55ff55, 0x55ffff,
                                              0xff5555, 0xff55ff, 0xffff55, 0xffffff};
    std::ifstream in(path);
    out.width = 640;
    out.height = 480;
    out.rgb.clear();
    std::string line;
    for (png_uint_32 y = 0; y < out.height; ++y) {
        if (!std::getline(in, line) || line.size() != out.width) return false;
        for (char c : line) {
            const int v = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
            if (v < 0) return false;
            for (int shift : {16, 8, 0}) out.rgb.push_back(static_cast<png_byte>(kPalette[v] >> shift));
        }
    }
    return true;
}

bool is_png(const std::string& path) { return path.size() > 4 && path.compare(path.size() - 4, 4, ".png") == 0; }

// Which shot column (or row) each window column shows, and whether it is a
// grid line instead: shot pixel i starts at the first window pixel whose
// nearest shot pixel it is, the lines before it added.
struct Axis {
    std::vector<png_uint_32> pixel;
    std::vector<bool> line;
};
Axis axis(png_uint_32 window, png_uint_32 shot, png_uint_32 lines, png_uint_32 first_line_after) {
    const png_uint_32 pixels = window - lines;
    const auto lines_before = [&](png_uint_32 i) -> png_uint_32 {
        if (lines == 0 || i <= first_line_after) return 0;
        return std::min((i - first_line_after) / 10, lines);
    };
    const auto first = [&](png_uint_32 i) { return (i * pixels + shot - 1) / shot + lines_before(i); };
    Axis a;
    for (png_uint_32 i = 0; i < shot; ++i)
        for (png_uint_32 c = first(i); c < first(i + 1); ++c) {
            a.pixel.push_back(i);
            a.line.push_back(lines && c == first(i + 1) - 1 && lines_before(i + 1) > lines_before(i));
        }
    return a;
}

}  // namespace

int main(int argc, char** argv) {
    const bool grid = argc == 4 && std::string(argv[1]) == "--grid";
    if (argc != 3 && !grid) {
        std::fprintf(stderr, "usage: shot_compare [--grid] WINDOW.png SHOT.png\n");
        return 2;
    }
    const char* window_path = argv[argc - 2];
    const char* shot_path = argv[argc - 1];
    Image window, shot;
    if (!load(window_path, window) || !(is_png(shot_path) ? load(shot_path, shot) : load_dump(shot_path, shot))) {
        std::fprintf(stderr, "shot_compare: cannot read %s or %s\n", window_path, shot_path);
        return 2;
    }
    const png_uint_32 lines_x = grid ? 63 : 0, lines_y = grid ? 43 : 0;
    const long pw = long(window.width) - long(lines_x), ph = long(window.height) - long(lines_y);
    // The shot's shape, to the window pixel that rounding may cost.
    if (shot.width == 0 || pw < long(shot.width) || ph < long(shot.height) ||
        std::labs(pw * long(shot.height) - ph * long(shot.width)) > long(shot.width + shot.height)) {
        std::fprintf(stderr, "shot_compare: %ux%u%s is not the shape of %ux%u\n", window.width, window.height,
                     grid ? " with the grid" : "", shot.width, shot.height);
        return 1;
    }
    const Axis ax = axis(window.width, shot.width, lines_x, 0), ay = axis(window.height, shot.height, lines_y, 40);
    static constexpr png_byte kGrid[3] = {0x60, 0x60, 0x60};
    long differ = 0;
    for (png_uint_32 y = 0; y < window.height; ++y)
        for (png_uint_32 x = 0; x < window.width; ++x) {
            const png_uint_32 sx = ax.pixel[x], sy = ay.pixel[y];
            const bool line = ay.line[y] || (ax.line[x] && sy >= 40);
            const png_byte* a = &window.rgb[(std::size_t(y) * window.width + x) * 3];
            const png_byte* b = line ? kGrid : &shot.rgb[(std::size_t(sy) * shot.width + sx) * 3];
            if (a[0] == b[0] && a[1] == b[1] && a[2] == b[2]) continue;
            if (differ++ == 0)
                std::printf("first difference: window pixel %u,%u is %02X%02X%02X, %s %u,%u is %02X%02X%02X\n", x, y,
                            a[0], a[1], a[2], line ? "a grid line beside screen pixel" : "screen pixel", sx, sy, b[0],
                            b[1], b[2]);
        }
    std::printf("%ld of %u pixels differ\n", differ, window.width * window.height);
    return differ == 0 ? 0 : 1;
}
