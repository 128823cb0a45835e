// Scaling a square of a screenshot to an icon size: each icon pixel is the
// area-weighted mean of the screen pixels it covers. Whole-number enlargements
// keep every pixel sharp, reductions keep the colours' proportions, and the
// arithmetic is exact integers, so the same screenshot always gives the same
// icon bytes.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace ulpa::tools {

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;  // rows top first, 3 bytes a pixel
};

// How much of source pixel s (of `side` pixels) falls in target pixel t (of
// `size` pixels), both measured in units of 1 / (side * size) of the square.
inline long overlap(int s, int t, int side, int size) {
    const long lo = std::max(static_cast<long>(s) * size, static_cast<long>(t) * side);
    const long hi = std::min(static_cast<long>(s + 1) * size, static_cast<long>(t + 1) * side);
    return hi > lo ? hi - lo : 0;
}

// The square of `side` pixels at (x0, y0) of `screen`, as `size` x `size`.
inline Picture scale_square(const Picture& screen, int x0, int y0, int side, int size) {
    Picture icon;
    icon.width = icon.height = size;
    icon.rgb.resize(static_cast<std::size_t>(size) * size * 3);
    // A target pixel is side x side of these units, so its weights add up to that.
    const long area = static_cast<long>(side) * side;
    for (int ty = 0; ty < size; ++ty) {
        const int sy_first = ty * side / size;
        const int sy_last = ((ty + 1) * side - 1) / size;
        for (int tx = 0; tx < size; ++tx) {
            const int sx_first = tx * side / size;
            const int sx_last = ((tx + 1) * side - 1) / size;
            long sum[3] = {0, 0, 0};
            for (int sy = sy_first; sy <= sy_last; ++sy) {
                const long wy = overlap(sy, ty, side, size);
                for (int sx = sx_first; sx <= sx_last; ++sx) {
                    const long w = wy * overlap(sx, tx, side, size);
                    const std::uint8_t* p =
                        &screen.rgb[(static_cast<std::size_t>(y0 + sy) * screen.width + (x0 + sx)) * 3];
                    for (int c = 0; c < 3; ++c) sum[c] += w * p[c];
                }
            }
            std::uint8_t* q = &icon.rgb[(static_cast<std::size_t>(ty) * size + tx) * 3];
            for (int c = 0; c < 3; ++c) q[c] = static_cast<std::uint8_t>((sum[c] + area / 2) / area);
        }
    }
    return icon;
}

}  // namespace ulpa::tools
