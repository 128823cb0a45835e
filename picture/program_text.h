// The text of the picture program that the export writes as ulpa.bas, for
// the export and for the reader that takes such a file back.
#pragma once

#include <string_view>

namespace ulpa::picture {

// The lines of a picture program; the DATA line of canvas row r is
// kFirstDataLine + r.
constexpr int kLines = 53;
constexpr int kFirstDataLine = 10;

}  // namespace ulpa::picture

namespace ulpa::picture::text {

constexpr std::string_view kFirstLine = "SCREEN 12";
// Line 2 is this, the number text of the point size, and one blank.
constexpr std::string_view kPointSizePrefix = "pistekoko =";
// Lines 3 to 8; line 9 is empty.
constexpr std::string_view kDrawingLoop[] = {
    "FOR y = 0 TO 43",
    "  FOR x = 0 TO 63",
    "    READ piste",
    "    LINE (x * pistekoko, y * pistekoko)-((x + 1) * pistekoko - 1, (y + 1) * pistekoko - 1), piste, BF",
    "  NEXT x",
    "NEXT y",
};
// Lines 10 to 53, one for each canvas row: this, then 64 two-digit colour
// codes joined by ",".
constexpr std::string_view kDataPrefix = "DATA ";

}  // namespace ulpa::picture::text
