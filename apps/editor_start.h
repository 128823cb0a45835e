// What the editor's command lines start it with: `ulpa FILE` and
// `ulpa-sim --open FILE` alike.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "editor/start.h"
#include "hosts/picture_file.h"

namespace ulpa::apps {

// The start for FILE (none: the empty canvas saved as ulpa.bas): the picture
// saved there, or an empty one when FILE is new (`is_new`). False after
// `program` has said on standard error why FILE cannot be opened.
inline bool editor_start(std::string_view program, const std::optional<std::string>& file, bool undo,
                         editor::Start& start, bool& is_new) {
    start.undo = undo;
    is_new = false;
    if (!file) return true;
    hosts::StartFile opened;
    if (!hosts::open_or_new_picture(program, *file, opened)) return false;
    start.picture = opened.picture;
    start.save_file = *file;
    is_new = opened.is_new();
    return true;
}

}  // namespace ulpa::apps
