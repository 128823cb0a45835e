/*
 * Lays text out in the margins round the screen and draws it there. show keeps the status and the
 * guide as code page 437; place cuts the window into margins and has fit_text wrap and scale each
 * text for the areas it may use; draw paints the result glyph by glyph. Placement is not stored
 * but worked out again from the layout and the window's size. draw sets only the lit pixels, so
 * clear must have blackened the margins first. room_needed tells how many rows the screen must
 * give up when the status fits in no margin.
 */
#include "hosts/sdl/margin_text.h"

#include <algorithm>
#include <initializer_list>

#include "machine/cp437.h"

namespace ulpa::hosts::sdl {

namespace {

constexpr int kGlyphWidth = 8;
constexpr int kGlyphHeight = 16;

// The words of `text` in lines of at most `columns` characters; '\n' ends a line.
std::vector<std::string> wrap(std::string_view text, std::size_t columns) {
    // `columns` must be at least 1, or breaking a long word would never end; both callers check
    // this first.
    std::vector<std::string> lines;
    while (true) {
        const std::size_t end = text.find('\n');
        std::string_view paragraph = text.substr(0, end);
        std::string line;
        while (!paragraph.empty()) {
            const std::size_t blank = paragraph.find(' ');
            std::string_view word = paragraph.substr(0, blank);
            paragraph = blank == std::string_view::npos ? std::string_view{} : paragraph.substr(blank + 1);
            // Blanks in a row, or at the start, give empty words, so they never widen a gap or
            // indent a line.
            if (word.empty()) continue;
            if (!line.empty() && line.size() + 1 + word.size() > columns) {
                lines.push_back(std::move(line));
                line.clear();
            }
            // Only on a line of its own can a word be too long: broken there,
            // after a slash where a path has one.
            while (word.size() > columns) {
                // The slash stays at the end of its line, and one at the very start does not
                // count, as it would stand alone. With 10 columns, /home/user/pictures becomes
                // "/home/", "user/" and "pictures".
                const std::size_t slash = word.substr(0, columns).rfind('/');
                const std::size_t cut = slash != std::string_view::npos && slash > 0 ? slash + 1 : columns;
                lines.emplace_back(word.substr(0, cut));
                word.remove_prefix(cut);
            }
            if (word.empty()) continue;
            if (!line.empty()) line += ' ';
            line += word;
        }
        // A paragraph without words adds no line, so empty lines in the text take no room.
        if (!line.empty()) lines.push_back(std::move(line));
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

void draw_block(SDL_Surface* surface, const Area& area, const TextBlock& block, std::uint32_t rgb) {
    if (block.scale == 0) return;
    const Uint32 colour = map_rgb(surface, rgb);
    const int t = block.scale;
    int top = area.y + block.y;
    for (const std::string& line : block.lines) {
        // Each line is centred by its own length: 10 characters at scale 2 are 160 pixels wide, so
        // in an area of 640 the line starts 240 in.
        int left = area.x + (area.width - static_cast<int>(line.size()) * kGlyphWidth * t) / 2;
        for (const char c : line) {
            const machine::Glyph& glyph = machine::font_glyph(static_cast<std::uint8_t>(c));
            // The highest bit of a glyph's row is its leftmost pixel. Each lit bit becomes a
            // square of t x t window pixels, and the others leave the surface as it is.
            for (int r = 0; r < kGlyphHeight; ++r)
                for (int b = 0; b < kGlyphWidth; ++b)
                    if (glyph[static_cast<std::size_t>(r)] & (0x80 >> b)) {
                        const SDL_Rect dot{left + b * t, top + r * t, t, t};
                        SDL_FillRect(surface, &dot, colour);
                    }
            left += kGlyphWidth * t;
        }
        top += kGlyphHeight * t;
    }
}

}  // namespace

Margins margins_of(const Layout& at, int w, int h) {
    // The frame's ring, one pixel outside the screen, belongs to no margin.
    const int left = at.x - 1, top = at.y - 1, right = at.x + at.width + 1, bottom = at.y + at.height + 1;
    // The side margins span only the rows between the top and bottom ones, so no two areas
    // overlap. A screen of 1280 x 960 centred in 1920 x 1080 leaves 59 rows above and below and
    // 319 columns on each side; a screen that touches an edge gives an area of size 0 there, not a
    // negative one.
    const int band_top = std::max(top, 0), band_bottom = std::min(bottom, h);
    Margins m;
    m.top = {0, 0, w, std::max(top, 0)};
    m.bottom = {0, band_bottom, w, std::max(h - bottom, 0)};
    m.left = {0, band_top, std::max(left, 0), std::max(band_bottom - band_top, 0)};
    m.right = {std::min(right, w), band_top, std::max(w - right, 0), std::max(band_bottom - band_top, 0)};
    return m;
}

TextBlock fit_text(std::string_view text, const Area& area, int largest, bool clip) {
    for (int t = std::max(largest, 1); t >= 1; --t) {
        // A blank's width clear of each side, half a line above and below.
        const int columns = area.width / (kGlyphWidth * t) - 2;
        // In 59 rows, scale 2 gives (59 - 32) / 32 = 0 lines and is passed over, while scale 1
        // gives (59 - 16) / 16 = 2.
        const int rows = (area.height - kGlyphHeight * t) / (kGlyphHeight * t);
        if (columns < 1 || rows < 1) continue;
        std::vector<std::string> lines = wrap(text, static_cast<std::size_t>(columns));
        const bool cut = static_cast<int>(lines.size()) > rows;
        if (cut) {
            // Lines are dropped only at scale 1, after every larger scale has failed to hold the
            // whole text.
            if (!clip || t > 1) continue;
            lines.resize(static_cast<std::size_t>(rows));
        }
        TextBlock block{t, 0, cut, std::move(lines)};
        // Set after the block is built, because its height depends on the scale and on the lines
        // left after a cut.
        block.y = (area.height - block.height()) / 2;
        return block;
    }
    return {};
}

std::string adapter_text(std::string_view utf8) {
    std::string out;
    char32_t c;
    while (machine::next_utf8(utf8, c)) {
        if (c == U'\u2013' || c == U'\u2014') c = U'-';
        // The line end bypasses the code page, since wrap needs it to split the text; other codes
        // below the blank turn into '?'.
        const int code = c == U'\n' ? '\n' : machine::cp437_from_unicode(c);
        out += static_cast<char>(code > 0 && (code >= ' ' || code == '\n') ? code : '?');
    }
    return out;
}

Uint32 map_rgb(const SDL_Surface* surface, std::uint32_t rgb) {
    return SDL_MapRGB(surface->format, static_cast<Uint8>(rgb >> 16), static_cast<Uint8>(rgb >> 8),
                      static_cast<Uint8>(rgb));
}

// Whole steps only: 1080 rows give 1, 1440 give 2, and a window under 720 rows is held at 1.
int text_scale_for(int window_height) { return std::max(1, window_height / 720); }

bool MarginText::show(std::span<const std::string> status, std::string_view guide) {
    std::string joined;
    for (const std::string& line : status) {
        if (line.empty()) continue;
        if (!joined.empty()) joined += '\n';
        joined += adapter_text(line);
    }
    std::string shown_guide = adapter_text(guide);
    // Compared after conversion, so a change that looks the same in the adapter's characters does
    // not count as one.
    if (joined == status_ && shown_guide == guide_) return false;
    status_ = std::move(joined);
    guide_ = std::move(shown_guide);
    return true;
}

MarginText::Placed MarginText::place(const Layout& at, int w, int h) const {
    const Margins m = margins_of(at, w, h);
    const int largest = text_scale_for(h);
    // The first of the areas where the text fits whole.
    const auto first_fit = [largest](std::string_view text, Area& area, TextBlock& block, std::initializer_list<Area> areas) {
        for (const Area& a : areas) {
            area = a;
            block = fit_text(text, a, largest, false);
            // When no area holds the text, the block keeps scale 0, which draw_block skips.
            if (block.scale) return;
        }
    };
    Placed p;
    // Above the screen, as a title bar, else down its left; nowhere whole,
    // what fits of it where most does.
    if (!status_.empty()) {
        // The status goes only to the top or left and the guide only to the bottom or right, so
        // the two never share an area.
        first_fit(status_, p.status_area, p.status, {m.top, m.left});
        if (p.status.scale == 0) {
            p.status_area = m.top.height >= m.left.width ? m.top : m.left;
            p.status = fit_text(status_, p.status_area, 1, true);
        }
    }
    // The guide below the screen, else down its right; only where it fits.
    if (!guide_.empty()) first_fit(guide_, p.guide_area, p.guide, {m.bottom, m.right});
    return p;
}

int MarginText::room_needed(const Layout& at, int w, int h) const {
    if (status_.empty()) return 0;
    const Placed p = place(at, w, h);
    if (p.status.scale && !p.status.cut) return 0;
    // Its lines across the window at the largest scale, half a line above
    // and below them, and the frame's pixel.
    const int t = text_scale_for(h);
    const int columns = w / (kGlyphWidth * t) - 2;
    if (columns < 1) return 0;
    // Matches the sum in fit_text: two lines at scale 1 ask for (2 + 1) * 16 + 1 = 49 rows, the
    // frame takes one, and the 48 left hold (48 - 16) / 16 = 2 lines.
    return (static_cast<int>(wrap(status_, static_cast<std::size_t>(columns)).size()) + 1) * kGlyphHeight * t + 1;
}

void MarginText::draw(SDL_Surface* surface, const Layout& at) const {
    if (empty()) return;
    const Placed p = place(at, surface->w, surface->h);
    draw_block(surface, p.status_area, p.status, kStatusRgb);
    draw_block(surface, p.guide_area, p.guide, kGuideRgb);
}

void MarginText::clear(SDL_Surface* surface, const Layout& at, std::vector<SDL_Rect>& rects) {
    const Margins m = margins_of(at, surface->w, surface->h);
    const Uint32 black = map_rgb(surface, 0);
    for (const Area& a : {m.top, m.bottom, m.left, m.right}) {
        if (a.width <= 0 || a.height <= 0) continue;
        const SDL_Rect r{a.x, a.y, a.width, a.height};
        SDL_FillRect(surface, &r, black);
        // Appended to what `rects` already holds; areas without size are left out above.
        rects.push_back(r);
    }
}

}  // namespace ulpa::hosts::sdl
