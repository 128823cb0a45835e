// Undo and redo of strokes, for `--undo` only: the editor without it knows
// nothing of this room, and its own state (editor/state.h) stays as it was.
//
// A stroke is every cell painted from the first paint after the left button
// went down to the pass that finds it up again. Which cells a pass painted,
// and their colours before, the history learns from the painting itself,
// through the record (editor/record.h), which it also reads and writes for
// the cells as they are. It keeps the newest kStrokes strokes of any size in
// memory taken once, when the editor starts, and touched only as strokes
// fill it: nothing is allocated while the editor runs, and a history that
// is never used costs next to no memory. Each kept cell is one 16-bit word,
// the cell's number and the colour that undoing (or redoing) gives it back;
// an undo swaps that colour with the record's, so that the same word then
// serves the redo.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "editor/record.h"
#include "runtime/console.h"

namespace ulpa::editor {

class UndoHistory {
public:
    static constexpr std::size_t kStrokes = 1000;
    static constexpr std::size_t kCells = Record::kCells;

    // Takes the history's memory, leaving its pages untouched: the record
    // holds the canvas as the editor starts.
    UndoHistory();

    // After the button rule has run on the pass's mouse sample: notes the
    // cell it painted, if it painted one, and closes the stroke when the left
    // button is up.
    void after_buttons();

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

    // The record's paints at the last pass.
    std::uint64_t paints_seen_;

    // The stroke being painted: each cell once, with the colour it had before.
    std::array<Word, kCells> open_{};
    std::size_t open_size_ = 0;
    std::array<bool, kCells> in_open_{};
    bool painting_ = false;

    // Kept strokes, oldest first from first_; the first done_ are on the
    // screen, the rest were undone and can be redone.
    std::array<Stroke, kStrokes> strokes_{};
    std::size_t first_ = 0, count_ = 0, done_ = 0;
    // Their words, a ring: those of the oldest stroke begin at begin_. Left
    // uninitialised: each word is written before it is read.
    std::unique_ptr<Word[]> words_;
    std::size_t begin_ = 0, used_ = 0;
};

}  // namespace ulpa::editor
