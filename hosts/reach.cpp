#include "hosts/reach.h"

#include <fcntl.h>
#include <limits.h>
#include <unistd.h>
#ifdef __linux__
#include <linux/openat2.h>
#include <sys/syscall.h>
#endif

#include <cerrno>
#include <deque>
#include <string_view>
#include <vector>

namespace ulpa::hosts {

namespace {

bool kernel_allowed = true;

#if defined(__linux__) && defined(SYS_openat2)
// A filter of system calls (a container's) may refuse openat2 with EPERM,
// where no kernel refuses a plain look at the current folder.
bool kernel_opens_the_folder() {
    struct open_how how {};
    how.flags = O_PATH | O_CLOEXEC;
    how.resolve = RESOLVE_BENEATH;
    const long fd = ::syscall(SYS_openat2, AT_FDCWD, ".", &how, sizeof how);
    if (fd < 0) return false;
    ::close(static_cast<int>(fd));
    return true;
}

// 0 with `fd`, the refusal, or ENOSYS where this kernel has no openat2.
int open_beneath_in_kernel(const std::string& path, int flags, mode_t mode, int& fd) {
    static bool missing = false;
    if (missing || !kernel_allowed) return ENOSYS;
    struct open_how how {};
    how.flags = static_cast<unsigned long long>(flags);
    how.mode = (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? mode : 0;
    how.resolve = RESOLVE_BENEATH;
    // EAGAIN: a rename somewhere on the way raced the walk; it is safe to walk again.
    for (int attempt = 0; attempt < 16; ++attempt) {
        const long got = ::syscall(SYS_openat2, AT_FDCWD, path.c_str(), &how, sizeof how);
        if (got >= 0) {
            fd = static_cast<int>(got);
            return 0;
        }
        if (errno == EINTR || errno == EAGAIN) continue;
        if (errno == ENOSYS || (errno == EPERM && !kernel_opens_the_folder())) {
            missing = true;
            return ENOSYS;
        }
        return errno == EXDEV ? kOutsideFolder : errno;
    }
    return EAGAIN;
}
#else
int open_beneath_in_kernel(const std::string&, int, mode_t, int&) { return ENOSYS; }
#endif

// The names of `path`, without empty ones and ".", in order.
std::deque<std::string> names_of(std::string_view path) {
    std::deque<std::string> out;
    for (std::size_t at = 0; at <= path.size();) {
        std::size_t end = path.find('/', at);
        if (end == std::string_view::npos) end = path.size();
        const std::string_view name = path.substr(at, end - at);
        if (!name.empty() && name != ".") out.emplace_back(name);
        at = end + 1;
    }
    return out;
}

// The folders walked so far, from the current one down; each closed at the end.
class Walk {
public:
    Walk() { folders_.push_back(::open(".", O_PATH | O_DIRECTORY | O_CLOEXEC)); }
    ~Walk() {
        for (int fd : folders_)
            if (fd >= 0) ::close(fd);
    }
    Walk(const Walk&) = delete;
    Walk& operator=(const Walk&) = delete;

    int here() const { return folders_.back(); }
    bool at_start() const { return folders_.size() == 1; }
    void down(int fd) { folders_.push_back(fd); }
    void up() {
        ::close(folders_.back());
        folders_.pop_back();
    }

private:
    std::vector<int> folders_;
};

// The link `name` in the walk's folder: its text in the place of the name, in
// `rest`, as the kernel follows a link. 0 or the refusal.
int follow(const Walk& walk, const std::string& name, std::deque<std::string>& rest, int& hops) {
    if (++hops > 40) return ELOOP;
    struct stat link {};
    struct stat folder {};
    if (::fstatat(walk.here(), name.c_str(), &link, AT_SYMLINK_NOFOLLOW) != 0 || ::fstat(walk.here(), &folder) != 0)
        return errno;
    // fs.protected_symlinks: another user's link in a sticky folder that
    // everyone may write is followed only when the folder is theirs.
    if ((folder.st_mode & S_ISVTX) && (folder.st_mode & S_IWOTH) && link.st_uid != ::geteuid() &&
        link.st_uid != folder.st_uid)
        return EACCES;
    char text[PATH_MAX];
    const ssize_t n = ::readlinkat(walk.here(), name.c_str(), text, sizeof text);
    if (n < 0) return errno;
    if (n == 0) return ENOENT;
    if (static_cast<std::size_t>(n) == sizeof text) return ENAMETOOLONG;
    if (text[0] == '/') return kOutsideFolder;
    std::deque<std::string> names = names_of(std::string_view(text, static_cast<std::size_t>(n)));
    rest.insert(rest.begin(), names.begin(), names.end());
    return 0;
}

// The walk of `path` from the current folder, for a kernel that cannot keep
// to it itself.
int open_beneath_by_walking(const std::string& path, int flags, mode_t mode, int& fd) {
    if (path.empty()) return ENOENT;
    if (path.front() == '/') return kOutsideFolder;
    Walk walk;
    if (walk.here() < 0) return errno;
    // "pics/" must be a folder, as the kernel has it.
    if (path.back() == '/') flags |= O_DIRECTORY;
    std::deque<std::string> rest = names_of(path);
    int hops = 0;
    while (!rest.empty()) {
        const std::string name = std::move(rest.front());
        rest.pop_front();
        const bool last = rest.empty();
        if (name == "..") {
            if (walk.at_start()) return kOutsideFolder;
            walk.up();
            continue;
        }
        if (!last) {
            const int next = ::openat(walk.here(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
            if (next < 0) return errno;
            struct stat st {};
            const int err = ::fstat(next, &st) != 0 ? errno : S_ISDIR(st.st_mode) || S_ISLNK(st.st_mode) ? 0 : ENOTDIR;
            if (err == 0 && S_ISDIR(st.st_mode)) {
                walk.down(next);
                continue;
            }
            ::close(next);
            if (err) return err;
            if (int refused = follow(walk, name, rest, hops)) return refused;
            continue;
        }
        // A link at the end is walked too, unless the open itself would not
        // follow it. Should one take the name's place after this look, the
        // open below refuses it (O_NOFOLLOW): the walk never leaves the folder.
        struct stat st {};
        if (!(flags & O_NOFOLLOW) && ::fstatat(walk.here(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISLNK(st.st_mode)) {
            if (int err = follow(walk, name, rest, hops)) return err;
            continue;
        }
        fd = ::openat(walk.here(), name.c_str(), flags | O_NOFOLLOW, mode);
        return fd < 0 ? errno : 0;
    }
    // The path ends at a folder of the walk ("a/..", ".", a link to one): that folder.
    fd = ::openat(walk.here(), ".", flags, mode);
    return fd < 0 ? errno : 0;
}

// The folder part of `path` ("" for none) and its last name.
void split(const std::string& path, std::string& folder, std::string& name) {
    std::size_t end = path.size();
    while (end > 1 && path[end - 1] == '/') --end;
    const std::size_t slash = path.rfind('/', end - 1);
    folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    name = path.substr(folder.size(), end - folder.size());
}

}  // namespace

void resolve_in_kernel(bool allow) { kernel_allowed = allow; }

int open_path(const std::string& path, int flags, mode_t mode, Reach reach, int& fd) {
    fd = -1;
    flags |= O_CLOEXEC;
    if (reach == Reach::Anywhere) {
        fd = ::open(path.c_str(), flags, mode);
        return fd < 0 ? errno : 0;
    }
    const int err = open_beneath_in_kernel(path, flags, mode, fd);
    return err == ENOSYS ? open_beneath_by_walking(path, flags, mode, fd) : err;
}

int stat_path(const std::string& path, bool follow_link, Reach reach, struct stat& st) {
    if (reach == Reach::Anywhere) return (follow_link ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st)) == 0 ? 0 : errno;
    int fd = -1;
    if (int err = open_path(path, O_PATH | (follow_link ? 0 : O_NOFOLLOW), 0, reach, fd)) return err;
    const int err = ::fstat(fd, &st) == 0 ? 0 : errno;
    ::close(fd);
    return err;
}

int read_link(const std::string& path, Reach reach, std::string& text) {
    char buffer[PATH_MAX];
    ssize_t n = -1;
    if (reach == Reach::Anywhere) {
        n = ::readlink(path.c_str(), buffer, sizeof buffer);
    } else {
        int fd = -1;
        if (int err = open_path(path, O_PATH | O_NOFOLLOW, 0, reach, fd)) return err;
        n = ::readlinkat(fd, "", buffer, sizeof buffer);
        const int err = errno;
        ::close(fd);
        errno = err;
    }
    if (n < 0) return errno;
    if (static_cast<std::size_t>(n) == sizeof buffer) return ENAMETOOLONG;
    text.assign(buffer, static_cast<std::size_t>(n));
    return 0;
}

int make_folder(const std::string& path, Reach reach) {
    if (reach == Reach::Anywhere) return ::mkdir(path.c_str(), 0777) == 0 ? 0 : errno;
    std::string folder, name;
    split(path, folder, name);
    if (name.empty() || name == "." || name == "..") return EEXIST;
    int fd = -1;
    if (int err = open_path(folder.empty() ? "." : folder, O_PATH | O_DIRECTORY, 0, reach, fd)) return err;
    const int err = ::mkdirat(fd, name.c_str(), 0777) == 0 ? 0 : errno;
    ::close(fd);
    return err;
}

}  // namespace ulpa::hosts
