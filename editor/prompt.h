// The question the export asks before it saves, word for word: the program
// writes it on its screen, and a host may show it beside the screen too, with
// its meaning, where the screen's own letters are too small to read.
#pragma once

namespace ulpa::editor {

inline constexpr char kPointSizePrompt[] = "Pisteen koko ulpaa avatessa (1-10): ";

}  // namespace ulpa::editor
