/*
 * Saves the screen held by a Vga to a file, as an RGB PNG enlarged by a whole factor or as text
 * with one hex digit per pixel. Both writers open the file through open_for_writing, produce it
 * row by row and pass it to finish, where errors of buffered writes surface.
 */
#include "platform/image.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace ulpa::platform {

namespace {

// Closes the file on early returns; finish releases the pointer first, so it is not closed twice.
struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

File open_for_writing(const std::string& path, std::string& error) {
    File f(std::fopen(path.c_str(), "wb"));
    if (!f) error = path + ": " + std::strerror(errno);
    return f;
}

bool finish(File f, const std::string& path, std::string& error) {
    bool ok = std::ferror(f.get()) == 0;
    // fclose stands before the && so that it runs even after an earlier error; ferror had to be
    // asked while the stream still existed.
    ok = std::fclose(f.release()) == 0 && ok;
    if (!ok) error = path + ": " + std::strerror(errno);
    return ok;
}

}  // namespace

bool write_png(const std::string& path, const Vga& vga, int scale, std::string& error) {
    if (scale < 1) scale = 1;
    File f = open_for_writing(path, error);
    if (!f) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // info is null too when png could not be created, so one test covers both.
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        error = path + ": out of memory";
        return false;
    }
    const auto width = static_cast<std::size_t>(kScreenWidth * scale);
    // libpng reports errors by jumping back to the setjmp below, which runs no destructors. Built
    // before it, row and f are still released by the normal return.
    std::vector<png_byte> row(width * 3);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        error = path + ": cannot write the PNG";
        return false;
    }
    png_init_io(png, f.get());
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(kScreenHeight * scale), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < kScreenHeight; ++y) {
        for (int x = 0; x < kScreenWidth; ++x) {
            std::uint32_t c = vga.rgb(vga.at(x, y));
            for (int i = 0; i < scale; ++i) {
                // With scale 3, x = 2 fills pixels 6 to 8, bytes 18 to 26 of the row.
                png_byte* p = &row[(static_cast<std::size_t>(x * scale + i)) * 3];
                p[0] = static_cast<png_byte>(c >> 16);
                p[1] = static_cast<png_byte>(c >> 8);
                p[2] = static_cast<png_byte>(c);
            }
        }
        // Writing the same row scale times does the vertical enlargement.
        for (int i = 0; i < scale; ++i) png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return finish(std::move(f), path, error);
}

bool write_dump(const std::string& path, const Vga& vga, std::string& error) {
    File f = open_for_writing(path, error);
    if (!f) return false;
    static constexpr char kHex[] = "0123456789abcdef";
    char line[kScreenWidth + 1];
    // Set once, as the loop below overwrites just the pixels before it.
    line[kScreenWidth] = '\n';
    for (int y = 0; y < kScreenHeight; ++y) {
        for (int x = 0; x < kScreenWidth; ++x) line[x] = kHex[vga.at(x, y) & 15];
        std::fwrite(line, 1, sizeof line, f.get());
    }
    return finish(std::move(f), path, error);
}

}  // namespace ulpa::platform
