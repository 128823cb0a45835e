// PNGs of at most sixteen colours, four bits a pixel through a palette: the
// picture as a PNG of its cells, 64 x 44 pixels or `scale` x `scale` pixels a
// cell, indexed with the sixteen colours as the screen shows them
// (picture/colours.h), so that another editor keeps the indices; and any
// such image a row at a time, which is how the tools write the screen
// (hosts/image.h).
//
// Written here rather than through an image library so that every side that
// offers a PNG, the tools and the page alike, writes the same bytes with the
// one encoder; pure, like the rest of the picture format: the bytes go to
// whoever writes files.
//
// What these images are made of is runs and repeated rows, and that is all
// the encoder looks for. A row the same as the one above is filtered
// against it (Up), which makes it a row of zeros; any other row is stored as
// it is (no filter) and compressed with matches at two distances, the pixel
// before and the row above. The codes of each block are fitted to what it
// holds (or deflate's fixed codes, where those are shorter), so that a run
// of zeros costs about two bits for each 258 bytes.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "picture/canvas.h"

namespace ulpa::picture {

// Pixels a cell at most: 64 x 64 makes the largest image another converter
// takes back (picture/from_image.h).
constexpr int kLargestScale = 64;

// An indexed PNG of `width` x `height` pixels, made a row at a time, top
// first, so that the image is never held whole: what is kept is the
// compressed file so far and two rows.
class IndexedPng {
public:
    // `palette`: 0xRRGGBB of each index, 1 to 16 of them.
    IndexedPng(std::uint32_t width, std::uint32_t height, std::span<const std::uint32_t> palette);
    ~IndexedPng();
    IndexedPng(const IndexedPng&) = delete;
    IndexedPng& operator=(const IndexedPng&) = delete;

    // The next `count` rows, each the same `width` indices, one a byte, each
    // below the palette's size; rows past the last are ignored.
    void add_rows(const std::uint8_t* indices, std::uint32_t count = 1);
    // The whole file; the rows not given are index 0. Only once.
    std::vector<std::uint8_t> finish();

private:
    struct Encoder;
    std::unique_ptr<Encoder> encoder_;
};

// The PNG of the cells; `scale` is held to 1 .. kLargestScale.
std::vector<std::uint8_t> cells_png(const Canvas& cells, int scale);

}  // namespace ulpa::picture
