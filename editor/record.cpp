#include "editor/record.h"

namespace ulpa::editor {

Record record;

}  // namespace ulpa::editor
