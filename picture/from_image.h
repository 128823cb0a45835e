// The cells of a picture from an image of any origin: a sprite drawn in
// another editor, a PNG of the cells written by ulpa-convert, a screenshot of
// the editor. Pure: the image comes as 8-bit R, G, B, A pixels, row by row,
// from whoever decoded it (libpng in the tools, the browser on the page).
//
// Where the cells are:
//   - 64 x 44 pixels, or k times that on both sides: cell (c, r) is the block
//     of k x k pixels at (k c, k r), and takes the colour most of its pixels
//     have (ties to the lower index);
//   - 640 x 480 with the editor's palette bar along its top 40 rows, a
//     screenshot of the editor: the canvas below the bar, 10 x 10 pixels a
//     cell, by the same rule. The bar is there when every pixel of those rows
//     is one of the sixteen colours exactly, each of the sixteen swatches is
//     at least half its own colour, and the colour strip above them at least
//     a quarter one colour: what the arrow, or the save question's line over
//     the strip and the first swatches, leaves of a real one. A 640 x 480
//     image without the bar, a photo say, is any other size;
//   - any other size only when fitting is asked for: the image is scaled to
//     the largest size that fits 64 x 44 cells with its aspect kept, centred,
//     each cell the area-weighted mean of what it covers (in linear light),
//     and what the image leaves uncovered is colour 0.
//
// Colours map by their value, never by an index of the image: each of the
// sixteen (picture/colours.h) exactly, any other to the nearest of them in
// OKLab, a perceptual space in which equal distances look about equally
// different, with the colour axes weighted: the distance squared is
// dL^2 + 2 (da^2 + db^2). Plain RGB distance takes a dark navy for grey and
// an ochre for light red; plain OKLab a 50 % grey for cyan. Ties go to the
// lower index. An image's pixels are laid over black first: a
// fully transparent pixel is colour 0, a half transparent one half as bright.
//
// Dithering (error diffusion, Floyd and Steinberg's weights, over the 64 x 44
// cells in linear light) works on each cell's mean colour instead of the
// colour most of its pixels have: a mixed cell's colour carries over to its
// neighbours instead of being lost.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "picture/canvas.h"

namespace ulpa::picture {

// Larger images are refused before they are decoded: 4096 x 4096 pixels are
// 64 MB as RGBA, a whole multiple of 64 x 44 up to 64 pixels a cell fits, and
// nothing larger is a picture of 64 x 44 cells anyone would convert.
constexpr int kLargestSide = 4096;

enum class ImageLayout {
    Cells,        // 64 x 44 or a whole multiple of it
    Screen,       // 640 x 480 with the palette bar: a screenshot of the editor
    Fitted,       // another size, scaled to fit
    WrongSize,    // another size, and fitting was not asked for
    TooLarge,     // a side beyond kLargestSide, or an empty image
    ScreenSized,  // 640 x 480 until its top 40 rows have come: then Screen, or as another size
};

struct ImageOptions {
    bool fit = false;     // take any size, scaled to fit
    bool dither = false;  // error diffusion
};

// The layout by the size alone: ScreenSized for 640 x 480, which only its
// top rows can tell.
ImageLayout layout_of(int width, int height, bool fit);

// An image taken row by row, top first, so that neither side has to hold it
// whole: the page hands it over in slices.
class ImageCells {
public:
    ImageCells(int width, int height, ImageOptions options);
    ~ImageCells();
    ImageCells(const ImageCells&) = delete;
    ImageCells& operator=(const ImageCells&) = delete;

    // The layout as the rows so far tell it: for a 640 x 480 image,
    // ScreenSized until its 40th row has come, then Screen, Fitted or
    // WrongSize.
    ImageLayout layout() const { return layout_; }
    // Whether the image is taken, as far as the rows so far tell.
    bool taken() const { return layout_ != ImageLayout::WrongSize && layout_ != ImageLayout::TooLarge; }
    // The next row: width pixels of R, G, B and A. Ignored for a layout that
    // does not take the image, and past the last row.
    void add_row(const std::uint8_t* rgba);
    // The cells of the rows given; rows not given count as black (so that a
    // 640 x 480 image given fewer than 40 rows has no palette bar).
    Canvas cells() const;

private:
    struct Sums;
    void take_layout(ImageLayout layout);
    void add_fitted_row(int y, const std::uint8_t* rgba);
    void look_for_bar(int y, const std::uint8_t* rgba);
    int width_, height_;
    ImageOptions options_;
    ImageLayout layout_;
    int next_row_ = 0;
    std::unique_ptr<Sums> sums_;
};

// A whole image at once: `rgba` holds width x height pixels. False, with
// `cells` untouched, unless the layout takes the image.
bool cells_from_image(int width, int height, std::span<const std::uint8_t> rgba, ImageOptions options,
                      Canvas& cells, ImageLayout& layout);

// The index of the colour nearest to 0xRRGGBB, as a fully opaque pixel maps.
int nearest_colour(std::uint32_t rgb);

}  // namespace ulpa::picture
