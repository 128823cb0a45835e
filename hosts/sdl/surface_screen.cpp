#include "hosts/sdl/surface_screen.h"

#include <algorithm>
#include <cstring>

namespace ulpa::hosts::sdl {

Placement place(int window_width, int window_height) {
    const int scale = std::max(1, std::min(window_width / kScreenWidth, window_height / kScreenHeight));
    return {scale, (window_width - kScreenWidth * scale) / 2, (window_height - kScreenHeight * scale) / 2};
}

SDL_Point screen_point(const Placement& at, int window_x, int window_y) {
    // Outside the picture (the black bars, or a drag past the window's edge)
    // the mouse stops at the screen's edge. Division rounds towards zero, so
    // positions left of or above the picture are held before dividing.
    const int x = std::max(window_x - at.x, 0) / at.scale;
    const int y = std::max(window_y - at.y, 0) / at.scale;
    return {std::min(x, kScreenWidth - 1), std::min(y, kScreenHeight - 1)};
}

void SurfaceScreen::map_colours(const SDL_Surface* surface, const Vga& vga) {
    const std::array<std::uint32_t, 16> rgb = vga.colours();
    if (rgb == rgb_ && surface->format->format == format_ && format_ != 0) return;
    for (std::size_t i = 0; i < 16; ++i)
        mapped_[i] = SDL_MapRGB(surface->format, static_cast<Uint8>(rgb[i] >> 16), static_cast<Uint8>(rgb[i] >> 8),
                                static_cast<Uint8>(rgb[i]));
    rgb_ = rgb;
    format_ = surface->format->format;
}

namespace {

// Writes `count` copies of each pixel value of `src` (n of them) to `out`.
template <typename Pixel>
void widen(const std::uint8_t* src, int n, int count, const std::array<Uint32, 16>& colours, std::uint8_t* out) {
    auto* p = reinterpret_cast<Pixel*>(out);
    for (int i = 0; i < n; ++i) {
        const Pixel v = static_cast<Pixel>(colours[src[i] & 15]);
        for (int k = 0; k < count; ++k) *p++ = v;
    }
}

}  // namespace

void SurfaceScreen::draw(SDL_Surface* surface, const Placement& at, const Vga& vga, const Rect& part) {
    const int k = at.scale;
    const SDL_Rect whole{at.x + part.x * k, at.y + part.y * k, part.width * k, part.height * k};
    const SDL_Rect bounds{0, 0, surface->w, surface->h};
    SDL_Rect shown;
    if (!SDL_IntersectRect(&whole, &bounds, &shown)) return;
    rects_.push_back(shown);
    const int bpp = surface->format->BytesPerPixel;
    if (bpp != 4 && bpp != 2) {
        // No window system here hands out other depths; correct, if slow.
        for (int y = part.y; y < part.y + part.height; ++y)
            for (int x = part.x; x < part.x + part.width; ++x) {
                const SDL_Rect cell{at.x + x * k, at.y + y * k, k, k};
                SDL_FillRect(surface, &cell, mapped_[vga.at(x, y)]);
            }
        return;
    }
    // One scaled row, then as many copies of the part of it that fits as the
    // scale asks for.
    const std::size_t row_bytes = static_cast<std::size_t>(whole.w) * static_cast<std::size_t>(bpp);
    if (row_.size() < row_bytes) row_.resize(row_bytes);
    const std::size_t skip = static_cast<std::size_t>(shown.x - whole.x) * static_cast<std::size_t>(bpp);
    const std::size_t copy = static_cast<std::size_t>(shown.w) * static_cast<std::size_t>(bpp);
    auto* base = static_cast<std::uint8_t*>(surface->pixels) + static_cast<std::size_t>(shown.x) * static_cast<std::size_t>(bpp);
    for (int y = part.y; y < part.y + part.height; ++y) {
        const int top = at.y + y * k;
        const int first = std::max(top, shown.y), last = std::min(top + k, shown.y + shown.h);
        if (first >= last) continue;
        const std::uint8_t* src = vga.pixels.data() + static_cast<std::size_t>(y) * kScreenWidth + static_cast<std::size_t>(part.x);
        if (bpp == 4)
            widen<Uint32>(src, part.width, k, mapped_, row_.data());
        else
            widen<Uint16>(src, part.width, k, mapped_, row_.data());
        for (int row = first; row < last; ++row)
            std::memcpy(base + static_cast<std::size_t>(row) * static_cast<std::size_t>(surface->pitch), row_.data() + skip, copy);
    }
}

void SurfaceScreen::draw_all(SDL_Surface* surface, const Placement& at, const Vga& vga) {
    rects_.clear();
    map_colours(surface, vga);
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return;
    SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
    // The frame's square, one pixel larger all round than the screen, which
    // covers all of it but that ring; SDL_FillRect keeps to the surface.
    const SDL_Rect frame{at.x - 1, at.y - 1, kScreenWidth * at.scale + 2, kScreenHeight * at.scale + 2};
    SDL_FillRect(surface, &frame,
                 SDL_MapRGB(surface->format, static_cast<Uint8>(kFrameRgb >> 16), static_cast<Uint8>(kFrameRgb >> 8),
                            static_cast<Uint8>(kFrameRgb)));
    draw(surface, at, vga, {0, 0, kScreenWidth, kScreenHeight});
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    rects_.assign(1, SDL_Rect{0, 0, surface->w, surface->h});
}

void SurfaceScreen::draw_parts(SDL_Surface* surface, const Placement& at, const Vga& vga, std::span<const Rect> parts) {
    rects_.clear();
    map_colours(surface, vga);
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return;
    for (const Rect& part : parts) draw(surface, at, vga, part);
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
}

}  // namespace ulpa::hosts::sdl
