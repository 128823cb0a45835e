// The picture of record: the cells as the editor painted them, and what its
// last save wrote. Kept apart from the old program's state (editor/state.h),
// as undo's history is, and written only where the editor really paints (the
// start picture, paint_cell, undo and redo) and where its export has saved.
//
// On the screen the picture shares video memory with the editor's arrow,
// which covers part of it at every moment; here it is whole. Undo, the
// session around the editor (the unsaved mark, the title, a recovery) and a
// host that offers the picture all read it here, never from the screen.
//
// Nothing is allocated and every write is a few stores, so that painting
// costs what it always did. The counters only grow, across every start of
// the editor in one process: a reader that noted them can tell what happened
// since by comparing.
#pragma once

#include <cstddef>
#include <cstdint>

#include "picture/canvas.h"

namespace ulpa::editor {

class Record {
public:
    using Canvas = picture::Canvas;
    static constexpr std::size_t kCells = static_cast<std::size_t>(picture::kColumns) * picture::kRows;

    // What an export wrote: the cells it read, the bytes of its file and the
    // point size it was answered.
    struct Save {
        Canvas cells{};
        std::size_t bytes = 0;
        float point_size = 0;
    };

    // The editor starts on `picture` (a black canvas without one), which is
    // also what its file holds until the first save, unless `file_holds` says
    // otherwise: a host that starts the editor again on a picture that differs
    // from its file keeps the difference.
    void start(const Canvas* picture, const Canvas* file_holds = nullptr) {
        cells_ = colours_of(picture);
        saved_ = Save{file_holds ? colours_of(file_holds) : cells_, 0, 0};
        ++starts_;
        ++changes_;
    }

    // A stroke paints the cell whose top-left pixel is (x, y) in `colour`, as
    // paint_cell fills it: counted as a paint even when the cell keeps its
    // colour, since the button rule paints on every pass the button is held.
    void paint(int x, int y, int colour) {
        const int column = x / picture::kCellSize, row = (y - picture::kCanvasTop) / picture::kCellSize;
        // Off the canvas the fill is clipped to nothing; so is the record.
        if (x < 0 || y < picture::kCanvasTop || column >= picture::kColumns || row >= picture::kRows) return;
        ++paints_;
        last_cell_ = static_cast<std::size_t>(row) * picture::kColumns + static_cast<std::size_t>(column);
        last_before_ = cell(last_cell_);
        put(last_cell_, colour);
    }

    // Undo or redo gives cell number `n` (row * kColumns + column) `colour`:
    // a change of the picture, but no paint of a stroke.
    void put(std::size_t n, int colour) {
        std::uint8_t& at = cells_[n / picture::kColumns][n % picture::kColumns];
        const auto c = static_cast<std::uint8_t>(colour & 15);
        if (at == c) return;
        at = c;
        ++changes_;
    }

    // The export has written `cells` and closed the file: a failed one ends
    // the program before it gets here.
    void exported(const Canvas& cells, std::size_t bytes, float point_size) {
        saved_ = Save{cells, bytes, point_size};
        ++exports_;
    }

    const Canvas& cells() const { return cells_; }
    std::uint8_t cell(std::size_t n) const { return cells_[n / picture::kColumns][n % picture::kColumns]; }
    // What the file holds: the start picture until the first export, then
    // what the last one wrote.
    const Save& saved() const { return saved_; }
    bool differs_from_saved() const { return cells_ != saved_.cells; }

    // Starts of the editor, cell changes (a start counts as one), paints by
    // strokes and successful exports, so far. While the paints move from one
    // mouse sample to the next a stroke is being painted; a sample that finds
    // them where the last one did comes after the stroke has ended.
    std::uint64_t starts() const { return starts_; }
    std::uint64_t changes() const { return changes_; }
    std::uint64_t paints() const { return paints_; }
    std::uint64_t exports() const { return exports_; }

    // The cell of the last paint and the colour it had before it, for undo,
    // which keeps what each stroke painted over.
    std::size_t last_cell() const { return last_cell_; }
    std::uint8_t last_before() const { return last_before_; }

private:
    // Each cell of `canvas` as the screen's four planes hold it; black without one.
    static Canvas colours_of(const Canvas* canvas) {
        Canvas out{};
        if (canvas)
            for (std::size_t r = 0; r < picture::kRows; ++r)
                for (std::size_t c = 0; c < picture::kColumns; ++c)
                    out[r][c] = static_cast<std::uint8_t>((*canvas)[r][c] & 15);
        return out;
    }

    Canvas cells_{};
    Save saved_;
    std::uint64_t starts_ = 0, changes_ = 0, paints_ = 0, exports_ = 0;
    std::size_t last_cell_ = 0;
    std::uint8_t last_before_ = 0;
};

// The editor's record, reset (its counters left to grow) each time it starts.
extern Record record;

}  // namespace ulpa::editor
