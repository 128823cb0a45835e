// The picture as a PNG of its cells: 64 x 44 pixels, or `scale` x `scale`
// pixels a cell, indexed with the sixteen colours as the screen shows them
// (picture/colours.h), so that another editor keeps the indices.
//
// Written here rather than through an image library so that every side that
// offers it, the tools and the page alike, writes the same bytes; pure, like
// the rest of the picture format: the bytes go to whoever writes files.
// The image data is compressed with the fixed codes of deflate and matches at
// two distances, the pixel before and the row above: the cells are runs, and
// the rows of a cell repeat, so that is nearly all there is to find.
#pragma once

#include <cstdint>
#include <vector>

#include "picture/canvas.h"

namespace ulpa::picture {

// Pixels a cell at most: 64 x 64 makes the largest image another converter
// takes back (picture/from_image.h).
constexpr int kLargestScale = 64;

// The PNG; `scale` is held to 1 .. kLargestScale.
std::vector<std::uint8_t> cells_png(const Canvas& cells, int scale);

}  // namespace ulpa::picture
