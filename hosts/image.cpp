/*
 * Turns the emulated screen, or bytes made elsewhere, into files on disk. Each writer sends its
 * data through an Output, which keeps the first failure, ignores later writes and decides in
 * finish() whether the new file replaces the old. For a PNG, libpng calls back into that Output,
 * and an error on either side jumps back to the setjmp in write_png.
 */
#include "hosts/image.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <vector>

#include "hosts/posix_files.h"
#include "hosts/script_text.h"

namespace ulpa::hosts {

namespace {

// A picture file on its way: written beside the old one, which it replaces
// only when whole, so a failure leaves the old file or none.
class Output {
public:
    // Path and error are kept as references, so both strings must outlive the Output.
    Output(const std::string& path, std::string& error) : path_(path), error_(error) {
        if (int err = file_.open(path)) fail(err);
    }
    bool ok() const { return ok_; }
    void write(const void* data, std::size_t size) {
        if (!ok_) return;
        std::size_t written = 0;
        const int err = file_.write(data, size, written);
        // A short write without an error code is reported as a full disk, so that a truncated file
        // is never committed.
        if (err || written < size) fail(err ? err : ENOSPC);
    }
    bool finish() {
        if (!ok_) {
            file_.abandon();
            return false;
        }
        if (int err = file_.commit()) fail(err);
        return ok_;
    }
    void fail(int err) {
        // Only the first failure sets the message; later ones, often its consequences, cannot
        // overwrite it.
        if (ok_) error_ = about(path_, file_error_text(err));
        ok_ = false;
    }

private:
    const std::string& path_;
    std::string& error_;
    ReplacementFile file_;
    bool ok_ = true;
};

void png_to_output(png_structp png, png_bytep data, png_size_t size) {
    auto* out = static_cast<Output*>(png_get_io_ptr(png));
    out->write(data, size);
    // png_error does not return: it reaches png_error_quietly, which jumps to the setjmp in
    // write_png and so stops the encoding at the first failed write.
    if (!out->ok()) png_error(png, "write failed");
}

void png_flush_nothing(png_structp) {}

// The library's own words stay out of standard error: the message that names
// the file says what went wrong.
[[noreturn]] void png_error_quietly(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void png_warning_quietly(png_structp, png_const_charp) {}

}  // namespace

bool write_png(const std::string& path, const Vga& vga, int scale, std::string& error) {
    if (scale < 1) scale = 1;
    Output out(path, error);
    if (!out.ok()) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, png_error_quietly, png_warning_quietly);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // A null info covers both failures, since info is also null when png could not be created.
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        error = about(path, "out of memory");
        return false;
    }
    const auto width = static_cast<std::size_t>(kScreenWidth * scale);
    std::vector<png_byte> row(width * 3);
    // Errors raised by libpng from here on land in this branch. The Output and the row are built
    // before it, so the jump skips no destructor of theirs.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        // If the Output has failed, its more exact message is already in error and must stay.
        if (out.ok()) error = about(path, "cannot write the PNG");
        return false;
    }
    png_set_write_fn(png, &out, png_to_output, png_flush_nothing);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(kScreenHeight * scale), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < kScreenHeight; ++y) {
        for (int x = 0; x < kScreenWidth; ++x) {
            std::uint32_t c = vga.rgb(vga.at(x, y));
            for (int i = 0; i < scale; ++i) {
                // Screen pixel x fills `scale` neighbouring RGB triples: with scale 2, x = 1 fills
                // pixels 2 and 3, bytes 6 to 11.
                png_byte* p = &row[(static_cast<std::size_t>(x * scale + i)) * 3];
                p[0] = static_cast<png_byte>(c >> 16);
                p[1] = static_cast<png_byte>(c >> 8);
                p[2] = static_cast<png_byte>(c);
            }
        }
        // The same row goes out `scale` times, which stretches the picture downwards as the inner
        // loop does sideways.
        for (int i = 0; i < scale; ++i) png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out.finish();
}

bool write_dump(const std::string& path, const Vga& vga, std::string& error) {
    Output out(path, error);
    static constexpr char kHex[] = "0123456789abcdef";
    char line[kScreenWidth + 1];
    line[kScreenWidth] = '\n';
    for (int y = 0; y < kScreenHeight && out.ok(); ++y) {
        for (int x = 0; x < kScreenWidth; ++x) line[x] = kHex[vga.at(x, y) & 15];
        // The line is no C string: sizeof counts the digits and the LF, with no terminating zero.
        out.write(line, sizeof line);
    }
    return out.finish();
}

bool write_whole_file(const std::string& path, std::span<const std::uint8_t> bytes, std::string& error) {
    Output out(path, error);
    out.write(bytes.data(), bytes.size());
    return out.finish();
}

}  // namespace ulpa::hosts
