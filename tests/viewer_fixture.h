// Picture programs for the viewer's tests, written here line by line rather
// than by the editor, so that the reader is checked against the file's form
// and not against the writer's code.
#pragma once

#include <array>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace ulpa::test {

using Colours = std::array<std::array<int, 64>, 44>;  // [row][column]

// Every cell in a colour 1..15 that differs from its neighbours, so that a
// black pixel is one no box covered and a box in the wrong place shows.
inline Colours pattern_colours() {
    Colours c{};
    for (int r = 0; r < 44; ++r)
        for (int x = 0; x < 64; ++x) c[r][x] = (x + 2 * r) % 15 + 1;
    return c;
}

inline std::vector<std::string> program_lines(std::string_view size_text, const Colours& colours) {
    std::vector<std::string> lines = {
        "SCREEN 12",
        "pistekoko =" + std::string(size_text) + " ",
        "FOR y = 0 TO 43",
        "  FOR x = 0 TO 63",
        "    READ piste",
        "    LINE (x * pistekoko, y * pistekoko)-((x + 1) * pistekoko - 1, (y + 1) * pistekoko - 1), piste, BF",
        "  NEXT x",
        "NEXT y",
        "",
    };
    for (const auto& row : colours) {
        std::string line = "DATA ";
        for (int x = 0; x < 64; ++x) {
            char code[4];
            std::snprintf(code, sizeof code, "%02d", row[x]);
            if (x > 0) line += ",";
            line += code;
        }
        lines.push_back(line);
    }
    return lines;
}

inline std::string join_lines(const std::vector<std::string>& lines, std::string_view end = "\r\n") {
    std::string text;
    for (const auto& l : lines) text += l + std::string(end);
    return text;
}

inline std::string program_text(std::string_view size_text, const Colours& colours = pattern_colours()) {
    return join_lines(program_lines(size_text, colours));
}

}  // namespace ulpa::test
