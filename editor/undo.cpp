#include "editor/undo.h"

#include "editor/state.h"

namespace ulpa::editor {

namespace {

constexpr char kCtrlZ[] = "\x1a";  // Ctrl+Shift+Z gives the same key
constexpr char kCtrlY[] = "\x19";

constexpr std::uint16_t word(std::size_t cell, int colour) {
    return static_cast<std::uint16_t>(cell << 4 | static_cast<unsigned>(colour & 15));
}
constexpr std::size_t cell_of(std::uint16_t w) { return w >> 4; }
constexpr std::uint8_t colour_of(std::uint16_t w) { return static_cast<std::uint8_t>(w & 15); }

static_assert(UndoHistory::kCells <= 1u << 12, "a cell number must fit in 12 bits beside its colour");

}  // namespace

// Default-initialised words are not written: a fresh allocation this large
// comes from the system as pages that take memory only once written.
UndoHistory::UndoHistory() : paints_seen_(record.paints()), words_(new Word[kWords]) {}

void UndoHistory::after_buttons() {
    if (record.paints() != paints_seen_) {
        // At most one of the button rule's tests holds: one paint a pass.
        paints_seen_ = record.paints();
        painting_ = true;
        const std::size_t cell = record.last_cell();
        if (!in_open_[cell]) {
            in_open_[cell] = true;
            open_[open_size_++] = word(cell, record.last_before());
        }
    } else if (painting_ && !(state.buttons & 1)) {
        close_stroke();
    }
}

void UndoHistory::key(const runtime::KeyText& key) {
    if (key == kCtrlZ)
        undo();
    else if (key == kCtrlY)
        redo();
}

// Only the cells that the stroke changed are kept; a stroke that changed
// none is no stroke, and leaves what could be redone alone.
void UndoHistory::close_stroke() {
    painting_ = false;
    std::size_t changed = 0;
    for (std::size_t i = 0; i < open_size_; ++i) {
        const std::size_t cell = cell_of(open_[i]);
        in_open_[cell] = false;
        if (colour_of(open_[i]) != record.cell(cell)) open_[changed++] = open_[i];
    }
    open_size_ = 0;
    if (changed == 0) return;

    while (count_ > done_) drop_newest();
    while (count_ == kStrokes || kWords - used_ < changed) drop_oldest();
    const Stroke s{static_cast<std::uint32_t>((begin_ + used_) % kWords), static_cast<std::uint32_t>(changed)};
    for (std::size_t i = 0; i < changed; ++i) words_[(s.start + i) % kWords] = open_[i];
    strokes_[slot(count_)] = s;
    ++count_;
    done_ = count_;
    used_ += changed;
}

void UndoHistory::drop_newest() {
    --count_;
    used_ -= strokes_[slot(count_)].size;
}

void UndoHistory::drop_oldest() {
    const Stroke& s = strokes_[first_];
    begin_ = (begin_ + s.size) % kWords;
    used_ -= s.size;
    first_ = (first_ + 1) % kStrokes;
    --count_;
    --done_;
}

bool UndoHistory::undo() {
    if (painting_ || done_ == 0) return false;
    --done_;
    swap(strokes_[slot(done_)]);
    return true;
}

bool UndoHistory::redo() {
    if (painting_ || done_ == count_) return false;
    swap(strokes_[slot(done_)]);
    ++done_;
    return true;
}

// As paint_cell does it: the arrow off, the cells filled, the arrow shown at
// the mouse, so that its background save holds the cells as they are now.
void UndoHistory::swap(const Stroke& s) {
    restore_under_pointer();
    for (std::size_t i = 0; i < s.size; ++i) {
        Word& w = words_[(s.start + i) % kWords];
        const std::size_t cell = cell_of(w);
        const std::uint8_t colour = colour_of(w);
        w = word(cell, record.cell(cell));
        const auto cx = static_cast<runtime::Real>(cell % kColumns * kCellSize);
        const auto cy = static_cast<runtime::Real>(kCanvasTop + cell / kColumns * kCellSize);
        fill_cell(cx, cy, colour);
        record.put(cell, colour);
    }
    show_pointer();
}

}  // namespace ulpa::editor
