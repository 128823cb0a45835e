// The picture: 64 x 44 cells of one colour each, shown 10 pixels a side below
// the palette bar. The editor paints it, its export saves it cell for cell,
// the reader and the viewer take it back.
#pragma once

#include <array>
#include <cstdint>

namespace ulpa::picture {

constexpr int kColumns = 64;  // cells a canvas row
constexpr int kRows = 44;     // canvas rows
constexpr int kCellSize = 10;
constexpr int kCanvasTop = 40;  // the first screen row of the canvas

// The screen the editor shows the picture on, and its program draws it on.
constexpr int kScreenWidth = 640;
constexpr int kScreenHeight = 480;

// A whole canvas: the colour index 0..15 of cell (c, r) at [r][c].
using Canvas = std::array<std::array<std::uint8_t, kColumns>, kRows>;

}  // namespace ulpa::picture
