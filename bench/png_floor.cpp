// The floor for a PNG of the screen: the fewest steps that write the same
// pixels as a real PNG file, with zlib itself. Four bits a pixel through the
// sixteen colours; a row the same as the one above filtered against it (Up),
// every other row left as it is; zlib's run-length strategy at level 1; the
// file written beside its target, flushed to the disk, renamed into place
// and the directory flushed, as the programs' own files are.
//
//   png_floor SCREEN.txt SCALE OUT.png
//
// SCREEN.txt is a dump of the screen (ulpa-sim's dump: 480 lines of 640
// hexadecimal colour indices). It is the floor, not the product.
#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "picture/colours.h"

namespace {

void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

void chunk(std::vector<std::uint8_t>& png, const char* type, const std::vector<std::uint8_t>& data) {
    put32(png, static_cast<std::uint32_t>(data.size()));
    const std::size_t start = png.size();
    png.insert(png.end(), type, type + 4);
    png.insert(png.end(), data.begin(), data.end());
    put32(png, static_cast<std::uint32_t>(::crc32(0, png.data() + start, static_cast<uInt>(png.size() - start))));
}

int fail(const char* what) {
    std::fprintf(stderr, "png_floor: %s\n", what);
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) return fail("usage: png_floor SCREEN.txt SCALE OUT.png");
    const int scale = std::atoi(argv[2]);
    if (scale < 1) return fail("SCALE must be 1 or more");
    std::ifstream in(argv[1]);
    std::vector<std::string> screen;
    for (std::string line; std::getline(in, line);) screen.push_back(line);
    if (screen.size() != 480) return fail("SCREEN.txt must hold 480 lines");

    const std::uint32_t width = 640u * static_cast<std::uint32_t>(scale), height = 480u * static_cast<std::uint32_t>(scale);
    const std::size_t stride = 1 + (width + 1) / 2;
    z_stream z{};
    if (deflateInit2(&z, 1, Z_DEFLATED, 15, 8, Z_RLE) != Z_OK) return fail("deflateInit2 failed");
    std::vector<std::uint8_t> idat(64 * 1024), row(stride), up(stride, 0), previous(stride, 0xFF);
    std::size_t used = 0;
    up[0] = 2;
    const auto feed = [&](const std::uint8_t* data, std::size_t size, int flush) {
        z.next_in = const_cast<Bytef*>(data);
        z.avail_in = static_cast<uInt>(size);
        for (;;) {
            if (idat.size() - used < 1024) idat.resize(idat.size() * 2);
            z.next_out = idat.data() + used;
            z.avail_out = static_cast<uInt>(idat.size() - used);
            const int ret = deflate(&z, flush);
            used = idat.size() - z.avail_out;
            if (flush == Z_FINISH ? ret == Z_STREAM_END : z.avail_in == 0 && z.avail_out > 0) break;
        }
    };
    for (std::uint32_t y = 0; y < height; ++y) {
        const std::string& line = screen[y / static_cast<std::uint32_t>(scale)];
        if (y % static_cast<std::uint32_t>(scale) == 0) {
            std::fill(row.begin(), row.end(), 0);
            for (std::uint32_t x = 0; x < width; ++x) {
                const char c = line[x / static_cast<std::uint32_t>(scale)];
                const int v = c <= '9' ? c - '0' : c - 'a' + 10;
                row[1 + x / 2] = static_cast<std::uint8_t>(row[1 + x / 2] | v << (x % 2 ? 0 : 4));
            }
        }
        if (y > 0 && std::memcmp(row.data() + 1, previous.data() + 1, stride - 1) == 0) {
            feed(up.data(), stride, Z_NO_FLUSH);
        } else {
            feed(row.data(), stride, Z_NO_FLUSH);
            previous = row;
        }
    }
    feed(nullptr, 0, Z_FINISH);
    deflateEnd(&z);
    idat.resize(used);

    std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<std::uint8_t> header;
    put32(header, width);
    put32(header, height);
    header.insert(header.end(), {4, 3, 0, 0, 0});
    chunk(png, "IHDR", header);
    std::vector<std::uint8_t> palette;
    for (std::uint32_t rgb : ulpa::picture::kColours)
        palette.insert(palette.end(), {static_cast<std::uint8_t>(rgb >> 16), static_cast<std::uint8_t>(rgb >> 8),
                                       static_cast<std::uint8_t>(rgb)});
    chunk(png, "PLTE", palette);
    chunk(png, "IDAT", idat);
    chunk(png, "IEND", {});

    const std::string out = argv[3], temp = out + ".floor-tmp";
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return fail("cannot create the file");
    if (::write(fd, png.data(), png.size()) != static_cast<ssize_t>(png.size()) || ::fsync(fd) != 0) return fail("cannot write");
    ::close(fd);
    if (std::rename(temp.c_str(), out.c_str()) != 0) return fail("cannot rename");
    const std::string dir = out.find('/') == std::string::npos ? "." : out.substr(0, out.rfind('/'));
    const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return 0;
}
