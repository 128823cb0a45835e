// Undo and redo of strokes, for `--undo` only: the editor without it knows
// nothing of this room, and its own state (editor/state.h) stays as it was.
//
// A stroke is every cell painted from the first paint after the left button
// went down to the pass that finds it up again. The history keeps the newest
// kStrokes strokes of any size in memory taken once, when the editor starts:
// nothing is allocated while it runs. Each kept cell is one 16-bit word, the
// cell's number and the colour that undoing (or redoing) gives it back; an
// undo swaps that colour with the one on the screen, so that the same word
// then serves the redo.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "picture/canvas.h"
#include "runtime/console.h"

namespace ulpa::editor {

class UndoHistory {
public:
    static constexpr std::size_t kStrokes = 1000;
    static constexpr std::size_t kCells = static_cast<std::size_t>(picture::kColumns) * picture::kRows;

    // The canvas as the editor starts: black, or the opened picture.
    explicit UndoHistory(const std::optional<picture::Canvas>& start);

    // The pass's mouse sample, before the button rule runs on it: closes the
    // stroke when the left button is up, and notes the cell it is about to
    // paint.
    void sample();

    // Ctrl+Z undoes, Ctrl+Y redoes; every other key is left alone. Neither
    // acts while a stroke is still being painted.
    void key(const runtime::KeyText& key);

    // Paint the last stroke back, or the last one undone again, through the
    // editor's own cell painting. False when there is none (or a stroke is
    // open), with nothing drawn.
    bool undo();
    bool redo();

    std::size_t undoable() const { return done_; }
    std::size_t redoable() const { return count_ - done_; }

private:
    using Word = std::uint16_t;  // cell number << 4 | colour
    struct Stroke {
        std::uint32_t start;  // its first word in the ring
        std::uint32_t size;
    };
    static constexpr std::size_t kWords = kStrokes * kCells;

    void close_stroke();
    void drop_newest();
    void drop_oldest();
    // Swaps each word's colour with its cell's and paints the cells.
    void swap(const Stroke& s);
    std::size_t slot(std::size_t stroke) const { return (first_ + stroke) % kStrokes; }

    // The colour of every canvas cell as the screen shows it, by cell number
    // (row * kColumns + column).
    std::array<std::uint8_t, kCells> cells_{};

    // The stroke being painted: each cell once, with the colour it had before.
    std::array<Word, kCells> open_{};
    std::size_t open_size_ = 0;
    std::array<bool, kCells> in_open_{};
    bool painting_ = false;

    // Kept strokes, oldest first from first_; the first done_ are on the
    // screen, the rest were undone and can be redone.
    std::array<Stroke, kStrokes> strokes_{};
    std::size_t first_ = 0, count_ = 0, done_ = 0;
    // Their words, a ring: those of the oldest stroke begin at begin_.
    std::array<Word, kWords> words_{};
    std::size_t begin_ = 0, used_ = 0;
};

}  // namespace ulpa::editor
