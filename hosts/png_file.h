// Reading a PNG file of any kind that libpng reads (every colour type and bit
// depth, with or without transparency, interlaced or not) as 8-bit R, G, B, A
// pixels, for the picture format's conversion (picture/from_image.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace ulpa::hosts {

struct RgbaImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;  // rows top first, 4 bytes a pixel
};

// Files above this are refused unread: the largest image taken
// (picture::kLargestSide on both sides) fits well within it, however it is
// stored.
constexpr std::size_t kLargestPngFile = 128u << 20;

// The image of the PNG at `path`. False with a message for the user in
// `error`, which begins with the path: not a regular file, not a PNG, ended
// early or damaged, larger than picture::kLargestSide on a side.
// Sample values are taken as they are stored: a gamma or colour profile in
// the file does not change which of the sixteen colours a pixel is.
bool read_png(const std::string& path, RgbaImage& image, std::string& error);

}  // namespace ulpa::hosts
