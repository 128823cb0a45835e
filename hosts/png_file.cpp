#include "hosts/png_file.h"

#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstring>
#include <optional>

#include "hosts/script_text.h"
#include "picture/from_image.h"

namespace ulpa::hosts {

namespace {

// What libpng reads from, and what went wrong on the way.
struct Source {
    int fd = -1;
    bool ended = false;    // the file ended before libpng had what it needed
    int read_error = 0;    // errno of a failed read
    std::string problem;   // libpng's own words
    // Kept out of the decoding function's own variables: those that change
    // after its setjmp are not to be trusted after the longjmp.
    std::vector<png_bytep> rows;
    std::vector<png_byte> pixels;
};

void read_from(png_structp png, png_bytep data, png_size_t size) {
    auto* source = static_cast<Source*>(png_get_io_ptr(png));
    std::size_t got = 0;
    while (got < size) {
        const ssize_t n = ::read(source->fd, data + got, size - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            source->read_error = errno;
            png_error(png, "read failed");
        }
        if (n == 0) {
            source->ended = true;
            png_error(png, "file ended");
        }
        got += static_cast<std::size_t>(n);
    }
}

void on_error(png_structp png, png_const_charp message) {
    auto* source = static_cast<Source*>(png_get_error_ptr(png));
    if (source->problem.empty()) source->problem = message;
    png_longjmp(png, 1);
}

void on_warning(png_structp, png_const_charp) {}  // what libpng mends, it mends quietly

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

private:
    int fd_;
};

// Decodes what follows the signature into `to`; false with `source` saying
// why, or with `declined` when the taker did not want it.
bool decode(Source& source, RgbaRows& to, int& width, int& height, bool& declined) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &source, on_error, on_warning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        source.problem = "out of memory";
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, &source, read_from);
    png_set_sig_bytes(png, 8);
    // Each chunk's CRC still tells a damaged file; the image data's second
    // checksum would cost a tenth of the whole decode.
    png_set_option(png, PNG_IGNORE_ADLER32, PNG_OPTION_ON);
    png_read_info(png, info);
    width = static_cast<int>(std::min<png_uint_32>(png_get_image_width(png, info), 1u << 30));
    height = static_cast<int>(std::min<png_uint_32>(png_get_image_height(png, info), 1u << 30));
    if (width > picture::kLargestSide || height > picture::kLargestSide) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    if (!to.size(width, height)) {
        declined = true;
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    // Every kind of PNG as 8-bit R, G, B, A.
    png_set_expand(png);
    png_set_scale_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    const std::size_t row_bytes = static_cast<std::size_t>(width) * 4;
    if (png_get_rowbytes(png, info) != row_bytes) png_error(png, "unexpected row layout");

    std::vector<png_byte>& pixels = source.pixels;
    if (passes == 1) {
        pixels.resize(row_bytes);
        for (int y = 0; y < height; ++y) {
            png_read_row(png, pixels.data(), nullptr);
            to.row(pixels.data());
        }
    } else {
        // Each pass fills in more of every row: the rows are whole only at the end.
        pixels.assign(row_bytes * static_cast<std::size_t>(height), 0);
        std::vector<png_bytep>& rows = source.rows;
        rows.resize(static_cast<std::size_t>(height));
        for (int y = 0; y < height; ++y) rows[static_cast<std::size_t>(y)] = &pixels[row_bytes * static_cast<std::size_t>(y)];
        png_read_image(png, rows.data());
        for (png_bytep row : rows) to.row(row);
    }
    // Up to the end chunk, so that a file cut short after its image data is
    // still known to be cut short.
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

// The taker of read_png(path, RgbaImage&).
class WholeImage : public RgbaRows {
public:
    explicit WholeImage(RgbaImage& image) : image_(image) {}
    bool size(int width, int height) override {
        image_.width = width;
        image_.height = height;
        image_.pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
        next_ = image_.pixels.data();
        return true;
    }
    void row(const std::uint8_t* rgba) override {
        next_ = std::copy_n(rgba, static_cast<std::size_t>(image_.width) * 4, next_);
    }

private:
    RgbaImage& image_;
    std::uint8_t* next_ = nullptr;
};

// The taker of read_png_cells.
class CellsTaker : public RgbaRows {
public:
    CellsTaker(picture::ImageOptions options, PngCells& out) : options_(options), out_(out) {}
    bool size(int width, int height) override {
        out_.width = width;
        out_.height = height;
        image_.emplace(width, height, options_);
        out_.layout = image_->layout();
        return out_.layout != picture::ImageLayout::WrongSize && out_.layout != picture::ImageLayout::TooLarge;
    }
    void row(const std::uint8_t* rgba) override { image_->add_row(rgba); }
    picture::Canvas cells() const { return image_->cells(); }

private:
    picture::ImageOptions options_;
    PngCells& out_;
    std::optional<picture::ImageCells> image_;
};

}  // namespace

bool read_png(const std::string& path, RgbaRows& rows, std::string& error) {
    // Not blocking at the open: a FIFO with no writer would wait for ever.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = about(path, std::strerror(errno));
        return false;
    }
    Descriptor closer(fd);
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        error = about(path, std::strerror(errno));
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        error = about(path, (S_ISDIR(info.st_mode) ? std::strerror(EISDIR) : "not a regular file"));
        return false;
    }
    if (static_cast<std::uintmax_t>(info.st_size) > kLargestPngFile) {
        error = about(path, std::string("the file is ") + std::to_string(info.st_size >> 20) + " MiB; PNG files of at most " +
                std::to_string(kLargestPngFile >> 20) + " MiB are read");
        return false;
    }

    Source source;
    source.fd = fd;
    png_byte signature[8] = {};
    std::size_t got = 0;
    while (got < sizeof signature) {
        const ssize_t n = ::read(fd, signature + got, sizeof signature - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = about(path, std::strerror(errno));
            return false;
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    if (got < sizeof signature || png_sig_cmp(signature, 0, sizeof signature) != 0) {
        error = about(path, std::string("not a PNG file"));
        return false;
    }

    int width = 0, height = 0;
    bool declined = false;
    if (!decode(source, rows, width, height, declined)) {
        if (declined) return false;
        if (source.read_error)
            error = about(path, std::strerror(source.read_error));
        else if (source.ended)
            error = about(path, std::string("the PNG is cut short: the file ends inside it"));
        else if (!source.problem.empty())
            error = about(path, "a damaged PNG (" + printable(source.problem) + ")");
        else
            error = about(path, std::string("the image is ") + std::to_string(width) + " x " + std::to_string(height) +
                    " pixels; at most " + std::to_string(picture::kLargestSide) + " x " +
                    std::to_string(picture::kLargestSide) + " are taken");
        return false;
    }
    return true;
}

bool read_png(const std::string& path, RgbaImage& image, std::string& error) {
    RgbaImage decoded;
    WholeImage taker(decoded);
    if (!read_png(path, taker, error)) return false;
    image = std::move(decoded);
    return true;
}

bool read_png_cells(const std::string& path, picture::ImageOptions options, PngCells& out, std::string& error) {
    CellsTaker taker(options, out);
    if (!read_png(path, taker, error)) return false;
    out.cells = taker.cells();
    return true;
}

}  // namespace ulpa::hosts
