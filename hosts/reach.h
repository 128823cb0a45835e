// How far a path may lead: anywhere the user may go, or only below the
// current folder, for the names in a script from someone else (a recording
// sent with a fault report), which may reach nothing of the user's beyond
// the folder it is replayed in.
//
// Below the folder, no step of the path may leave it: not an absolute name,
// not a ".." above it, not a symbolic link to an absolute name or out of it
// (in the middle of the path or at its end), not the kernel's own links of
// /proc. The kernel judges that itself where it can (openat2 with
// RESOLVE_BENEATH, Linux 5.6 and later); elsewhere the path is walked one
// name at a time from the folder, each folder opened from the one before
// without following links, and each link read and walked in its place, as
// the kernel would walk it (fs.protected_symlinks held to as well).
// Either way the rules the kernel applies to the last step still apply
// (rights, fs.protected_regular and protected_fifos with O_CREAT).
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <string>

namespace ulpa::hosts {

enum class Reach { Anywhere, InFolder };

// The refusal of a path that leads out of the current folder, beside the
// errno values.
constexpr int kOutsideFolder = -3;

// open(2) of `path`, as far as `reach` allows: 0 with `fd` open, or the
// errno value (or kOutsideFolder) with `fd` -1. O_CLOEXEC is always added.
int open_path(const std::string& path, int flags, mode_t mode, Reach reach, int& fd);

// stat(2) (`follow`) or lstat(2) of `path`: 0 or the refusal.
int stat_path(const std::string& path, bool follow, Reach reach, struct stat& st);

// The text of the symbolic link `path`: 0 or the refusal.
int read_link(const std::string& path, Reach reach, std::string& text);

// mkdir(2) of `path`, mode 0777 less the umask: 0 or the refusal.
int make_folder(const std::string& path, Reach reach);

// False walks every path below the folder itself, as on a kernel without
// openat2; for tests of that walk.
void resolve_in_kernel(bool allow);

}  // namespace ulpa::hosts
