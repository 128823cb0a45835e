// A saved picture program read from the disk, for the programs that take one
// on their command line: ulpa-view shows it, ulpa and ulpa-sim start with it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "hosts/reach.h"
#include "picture/canvas.h"
#include "picture/reader.h"

namespace ulpa::hosts {

// How a picture file is read beyond what every read does.
struct ReadRules {
    // How far the name may lead (reach.h): Reach::InFolder for a name from
    // someone else's script.
    Reach reach = Reach::Anywhere;
    // False: a refusal by the reader shows nothing of what the file holds,
    // only where it stops being a picture program and what one has there, so
    // that the message, sent back to whoever wrote the script, tells them
    // nothing of the file; for any name a script gives.
    bool quote_contents = true;
};

// The file at `path` read and checked. False with a message for the user in
// `error`, which begins with the path, made printable: "ulpa.bas: No such
// file or directory", "ulpa.bas: line 2, column 13: ...".
bool load_picture_program(const std::string& path, picture::PictureProgram& program, std::string& error,
                          ReadRules rules = {});

// The picture of the file at `path`, read as `ulpa-view --check` reads it, for
// the editor to start with. None after saying on standard error, after
// `program` and in the reader's own words, why the file cannot be opened.
std::optional<picture::Canvas> open_start_picture(std::string_view program, const std::string& path,
                                                  ReadRules rules = {});

// What the editor starts with when it is given `path`: the picture saved
// there, or, when nothing of that name exists yet in a folder that does, a
// new picture (an empty canvas) that the first save creates there.
struct StartFile {
    std::optional<picture::Canvas> picture;  // the saved picture; none: the file is new
    bool is_new() const { return !picture; }
};
// False after saying why on standard error, after `program`: the name names
// a folder, the folder it would go in does not exist or is not a folder, or
// something of that name exists and the reader refuses it (not a regular
// file, not a picture program). `program` is what the message starts with:
// the program's name, and where the name was given when that was not the
// command line ("ulpa-sim: s.sim: line 2").
bool open_or_new_picture(std::string_view program, const std::string& path, StartFile& start,
                         ReadRules rules = {});

// Whether `path` names a file below the current folder: relative, with no
// ".." among its parts.
bool stays_below(std::string_view path);

// A picture that starts black whatever `path` holds and is saved there: false
// after saying why on standard error, after `program`, when the name names a
// folder or something other than a regular file, or when its folder is
// missing and, not below the current folder, cannot be made by the save.
bool check_new_picture(std::string_view program, const std::string& path, Reach reach = Reach::Anywhere);

// Makes the folders of `path`, all but its last part, where they are
// missing; for a path that stays_below. 0 or the errno value of the first
// that cannot be made.
int make_folders_below(std::string_view path, Reach reach = Reach::Anywhere);

}  // namespace ulpa::hosts
