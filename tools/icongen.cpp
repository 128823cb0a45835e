// icongen: cuts the application icon out of a screenshot and scales it to the
// icon sizes of the desktop's theme.
//
//   icongen SCREEN.png X Y SIDE SIZE OUT.png [SIZE OUT.png ...]
//
// The square of SIDE pixels whose top-left corner is (X, Y) becomes a SIZE x
// SIZE picture, by tools/icon_scale.h.
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tools/icon_scale.h"

namespace {

using ulpa::tools::Picture;
using ulpa::tools::scale_square;

// Works in two steps: the first call reads the header and fills in the size, the second decodes
// the pixels. The format has to be set between them, because PNG_IMAGE_SIZE depends on it and the
// buffer must exist before decoding. A row stride of 0 means rows without padding, top first, as
// Picture holds them.
bool read_png(const char* path, Picture& picture) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path)) {
        std::fprintf(stderr, "icongen: %s: %s\n", path, image.message);
        return false;
    }
    image.format = PNG_FORMAT_RGB;
    picture.width = static_cast<int>(image.width);
    picture.height = static_cast<int>(image.height);
    picture.rgb.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, picture.rgb.data(), 0, nullptr)) {
        std::fprintf(stderr, "icongen: %s: %s\n", path, image.message);
        return false;
    }
    return true;
}

bool write_png(const char* path, const Picture& picture) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(picture.width);
    image.height = static_cast<png_uint_32>(picture.height);
    image.format = PNG_FORMAT_RGB;
    if (!png_image_write_to_file(&image, path, 0, picture.rgb.data(), 0, nullptr)) {
        std::fprintf(stderr, "icongen: %s: %s\n", path, image.message);
        return false;
    }
    return true;
}

// Accepts a whole decimal number from 0 to 4096 and leaves `out` alone otherwise; "12a" and empty
// text fail. The limit also keeps the int products in scale_square small, at most 4096 * 4096 =
// 16777216.
bool parse_int(const char* text, int& out) {
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || v < 0 || v > 4096) return false;
    out = static_cast<int>(v);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    int x = 0, y = 0, side = 0;
    // The program name, screenshot, X, Y and SIDE make five arguments and each icon adds two, so a
    // valid count is odd: 7 for one icon, 9 for two. `side` is compared last, once parse_int has
    // set it.
    if (argc < 7 || argc % 2 != 1 || !parse_int(argv[2], x) || !parse_int(argv[3], y) ||
        !parse_int(argv[4], side) || side < 1) {
        std::fprintf(stderr, "usage: icongen SCREEN.png X Y SIDE SIZE OUT.png [SIZE OUT.png ...]\n");
        return 2;
    }
    Picture screen;
    if (!read_png(argv[1], screen)) return 1;
    // Must precede scaling, as scale_square indexes the screenshot without checking bounds.
    if (x + side > screen.width || y + side > screen.height) {
        std::fprintf(stderr, "icongen: the square lies outside the %d x %d screenshot\n", screen.width,
                     screen.height);
        return 1;
    }
    // Pairs are handled in turn, so icons before a bad size or a failed write are already on disk.
    for (int i = 5; i + 1 < argc; i += 2) {
        int size = 0;
        if (!parse_int(argv[i], size) || size < 1) {
            std::fprintf(stderr, "icongen: bad icon size '%s'\n", argv[i]);
            return 2;
        }
        if (!write_png(argv[i + 1], scale_square(screen, x, y, side, size))) return 1;
    }
    return 0;
}
