// The picture export: ulpa.bas, a program that redraws the picture.
#include "editor/state.h"

namespace ulpa::editor {

void export_picture() {}

}  // namespace ulpa::editor
