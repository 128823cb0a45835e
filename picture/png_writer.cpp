/*
 * Turns a canvas of colour indices into the bytes of an indexed PNG. The pixels are first packed
 * two to a byte into filtered rows, then squeezed into one zlib stream, and the result is wrapped
 * in length-and-checksum chunks. The compressor is greedy and tries just two distances, one byte
 * back and one packed row back, so the row length has to travel with the data. Nothing is shared
 * between calls but a constant checksum table.
 */
#include "picture/png_writer.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <string_view>

#include "picture/colours.h"

namespace ulpa::picture {

namespace {

std::array<std::uint32_t, 256> crc_table() {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        // The reflected form of the CRC-32 polynomial: the low bit falls out at each step, which
        // matches the right shifts in crc32.
        for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        t[n] = c;
    }
    return t;
}

std::uint32_t crc32(const std::uint8_t* data, std::size_t size) {
    static const std::array<std::uint32_t, 256> table = crc_table();
    std::uint32_t c = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < size; ++i) c = table[(c ^ data[i]) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

std::uint32_t adler32(const std::vector<std::uint8_t>& data) {
    std::uint32_t a = 1, b = 0;
    for (std::uint8_t v : data) {
        // Both sums stay below 65521, so 32 bits cannot overflow. A single zero byte gives a = 1
        // and b = 1, hence 0x00010001.
        a = (a + v) % 65521;
        b = (b + a) % 65521;
    }
    return b << 16 | a;
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    // High byte first, as PNG and zlib both want it: 64 becomes 00 00 00 40.
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

void chunk(std::vector<std::uint8_t>& png, std::string_view type, const std::vector<std::uint8_t>& data) {
    put32(png, static_cast<std::uint32_t>(data.size()));
    // An index, not a pointer, since the inserts may move the buffer. The checksum starts here: it
    // covers type and data but not the length, which counts the data alone.
    const std::size_t start = png.size();
    png.insert(png.end(), type.begin(), type.end());
    png.insert(png.end(), data.begin(), data.end());
    put32(png, crc32(png.data() + start, png.size() - start));
}

// Deflate's bit stream: values from the least significant bit, Huffman codes
// from their most significant one.
class Bits {
public:
    explicit Bits(std::vector<std::uint8_t>& out) : out_(out) {}
    void value(std::uint32_t v, int count) {
        for (int i = 0; i < count; ++i) bit(v >> i & 1);
    }
    void code(std::uint32_t c, int count) {
        for (int i = count - 1; i >= 0; --i) bit(c >> i & 1);
    }
    void flush() {
        // A part-filled byte goes out with zeros in its upper bits; on a byte boundary nothing is
        // added.
        if (used_) out_.push_back(byte_);
        byte_ = 0;
        used_ = 0;
    }

private:
    void bit(std::uint32_t b) {
        byte_ = static_cast<std::uint8_t>(byte_ | b << used_);
        if (++used_ == 8) flush();
    }
    std::vector<std::uint8_t>& out_;
    std::uint8_t byte_ = 0;
    int used_ = 0;
};

// The fixed code of a literal, the end or a length symbol.
void symbol(Bits& bits, int v) {
    // The ranges differ in code length: literal 0 is 0x30 in 8 bits, literal 144 is 0x190 in 9,
    // and the end symbol 256 is seven zero bits.
    if (v < 144)
        bits.code(static_cast<std::uint32_t>(0x30 + v), 8);
    else if (v < 256)
        bits.code(static_cast<std::uint32_t>(0x190 + v - 144), 9);
    else if (v < 280)
        bits.code(static_cast<std::uint32_t>(v - 256), 7);
    else
        bits.code(static_cast<std::uint32_t>(0xC0 + v - 280), 8);
}

constexpr std::array<int, 29> kLengthBase = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                             31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::array<int, 29> kLengthExtra = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                              2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::array<int, 30> kDistanceBase = {1,   2,   3,   4,   5,   7,    9,    13,   17,   25,
                                               33,  49,  65,  97,  129, 193,  257,  385,  513,  769,
                                               1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::array<int, 30> kDistanceExtra = {0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6,
                                                6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
constexpr int kLongestMatch = 258;

void match(Bits& bits, int length, int distance) {
    // Searching from the top gives length 258 its own last entry instead of 227 plus 31. Length 20
    // stops at base 19, index 12: symbol 269, then the remainder 1 in two extra bits. Lengths
    // below 3 have no entry and must not come here.
    std::size_t i = kLengthBase.size() - 1;
    while (kLengthBase[i] > length) --i;
    symbol(bits, 257 + static_cast<int>(i));
    bits.value(static_cast<std::uint32_t>(length - kLengthBase[i]), kLengthExtra[i]);
    // At scale 1 a row is 33 bytes, which is distance code 10 with remainder 0 in four extra bits.
    std::size_t d = kDistanceBase.size() - 1;
    while (kDistanceBase[d] > distance) --d;
    bits.code(static_cast<std::uint32_t>(d), 5);
    bits.value(static_cast<std::uint32_t>(distance - kDistanceBase[d]), kDistanceExtra[d]);
}

std::size_t match_length(const std::vector<std::uint8_t>& data, std::size_t at, std::size_t distance) {
    // Without this the first bytes would be compared with memory before the buffer. A match may be
    // longer than its distance: it then copies bytes it has itself produced, which is how distance
    // 1 encodes a run.
    if (distance > at) return 0;
    const std::size_t most = std::min<std::size_t>(kLongestMatch, data.size() - at);
    std::size_t n = 0;
    while (n < most && data[at + n] == data[at + n - distance]) ++n;
    return n;
}

// The zlib stream of `data`: one final block of fixed codes.
std::vector<std::uint8_t> compressed(const std::vector<std::uint8_t>& data, std::size_t row) {
    std::vector<std::uint8_t> out = {0x78, 0x01};
    Bits bits(out);
    bits.value(1, 1);  // the final block
    bits.value(1, 2);  // fixed codes
    // For a blank canvas at scale 1, 1452 zero bytes, this emits one literal, five matches of 258
    // and one of 161.
    for (std::size_t i = 0; i < data.size();) {
        const std::size_t run = match_length(data, i, 1);
        const std::size_t above = match_length(data, i, row);
        const std::size_t length = std::max(run, above);
        // Three is the shortest length deflate can express.
        if (length >= 3) {
            match(bits, static_cast<int>(length), static_cast<int>(above >= run ? row : 1));
            i += length;
        } else {
            symbol(bits, data[i]);
            ++i;
        }
    }
    symbol(bits, 256);
    // The checksum must begin on a whole byte, so the bit stream is closed before it is appended.
    bits.flush();
    put32(out, adler32(data));
    return out;
}

}  // namespace

std::vector<std::uint8_t> cells_png(const Canvas& cells, int scale) {
    scale = std::clamp(scale, 1, kLargestScale);
    const auto width = static_cast<std::uint32_t>(kColumns * scale);
    const auto height = static_cast<std::uint32_t>(kRows * scale);
    // Four bits a pixel, the left one in the high half; each row after its
    // filter byte, 0 (none).
    const std::size_t row = 1 + (width + 1) / 2;
    // Zero filled, which sets the filter bytes and lets the pixels be OR-ed in.
    std::vector<std::uint8_t> raw(row * height, 0);
    for (std::uint32_t y = 0; y < height; ++y) {
        std::uint8_t* line = &raw[row * y + 1];
        const auto& cell_row = cells[y / static_cast<std::uint32_t>(scale)];
        for (std::uint32_t x = 0; x < width; ++x) {
            // The mask keeps a value from spilling into the neighbouring pixel's half. Integer
            // division repeats each cell `scale` times.
            const std::uint8_t v = cell_row[x / static_cast<std::uint32_t>(scale)] & 15;
            // Colours 5 and 12 side by side make the byte 0x5C.
            line[x / 2] = static_cast<std::uint8_t>(line[x / 2] | (x % 2 ? v : v << 4));
        }
    }

    std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<std::uint8_t> header;
    put32(header, width);
    put32(header, height);
    header.insert(header.end(), {4, 3, 0, 0, 0});  // 4 bits, indexed, deflate, no filter choice, not interlaced
    chunk(png, "IHDR", header);
    std::vector<std::uint8_t> palette;
    for (std::uint32_t rgb : kColours)
        palette.insert(palette.end(), {static_cast<std::uint8_t>(rgb >> 16), static_cast<std::uint8_t>(rgb >> 8),
                                       static_cast<std::uint8_t>(rgb)});
    chunk(png, "PLTE", palette);
    chunk(png, "IDAT", compressed(raw, row));
    chunk(png, "IEND", {});
    return png;
}

}  // namespace ulpa::picture
