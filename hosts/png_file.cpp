#include "hosts/png_file.h"

#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstdint>
#include <cstring>
#include <optional>

#include "hosts/posix_files.h"
#include "hosts/script_text.h"
#include "picture/from_image.h"

#ifndef PNG_HANDLE_AS_UNKNOWN_SUPPORTED
#error "this libpng cannot skip the chunks beside the image unread"
#endif

namespace ulpa::hosts {

namespace {

// What libpng may hold of one chunk at once: a palette is 768 bytes, and it
// takes the image data in pieces of 8 KiB. The chunks that could be larger
// are skipped unread; this bounds any that libpng would still hold.
constexpr png_alloc_size_t kLargestChunkHeld = 1u << 20;
// Room for what the last row is read with besides its own bytes: libpng
// takes the image data 8 KiB at a time, with the chunk headers between.
constexpr std::size_t kLastRowRoom = 16 * 1024;
constexpr std::size_t kNoLimit = SIZE_MAX;

// Counts the chunks in the bytes handed to libpng, whatever pieces it asks
// for: each chunk is a 4-byte length, then that many bytes between its type
// and its CRC.
class ChunkCount {
public:
    // Bytes after the signature, in the order they come.
    void pass(const png_byte* data, std::size_t size) {
        while (size > 0) {
            if (skip_ > 0) {
                const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(skip_, size));
                skip_ -= n;
                data += n;
                size -= n;
                continue;
            }
            length_ = length_ << 8 | *data++;
            --size;
            if (++length_bytes_ == 4) {
                ++count_;
                skip_ = std::uint64_t{length_} + 8;  // the type, the data, the CRC
                length_ = 0;
                length_bytes_ = 0;
            }
        }
    }
    std::size_t count() const { return count_; }

private:
    std::uint64_t skip_ = 0;
    std::uint32_t length_ = 0;
    int length_bytes_ = 0;
    std::size_t count_ = 0;
};

// What libpng reads from, a file through a buffer or bytes held in memory,
// and what went wrong on the way.
struct Source {
    int fd = -1;                   // none: everything is in [next, end) already
    const png_byte* next = nullptr;
    const png_byte* end = nullptr;
    std::vector<png_byte> buffer;  // the file's, refilled as libpng asks
    ChunkCount chunks;
    bool ended = false;            // the file ended before libpng had what it needed
    bool too_many_chunks = false;
    std::size_t left = kNoLimit;   // what libpng may still read
    int read_error = 0;            // errno of a failed read
    std::string problem;           // libpng's own words
    // Kept out of the decoding function's own variables: those that change
    // after its setjmp are not to be trusted after the longjmp.
    std::vector<png_byte> pixels;

    // Up to `size` bytes into `to`: fewer only at the end of the file or on
    // a failed read (read_error).
    std::size_t take(png_bytep to, std::size_t size) {
        std::size_t got = 0;
        while (got < size) {
            if (next == end && !refill()) break;
            const std::size_t n = std::min<std::size_t>(size - got, static_cast<std::size_t>(end - next));
            std::memcpy(to + got, next, n);
            next += n;
            got += n;
        }
        return got;
    }

private:
    // libpng asks for a chunk's parts one by one, the skipped ones a
    // kilobyte at a time: a read() each would make a file of many small
    // chunks cost a system call per few bytes.
    static constexpr std::size_t kBufferSize = 64 * 1024;
    bool refill() {
        if (fd < 0 || read_error) return false;
        buffer.resize(kBufferSize);
        for (;;) {
            const ssize_t n = ::read(fd, buffer.data(), buffer.size());
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) read_error = errno;
            if (n <= 0) return false;
            next = buffer.data();
            end = next + n;
            return true;
        }
    }
};

void read_from(png_structp png, png_bytep data, png_size_t size) {
    auto* source = static_cast<Source*>(png_get_io_ptr(png));
    if (source->left != kNoLimit) {
        if (size > source->left) png_error(png, "more image data than the image holds");
        source->left -= size;
    }
    if (source->take(data, size) < size) {
        if (!source->read_error) source->ended = true;
        png_error(png, source->read_error ? "read failed" : "file ended");
    }
    source->chunks.pass(data, size);
    if (source->chunks.count() > kMostPngChunks) {
        source->too_many_chunks = true;
        png_error(png, "too many chunks");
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
    // Only the image is read: its header, palette, transparency and data.
    // Every other chunk (text, compressed or not, colour profiles, suggested
    // palettes, chunks unknown to libpng) is skipped unread, never inflated
    // or kept, so that none can cost more than reading past it.
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    png_set_chunk_malloc_max(png, kLargestChunkHeld);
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
    // libpng inflates whatever image data is left once the last row is read,
    // all of it, in the call that reads that row: a megabyte of it can hold
    // a gigabyte of zeros. That call may read what the row could need at
    // most; a file with more is refused before it is inflated.
    const std::size_t last_row_most = 2 * (png_get_rowbytes(png, info) + 1) + kLastRowRoom;
    // Every kind of PNG as 8-bit R, G, B, A.
    png_set_expand(png);
    png_set_scale_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    const std::size_t row_bytes = static_cast<std::size_t>(width) * 4;
    if (png_get_rowbytes(png, info) != row_bytes) png_error(png, "unexpected row layout");
    const auto read_row = [&](png_bytep row, bool last) {
        if (last) source.left = last_row_most;
        png_read_row(png, row, nullptr);
        source.left = kNoLimit;
    };

    std::vector<png_byte>& pixels = source.pixels;
    if (passes == 1) {
        pixels.resize(row_bytes);
        for (int y = 0; y < height; ++y) {
            read_row(pixels.data(), y == height - 1);
            to.row(pixels.data());
        }
    } else {
        // Each pass fills in more of every row: the rows are whole only at the end.
        pixels.assign(row_bytes * static_cast<std::size_t>(height), 0);
        for (int pass = 0; pass < passes; ++pass)
            for (int y = 0; y < height; ++y)
                read_row(&pixels[row_bytes * static_cast<std::size_t>(y)], pass == passes - 1 && y == height - 1);
        for (int y = 0; y < height; ++y) to.row(&pixels[row_bytes * static_cast<std::size_t>(y)]);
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
        return image_->taken();
    }
    void row(const std::uint8_t* rgba) override { image_->add_row(rgba); }
    // The cells, once every row has come; false when the rows have told that
    // the image is not taken after all (a 640 x 480 image without the bar).
    bool finish() {
        out_.layout = image_->layout();
        if (!image_->taken()) return false;
        out_.cells = image_->cells();
        return true;
    }

private:
    picture::ImageOptions options_;
    PngCells& out_;
    std::optional<picture::ImageCells> image_;
};

// The image in `source`, from its signature on; `name` begins the message.
bool read_source(const std::string& name, Source& source, RgbaRows& rows, std::string& error) {
    png_byte signature[8] = {};
    const std::size_t got = source.take(signature, sizeof signature);
    if (source.read_error) {
        error = about(name, std::strerror(source.read_error));
        return false;
    }
    if (got < sizeof signature || png_sig_cmp(signature, 0, sizeof signature) != 0) {
        error = about(name, std::string("not a PNG file"));
        return false;
    }

    int width = 0, height = 0;
    bool declined = false;
    if (decode(source, rows, width, height, declined)) return true;
    if (declined) return false;
    if (source.read_error)
        error = about(name, std::strerror(source.read_error));
    else if (source.too_many_chunks)
        error = about(name, "the PNG is in more than " + std::to_string(kMostPngChunks) + " chunks; at most " +
                                std::to_string(kMostPngChunks) + " are read");
    else if (source.ended)
        error = about(name, std::string("the PNG is cut short: the file ends inside it"));
    else if (!source.problem.empty())
        error = about(name, "a damaged PNG (" + printable(source.problem) + ")");
    else
        error = about(name, std::string("the image is ") + std::to_string(width) + " x " + std::to_string(height) +
                                " pixels; at most " + std::to_string(picture::kLargestSide) + " x " +
                                std::to_string(picture::kLargestSide) + " are taken");
    return false;
}

std::string too_large(std::uintmax_t size) {
    return "the file is " + std::to_string(size >> 20) + " MiB; PNG files of at most " +
           std::to_string(kLargestPngFile >> 20) + " MiB are read";
}

}  // namespace

bool read_png(const std::string& path, RgbaRows& rows, std::string& error, Reach reach) {
    struct stat info {};
    const int fd = open_regular_file(path, reach, info, error);
    if (fd < 0) return false;
    Descriptor closer(fd);
    if (static_cast<std::uintmax_t>(info.st_size) > kLargestPngFile) {
        error = about(path, too_large(static_cast<std::uintmax_t>(info.st_size)));
        return false;
    }
    Source source;
    source.fd = fd;
    return read_source(path, source, rows, error);
}

bool read_png_data(std::span<const std::uint8_t> data, const std::string& name, RgbaRows& rows, std::string& error) {
    if (data.size() > kLargestPngFile) {
        error = about(name, too_large(data.size()));
        return false;
    }
    Source source;
    source.next = data.data();
    source.end = data.data() + data.size();
    return read_source(name, source, rows, error);
}

bool read_png(const std::string& path, RgbaImage& image, std::string& error) {
    RgbaImage decoded;
    WholeImage taker(decoded);
    if (!read_png(path, taker, error)) return false;
    image = std::move(decoded);
    return true;
}

bool read_png_cells(const std::string& path, picture::ImageOptions options, PngCells& out, std::string& error,
                    Reach reach) {
    CellsTaker taker(options, out);
    return read_png(path, taker, error, reach) && taker.finish();
}

std::string size_not_taken(const PngCells& image) {
    const std::string size = std::to_string(image.width) + " x " + std::to_string(image.height) + " pixels";
    // Said apart, since the size is one that is taken: a photo of the
    // screen's size is not a screenshot.
    const std::string screen = picture::layout_of(image.width, image.height, false) == picture::ImageLayout::ScreenSized
                                   ? " but no screenshot of the editor (its top 40 rows are not the palette bar)"
                                   : "";
    return "the image is " + size + screen +
           "; taken are 64 x 44, a whole multiple of it (128 x 88, 640 x 440, ...) and 640 x 480 (a screenshot of "
           "the editor)";
}

}  // namespace ulpa::hosts
