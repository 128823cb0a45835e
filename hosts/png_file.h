// Reading a PNG file of any kind that libpng reads (every colour type and bit
// depth, with or without transparency, interlaced or not) as 8-bit R, G, B, A
// pixels, for the picture format's conversion (picture/from_image.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "hosts/reach.h"
#include "picture/from_image.h"

namespace ulpa::hosts {

// What takes an image as it is decoded: its size, then its rows, top first,
// each `width` pixels of R, G, B and A. A row is only lent for the call.
class RgbaRows {
public:
    virtual ~RgbaRows() = default;
    // False ends the reading here: the taker does not want the image.
    virtual bool size(int width, int height) = 0;
    virtual void row(const std::uint8_t* rgba) = 0;
};

struct RgbaImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;  // rows top first, 4 bytes a pixel
};

// Files above this are refused unread: the largest image taken
// (picture::kLargestSide on both sides) fits well within it, however it is
// stored.
constexpr std::size_t kLargestPngFile = 128u << 20;

// Files in more chunks than this are refused as soon as they are counted:
// encoders write the image data in pieces of kilobytes, so even the largest
// image taken needs a few thousand, and a file of millions of empty ones
// would only cost time.
constexpr std::size_t kMostPngChunks = 1u << 16;

// The image of the PNG at `path`. False with a message for the user in
// `error`, which begins with the path: not a regular file, not a PNG, ended
// early or damaged, larger than picture::kLargestSide on a side, larger than
// kLargestPngFile or in more than kMostPngChunks chunks. Only the chunks of
// the image itself are read: text and every other chunk is skipped unread.
// Sample values are taken as they are stored: a gamma or colour profile in
// the file does not change which of the sixteen colours a pixel is.
// The rows go to `rows` one by one as they are decoded, so that the image is
// never held whole unless the file is interlaced; false from rows.size()
// makes this false too, with `error` left as it was. `reach` is how far
// `path` may lead (reach.h).
bool read_png(const std::string& path, RgbaRows& rows, std::string& error, Reach reach = Reach::Anywhere);

// The same for a PNG held in memory, named `name` in the message, with the
// same limits.
bool read_png_data(std::span<const std::uint8_t> data, const std::string& name, RgbaRows& rows, std::string& error);

// The whole image at once.
bool read_png(const std::string& path, RgbaImage& image, std::string& error);

// The cells of the PNG at `path`, taken row by row as it is decoded
// (picture/from_image.h). False with `error` for a file that cannot be read;
// false with `error` empty when the image's size is not taken (`layout`
// WrongSize, the size in `width` and `height`), which for 640 x 480 its top
// rows tell.
struct PngCells {
    picture::Canvas cells{};
    picture::ImageLayout layout = picture::ImageLayout::WrongSize;
    int width = 0, height = 0;
};
// `reach` is how far `path` may lead (reach.h).
bool read_png_cells(const std::string& path, picture::ImageOptions options, PngCells& out, std::string& error,
                    Reach reach = Reach::Anywhere);

// Why the image of `image`'s size was not taken, for a message after its
// file's name: "the image is 100 x 100 pixels; taken are 64 x 44, ...".
std::string size_not_taken(const PngCells& image);

}  // namespace ulpa::hosts
