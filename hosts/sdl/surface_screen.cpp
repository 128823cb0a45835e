/*
 * Paints the 16-colour screen, scaled to the window, into an SDL surface and notes in rects_ which
 * areas it wrote. A full repaint covers margin, frame, screen and text, while a partial one covers
 * the given parts and the margin text if that changed. Both first turn the palette into the
 * surface's own pixel values, which the drawing below them reads from mapped_. Each screen row is
 * then scaled once into a scratch row and copied down as often as the layout's row boundaries ask.
 */
#include "hosts/sdl/surface_screen.h"

#include <algorithm>
#include <cstring>

#include "picture/canvas.h"

namespace ulpa::hosts::sdl {

namespace {

// Writes `count` copies of each pixel value of `src` (n of them) to `out`:
// a whole scale without the grid, the common case, in its plainest loop.
template <typename Pixel>
void widen(const std::uint8_t* src, int n, int count, const std::array<Uint32, 17>& colours, std::uint8_t* out) {
    auto* p = reinterpret_cast<Pixel*>(out);
    for (int i = 0; i < n; ++i) {
        // The mask keeps the index within the sixteen palette entries. At a count of 3, pixels 1
        // and 4 become three of colour 1, then three of colour 4, so `out` needs room for n *
        // count pixels.
        const Pixel v = static_cast<Pixel>(colours[src[i] & 15]);
        for (int k = 0; k < count; ++k) *p++ = v;
    }
}

// Window columns first..first+n-1 of the picture, each the colour of the
// screen column `columns` gives it in `source` (a row and the grid's index).
template <typename Pixel>
void gather(const std::uint8_t* source, const std::uint16_t* columns, int n, const std::array<Uint32, 17>& colours,
            std::uint8_t* out) {
    auto* p = reinterpret_cast<Pixel*>(out);
    // No mask here, since the grid's index has to get through to its own entry in the table;
    // values in `source` must therefore be below 17.
    for (int i = 0; i < n; ++i) p[i] = static_cast<Pixel>(colours[source[columns[i]]]);
}

template <typename Pixel>
void fill(std::uint8_t* out, int n, Uint32 value) {
    auto* p = reinterpret_cast<Pixel*>(out);
    std::fill(p, p + n, static_cast<Pixel>(value));
}

}  // namespace

void SurfaceScreen::map_colours(const SDL_Surface* surface, const Vga& vga) {
    const std::array<std::uint32_t, 16> rgb = vga.colours();
    // Palette and pixel format together decide the mapped values, so a change in either maps them
    // afresh. A format of 0, SDL's unknown one, never counts as already mapped.
    if (rgb == rgb_ && surface->format->format == format_ && format_ != 0) return;
    for (std::size_t i = 0; i < 16; ++i) mapped_[i] = map_rgb(surface, rgb[i]);
    mapped_[kGridIndex] = map_rgb(surface, kGridRgb);
    rgb_ = rgb;
    format_ = surface->format->format;
}

void SurfaceScreen::map_columns(const Layout& at) {
    // The maps depend on the column boundaries, so they are kept until a layout brings different
    // ones.
    if (at.column == columns_of_ && !cell_columns_.empty()) return;
    columns_of_ = at.column;
    cell_columns_.assign(static_cast<std::size_t>(at.width), 0);
    bar_columns_.assign(static_cast<std::size_t>(at.width), 0);
    for (int x = 0; x < kScreenWidth; ++x) {
        const int first = at.column[static_cast<std::size_t>(x)], next = at.column[static_cast<std::size_t>(x) + 1];
        for (int c = first; c < next; ++c) {
            // The grid line takes the last window column of its cell. If x spans window columns 10
            // to 12 with a line after it, 10 and 11 map to x and 12 to kScreenWidth, the slot
            // where draw puts the grid's index. bar_columns_ gives all three to x.
            const bool line = c == next - 1 && at.line_after_column(x);
            cell_columns_[static_cast<std::size_t>(c)] = static_cast<std::uint16_t>(line ? kScreenWidth : x);
            bar_columns_[static_cast<std::size_t>(c)] = static_cast<std::uint16_t>(x);
        }
    }
}

void SurfaceScreen::draw(SDL_Surface* surface, const Layout& at, const Vga& vga, const Rect& part) {
    const auto column = [&at](int x) { return at.column[static_cast<std::size_t>(x)]; };
    const auto row = [&at](int y) { return at.row[static_cast<std::size_t>(y)]; };
    // The part's window pixels, with the grid's lines after its columns and rows.
    const SDL_Rect whole{at.x + column(part.x), at.y + row(part.y), column(part.x + part.width) - column(part.x),
                         row(part.y + part.height) - row(part.y)};
    const SDL_Rect bounds{0, 0, surface->w, surface->h};
    SDL_Rect shown;
    // A part wholly outside the surface leaves no entry in rects_.
    if (!SDL_IntersectRect(&whole, &bounds, &shown)) return;
    rects_.push_back(shown);
    const int bpp = surface->format->BytesPerPixel;
    if (bpp != 4 && bpp != 2) {
        draw_slowly(surface, at, vga, part);
        return;
    }
    // One scaled row, then as many copies of the part of it that fits as the
    // row's height asks for; a grid line after it is a row of its own.
    const bool plain = at.scale > 0 && !at.grid;
    if (!plain) map_columns(at);
    const std::size_t row_bytes = static_cast<std::size_t>(whole.w) * static_cast<std::size_t>(bpp);
    // The scratch rows only grow and hold the part's full width, even where the surface cuts it
    // off.
    if (row_.size() < row_bytes) row_.resize(row_bytes);
    if (at.grid) {
        if (line_.size() < row_bytes) line_.resize(row_bytes);
        if (bpp == 4)
            fill<Uint32>(line_.data(), whole.w, mapped_[kGridIndex]);
        else
            fill<Uint16>(line_.data(), whole.w, mapped_[kGridIndex]);
    }
    // Bytes of the scaled row that lie left of the surface. With whole.x at -6 and 4 bytes per
    // pixel, shown.x is 0 and the copy starts 24 bytes in.
    const std::size_t skip = static_cast<std::size_t>(shown.x - whole.x) * static_cast<std::size_t>(bpp);
    const std::size_t copy = static_cast<std::size_t>(shown.w) * static_cast<std::size_t>(bpp);
    auto* base = static_cast<std::uint8_t*>(surface->pixels) + static_cast<std::size_t>(shown.x) * static_cast<std::size_t>(bpp);
    for (int y = part.y; y < part.y + part.height; ++y) {
        const int top = at.y + row(y), bottom = at.y + row(y + 1);
        const int first = std::max(top, shown.y), last = std::min(bottom, shown.y + shown.h);
        // Nothing of this row is visible, or it has no height in the window, so it is not scaled
        // at all.
        if (first >= last) continue;
        const std::uint8_t* src = vga.pixels.data() + static_cast<std::size_t>(y) * kScreenWidth + static_cast<std::size_t>(part.x);
        if (plain) {
            if (bpp == 4)
                widen<Uint32>(src, part.width, at.scale, mapped_, row_.data());
            else
                widen<Uint16>(src, part.width, at.scale, mapped_, row_.data());
        } else {
            // The pixels keep their own screen columns in source_, because the maps hold absolute
            // column numbers. Only the part's stretch is fresh, and `from` with whole.w entries
            // stays inside it.
            std::memcpy(source_.data() + part.x, src, static_cast<std::size_t>(part.width));
            source_[kScreenWidth] = kGridIndex;
            // Rows above the canvas get no vertical grid lines.
            const auto& columns = y >= picture::kCanvasTop ? cell_columns_ : bar_columns_;
            const std::uint16_t* from = columns.data() + column(part.x);
            if (bpp == 4)
                gather<Uint32>(source_.data(), from, whole.w, mapped_, row_.data());
            else
                gather<Uint16>(source_.data(), from, whole.w, mapped_, row_.data());
        }
        // A row from 20 up to 23 with a line after it takes 20 and 21 from row_ and 22 from line_.
        // The -1 matches no r, as r starts at shown.y or below it, which is at least 0.
        const int line_row = at.line_after_row(y) ? bottom - 1 : -1;
        for (int r = first; r < last; ++r)
            std::memcpy(base + static_cast<std::size_t>(r) * static_cast<std::size_t>(surface->pitch),
                        (r == line_row ? line_.data() : row_.data()) + skip, copy);
    }
}

// No window system here hands out depths other than 16 and 32 bits; correct, if slow.
void SurfaceScreen::draw_slowly(SDL_Surface* surface, const Layout& at, const Vga& vga, const Rect& part) {
    for (int y = part.y; y < part.y + part.height; ++y)
        for (int x = part.x; x < part.x + part.width; ++x) {
            const auto i = static_cast<std::size_t>(x), j = static_cast<std::size_t>(y);
            const SDL_Rect all{at.x + at.column[i], at.y + at.row[j], at.column[i + 1] - at.column[i], at.row[j + 1] - at.row[j]};
            const int line_w = y >= picture::kCanvasTop && at.line_after_column(x), line_h = at.line_after_row(y);
            // The whole box is filled in the grid's colour first, then the pixel's colour goes
            // over all but the line's column and row: a 3 by 3 box with both lines keeps 2 by 2
            // for the pixel.
            if (line_w || line_h) SDL_FillRect(surface, &all, mapped_[kGridIndex]);
            const SDL_Rect own{all.x, all.y, all.w - line_w, all.h - line_h};
            SDL_FillRect(surface, &own, mapped_[vga.at(x, y)]);
        }
}

void SurfaceScreen::draw_all(SDL_Surface* surface, const Layout& at, const Vga& vga) {
    rects_.clear();
    map_colours(surface, vga);
    // If the lock fails, rects_ stays empty and text_changed_ is untouched, so the text is still
    // due at the next draw.
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return;
    // Black beyond the frame, the frame's ring, and the screen over all the
    // rest: each pixel written once. SDL_FillRect keeps to the surface.
    MarginText::clear(surface, at, rects_);
    // The ring is one pixel wide, just outside the picture. Top and bottom are two pixels longer
    // to take in the corners, so the sides need only the picture's height.
    const Uint32 frame = map_rgb(surface, kFrameRgb);
    for (const SDL_Rect& edge : {SDL_Rect{at.x - 1, at.y - 1, at.width + 2, 1}, SDL_Rect{at.x - 1, at.y + at.height, at.width + 2, 1},
                                 SDL_Rect{at.x - 1, at.y, 1, at.height}, SDL_Rect{at.x + at.width, at.y, 1, at.height}})
        SDL_FillRect(surface, &edge, frame);
    draw(surface, at, vga, {0, 0, kScreenWidth, kScreenHeight});
    text_.draw(surface, at);
    text_changed_ = false;
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    // The pieces gathered on the way give way to one rectangle, as the whole surface was
    // repainted.
    rects_.assign(1, SDL_Rect{0, 0, surface->w, surface->h});
}

// The frame is not redrawn here, so a layout that moved or resized the picture needs draw_all.
void SurfaceScreen::draw_parts(SDL_Surface* surface, const Layout& at, const Vga& vga, std::span<const Rect> parts) {
    rects_.clear();
    map_colours(surface, vga);
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return;
    for (const Rect& part : parts) draw(surface, at, vga, part);
    if (text_changed_) {
        // Clearing first removes the old text, which the new one need not cover.
        MarginText::clear(surface, at, rects_);
        text_.draw(surface, at);
        text_changed_ = false;
    }
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
}

}  // namespace ulpa::hosts::sdl
