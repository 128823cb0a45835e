#include "picture/from_image.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "picture/colours.h"

namespace ulpa::picture {

namespace {

constexpr int kCells = kColumns * kRows;
// The palette bar above the canvas as the editor draws it: the colour strip
// in the current colour across its first rows, then the sixteen swatches
// side by side, colour 0 at the left.
constexpr int kStripRows = 6;
constexpr int kSwatchWidth = kScreenWidth / 16;
constexpr std::uint32_t kSwatchPixels = kSwatchWidth * (kCanvasTop - kStripRows);
constexpr std::uint32_t kStripPixels = kScreenWidth * kStripRows;

struct Linear {
    float r = 0, g = 0, b = 0;
};
struct Lab {
    float l, a, b;
};

float linear_of(int v) {
    const float c = static_cast<float>(v) / 255.0f;
    return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}

Lab oklab(const Linear& c) {
    const float l = std::cbrt(0.4122214708f * c.r + 0.5363325363f * c.g + 0.0514459929f * c.b);
    const float m = std::cbrt(0.2119034982f * c.r + 0.6806995451f * c.g + 0.1073969566f * c.b);
    const float s = std::cbrt(0.0883024619f * c.r + 0.2817188376f * c.g + 0.6299787005f * c.b);
    return {0.2104542553f * l + 0.7936177850f * m - 0.0040720468f * s,
            1.9779984951f * l - 2.4285922050f * m + 0.4505937099f * s,
            0.0259040371f * l + 0.7827717662f * m - 0.8086757660f * s};
}

// What every conversion looks up: sRGB levels in linear light, and the
// sixteen colours in both spaces.
struct Tables {
    std::array<float, 256> linear;
    std::array<Linear, 16> colour_linear;
    std::array<Lab, 16> colour_lab;
    Tables() {
        for (int v = 0; v < 256; ++v) linear[static_cast<std::size_t>(v)] = linear_of(v);
        for (std::size_t i = 0; i < 16; ++i) {
            const std::uint32_t rgb = kColours[i];
            colour_linear[i] = {linear[rgb >> 16 & 255], linear[rgb >> 8 & 255], linear[rgb & 255]};
            colour_lab[i] = oklab(colour_linear[i]);
        }
    }
};

const Tables& tables() {
    static const Tables t;
    return t;
}

// OKLab's distance is made for colours close to each other. Between sixteen
// far apart it lets lightness outweigh hue: a plain 50 % grey would be
// nearer cyan than either grey. Counting the colour axes twice keeps greys
// grey and still tells a dark navy from black.
constexpr float kColourWeight = 2;

int nearest_of(const Linear& c) {
    const Tables& t = tables();
    const Lab lab = oklab(c);
    int best = 0;
    float best_distance = 0;
    for (int i = 0; i < 16; ++i) {
        const Lab& p = t.colour_lab[static_cast<std::size_t>(i)];
        const float d = (lab.l - p.l) * (lab.l - p.l) + kColourWeight * ((lab.a - p.a) * (lab.a - p.a) + (lab.b - p.b) * (lab.b - p.b));
        if (i == 0 || d < best_distance) {
            best = i;
            best_distance = d;
        }
    }
    return best;
}

int opaque_index(std::uint32_t rgb) {
    for (int i = 0; i < 16; ++i)
        if (kColours[static_cast<std::size_t>(i)] == rgb) return i;
    const Tables& t = tables();
    return nearest_of({t.linear[rgb >> 16 & 255], t.linear[rgb >> 8 & 255], t.linear[rgb & 255]});
}

// A pixel laid over black, in linear light.
Linear over_black(const std::uint8_t* p) {
    const Tables& t = tables();
    if (p[3] == 255) return {t.linear[p[0]], t.linear[p[1]], t.linear[p[2]]};
    const float a = static_cast<float>(p[3]) / 255.0f;
    return {t.linear[p[0]] * a, t.linear[p[1]] * a, t.linear[p[2]] * a};
}

// The cell's mean colours, each of the sixteen, chosen or diffused.
Canvas choose(const std::vector<Linear>& mean, bool dither) {
    Canvas cells{};
    std::vector<Linear> error(dither ? kCells : 0);
    const Tables& t = tables();
    for (int r = 0; r < kRows; ++r) {
        for (int c = 0; c < kColumns; ++c) {
            const std::size_t i = static_cast<std::size_t>(r * kColumns + c);
            Linear want = mean[i];
            if (dither) want = {want.r + error[i].r, want.g + error[i].g, want.b + error[i].b};
            // Chosen for the colour held to what a screen can show; the error
            // is what the cell really misses, so none of it is lost.
            const int v = nearest_of({std::clamp(want.r, 0.0f, 1.0f), std::clamp(want.g, 0.0f, 1.0f),
                                      std::clamp(want.b, 0.0f, 1.0f)});
            cells[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)] = static_cast<std::uint8_t>(v);
            if (!dither) continue;
            const Linear& got = t.colour_linear[static_cast<std::size_t>(v)];
            const Linear e{want.r - got.r, want.g - got.g, want.b - got.b};
            auto spread = [&](int dc, int dr, float weight) {
                const int cc = c + dc, rr = r + dr;
                if (cc < 0 || cc >= kColumns || rr >= kRows) return;
                Linear& to = error[static_cast<std::size_t>(rr * kColumns + cc)];
                to.r += e.r * weight;
                to.g += e.g * weight;
                to.b += e.b * weight;
            };
            spread(1, 0, 7.0f / 16);
            spread(-1, 1, 3.0f / 16);
            spread(0, 1, 5.0f / 16);
            spread(1, 1, 1.0f / 16);
        }
    }
    return cells;
}

// A pixel's or a cell's share of the picture along one side: `cell` gets
// `weight` (in cells) of it.
struct Share {
    int cell;
    float weight;
};

// What a pixel from `start` to `start + size` (in cells) covers of cells 0 .. count - 1.
void shares_of(double start, double size, int count, std::vector<Share>& out) {
    out.clear();
    const double end = start + size;
    for (int cell = std::max(0, static_cast<int>(std::floor(start))); cell < count && cell < end; ++cell) {
        const double overlap = std::min<double>(end, cell + 1) - std::max<double>(start, cell);
        if (overlap > 0) out.push_back({cell, static_cast<float>(overlap)});
    }
}

}  // namespace

int nearest_colour(std::uint32_t rgb) { return opaque_index(rgb & 0xFFFFFF); }

ImageLayout layout_of(int width, int height, bool fit) {
    if (width < 1 || height < 1 || width > kLargestSide || height > kLargestSide) return ImageLayout::TooLarge;
    if (width % kColumns == 0 && height % kRows == 0 && width / kColumns == height / kRows) return ImageLayout::Cells;
    if (width == kScreenWidth && height == kScreenHeight) return ImageLayout::ScreenSized;
    return fit ? ImageLayout::Fitted : ImageLayout::WrongSize;
}

struct ImageCells::Sums {
    // Cells and Screen: pixels a cell side, and the image row of cell row 0.
    int per_cell = 1;
    int top = 0;
    // ScreenSized: how many pixels of each swatch have its own colour, how
    // many of the strip have each of the sixteen, and whether any pixel of
    // the bar's rows is none of them.
    std::array<std::uint32_t, 16> swatch_own{};
    std::array<std::uint32_t, 16> strip{};
    bool foreign = false;
    // Without dithering: how many pixels of each cell have each colour.
    std::vector<std::array<std::uint32_t, 16>> counts;
    // With dithering, or fitted: the sum of the cell's pixels in linear
    // light, each weighted by the part of the cell it covers.
    std::vector<Linear> sums;
    // Fitted: what each image column covers of the cell columns, and the
    // size of a pixel in cells.
    std::vector<std::vector<Share>> columns;
    double scale = 1, left = 0, top_offset = 0;
    std::vector<Share> row;
    // Pixels seen, their four bytes as they are, and their indices: a
    // picture has few colours. The pixel of four zero bytes, wholly
    // transparent, is colour 0 already.
    static constexpr std::size_t kRemembered = 256;
    std::array<std::uint32_t, kRemembered> seen{};
    std::array<std::uint8_t, kRemembered> seen_index{};

    int index_of(const std::uint8_t* p) {
        std::uint32_t pixel;
        std::memcpy(&pixel, p, sizeof pixel);
        const std::size_t slot = (pixel * 0x9E3779B1u) >> 24;
        if (seen[slot] != pixel) {
            seen[slot] = pixel;
            seen_index[slot] = static_cast<std::uint8_t>(
                p[3] == 0     ? 0
                : p[3] != 255 ? nearest_of(over_black(p))
                              : opaque_index(static_cast<std::uint32_t>(p[0]) << 16 |
                                             static_cast<std::uint32_t>(p[1]) << 8 | p[2]));
        }
        return seen_index[slot];
    }
};

ImageCells::ImageCells(int width, int height, ImageOptions options)
    : width_(width), height_(height), options_(options), layout_(layout_of(width, height, options.fit)),
      sums_(std::make_unique<Sums>()) {
    take_layout(layout_);
}

ImageCells::~ImageCells() = default;

// What the sums hold for `layout`, from nothing.
void ImageCells::take_layout(ImageLayout layout) {
    layout_ = layout;
    Sums& s = *sums_;
    s.counts.clear();
    s.sums.clear();
    s.columns.clear();
    switch (layout) {
    case ImageLayout::Cells:
    case ImageLayout::Screen:
        if (layout == ImageLayout::Screen) {
            s.per_cell = kCellSize;
            s.top = kCanvasTop;
        } else {
            s.per_cell = width_ / kColumns;
        }
        if (options_.dither)
            s.sums.resize(kCells);
        else
            s.counts.resize(kCells);
        break;
    case ImageLayout::ScreenSized:
        // Until the bar's rows tell, the image is summed as if fitted too:
        // when they show no bar, the sums go on from there.
        if (!options_.fit) break;
        [[fallthrough]];
    case ImageLayout::Fitted: {
        s.sums.resize(kCells);
        s.scale = std::min(static_cast<double>(kColumns) / width_, static_cast<double>(kRows) / height_);
        s.left = (kColumns - width_ * s.scale) / 2;
        s.top_offset = (kRows - height_ * s.scale) / 2;
        s.columns.resize(static_cast<std::size_t>(width_));
        for (int x = 0; x < width_; ++x) shares_of(s.left + x * s.scale, s.scale, kColumns, s.columns[static_cast<std::size_t>(x)]);
        break;
    }
    case ImageLayout::WrongSize:
    case ImageLayout::TooLarge:
        break;
    }
}

void ImageCells::look_for_bar(int y, const std::uint8_t* rgba) {
    Sums& s = *sums_;
    for (int x = 0; x < kScreenWidth && !s.foreign; ++x, rgba += 4) {
        const std::uint32_t rgb = static_cast<std::uint32_t>(rgba[0]) << 16 | static_cast<std::uint32_t>(rgba[1]) << 8 | rgba[2];
        if (rgba[3] != 255) {
            s.foreign = true;
        } else if (y < kStripRows) {
            const auto at = std::find(kColours.begin(), kColours.end(), rgb);
            if (at == kColours.end())
                s.foreign = true;
            else
                ++s.strip[static_cast<std::size_t>(at - kColours.begin())];
        } else {
            const std::size_t swatch = static_cast<std::size_t>(x / kSwatchWidth);
            if (rgb == kColours[swatch])
                ++s.swatch_own[swatch];
            else if (std::find(kColours.begin(), kColours.end(), rgb) == kColours.end())
                s.foreign = true;
        }
    }
    if (y != kCanvasTop - 1) return;
    // The bar's last row: the image is a screenshot or another image of this size.
    bool bar = !s.foreign && *std::max_element(s.strip.begin(), s.strip.end()) * 4 >= kStripPixels;
    for (const std::uint32_t own : s.swatch_own) bar = bar && own * 2 >= kSwatchPixels;
    if (bar)
        take_layout(ImageLayout::Screen);
    else
        layout_ = options_.fit ? ImageLayout::Fitted : ImageLayout::WrongSize;
}

void ImageCells::add_fitted_row(int y, const std::uint8_t* rgba) {
    Sums& s = *sums_;
    shares_of(s.top_offset + y * s.scale, s.scale, kRows, s.row);
    for (int x = 0; x < width_; ++x) {
        const Linear v = over_black(rgba + static_cast<std::size_t>(x) * 4);
        for (const Share& across : s.columns[static_cast<std::size_t>(x)]) {
            for (const Share& down : s.row) {
                const float w = across.weight * down.weight;
                Linear& sum = s.sums[static_cast<std::size_t>(down.cell * kColumns + across.cell)];
                sum.r += v.r * w;
                sum.g += v.g * w;
                sum.b += v.b * w;
            }
        }
    }
}

void ImageCells::add_row(const std::uint8_t* rgba) {
    if (next_row_ >= height_) return;
    const int y = next_row_++;
    Sums& s = *sums_;
    switch (layout_) {
    case ImageLayout::Cells:
    case ImageLayout::Screen: {
        if (y < s.top) return;
        const int r = (y - s.top) / s.per_cell;
        if (r >= kRows) return;
        const std::size_t first = static_cast<std::size_t>(r * kColumns);
        const int per_cell = s.per_cell;
        for (int c = 0; c < kColumns; ++c) {
            const std::uint8_t* p = rgba + static_cast<std::size_t>(c * per_cell) * 4;
            if (options_.dither) {
                Linear& sum = s.sums[first + static_cast<std::size_t>(c)];
                for (int i = 0; i < per_cell; ++i, p += 4) {
                    const Linear v = over_black(p);
                    sum.r += v.r;
                    sum.g += v.g;
                    sum.b += v.b;
                }
            } else {
                // Counted a run at a time: one store a run instead of one a
                // pixel, each waiting for the one before.
                auto& count = s.counts[first + static_cast<std::size_t>(c)];
                std::uint32_t pixel;
                std::memcpy(&pixel, p, sizeof pixel);
                int index = s.index_of(p), run = 0;
                for (int i = 0; i < per_cell; ++i, p += 4) {
                    std::uint32_t next_pixel;
                    std::memcpy(&next_pixel, p, sizeof next_pixel);
                    if (next_pixel != pixel) {
                        pixel = next_pixel;
                        const int next = s.index_of(p);
                        if (next != index) {
                            count[static_cast<std::size_t>(index)] += static_cast<std::uint32_t>(run);
                            index = next;
                            run = 0;
                        }
                    }
                    ++run;
                }
                count[static_cast<std::size_t>(index)] += static_cast<std::uint32_t>(run);
            }
        }
        return;
    }
    case ImageLayout::ScreenSized:
        if (options_.fit) add_fitted_row(y, rgba);
        look_for_bar(y, rgba);
        return;
    case ImageLayout::Fitted:
        add_fitted_row(y, rgba);
        return;
    case ImageLayout::WrongSize:
    case ImageLayout::TooLarge:
        return;
    }
}

Canvas ImageCells::cells() const {
    const Sums& s = *sums_;
    if (!s.counts.empty()) {
        Canvas cells{};
        for (std::size_t i = 0; i < s.counts.size(); ++i) {
            const auto& count = s.counts[i];
            // The first of the largest: ties go to the lower index.
            const auto most = std::max_element(count.begin(), count.end()) - count.begin();
            cells[i / kColumns][i % kColumns] = static_cast<std::uint8_t>(most);
        }
        return cells;
    }
    if (s.sums.empty()) return Canvas{};
    std::vector<Linear> mean = s.sums;
    if (layout_ == ImageLayout::Cells || layout_ == ImageLayout::Screen) {
        // A fitted cell's weights add up to its area, 1; these are pixels.
        const float area = static_cast<float>(s.per_cell * s.per_cell);
        for (Linear& m : mean) m = {m.r / area, m.g / area, m.b / area};
    }
    return choose(mean, options_.dither);
}

bool cells_from_image(int width, int height, std::span<const std::uint8_t> rgba, ImageOptions options,
                      Canvas& cells, ImageLayout& layout) {
    ImageCells image(width, height, options);
    layout = image.layout();
    if (!image.taken()) return false;
    const std::size_t row = static_cast<std::size_t>(width) * 4;
    if (rgba.size() < row * static_cast<std::size_t>(height)) return false;
    for (int y = 0; y < height && image.taken(); ++y) image.add_row(rgba.data() + row * static_cast<std::size_t>(y));
    layout = image.layout();
    if (!image.taken()) return false;
    cells = image.cells();
    return true;
}

}  // namespace ulpa::picture
