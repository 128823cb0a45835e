/*
 * Renders the screen as a PNG or a hexadecimal text dump, or takes finished bytes, and stores the
 * result through one Output per call. Output keeps the first failure and ignores writes after it,
 * so the callers can write on without checking. Its finish then commits the file or abandons it,
 * and that result is what they return.
 */
#include "hosts/image.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <vector>

#include "hosts/posix_files.h"
#include "hosts/script_text.h"
#include "picture/png_writer.h"

namespace ulpa::hosts {

namespace {

// A picture file on its way: written beside the old one, which it replaces
// only when whole, so a failure leaves the old file or none.
class Output {
public:
    // Path and error are held by reference and must outlive the object. A failed open is noted
    // here, and finish then returns false.
    Output(const std::string& path, std::string& error, ReplaceRules rules = {}) : path_(path), error_(error) {
        if (int err = file_.open(path, rules)) fail(err);
    }
    bool ok() const { return ok_; }
    void write(const void* data, std::size_t size) {
        if (!ok_) return;
        std::size_t written = 0;
        const int err = file_.write(data, size, written);
        // Fewer bytes written than asked, with no error number, count as a full disk.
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
        // Only the first reason reaches the caller; a later one would hide the cause.
        if (ok_) error_ = about(path_, file_error_text(err));
        ok_ = false;
    }

private:
    const std::string& path_;
    std::string& error_;
    ReplacementFile file_;
    bool ok_ = true;
};

}  // namespace

bool write_png(const std::string& path, const Vga& vga, int scale, std::string& error, ReplaceRules rules) {
    if (scale < 1) scale = 1;
    Output out(path, error, rules);
    if (!out.ok()) return false;
    // Through the palette as the screen shows it now: four bits a pixel are
    // the screen's own, exactly.
    const std::array<std::uint32_t, 16> palette = vga.colours();
    const auto width = static_cast<std::uint32_t>(kScreenWidth * scale);
    picture::IndexedPng png(width, static_cast<std::uint32_t>(kScreenHeight * scale), palette);
    std::vector<std::uint8_t> row(width);
    for (int y = 0; y < kScreenHeight; ++y) {
        const std::uint8_t* pixel = &vga.pixels[static_cast<std::size_t>(y) * kScreenWidth];
        // Each pixel fills scale entries of the row, which then goes in scale times: at scale 3,
        // pixel 2 fills entries 6 to 8 of three equal rows.
        for (std::size_t x = 0; x < kScreenWidth; ++x)
            std::fill_n(row.begin() + static_cast<std::ptrdiff_t>(x) * scale, scale, static_cast<std::uint8_t>(pixel[x] & 15));
        png.add_rows(row.data(), static_cast<std::uint32_t>(scale));
    }
    const std::vector<std::uint8_t> bytes = png.finish();
    out.write(bytes.data(), bytes.size());
    return out.finish();
}

bool write_dump(const std::string& path, const Vga& vga, std::string& error, ReplaceRules rules) {
    Output out(path, error, rules);
    static constexpr char kHex[] = "0123456789abcdef";
    // No terminating null: sizeof line is the 640 digits and the LF, 641 bytes a line.
    char line[kScreenWidth + 1];
    line[kScreenWidth] = '\n';
    for (int y = 0; y < kScreenHeight && out.ok(); ++y) {
        for (int x = 0; x < kScreenWidth; ++x) line[x] = kHex[vga.at(x, y) & 15];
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
