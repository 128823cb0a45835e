// The session's file in a folder: its full path, for the notice of each save.
#include <filesystem>
#include <system_error>

#include "session/session.h"
#include "session/text.h"

namespace ulpa::session {

void Session::edit(std::string_view file, bool is_new) {
    std::error_code error;
    const std::filesystem::path given(file);
    const std::filesystem::path full = std::filesystem::absolute(given, error);
    begin(file, is_new, Place::Folder, printable((error ? given : full.lexically_normal()).string()));
}

}  // namespace ulpa::session
