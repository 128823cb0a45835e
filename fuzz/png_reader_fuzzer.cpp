// The PNG reader, libpng with the limits set around it, on arbitrary bytes:
// what ulpa-convert hands it from outside. It either refuses the file with a
// message that names it and shows no control character, or gives an image
// within the limits: at most picture::kLargestSide on a side, and exactly its
// rows, each whole. No single allocation grows past what the largest image
// taken needs (the run's -malloc_limit_mb, set here), so that no chunk can
// make libpng hold more than the image.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "hosts/png_file.h"
#include "picture/from_image.h"

namespace {

using namespace ulpa;

class Rows : public hosts::RgbaRows {
public:
    bool size(int width, int height) override {
        if (width < 1 || height < 1 || width > picture::kLargestSide || height > picture::kLargestSide) std::abort();
        if (width_ != 0) std::abort();  // one image, one size
        width_ = width;
        height_ = height;
        return true;
    }
    void row(const std::uint8_t* rgba) override {
        if (++rows_ > height_) std::abort();
        // Every byte of the row is read, so that the sanitizer sees a short one.
        std::uint8_t sum = 0;
        for (std::size_t i = 0; i < static_cast<std::size_t>(width_) * 4; ++i) sum = static_cast<std::uint8_t>(sum + rgba[i]);
        checksum_ ^= sum;
    }
    int rows() const { return rows_; }
    int height() const { return height_; }

private:
    int width_ = 0, height_ = 0, rows_ = 0;
    std::uint8_t checksum_ = 0;
};

}  // namespace

// The largest allocation a decode needs is an interlaced image of
// kLargestSide x kLargestSide held whole as 8-bit RGBA: 64 MiB.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static std::vector<char*> args(*argv, *argv + *argc);
    static char limit[] = "-malloc_limit_mb=80";
    args.insert(args.begin() + 1, limit);
    args.push_back(nullptr);
    *argc = static_cast<int>(args.size()) - 1;
    *argv = args.data();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Rows rows;
    std::string error;
    if (!hosts::read_png_data(std::span<const std::uint8_t>(data, size), "in.png", rows, error)) {
        if (error.rfind("in.png: ", 0) != 0 || error.size() <= 8) std::abort();
        for (unsigned char b : error)
            if (b < 0x20 || b == 0x7F) std::abort();
        return 0;
    }
    if (rows.height() == 0 || rows.rows() != rows.height()) std::abort();
    return 0;
}
