// The pointer sprite: the editor's own arrow, drawn into the picture.
#include "editor/state.h"

namespace ulpa::editor {

void save_under_pointer() {}
void draw_pointer() {}
void restore_under_pointer() {}
void show_pointer() {}
void track_pointer() {}

}  // namespace ulpa::editor
