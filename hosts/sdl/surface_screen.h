// The screen drawn into an SDL surface (the window's own) as its layout
// places it (layout.h), part by part, with the frame around it and the text
// beside it (margin_text.h).
#pragma once

#include <SDL.h>

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "machine/host.h"
#include "hosts/seam.h"
#include "hosts/sdl/layout.h"
#include "hosts/sdl/margin_text.h"

namespace ulpa::hosts::sdl {

// Where a window has room beyond the screen, a line of this colour
// (0xRRGGBB), one window pixel wide, runs just outside the screen's edge, so
// that a black picture on the black around it still shows where it ends.
constexpr std::uint32_t kFrameRgb = 0x606060;
// The grid's lines between the cells, the frame's grey: seen on black and
// on white alike. Across the palette bar, which has no cells, the line is
// the pixel before it drawn once more.
constexpr std::uint32_t kGridRgb = kFrameRgb;

class SurfaceScreen {
public:
    // Every pixel of `surface`: black, the frame, the screen over it, the text.
    void draw_all(SDL_Surface* surface, const Layout& at, const Vga& vga);
    // Just `parts` of the screen, and the margins when their text has
    // changed since they were drawn. The areas of the surface they cover, for
    // the window system to take, are in rects() until the next draw.
    void draw_parts(SDL_Surface* surface, const Layout& at, const Vga& vga, std::span<const Rect> parts);
    std::span<const SDL_Rect> rects() const { return rects_; }

    // The text beside the screen (margin_text.h), drawn from the next draw on.
    void show_text(std::span<const std::string> status, std::string_view guide) {
        if (text_.show(status, guide)) {
            text_changed_ = true;
            ++text_version_;
        }
    }
    // Counts the changes of the text: a layout that left room for it may need
    // another.
    unsigned text_version() const { return text_version_; }
    // The rows to keep clear above and below the screen for the text (margin_text.h).
    int text_room(const Layout& at, int width, int height) const { return text_.room_needed(at, width, height); }

private:
    void map_colours(const SDL_Surface* surface, const Vga& vga);
    void map_columns(const Layout& at);
    void draw(SDL_Surface* surface, const Layout& at, const Vga& vga, const Rect& part);
    void draw_slowly(SDL_Surface* surface, const Layout& at, const Vga& vga, const Rect& part);

    // The sixteen colours as the surface takes them, and the grid's after them.
    static constexpr std::uint8_t kGridIndex = 16;
    std::array<Uint32, 17> mapped_{};
    std::array<std::uint32_t, 16> rgb_{};
    Uint32 format_ = 0;
    std::vector<SDL_Rect> rects_;
    std::vector<std::uint8_t> row_;   // one screen row, scaled
    std::vector<std::uint8_t> line_;  // one of the grid's lines across the picture
    // Where the scale is not whole or the grid is shown: the screen column
    // that each window column of the picture shows, in the picture's rows
    // (a line: kScreenWidth, which stands for the grid's colour) and in the
    // palette bar's (a line: the column before it), for columns_of_.
    std::array<int, kScreenWidth + 1> columns_of_{};
    std::vector<std::uint16_t> cell_columns_, bar_columns_;
    std::array<std::uint8_t, kScreenWidth + 1> source_{};  // one screen row, the grid's index after it
    MarginText text_;
    bool text_changed_ = false;
    unsigned text_version_ = 0;
};

}  // namespace ulpa::hosts::sdl
