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
// (a dangling link creates its target). A target the process may not open for
// writing is refused untouched: a directory, anything that is not a regular
// file, a file without its owner write bit (even for root), and a file the
// effective ids may not write. The new file gets the old one's mode, and its
// owner and group as far as the process may give them.
//
// On Linux the new bytes go to an unnamed file, so a process killed during a
// save leaves nothing; where the file system has no unnamed files, the
// temporary file has a name, and SIGTERM, SIGINT and SIGHUP remove it before
// the process ends as it would have.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace ulpa::hosts {

// A refusal of its own kind, beside the errno values: the target is neither a
// regular file nor a directory (a device, a FIFO, a socket).
constexpr int kNotRegularFile = -1;

// The error as words, for the tools' messages.
std::string file_error_text(int err);

// One file on its way to replacing a target.
class ReplacementFile {
public:
    ReplacementFile() = default;
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;
    ~ReplacementFile() { abandon(); }

    // 0, or the errno value (or kNotRegularFile) of the refusal; the target is
    // left as it was either way.
    int open(const std::string& target);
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

private:
    // The new file, unnamed: 0 with it open, 0 with none where unnamed files
    // cannot be had here, or an errno value.
    int open_unnamed();
    // The new file under a temporary name, which the signal handler knows.
    int open_named();
    // Gives the unnamed file a temporary name, for the rename into place.
    int place_unnamed();
    void forget_name();

    int fd_ = -1;
    int dir_fd_ = -1;     // the target's directory
    std::string base_;    // the target's name in it
    std::string temp_;    // the temporary file's name there, once it has one
    int pending_ = -1;    // the temporary name's entry for the signal handler
};

enum class FileCall { Create, Write, Close };

// The DOS extended error code for a failed POSIX call.
int dos_error_from_errno(int err, FileCall call);

class PosixFiles {
public:
    PosixFiles() = default;
    PosixFiles(const PosixFiles&) = delete;
    PosixFiles& operator=(const PosixFiles&) = delete;

    int create(std::string_view name, int& handle);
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
