#include "picture/png_writer.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <string_view>
#include <utility>

#include "picture/colours.h"

namespace ulpa::picture {

namespace {

// --- the file's framing -----------------------------------------------------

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

void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    // High byte first, as PNG and zlib both want it: 64 becomes 00 00 00 40.
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

// The chunk whose type begins at `start` in `png` and runs to its end: its
// length before it, its CRC after.
void close_chunk(std::vector<std::uint8_t>& png, std::size_t start) {
    const auto length = static_cast<std::uint32_t>(png.size() - start - 4);
    for (int i = 0; i < 4; ++i) png[start - 4 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(length >> (24 - 8 * i));
    put32(png, crc32(png.data() + start, png.size() - start));
}

std::size_t open_chunk(std::vector<std::uint8_t>& png, std::string_view type) {
    put32(png, 0);
    const std::size_t start = png.size();
    png.insert(png.end(), type.begin(), type.end());
    return start;
}

// The zlib stream's checksum of the bytes it holds, kept as they are given.
class Adler32 {
public:
    void add(const std::uint8_t* data, std::size_t size) {
        while (size > 0) {
            // 5552 bytes at most before the sums could overflow 32 bits.
            const std::size_t n = std::min<std::size_t>(size, 5552);
            for (std::size_t i = 0; i < n; ++i) {
                a_ += data[i];
                b_ += a_;
            }
            a_ %= kBase;
            b_ %= kBase;
            data += n;
            size -= n;
        }
    }
    // `count` zero bytes: the first sum stays, the second gains it each time.
    void add_zeros(std::uint64_t count) { b_ = static_cast<std::uint32_t>((b_ + count % kBase * a_) % kBase); }
    std::uint32_t value() const { return b_ << 16 | a_; }

private:
    static constexpr std::uint32_t kBase = 65521;
    std::uint32_t a_ = 1, b_ = 0;
};

// --- deflate ------------------------------------------------------------------

// The bit stream: values from their least significant bit on, gathered in
// a word; Huffman codes are kept reversed, so they go the same way.
class Bits {
public:
    explicit Bits(std::vector<std::uint8_t>& out) : out_(out) {}
    void put(std::uint32_t value, int count) {
        pending_ |= static_cast<std::uint64_t>(value) << used_;
        used_ += count;
        while (used_ >= 8) {
            out_.push_back(static_cast<std::uint8_t>(pending_));
            pending_ >>= 8;
            used_ -= 8;
        }
    }
    void flush() {
        if (used_ > 0) out_.push_back(static_cast<std::uint8_t>(pending_));
        pending_ = 0;
        used_ = 0;
    }

private:
    std::vector<std::uint8_t>& out_;
    std::uint64_t pending_ = 0;
    int used_ = 0;
};

constexpr int kLiteralSymbols = 286;  // 0-255, the end (256), the lengths (257-285)
constexpr int kFixedLiteralSymbols = 288;
constexpr int kDistanceSymbols = 30;
constexpr int kLengthSymbols = 19;  // the code of the code lengths
constexpr int kEnd = 256;
constexpr int kLongestMatch = 258;
constexpr std::uint32_t kFarthest = 32768;

constexpr std::array<int, 29> kLengthBase = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                             31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::array<int, 29> kLengthExtra = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                              2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::array<int, 30> kDistanceBase = {1,   2,   3,   4,   5,   7,    9,    13,   17,   25,
                                               33,  49,  65,  97,  129, 193,  257,  385,  513,  769,
                                               1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::array<int, 30> kDistanceExtra = {0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6,
                                                6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
// The order in which the code lengths' own code lengths are sent.
constexpr std::array<int, kLengthSymbols> kLengthOrder = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5,
                                                          11, 4, 12, 3, 13, 2, 14, 1, 15};

int length_code(int length) {
    return static_cast<int>(std::upper_bound(kLengthBase.begin(), kLengthBase.end(), length) - kLengthBase.begin()) - 1;
}

int distance_code(int distance) {
    return static_cast<int>(std::upper_bound(kDistanceBase.begin(), kDistanceBase.end(), distance) -
                            kDistanceBase.begin()) - 1;
}

// Code lengths of at most `limit` bits, shorter for the more frequent
// symbols, 0 for those not used: Huffman's, by merging the two lightest of
// the leaves (sorted) and the nodes made so far (made in order of weight);
// where that is too deep, again with the weights flattened, halved with none
// to zero, until it fits. At least two symbols get a code, so that every
// code is complete, as some decoders want.
void code_lengths(const std::uint32_t* frequency, int symbols, int limit, std::uint8_t* lengths) {
    constexpr int kMost = kFixedLiteralSymbols;
    std::array<std::uint64_t, 2 * kMost> weight{};
    std::array<std::int16_t, 2 * kMost> parent{}, symbol{};
    const auto used = std::count_if(frequency, frequency + symbols, [](std::uint32_t f) { return f > 0; });
    for (int flatten = 0;; ++flatten) {
        int leaves = 0, stand_ins = used < 2 ? static_cast<int>(2 - used) : 0;
        for (int s = 0; s < symbols; ++s)
            if (frequency[s] > 0 || (stand_ins > 0 && stand_ins--)) {
                // Insertion, lightest first: a few hundred symbols at most.
                const std::uint64_t w = frequency[s] == 0 ? 1 : ((frequency[s] - 1) >> flatten) + 1;
                int at = leaves++;
                for (; at > 0 && weight[static_cast<std::size_t>(at - 1)] > w; --at) {
                    weight[static_cast<std::size_t>(at)] = weight[static_cast<std::size_t>(at - 1)];
                    symbol[static_cast<std::size_t>(at)] = symbol[static_cast<std::size_t>(at - 1)];
                }
                weight[static_cast<std::size_t>(at)] = w;
                symbol[static_cast<std::size_t>(at)] = static_cast<std::int16_t>(s);
            }
        int next_leaf = 0, next_node = leaves, nodes = leaves;
        const auto lightest = [&] {
            const bool leaf = next_leaf < leaves && (next_node == nodes || weight[static_cast<std::size_t>(next_leaf)] <= weight[static_cast<std::size_t>(next_node)]);
            return leaf ? next_leaf++ : next_node++;
        };
        while (nodes < 2 * leaves - 1) {
            const int a = lightest(), b = lightest();
            weight[static_cast<std::size_t>(nodes)] = weight[static_cast<std::size_t>(a)] + weight[static_cast<std::size_t>(b)];
            parent[static_cast<std::size_t>(a)] = parent[static_cast<std::size_t>(b)] = static_cast<std::int16_t>(nodes++);
        }
        // Depths from the root, the last node made, down.
        std::array<std::uint8_t, 2 * kMost> depth{};
        int deepest = 0;
        for (int n = nodes - 2; n >= 0; --n) {
            depth[static_cast<std::size_t>(n)] = static_cast<std::uint8_t>(depth[static_cast<std::size_t>(parent[static_cast<std::size_t>(n)])] + 1);
            deepest = std::max<int>(deepest, depth[static_cast<std::size_t>(n)]);
        }
        if (deepest > limit) continue;
        std::fill(lengths, lengths + symbols, 0);
        for (int leaf = 0; leaf < leaves; ++leaf) lengths[symbol[static_cast<std::size_t>(leaf)]] = depth[static_cast<std::size_t>(leaf)];
        return;
    }
}

// The canonical code of each length, reversed for the bit stream.
void canonical_codes(const std::uint8_t* lengths, int symbols, std::uint16_t* codes) {
    std::array<int, 16> count{};
    for (int s = 0; s < symbols; ++s) ++count[lengths[s]];
    count[0] = 0;
    std::array<int, 16> next{};
    for (int bits = 1, code = 0; bits < 16; ++bits) {
        code = (code + count[static_cast<std::size_t>(bits - 1)]) << 1;
        next[static_cast<std::size_t>(bits)] = code;
    }
    for (int s = 0; s < symbols; ++s) {
        const int length = lengths[s];
        if (length == 0) continue;
        int code = next[static_cast<std::size_t>(length)]++, reversed = 0;
        for (int i = 0; i < length; ++i, code >>= 1) reversed = reversed << 1 | (code & 1);
        codes[s] = static_cast<std::uint16_t>(reversed);
    }
}

struct Code {
    std::array<std::uint8_t, kFixedLiteralSymbols> literal_length{};
    std::array<std::uint16_t, kFixedLiteralSymbols> literal_code{};
    std::array<std::uint8_t, kDistanceSymbols> distance_length{};
    std::array<std::uint16_t, kDistanceSymbols> distance_code{};
    void make_codes() {
        canonical_codes(literal_length.data(), kFixedLiteralSymbols, literal_code.data());
        canonical_codes(distance_length.data(), kDistanceSymbols, distance_code.data());
    }
};

const Code& fixed_code() {
    static const Code code = [] {
        Code c;
        for (int s = 0; s < kFixedLiteralSymbols; ++s)
            c.literal_length[static_cast<std::size_t>(s)] = s < 144 ? 8 : s < 256 ? 9 : s < 280 ? 7 : 8;
        c.distance_length.fill(5);
        c.make_codes();
        return c;
    }();
    return code;
}

// A literal byte (distance 0) or a match of `value` bytes `distance` back.
struct Token {
    std::uint16_t value;
    std::uint16_t distance;
};

// A zlib stream of blocks of tokens, each block with the codes that make it
// shortest.
class Deflate {
public:
    explicit Deflate(std::vector<std::uint8_t>& out) : bits_(out) {
        bits_.put(0x78, 8);  // deflate, a 32 KiB window
        bits_.put(0x01, 8);  // no dictionary, the fastest level: (0x78 << 8 | 0x01) % 31 == 0
        tokens_.reserve(kBlockTokens);
    }
    void literal(std::uint8_t byte) {
        ++literal_frequency_[byte];
        push({byte, 0});
    }
    void match(int length, int distance) {
        ++literal_frequency_[static_cast<std::size_t>(257 + length_code(length))];
        ++distance_frequency_[static_cast<std::size_t>(distance_code(distance))];
        push({static_cast<std::uint16_t>(length), static_cast<std::uint16_t>(distance)});
    }
    // The last block, then the bytes aligned for the checksum.
    void finish() {
        write_block(true);
        bits_.flush();
    }

private:
    // Few enough that the codes follow what each part of the image holds,
    // enough that a block's code tables are small beside it.
    static constexpr std::size_t kBlockTokens = 1 << 16;

    void push(Token t) {
        tokens_.push_back(t);
        if (tokens_.size() == kBlockTokens) write_block(false);
    }

    // What the tokens cost in a code, but for the extra bits of lengths and
    // distances, which are the same in every code.
    std::uint64_t coded_bits(const Code& code) const {
        std::uint64_t bits = 0;
        for (int s = 0; s < kLiteralSymbols; ++s)
            bits += std::uint64_t{literal_frequency_[static_cast<std::size_t>(s)]} * code.literal_length[static_cast<std::size_t>(s)];
        for (int s = 0; s < kDistanceSymbols; ++s)
            bits += std::uint64_t{distance_frequency_[static_cast<std::size_t>(s)]} * code.distance_length[static_cast<std::size_t>(s)];
        return bits;
    }

    void write_block(bool last) {
        literal_frequency_[kEnd] = 1;
        Code fitted;
        code_lengths(literal_frequency_.data(), kLiteralSymbols, 15, fitted.literal_length.data());
        code_lengths(distance_frequency_.data(), kDistanceSymbols, 15, fitted.distance_length.data());
        fitted.make_codes();

        // The fitted code's lengths as the block's header sends them: runs
        // of zeros (17, 18) and of the length before (16) shortened.
        int literals = kLiteralSymbols, distances = kDistanceSymbols;
        while (literals > 257 && fitted.literal_length[static_cast<std::size_t>(literals - 1)] == 0) --literals;
        while (distances > 1 && fitted.distance_length[static_cast<std::size_t>(distances - 1)] == 0) --distances;
        std::array<std::uint8_t, kLiteralSymbols + kDistanceSymbols> all{}, run_symbol{}, run_extra{};
        std::copy_n(fitted.literal_length.begin(), literals, all.begin());
        std::copy_n(fitted.distance_length.begin(), distances, all.begin() + literals);
        const int lengths = literals + distances;
        int runs = 0;
        const auto run = [&](int symbol, int extra) {
            run_symbol[static_cast<std::size_t>(runs)] = static_cast<std::uint8_t>(symbol);
            run_extra[static_cast<std::size_t>(runs++)] = static_cast<std::uint8_t>(extra);
        };
        for (int i = 0, n = 1; i < lengths; i += n, n = 1) {
            const int length = all[static_cast<std::size_t>(i)];
            while (i + n < lengths && all[static_cast<std::size_t>(i + n)] == length) ++n;
            int left = n;
            if (length == 0) {
                for (; left >= 11; left -= std::min(left, 138)) run(18, std::min(left, 138) - 11);
                if (left >= 3) run(17, left - 3), left = 0;
            } else {
                run(length, 0);
                for (--left; left >= 3; left -= std::min(left, 6)) run(16, std::min(left, 6) - 3);
            }
            for (; left > 0; --left) run(length, 0);
        }
        std::array<std::uint32_t, kLengthSymbols> run_frequency{};
        for (int r = 0; r < runs; ++r) ++run_frequency[run_symbol[static_cast<std::size_t>(r)]];
        std::array<std::uint8_t, kLengthSymbols> run_length{};
        std::array<std::uint16_t, kLengthSymbols> run_code{};
        code_lengths(run_frequency.data(), kLengthSymbols, 7, run_length.data());
        canonical_codes(run_length.data(), kLengthSymbols, run_code.data());
        int sent_lengths = kLengthSymbols;
        while (sent_lengths > 4 && run_length[static_cast<std::size_t>(kLengthOrder[static_cast<std::size_t>(sent_lengths - 1)])] == 0)
            --sent_lengths;
        const auto run_extra_bits = [](int symbol) { return symbol == 16 ? 2 : symbol == 17 ? 3 : symbol == 18 ? 7 : 0; };
        std::uint64_t header_bits = 5 + 5 + 4 + 3 * static_cast<std::uint64_t>(sent_lengths);
        for (int r = 0; r < runs; ++r) {
            const int symbol = run_symbol[static_cast<std::size_t>(r)];
            header_bits += static_cast<std::uint64_t>(run_length[static_cast<std::size_t>(symbol)] + run_extra_bits(symbol));
        }

        const bool fixed = coded_bits(fixed_code()) <= header_bits + coded_bits(fitted);
        const Code& code = fixed ? fixed_code() : fitted;
        bits_.put(last ? 1 : 0, 1);
        bits_.put(fixed ? 1 : 2, 2);
        if (!fixed) {
            bits_.put(static_cast<std::uint32_t>(literals - 257), 5);
            bits_.put(static_cast<std::uint32_t>(distances - 1), 5);
            bits_.put(static_cast<std::uint32_t>(sent_lengths - 4), 4);
            for (int i = 0; i < sent_lengths; ++i) bits_.put(run_length[static_cast<std::size_t>(kLengthOrder[static_cast<std::size_t>(i)])], 3);
            for (int r = 0; r < runs; ++r) {
                const auto symbol = run_symbol[static_cast<std::size_t>(r)];
                bits_.put(run_code[symbol], run_length[symbol]);
                bits_.put(run_extra[static_cast<std::size_t>(r)], run_extra_bits(symbol));
            }
        }
        for (const Token& t : tokens_) {
            if (t.distance == 0) {
                bits_.put(code.literal_code[t.value], code.literal_length[t.value]);
                continue;
            }
            const int l = length_code(t.value);
            const auto ls = static_cast<std::size_t>(257 + l);
            bits_.put(code.literal_code[ls], code.literal_length[ls]);
            bits_.put(static_cast<std::uint32_t>(t.value - kLengthBase[static_cast<std::size_t>(l)]), kLengthExtra[static_cast<std::size_t>(l)]);
            const auto d = static_cast<std::size_t>(distance_code(t.distance));
            bits_.put(code.distance_code[d], code.distance_length[d]);
            bits_.put(static_cast<std::uint32_t>(t.distance - kDistanceBase[d]), kDistanceExtra[d]);
        }
        bits_.put(code.literal_code[kEnd], code.literal_length[kEnd]);
        tokens_.clear();
        literal_frequency_.fill(0);
        distance_frequency_.fill(0);
    }

    Bits bits_;
    std::vector<Token> tokens_;
    std::array<std::uint32_t, kLiteralSymbols> literal_frequency_{};
    std::array<std::uint32_t, kDistanceSymbols> distance_frequency_{};
};

constexpr std::uint8_t kFilterNone = 0;
constexpr std::uint8_t kFilterUp = 2;

}  // namespace

struct IndexedPng::Encoder {
    std::uint32_t width, height;
    std::uint32_t rows = 0;  // given so far
    std::size_t stride;      // a row as the stream holds it: its filter, then its pixels
    std::vector<std::uint8_t> png;
    std::size_t image_data;  // where the IDAT chunk's type begins
    Deflate deflate;
    Adler32 adler;
    std::vector<std::uint8_t> packed;  // the row being given, two pixels a byte
    std::vector<std::uint8_t> last;    // the last row given, packed
    // The row before the one being compressed, then that one, as the stream
    // holds them; the first only filled in when a row is compressed after it.
    std::vector<std::uint8_t> window;
    bool above_is_zeros = false;  // the row before was a repeat: its filter, then zeros

    Encoder(std::uint32_t w, std::uint32_t h, std::span<const std::uint32_t> palette)
        : width(w), height(h), stride(1 + (static_cast<std::size_t>(w) + 1) / 2), png(start(w, h, palette)),
          image_data(open_chunk(png, "IDAT")), deflate(png), packed(stride - 1), last(stride - 1), window(2 * stride) {}

    static std::vector<std::uint8_t> start(std::uint32_t w, std::uint32_t h, std::span<const std::uint32_t> palette) {
        std::vector<std::uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
        std::size_t chunk = open_chunk(out, "IHDR");
        put32(out, w);
        put32(out, h);
        out.insert(out.end(), {4, 3, 0, 0, 0});  // 4 bits, indexed, deflate, adaptive filters, not interlaced
        close_chunk(out, chunk);
        chunk = open_chunk(out, "PLTE");
        for (std::size_t i = 0; i < std::min<std::size_t>(palette.size(), 16); ++i)
            out.insert(out.end(), {static_cast<std::uint8_t>(palette[i] >> 16), static_cast<std::uint8_t>(palette[i] >> 8),
                                   static_cast<std::uint8_t>(palette[i])});
        close_chunk(out, chunk);
        return out;
    }

    void add(const std::uint8_t* indices, std::uint32_t count) {
        count = std::min(count, height - rows);
        if (count == 0) return;
        std::fill(packed.begin(), packed.end(), 0);
        for (std::uint32_t x = 0; x < width; ++x)
            packed[x / 2] = static_cast<std::uint8_t>(packed[x / 2] | (indices[x] & 15) << (x % 2 ? 0 : 4));
        if (rows == 0 || packed != last) {
            compress_row();
            last.swap(packed);
            --count;
            ++rows;
        }
        for (; count > 0; --count, ++rows) repeat_row();
    }

    // A row unlike the one above, unfiltered: runs of a byte, and what
    // matches the row above.
    void compress_row() {
        std::uint8_t* row = window.data() + stride;
        if (above_is_zeros) {
            window[0] = kFilterUp;
            std::fill(window.begin() + 1, window.begin() + static_cast<std::ptrdiff_t>(stride), 0);
        }
        row[0] = kFilterNone;
        std::copy(packed.begin(), packed.end(), row + 1);
        adler.add(row, stride);
        // The first row has nothing before it; a row wider than deflate's
        // window cannot reach the one above.
        const std::size_t first = rows == 0 ? 1 : 0;
        const bool above = rows > 0 && stride <= kFarthest;
        for (std::size_t i = 0; i < first; ++i) deflate.literal(row[i]);
        // Byte i of the row is w[stride + i]: the row above starts at w.
        const std::uint8_t* w = window.data();
        for (std::size_t i = first; i < stride;) {
            const std::size_t most = std::min<std::size_t>(kLongestMatch, stride - i), at = stride + i;
            std::size_t run = 0, same = 0;
            while (run < most && w[at + run] == w[at + run - 1]) ++run;
            if (above)
                while (same < most && w[at + same] == w[i + same]) ++same;
            const std::size_t length = std::max(run, same);
            if (length >= 3) {
                deflate.match(static_cast<int>(length), static_cast<int>(run >= same ? 1 : stride));
                i += length;
            } else {
                deflate.literal(row[i]);
                ++i;
            }
        }
        std::copy(row, row + stride, window.begin());
        above_is_zeros = false;
    }

    // A row the same as the one above: filtered against it, its filter and
    // then zeros, a literal zero and runs of it.
    void repeat_row() {
        const std::size_t zeros = stride - 1;
        const std::uint8_t filter = kFilterUp;
        adler.add(&filter, 1);
        adler.add_zeros(zeros);
        deflate.literal(kFilterUp);
        if (zeros > 0) deflate.literal(0);
        std::size_t left = zeros > 0 ? zeros - 1 : 0;
        for (; left >= 3; left -= std::min<std::size_t>(left, kLongestMatch))
            deflate.match(static_cast<int>(std::min<std::size_t>(left, kLongestMatch)), 1);
        for (; left > 0; --left) deflate.literal(0);
        above_is_zeros = true;
    }

    std::vector<std::uint8_t> finish() {
        if (rows < height) {
            const std::vector<std::uint8_t> black(width, 0);
            add(black.data(), height - rows);
        }
        deflate.finish();
        put32(png, adler.value());
        close_chunk(png, image_data);
        close_chunk(png, open_chunk(png, "IEND"));
        return std::move(png);
    }
};

IndexedPng::IndexedPng(std::uint32_t width, std::uint32_t height, std::span<const std::uint32_t> palette)
    : encoder_(std::make_unique<Encoder>(width, height, palette)) {}

IndexedPng::~IndexedPng() = default;

void IndexedPng::add_rows(const std::uint8_t* indices, std::uint32_t count) { encoder_->add(indices, count); }

std::vector<std::uint8_t> IndexedPng::finish() { return encoder_->finish(); }

std::vector<std::uint8_t> cells_png(const Canvas& cells, int scale) {
    scale = std::clamp(scale, 1, kLargestScale);
    const auto width = static_cast<std::uint32_t>(kColumns * scale);
    IndexedPng png(width, static_cast<std::uint32_t>(kRows * scale), kColours);
    std::vector<std::uint8_t> row(width);
    for (const auto& cell_row : cells) {
        for (std::uint32_t x = 0; x < width; ++x) row[x] = cell_row[x / static_cast<std::uint32_t>(scale)] & 15;
        png.add_rows(row.data(), static_cast<std::uint32_t>(scale));
    }
    return png.finish();
}

}  // namespace ulpa::picture
