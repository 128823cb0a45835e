// What the editor's command lines start it with: `ulpa FILE`, `ulpa-sim
// --open FILE` and `ulpa-sim --new FILE` alike.
#pragma once

#include <iostream>
#include <optional>
#include <string>
#include <string_view>

#include "editor/start.h"
#include "hosts/picture_file.h"
#include "hosts/reach.h"
#include "hosts/png_file.h"
#include "session/options.h"
#include "session/session.h"
#include "session/start.h"
#include "session/text.h"

namespace ulpa::apps {

// `name` as one word that a shell gives back as it is, for a command line
// that a message suggests; made printable first, so that it cannot move the
// terminal's cursor either.
inline std::string shell_word(std::string_view name) {
    const std::string shown = session::printable(name);
    if (!shown.empty() &&
        shown.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789._/+-=@%:,") ==
            std::string::npos)
        return shown;
    std::string quoted = "'";
    for (const char c : shown) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// The cells of the PNG `path`, taken as ulpa-convert takes them without
// options. None after saying on standard error, after `program`, why not:
// the file cannot be read, or the image's size is not taken, with the
// command line that makes a picture of it all the same.
inline std::optional<picture::Canvas> open_png(std::string_view program, const std::string& path,
                                              const std::string& save_file, hosts::Reach reach) {
    hosts::PngCells image;
    std::string error;
    if (hosts::read_png_cells(path, {}, image, error, reach)) return image.cells;
    if (error.empty()) {
        const bool dash = path.front() == '-' || save_file.front() == '-';
        error = session::about(path, hosts::size_not_taken(image) + "; ulpa-convert --fit " + (dash ? "-- " : "") +
                                         shell_word(path) + " " + shell_word(save_file) +
                                         " makes a picture of it, scaled to fit");
    }
    std::cerr << program << ": " << error << "\n";
    return std::nullopt;
}

// The start for the options' picture file, read from the disk: the picture
// saved there, or a black one when the file is new, which the options then
// say (`fresh`), so that a recording of the session says so too; or the
// cells of a PNG, saved to the picture program beside it. `editing` is told
// the file. False after `program` has said on standard error why the file
// cannot be opened: as `who` when the name came from elsewhere than the
// command line ("ulpa-sim: s.sim: line 2"), and read by `rules`.
inline bool editor_start(session::Program program, session::Options& options, editor::Start& start,
                         session::Session& editing, hosts::ReadRules rules = {}, std::string_view who = {}) {
    std::optional<picture::Canvas> opened;
    bool from_png = false, save_file_there = false;
    if (auto& file = options.picture) {
        const std::string_view name = who.empty() ? session::program_name(program) : who;
        if (file->fresh) {
            if (!hosts::check_new_picture(name, file->path, rules.reach)) return false;
        } else if (session::names_png(file->path)) {
            const std::string save_file = session::save_file_of(*file);
            opened = open_png(name, file->path, save_file, rules.reach);
            // Taken, the picture must still have a place to be saved in.
            if (!opened || !hosts::check_new_picture(name, save_file, rules.reach)) return false;
            from_png = true;
            struct stat there {};
            save_file_there = hosts::stat_path(save_file, true, rules.reach, there) == 0;
        } else {
            hosts::StartFile found;
            if (!hosts::open_or_new_picture(name, file->path, found, rules)) return false;
            opened = std::move(found.picture);
            file->fresh = found.is_new();
        }
    }
    start = session::editor_start(options, std::move(opened));
    if (from_png)
        editing.edit_image(options.picture->path, start.save_file, !save_file_there);
    else
        editing.edit(start.save_file, options.picture && options.picture->fresh);
    return true;
}

}  // namespace ulpa::apps
