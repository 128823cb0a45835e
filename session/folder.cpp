// The session's file in a folder: its full path, for the notice of each save
// and of a picture from an image.
#include <filesystem>
#include <system_error>

#include "session/session.h"
#include "session/text.h"

namespace ulpa::session {

namespace {

// The full path of `file`, made printable; the name as given when there is none.
std::string full_path_of(std::string_view file) {
    std::error_code error;
    const std::filesystem::path given(file);
    const std::filesystem::path full = std::filesystem::absolute(given, error);
    return printable((error ? given : full.lexically_normal()).string());
}

}  // namespace

void Session::edit(std::string_view file, bool is_new) { begin(file, is_new, Place::Folder, full_path_of(file)); }

void Session::edit_image(std::string_view image, std::string_view file, bool is_new) {
    begin(file, is_new, Place::Folder, full_path_of(file), true);
    opening_ = "the picture from " + printable(image) + " saves to " + full_path_ +
               (is_new ? ", a new file" : "; warning: that file exists already, and the first save replaces it");
}

}  // namespace ulpa::session
