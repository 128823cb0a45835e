// The graphics screen: mode 12h, 640 x 480 in 16 colours, and the primitives
// the editor draws and reads with.
//
// Every primitive takes its coordinates as integers or as single-precision
// reals. A real goes to the nearest integer, halves to the even neighbour; one
// whose nearest integer lies outside -32768..32767 fails with "Overflow".
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "machine/machine.h"
#include "runtime/number.h"

namespace ulpa::runtime {

// The last column and row of the mode 12h screen: the edges every drawing
// primitive clips or refuses at.
constexpr int kScreenRight = machine::kScreenWidth - 1;
constexpr int kScreenBottom = machine::kScreenHeight - 1;

// The nearest 16-bit integer of a real (halves to even), or "Overflow".
std::int16_t to_integer(Real v);

// Mode 12h with a black screen, the default palette and the text cursor at
// row 1, column 1. "Illegal function call" when the display cannot show it.
void set_screen_mode();

// The rectangle between two corners, both included, in any order; clipped.
void fill_rectangle(int x1, int y1, int x2, int y2, int colour);
void fill_rectangle(Real x1, Real y1, Real x2, Real y2, int colour);

// Off the screen nothing happens.
void set_pixel(int x, int y, int colour);
void set_pixel(Real x, Real y, int colour);

// The colour index there, or -1 off the screen.
std::int16_t read_pixel(int x, int y);
std::int16_t read_pixel(Real x, Real y);

// Block buffer: word 0 the width, word 1 the height (little-endian), then for
// each row, for each plane 0..3, ceil(w / 8) bytes of that plane's bits, left
// pixel in the most significant bit. The span's size is its capacity.
constexpr std::size_t block_size(int w, int h) {
    return 4 + 4 * static_cast<std::size_t>((w + 7) / 8) * static_cast<std::size_t>(h);
}
void save_block(int x1, int y1, int x2, int y2, std::span<std::uint8_t> buffer);
void restore_block(int x, int y, std::span<const std::uint8_t> buffer);

// The whole screen, one colour index a pixel, rows top first: taken before
// text may run over the picture, and put back exactly afterwards.
using ScreenCopy = std::array<std::uint8_t, (kScreenRight + 1) * (kScreenBottom + 1)>;
void copy_screen(ScreenCopy& copy);
void restore_screen(const ScreenCopy& copy);

}  // namespace ulpa::runtime
