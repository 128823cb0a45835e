// What the editor's command lines start it with: `ulpa FILE`, `ulpa-sim
// --open FILE` and `ulpa-sim --new FILE` alike.
#pragma once

#include <optional>

#include "editor/start.h"
#include "hosts/picture_file.h"
#include "session/options.h"
#include "session/start.h"

namespace ulpa::apps {

// The start for the options' picture file, read from the disk: the picture
// saved there, or a black one when the file is new, which the options then
// say (`fresh`), so that a recording of the session says so too. False after
// `program` has said on standard error why the file cannot be opened.
inline bool editor_start(session::Program program, session::Options& options, editor::Start& start) {
    std::optional<picture::Canvas> opened;
    if (auto& file = options.picture) {
        const std::string_view name = session::program_name(program);
        if (file->fresh) {
            if (!hosts::check_new_picture(name, file->path)) return false;
        } else {
            hosts::StartFile found;
            if (!hosts::open_or_new_picture(name, file->path, found)) return false;
            opened = std::move(found.picture);
            file->fresh = found.is_new();
        }
    }
    start = session::editor_start(options, std::move(opened));
    return true;
}

}  // namespace ulpa::apps
