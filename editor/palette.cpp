// The palette bar, the colour strip, colour picking and painting.
#include "editor/state.h"

namespace ulpa::editor {

void draw_palette() {}
void draw_colour_strip() {}
void pick_colour() {}
void paint_cell() {}

}  // namespace ulpa::editor
