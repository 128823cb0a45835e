// Files on a POSIX file system, replaced whole: the DOS file service of the
// hosts that write real files, and the pictures and dumps of the tools.
//
// A file is never written in place. The new bytes go to a file of their own in
// the target's directory, and only when they are all there and flushed does
// that file take the target's place, by a rename. Whatever fails, the target
// keeps its old bytes and nothing else is left behind.
//
// The target is what the name leads to: a symbolic link is followed, and the
// file it leads to is replaced in its own directory, so the link stays a link
// (a dangling link creates its target). Before anything is made, the name is
// opened for writing as a plain `open(O_WRONLY | O_CREAT)` would open it,
// without truncating it, so the kernel's own rules apply, root included: a link
// it would not follow (another user's link in a sticky world-writable
// directory), another user's file or FIFO there that it would not open with
// O_CREAT, a file the effective ids may not write and a read-only mount are
// refused untouched, as are a directory, anything that is not a regular file
// and a file without its owner write bit (even for root). The new file gets
// the old one's mode, and its owner and group as far as the process may give
// them. A write beyond the file-size limit fails as on a full disk: every
// program ignores the limit's signal from its start, and a save sets it aside
// where that was not done.
//
// Nothing another user can do in a shared directory makes a save fail or
// wait: a save takes no lock others can reach, and never uses a name made in
// advance. On Linux the new bytes go to an unnamed file, which gets a name
// only for the rename into place; where the file system has no unnamed files
// they go to a name from the start. Either name is fresh, ".NAME.<16 random
// hex digits>.ulpa-tmp", and is made only where nothing is (O_EXCL, or a link
// that refuses an existing name): a name someone already holds is passed over
// for another. The file is private to the saving user until it is whole. SIGTERM, SIGINT and SIGHUP remove it
// before the process ends as it would have; SIGKILL at that instant leaves it,
// and the next save of the target clears it. A save holds a write lock on its
// own file for as long as it has a name: that is how the next save tells what
// a killed save left from the file of a save still running. Taking a write
// lock needs the file open for writing, so nobody who may not write the
// target itself can keep a leftover from being cleared.
#pragma once

#include <sys/types.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "hosts/reach.h"

struct stat;

namespace ulpa::hosts {

// A refusal of its own kind, beside the errno values: the target is neither a
// regular file nor a directory (a device, a FIFO, a socket).
constexpr int kNotRegularFile = -1;

// The error as words, for the tools' messages.
std::string file_error_text(int err);

// The regular file at `path` opened for reading, as far as `reach` allows,
// without waiting at the open for a FIFO's writer: its descriptor, with its
// status in `info`; or -1 with a message in `error` that begins with the path
// (the refusal, a folder, anything else that is not a regular file).
int open_regular_file(const std::string& path, Reach reach, struct stat& info, std::string& error);

// The name a save of `base` gives its new file for the instant before the
// rename, with `tag` as its fresh part.
std::string temporary_name(const std::string& base, std::uint64_t tag);

// How a replacement treats its target beyond what every save does.
struct ReplaceRules {
    // Reach::InFolder keeps every step to the target, its links and its folder
    // below the current folder (hosts/reach.h): a name from someone else's
    // script. A target beyond it is refused with kOutsideFolder.
    Reach reach = Reach::Anywhere;
    // False refuses a target that is itself a symbolic link (ELOOP), as
    // O_NOFOLLOW does, instead of replacing what it leads to.
    bool follow_links = true;
    // True makes the new file the process's own, readable and writable by
    // its owner alone, whatever the old one's mode, owner and the umask.
    bool owner_only = false;
};

// One file on its way to replacing a target.
class ReplacementFile {
public:
    ReplacementFile() = default;
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;
    ~ReplacementFile() { abandon(); }

    // 0, or the errno value (or kNotRegularFile) of the refusal; the target is
    // left as it was either way.
    int open(const std::string& target, ReplaceRules rules = {});
    // Writes until all is written, the disk is full (0 with `written` short)
    // or the write fails (its errno).
    int write(const void* data, std::size_t size, std::size_t& written);
    // Flushes the file and puts it in the target's place; 0 or an errno value.
    // The file is gone afterwards, whether or not it took the target's place.
    int commit();
    // Throws the file away; the target stays as it was.
    void abandon();

    bool is_open() const { return fd_ >= 0; }

    // False makes every later file a named one, as on a file system without
    // unnamed files; for tests of that path.
    static void allow_unnamed_files(bool allow);
    // The fresh parts of later temporary names come from `source` instead of
    // the system's random numbers (null: from those again); for tests that
    // take the names first.
    static void draw_tags_from(std::uint64_t (*source)());

private:
    // The new file, unnamed: 0 with it open, 0 with none where unnamed files
    // cannot be had here, or an errno value.
    int open_unnamed();
    // The new file under a fresh temporary name, which the signal handler knows.
    int open_named();
    // Gives the unnamed file a fresh temporary name, for the rename into place.
    int place_unnamed();
    // The old file's owner and group, as far as they may be given, and the mode.
    int give_owner_and_mode();
    void forget_name();
    // 0 when opening the name for writing would be allowed, else the refusal.
    static int ask_the_kernel(const std::string& target, bool exists, const struct stat& found, bool follow_links,
                              Reach reach);

    int fd_ = -1;
    int dir_fd_ = -1;        // the target's directory
    std::string base_;       // the target's name in it
    std::string temp_name_;  // the temporary file's name there, once it has one
    bool named_ = false;     // the temporary file has that name now
    int pending_ = -1;       // the temporary name's entry for the signal handler
    mode_t mode_ = 0;        // the new file's mode
    bool keep_owner_ = false;
    uid_t old_uid_ = 0;      // the old file's owner and group, kept where allowed
    gid_t old_gid_ = 0;
};

enum class FileCall { Create, Write, Close };

// The DOS extended error code for a failed POSIX call.
int dos_error_from_errno(int err, FileCall call);

class PosixFiles {
public:
    PosixFiles() = default;
    PosixFiles(const PosixFiles&) = delete;
    PosixFiles& operator=(const PosixFiles&) = delete;

    int create(std::string_view name, int& handle, ReplaceRules rules = {});
    int write(int handle, const std::uint8_t* data, std::size_t size, std::size_t& written);
    int close(int handle);

    // The file will not be finished (a write failed or fell short): its close
    // throws it away and leaves the target as it was.
    void spoil(int handle);

private:
    struct Slot {
        ReplacementFile file;
        bool failed = false;  // a write failed or fell short: close discards
    };
    Slot* slot(int handle);
    std::array<Slot, 8> slots_;  // a slot's file is discarded with the service
};

}  // namespace ulpa::hosts
