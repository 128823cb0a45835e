// Compares a screenshot of the window's picture with the simulator's shot of
// the same input, pixel for pixel: every window pixel (x, y) must have the
// colour of shot pixel (x / scale, y / scale), the scale being the ratio of
// their widths. Prints how many differ and where the first is. SHOT may be a
// screen dump instead (ulpa-sim's dump, or --final-dump: a hexadecimal colour
// index a pixel), seen through the palette the editor keeps.
//
//   shot_compare WINDOW.png SHOT.png|SCREEN.txt
#include <png.h>

#include <cstdio>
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

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: shot_compare WINDOW.png SHOT.png\n");
        return 2;
    }
    Image window, shot;
    if (!load(argv[1], window) || !(is_png(argv[2]) ? load(argv[2], shot) : load_dump(argv[2], shot))) {
        std::fprintf(stderr, "shot_compare: cannot read %s or %s\n", argv[1], argv[2]);
        return 2;
    }
    const png_uint_32 scale = shot.width ? window.width / shot.width : 0;
    if (scale == 0 || window.width != shot.width * scale || window.height != shot.height * scale) {
        std::fprintf(stderr, "shot_compare: %ux%u is no whole multiple of %ux%u\n", window.width, window.height,
                     shot.width, shot.height);
        return 1;
    }
    long differ = 0;
    for (png_uint_32 y = 0; y < window.height; ++y)
        for (png_uint_32 x = 0; x < window.width; ++x) {
            const png_byte* a = &window.rgb[(std::size_t(y) * window.width + x) * 3];
            const png_byte* b = &shot.rgb[(std::size_t(y / scale) * shot.width + x / scale) * 3];
            if (a[0] == b[0] && a[1] == b[1] && a[2] == b[2]) continue;
            if (differ++ == 0)
                std::printf("first difference: window pixel %u,%u is %02X%02X%02X, screen pixel %u,%u is %02X%02X%02X\n", x, y,
                            a[0], a[1], a[2], x / scale, y / scale, b[0], b[1], b[2]);
        }
    std::printf("%ld of %u pixels differ\n", differ, window.width * window.height);
    return differ == 0 ? 0 : 1;
}
