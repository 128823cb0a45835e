/*
 * Builds the text of a picture program line by line in a buffer the caller owns. program_line
 * chooses the content from the line number, and picture_program calls it for 1 to kLines, reusing
 * one stack buffer and appending just the bytes each call reports. No zero byte is written, so the
 * returned length alone says where a line ends.
 */
#include "picture/writer.h"

#include <string_view>

#include "runtime/number_text.h"

namespace ulpa::picture {

namespace {

// Appends without a bounds check, so the buffer must have room for the line and its CR LF.
class Line {
public:
    explicit Line(char* out) : out_(out) {}
    void put(char c) { out_[size_++] = c; }
    void put(std::string_view text) {
        for (char c : text) put(c);
    }
    std::size_t end() {
        put('\r');
        put('\n');
        return size_;
    }

private:
    char* out_;
    std::size_t size_ = 0;
};

constexpr int kFirstLoopLine = 3;

}  // namespace

std::size_t program_line(int number, float point_size, const Canvas& cells, char* out) {
    Line line(out);
    if (number == 1) {
        line.put(text::kFirstLine);
    } else if (number == 2) {
        line.put(text::kPointSizePrefix);
        line.put(runtime::number_text(point_size).view());
        line.put(' ');
    } else if (number >= kFirstLoopLine && number < kFirstLoopLine + static_cast<int>(std::size(text::kDrawingLoop))) {
        line.put(text::kDrawingLoop[number - kFirstLoopLine]);
    } else if (number >= kFirstDataLine && number < kFirstDataLine + kRows) {
        line.put(text::kDataPrefix);
        const auto& row = cells[static_cast<std::size_t>(number - kFirstDataLine)];
        for (int c = 0; c < kColumns; ++c) {
            // A colour index as two decimal digits: "00" .. "15".
            const int v = row[static_cast<std::size_t>(c)];
            // Code 7 gives '0' and '7', code 15 gives '1' and '5'.
            line.put(static_cast<char>('0' + v / 10));
            line.put(static_cast<char>('0' + v % 10));
            // 5 bytes of prefix, 128 digits and 63 commas make the 196 in kLongestLine.
            if (c < kColumns - 1) line.put(',');
        }
    }
    // Line 9 is empty, and so is any number outside the program.
    return line.end();
}

std::string picture_program(const Canvas& cells, float point_size) {
    std::string bytes;
    bytes.reserve(9000);
    char line[kLongestLine];
    for (int n = 1; n <= kLines; ++n) bytes.append(line, program_line(n, point_size, cells, line));
    return bytes;
}

}  // namespace ulpa::picture
