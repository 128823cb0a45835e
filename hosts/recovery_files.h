// Recoveries on the disk: the store of session::Recovery for the programs
// that write real files, and the reading back of what it left.
//
// They live in one folder of the user's, $XDG_STATE_HOME/ulpa (by default
// ~/.local/state/ulpa), made readable by its owner only and never used when
// someone else could write to it: what lies there is taken as the user's
// own picture. A picture file is known there by its full path, links
// followed (the file a save replaces), so that two pictures of one name in
// different folders never share a recovery:
//
//   cat.bas.3f09c2d1e8b7a654.bas   the picture program, the export's text
//   cat.bas.3f09c2d1e8b7a654.path  the full path of the picture it belongs to
//
// The first is a picture program like any other, which ulpa-view and
// ulpa-convert read as they read one; the sixteen hexadecimal digits are a
// hash of the full path, which the second holds whole, for the list and to
// tell the rare picture whose path has the same hash. Both are written as a
// save writes (hosts/posix_files.h): whole or not at all, flushed, and
// private to their owner, never through a link.
//
// Reading one back refuses, and leaves as it is, a recovery that is a link,
// not a regular file, not the user's own, damaged (not a picture program), or
// in a folder that others can write to.
#pragma once

#include <sys/types.h>
#include <time.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "picture/reader.h"
#include "session/recovery.h"

namespace ulpa::hosts {

// $XDG_STATE_HOME/ulpa, or ~/.local/state/ulpa: an XDG_STATE_HOME that is
// not an absolute path is passed over, as the base directory rules say.
// Empty when neither it nor a home folder is known.
std::string recovery_folder();

// The full path a picture file is known by: absolute, normal, with its links
// followed as far as they lead.
std::string recovery_key(const std::string& file);

// The recovery's file name for a key, in its folder.
std::string recovery_name(const std::string& key);
// Its path: the name in `folder`.
std::string recovery_path(const std::string& folder, const std::string& key);
// The picture's own name (its key's last part, as far as the name keeps it)
// from a recovery's path: all that tells the picture when its key file is
// gone.
std::string picture_name_of(const std::string& recovery);

// Refusals of a folder beside the errno values.
constexpr int kOthersCanWrite = -10;
constexpr int kAnotherUsers = -11;

// Whether `folder` may hold recoveries: 0 when it is a folder of the user's
// that nobody else can write to, else the refusal (an errno value, ENOTDIR,
// kOthersCanWrite, kAnotherUsers). With `make`, a folder that is missing is
// made first, readable by its owner only, and so are its missing parents.
int check_recovery_folder(const std::string& folder, bool make);
// The refusal in words: "others can write to it", ...
std::string folder_refusal(int err);

// The store of one picture's recovery.
class RecoveryFiles : public session::RecoveryStore {
public:
    RecoveryFiles(std::string folder, std::string key);

    bool keep(std::string_view program, std::string& why) override;
    void drop() override;

    // The recovery's path, and the folder it is in.
    const std::string& path() const { return path_; }
    const std::string& folder() const { return folder_; }

private:
    std::string folder_, key_, path_, key_path_;
    bool key_written_ = false;  // this store has written the key file
};

// A recovery read back.
struct Recovered {
    std::string path;  // the recovery file
    std::string key;   // the full path of the picture it belongs to; empty when its key file is gone
    struct timespec when {};  // when it was written
    picture::PictureProgram program;
};

enum class Found { Read, None, Refused };

// The recovery of the picture known as `key`, read and checked. Refused with
// the reason in `why`, which names the file or the folder ("... cat.bas.
// 3f09c2d1e8b7a654.bas: a link, not a recovery written here").
Found read_recovery(const std::string& folder, const std::string& key, Recovered& out, std::string& why);

// When the recovery of `key` was written, if it is there, the user's and
// newer than `file` (or `file` is not there): a picture left unsaved since
// the file was last written.
std::optional<struct timespec> newer_recovery(const std::string& folder, const std::string& key,
                                              const std::string& file);

// Every recovery in `folder`, newest first: the ones that can be read, and
// the others with the reason they cannot. False with the reason in `why`
// when the folder itself is refused (a missing folder holds none).
struct Listed {
    Recovered recovery;
    std::string refusal;  // empty for one that can be recovered
};
bool list_recoveries(const std::string& folder, std::vector<Listed>& out, std::string& why);

}  // namespace ulpa::hosts
