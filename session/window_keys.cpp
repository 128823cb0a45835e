/*
 * Keeps one table of keys and buttons and serves it two ways: whole, as a span, and joined into
 * one line of short phrases that leaves out rows without a phrase and, unless asked for, the undo
 * rows.
 */
#include "session/window_keys.h"

namespace ulpa::session {

namespace {

const KeyRow kKeys[] = {
    {.keys = "S, T",
     .help = "save the picture as a BASIC program (the point size is asked: 10 draws it as large as the editor "
             "shows it, 5 at half that size)",
     .guide = "S or T saves"},
    {.keys = "Esc", .help = "end the editor at once (closing the window does the same)", .guide = "Esc ends"},
    {.keys = "left button",
     .help = "on the swatches, pick a colour; on the picture, paint the cell under the arrow",
     .guide = ""},
    {.keys = "right button", .help = "pick the colour under the arrow's tip", .guide = "right button picks"},
    {.keys = "Alt+Enter, F11",
     .help = "switch between full screen and a window",
     .guide = "Alt+Enter or F11 full screen"},
    {.keys = "F2", .help = "show or hide a grid of thin lines between the cells", .guide = "F2 grid"},
    {.keys = "Ctrl+Z", .help = "with --undo: undo the last stroke", .guide = "Ctrl+Z undoes", .with_undo = true},
    {.keys = "Ctrl+Y", .help = "with --undo: redo the stroke undone last", .guide = "Ctrl+Y redoes", .with_undo = true},
};

}  // namespace

// The span points into a static table of string literals, so it stays valid while the program
// runs.
std::span<const KeyRow> window_keys() { return kKeys; }

std::string key_guide(bool with_undo) {
    std::string guide;
    for (const KeyRow& row : kKeys) {
        if (row.guide.empty() || (row.with_undo && !with_undo)) continue;
        // Skipped rows never get this far, so a separator stands only between two phrases: "S or T
        // saves · Esc ends · right button picks".
        if (!guide.empty()) guide += " \u00B7 ";
        guide += row.guide;
    }
    return guide;
}

}  // namespace ulpa::session
