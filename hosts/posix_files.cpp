#include "hosts/posix_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#ifndef F_OFD_SETLK
#include <sys/file.h>
#endif
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/random.h>
#endif

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

#include "machine/dos_errors.h"
#include "hosts/end_signals.h"
#include "hosts/script_text.h"
#include "hosts/seam.h"

#ifndef O_PATH
#define O_PATH O_RDONLY  // the directory must then be readable too
#endif

namespace ulpa::hosts {

namespace {

bool unnamed_files_allowed = true;

// The name led elsewhere when the kernel opened it than when it was looked at.
constexpr int kReplacedMeanwhile = -2;

// --- temporary names and the signals that must not leave them behind ------
//
// The handler may only do what is safe in a signal handler, so the names wait
// in fixed slots, each with its directory's descriptor.

constexpr int kSignalCount = sizeof kEndSignals / sizeof kEndSignals[0];

struct PendingName {
    volatile std::sig_atomic_t used = 0;
    int dir_fd = -1;
    char name[NAME_MAX + 1] = {};
};
PendingName pending_names[16];
int pending_count = 0;
struct sigaction previous_action[kSignalCount];
bool handler_installed[kSignalCount];

void remove_pending_and_end(int sig, siginfo_t* info, void* context) {
    int i = 0;
    while (i < kSignalCount && kEndSignals[i] != sig) ++i;
    if (i == kSignalCount) return;
    const struct sigaction& previous = previous_action[i];
    if (previous.sa_flags & SA_SIGINFO) {
        previous.sa_sigaction(sig, info, context);
        return;
    }
    if (previous.sa_handler != SIG_DFL) {
        // The program handles the signal itself and goes on: so does the save.
        if (previous.sa_handler != SIG_IGN) previous.sa_handler(sig);
        return;
    }
    const int saved_errno = errno;
    for (const PendingName& p : pending_names)
        if (p.used) ::unlinkat(p.dir_fd, p.name, 0);
    // The signal is blocked while this runs: it ends the program on return.
    ::sigaction(sig, &previous, nullptr);
    ::raise(sig);
    errno = saved_errno;
}

void install_cleanup() {
    for (int i = 0; i < kSignalCount; ++i) {
        handler_installed[i] = false;
        if (::sigaction(kEndSignals[i], nullptr, &previous_action[i]) != 0) continue;
        if (!(previous_action[i].sa_flags & SA_SIGINFO) && previous_action[i].sa_handler == SIG_IGN) continue;
        struct sigaction action {};
        action.sa_sigaction = remove_pending_and_end;
        action.sa_flags = SA_SIGINFO | SA_RESTART;
        sigemptyset(&action.sa_mask);
        for (int sig : kEndSignals) sigaddset(&action.sa_mask, sig);
        handler_installed[i] = ::sigaction(kEndSignals[i], &action, nullptr) == 0;
    }
}

void remove_cleanup() {
    for (int i = 0; i < kSignalCount; ++i)
        if (handler_installed[i]) ::sigaction(kEndSignals[i], &previous_action[i], nullptr);
}

// Keeps the cleanup signals waiting while temporary names come and go, so
// that the handler never sees a name half made, nor one that is no longer ours.
class SignalsHeld {
public:
    SignalsHeld() {
        sigset_t set;
        sigemptyset(&set);
        for (int sig : kEndSignals) sigaddset(&set, sig);
        ::sigprocmask(SIG_BLOCK, &set, &old_);
    }
    ~SignalsHeld() { ::sigprocmask(SIG_SETMASK, &old_, nullptr); }
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;

private:
    sigset_t old_;
};

// Call with the signals held. The slot, or -1 when all are taken.
int remember_name(int dir_fd, const std::string& name) {
    for (int i = 0; i < static_cast<int>(std::size(pending_names)); ++i) {
        PendingName& p = pending_names[i];
        if (p.used) continue;
        p.dir_fd = dir_fd;
        std::snprintf(p.name, sizeof p.name, "%s", name.c_str());
        p.used = 1;
        if (pending_count++ == 0) install_cleanup();
        return i;
    }
    return -1;
}

// Call with the signals held.
void forget_pending(int slot) {
    pending_names[slot].used = 0;
    if (--pending_count == 0) remove_cleanup();
}

// --- fresh temporary names ------------------------------------------------

std::uint64_t (*tag_source)() = nullptr;

constexpr std::string_view kTempSuffix = ".ulpa-tmp";
constexpr std::size_t kTagDigits = 16;
// A name someone else holds is passed over; this many in a row means that
// names are not being made here at all.
constexpr int kNameAttempts = 64;

// ".ulpa.bas.": hidden, beside the target, the start of every temporary name
// of its saves, so that the next save finds what a killed one left.
std::string temp_prefix(const std::string& base) {
    constexpr std::size_t room = NAME_MAX - 2 - kTagDigits - kTempSuffix.size();
    return "." + base.substr(0, room) + ".";
}

std::string temp_name(const std::string& prefix, std::uint64_t tag) {
    char digits[kTagDigits + 1];
    std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(tag));
    return prefix + digits + std::string(kTempSuffix);
}

bool is_temp_name(std::string_view name, const std::string& prefix) {
    if (name.size() != prefix.size() + kTagDigits + kTempSuffix.size()) return false;
    if (!name.starts_with(prefix) || !name.ends_with(kTempSuffix)) return false;
    const std::string_view tag = name.substr(prefix.size(), kTagDigits);
    return std::all_of(tag.begin(), tag.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// Unforeseeable, so that nobody can take a save's names before it.
std::uint64_t fresh_tag() {
    if (tag_source) return tag_source();
    std::uint64_t tag = 0;
#ifdef __linux__
    if (::getrandom(&tag, sizeof tag, GRND_NONBLOCK) == static_cast<ssize_t>(sizeof tag)) return tag;
#endif
    // Without the system's random numbers a name can be foreseen, and is
    // then passed over like any other that is taken.
    static std::uint64_t counter = 0;
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    tag = static_cast<std::uint64_t>(now.tv_nsec) ^ (static_cast<std::uint64_t>(now.tv_sec) << 30) ^
          (static_cast<std::uint64_t>(::getpid()) << 44) ^ ++counter;
    return tag * 0x9e3779b97f4a7c15ull;
}

// --- which temporary file is still a save's --------------------------------
//
// A save write-locks its file before the file has a name, or, where it is
// named from the start, before it writes a byte, and holds the lock until the
// name is gone. The lock is the open file's own, not the process's, so that
// one process's saves tell each other apart too, and closing some other
// descriptor of the file does not drop it.

#ifdef F_OFD_SETLK
struct flock whole_file(short type) {
    struct flock l {};
    l.l_type = type;
    l.l_whence = SEEK_SET;  // from the start to the end, however long
    return l;
}

// 0, EAGAIN when someone holds a lock in the way, or why no lock can be had.
int lock_file(int fd, bool wait) {
    struct flock l = whole_file(F_WRLCK);
    while (::fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &l) != 0) {
        if (errno == EINTR) continue;
        return errno == EACCES ? EAGAIN : errno;
    }
    return 0;
}

// Only a save takes a write lock: a read lock in the way is someone reading.
bool a_save_holds(int fd) {
    struct flock l = whole_file(F_WRLCK);
    return ::fcntl(fd, F_OFD_GETLK, &l) != 0 || l.l_type == F_WRLCK;
}
#else
int lock_file(int fd, bool wait) {
    while (::flock(fd, LOCK_EX | (wait ? 0 : LOCK_NB)) != 0) {
        if (errno == EINTR) continue;
        return errno == EWOULDBLOCK ? EAGAIN : errno;
    }
    return 0;
}

bool a_save_holds(int) { return true; }
#endif

bool same_file(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Whether `name` in `dir_fd` is still the file open on `fd`.
bool still_named(int dir_fd, const std::string& name, int fd) {
    struct stat named {}, open_one {};
    return ::fstatat(dir_fd, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && ::fstat(fd, &open_one) == 0 &&
           same_file(named, open_one);
}

// Removes `name` if it is what a killed save of this user left: a regular file
// of one link, the user's own, that no save holds. Anything else there (a
// link, a folder, a FIFO, another user's file, a running save's) stays.
void clear_if_left_over(int dir_fd, const std::string& name) {
    struct stat st {};
    if (::fstatat(dir_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return;
    if (!S_ISREG(st.st_mode) || st.st_nlink != 1 || st.st_uid != ::geteuid()) return;
    const int fd = ::openat(dir_fd, name.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return;
    struct stat now {};
    if (::fstat(fd, &now) == 0 && same_file(now, st)) {
        // Holding the lock while the name goes keeps a save that has only
        // just made the file from taking it meanwhile: it looks again after.
        const int locked = lock_file(fd, false);
        if ((locked == 0 || (locked == EAGAIN && !a_save_holds(fd))) && still_named(dir_fd, name, fd))
            ::unlinkat(dir_fd, name.c_str(), 0);
    }
    ::close(fd);
}

// Clears what killed saves of the target left. A directory that cannot be
// listed keeps them.
void clear_leftovers(int dir_fd, const std::string& prefix) {
    const int list_fd = ::openat(dir_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (list_fd < 0) return;
    DIR* dir = ::fdopendir(list_fd);
    if (!dir) {
        ::close(list_fd);
        return;
    }
    std::vector<std::string> found;
    while (const dirent* entry = ::readdir(dir))
        if (is_temp_name(entry->d_name, prefix)) found.emplace_back(entry->d_name);
    ::closedir(dir);
    for (const std::string& name : found) clear_if_left_over(dir_fd, name);
}

// A write beyond the file-size limit (ulimit -f) fails with EFBIG and is
// reported like a full disk, instead of the signal ending the process.
void keep_file_size_limit_from_ending_the_process() {
    struct sigaction now {};
    if (::sigaction(SIGXFSZ, nullptr, &now) != 0) return;
    if (!(now.sa_flags & SA_SIGINFO) && now.sa_handler == SIG_DFL) ::signal(SIGXFSZ, SIG_IGN);
}

// --- the target --------------------------------------------------------------

std::string directory_part(const std::string& path) {
    auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Follows symbolic links from `path` to what they lead to: a file, or the name
// that a dangling link would create. 0 or an errno value.
int follow_links(std::string path, std::string& out, struct stat& st, bool& exists, Reach reach) {
    for (int hops = 0; hops <= 40; ++hops) {
        if (const int err = stat_path(path, false, reach, st)) {
            if (err != ENOENT) return err;
            exists = false;
            out = path;
            return 0;
        }
        if (!S_ISLNK(st.st_mode)) {
            exists = true;
            out = path;
            return 0;
        }
        std::string to;
        if (const int err = read_link(path, reach, to)) return err;
        if (to.empty()) return ENOENT;
        path = to[0] == '/' ? to : directory_part(path).append(to);
    }
    return ELOOP;
}

}  // namespace

std::string file_error_text(int err) {
    if (err == kNotRegularFile) return "not a regular file";
    if (err == kOutsideFolder) return "outside the folder the script runs in (--allow-outside allows that)";
    return std::strerror(err);
}

int open_regular_file(const std::string& path, Reach reach, struct stat& info, std::string& error) {
    int fd = -1;
    if (const int refused = open_path(path, O_RDONLY | O_NONBLOCK, 0, reach, fd)) {
        error = about(path, file_error_text(refused));
        return -1;
    }
    std::string why;
    if (::fstat(fd, &info) != 0)
        why = std::strerror(errno);
    else if (S_ISDIR(info.st_mode))
        why = std::strerror(EISDIR);
    else if (!S_ISREG(info.st_mode))
        why = "not a regular file";
    if (why.empty()) return fd;
    ::close(fd);
    error = about(path, why);
    return -1;
}

std::string temporary_name(const std::string& base, std::uint64_t tag) { return temp_name(temp_prefix(base), tag); }

void ReplacementFile::allow_unnamed_files(bool allow) { unnamed_files_allowed = allow; }

void ReplacementFile::draw_tags_from(std::uint64_t (*source)()) { tag_source = source; }

int ReplacementFile::open(const std::string& target, ReplaceRules rules) {
    abandon();
    keep_file_size_limit_from_ending_the_process();
    std::string path;
    struct stat st {};
    bool exists = false;
    // Another save may replace the file between the look and the open: look again.
    for (int attempt = 0;; ++attempt) {
        if (rules.follow_links) {
            if (int err = follow_links(target, path, st, exists, rules.reach)) return err;
        } else {
            const int looked = stat_path(target, false, rules.reach, st);
            exists = looked == 0;
            if (!exists && looked != ENOENT) return looked;
            if (exists && S_ISLNK(st.st_mode)) return ELOOP;
            path = target;
        }
        const int err =
            exists && !S_ISREG(st.st_mode) ? 0 : ask_the_kernel(target, exists, st, rules.follow_links, rules.reach);
        if (err != kReplacedMeanwhile) {
            if (err) return err;
            break;
        }
        if (attempt == 100) return EBUSY;
    }
    if (exists) {
        if (S_ISDIR(st.st_mode)) return EISDIR;
        if (!S_ISREG(st.st_mode)) return kNotRegularFile;
        // The owner write bit is the read-only mark, and root is held to it too.
        if (!(st.st_mode & S_IWUSR)) return EACCES;
    }
    if (rules.owner_only) {
        mode_ = 0600;
    } else if (exists) {
        mode_ = st.st_mode & 0777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode_ = 0666 & ~mask;
    }
    keep_owner_ = exists && !rules.owner_only;
    old_uid_ = st.st_uid;
    old_gid_ = st.st_gid;
    const std::string dir = directory_part(path);
    base_ = path.substr(dir.size());
    if (base_.empty()) return ENOENT;
    if (int err = open_path(dir.empty() ? "." : dir, O_PATH | O_DIRECTORY, 0, rules.reach, dir_fd_)) return err;
    // A directory that was removed (the working directory, say) takes no new names.
    struct stat dir_st {};
    int err = ::fstat(dir_fd_, &dir_st) != 0 ? errno : dir_st.st_nlink == 0 ? ENOENT : 0;

    // What a killed save left goes now, even if this one fails.
    if (err == 0) clear_leftovers(dir_fd_, temp_prefix(base_));
    if (err == 0) err = open_unnamed();
    if (err == 0 && fd_ < 0) err = open_named();
    if (err) abandon();
    return err;
}

int ReplacementFile::ask_the_kernel(const std::string& target, bool exists, const struct stat& found,
                                    bool follow_links, Reach reach) {
    // The name is opened as a plain write would open it, and nothing is
    // written: the kernel applies its own rules to the links on the way (a
    // link another user planted in a sticky world-writable directory is not
    // followed), and its own rights, mounts and locks to the file. O_CREAT is
    // what the rules for another user's file in a sticky directory judge by
    // (fs.protected_regular, fs.protected_fifos), even for root.
    const int no_follow = follow_links ? 0 : O_NOFOLLOW;
    int fd = -1;
    if (!exists) {
        const int err = open_path(target, O_PATH | no_follow, 0, reach, fd);
        if (fd >= 0) ::close(fd);
        return fd >= 0 ? kReplacedMeanwhile : err == ENOENT ? 0 : err;
    }
    // Should the file go between the look and this open, an empty one takes its
    // place, which the save then replaces as it would have.
    if (const int err = open_path(target, O_WRONLY | O_CREAT | O_NOCTTY | O_NONBLOCK | no_follow, 0600, reach, fd))
        return err == ENXIO ? kNotRegularFile : err;
    struct stat now {};
    int err = 0;
    if (::fstat(fd, &now) != 0)
        err = errno;
    else if (!S_ISREG(now.st_mode))
        err = kNotRegularFile;
    else if (!same_file(now, found))
        err = kReplacedMeanwhile;
    ::close(fd);
    return err;
}

int ReplacementFile::write(const void* data, std::size_t size, std::size_t& written) {
    written = 0;
    if (fd_ < 0) return EBADF;
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    while (written < size) {
        const ssize_t n = ::write(fd_, bytes + written, size - written);
        if (n > 0) {
            written += static_cast<std::size_t>(n);
        } else if (n == 0) {
            return 0;
        } else if (errno != EINTR) {
            return errno;
        }
    }
    return 0;
}

int ReplacementFile::open_unnamed() {
#ifdef O_TMPFILE
    // Linking an unnamed file into place goes through its /proc name.
    if (!unnamed_files_allowed || ::access("/proc/self/fd", X_OK) != 0) return 0;
    fd_ = ::openat(dir_fd_, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    // These three mean that this file system or kernel has no unnamed files.
    if (fd_ < 0 && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return errno;
    // Nobody else can reach the file yet: the lock is had at once, or not here.
    if (fd_ >= 0) static_cast<void>(lock_file(fd_, false));
#endif
    return 0;
}

int ReplacementFile::open_named() {
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        const std::string name = temp_name(temp_prefix(base_), fresh_tag());
        {
            SignalsHeld held;
            const int fd = ::openat(dir_fd_, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
            if (fd < 0) {
                if (errno == EEXIST) continue;
                return errno;
            }
            pending_ = remember_name(dir_fd_, name);
            if (pending_ < 0) {
                ::unlinkat(dir_fd_, name.c_str(), 0);
                ::close(fd);
                return EMFILE;
            }
            fd_ = fd;
            temp_name_ = name;
            named_ = true;
        }
        // Private until it is whole, whatever the umask; the file is the
        // user's own, so only a save of theirs can hold the lock up, briefly:
        // one clearing leftovers, which may have taken the file for one.
        if (::fchmod(fd_, 0600) != 0) return errno;
        const int locked = lock_file(fd_, true);
        // On a file system without locks nothing tells saves apart: go on.
        if (locked == ENOLCK || locked == EOPNOTSUPP || locked == EINVAL) return 0;
        if (locked != 0) return locked;
        if (still_named(dir_fd_, name, fd_)) return 0;
        // The clearing save removed the name: start again under another.
        SignalsHeld held;
        forget_name();
        ::close(fd_);
        fd_ = -1;
    }
    return EEXIST;
}

int ReplacementFile::place_unnamed() {
    char proc_name[64];
    std::snprintf(proc_name, sizeof proc_name, "/proc/self/fd/%d", fd_);
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        const std::string name = temp_name(temp_prefix(base_), fresh_tag());
        if (::linkat(AT_FDCWD, proc_name, dir_fd_, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            temp_name_ = name;
            named_ = true;
            return 0;
        }
        if (errno != EEXIST) return errno;
    }
    return EEXIST;
}

int ReplacementFile::give_owner_and_mode() {
    // Root gives both, anyone the group they belong to; the rest stays the
    // process's own, as when it creates a file.
    struct stat now {};
    if (keep_owner_ && ::fstat(fd_, &now) == 0 && (now.st_uid != old_uid_ || now.st_gid != old_gid_)) {
        if (::fchown(fd_, old_uid_, old_gid_) != 0 && now.st_gid != old_gid_)
            static_cast<void>(::fchown(fd_, static_cast<uid_t>(-1), old_gid_));
    }
    // After the owner: a change of owner may clear mode bits.
    return ::fchmod(fd_, mode_) == 0 ? 0 : errno;
}

void ReplacementFile::forget_name() {
    if (pending_ >= 0) forget_pending(pending_);
    pending_ = -1;
    named_ = false;
}

int ReplacementFile::commit() {
    if (fd_ < 0) return EBADF;
    int err = give_owner_and_mode();
    if (err == 0 && ::fsync(fd_) != 0) err = errno;
    {
        // A signal from here on waits until the file is in place or gone.
        SignalsHeld held;
        if (err == 0 && !named_) err = place_unnamed();
        if (err == 0 && ::renameat(dir_fd_, temp_name_.c_str(), dir_fd_, base_.c_str()) != 0) err = errno;
        if (err != 0 && named_) ::unlinkat(dir_fd_, temp_name_.c_str(), 0);
        forget_name();
        // The lock goes with the descriptor, once the name is gone.
        ::close(fd_);
        fd_ = -1;
    }
    if (err == 0) {
        // Make the rename itself durable; a directory that cannot be synced changes nothing.
        const int dfd = ::openat(dir_fd_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dfd >= 0) {
            ::fsync(dfd);
            ::close(dfd);
        }
    }
    ::close(dir_fd_);
    dir_fd_ = -1;
    return err;
}

void ReplacementFile::abandon() {
    if (fd_ >= 0) {
        SignalsHeld held;
        if (named_) ::unlinkat(dir_fd_, temp_name_.c_str(), 0);
        forget_name();
        ::close(fd_);
        fd_ = -1;
    }
    if (dir_fd_ >= 0) ::close(dir_fd_);
    dir_fd_ = -1;
}

// --- the DOS file service ----------------------------------------------------

int dos_error_from_errno(int err, FileCall call) {
    switch (err) {
        case kNotRegularFile:
        case kOutsideFolder:
        case EACCES:
        case EPERM:
        case EISDIR:
            return dos::kAccessDenied;
        case EROFS:
            return dos::kWriteProtected;
        case EMFILE:
        case ENFILE:
            return dos::kTooManyOpenFiles;
        case ENOENT:
        case ENOTDIR:
        case ENAMETOOLONG:
        case ELOOP:
            return dos::kPathNotFound;
        case EBUSY:
        case ETXTBSY:
            return dos::kSharingViolation;
        case EAGAIN:
            return dos::kLockViolation;
        case ENXIO:
        case ENODEV:
            return dos::kUnknownUnit;
#ifdef ENOMEDIUM
        case ENOMEDIUM:
            return dos::kDriveNotReady;
#endif
#ifdef EMEDIUMTYPE
        case EMEDIUMTYPE:
            return dos::kUnknownMedia;
#endif
        case EIO:
            return dos::kGeneralFailure;
        case ENOSPC:
        case EDQUOT:
        case EFBIG:
            // A full directory refuses the new entry; later the data does not fit.
            return call == FileCall::Create ? dos::kTooManyOpenFiles : dos::kInsufficientDiskSpace;
        default:
            return dos::kInvalidFunction;
    }
}

PosixFiles::Slot* PosixFiles::slot(int handle) {
    if (handle < 0 || static_cast<std::size_t>(handle) >= slots_.size()) return nullptr;
    Slot& s = slots_[static_cast<std::size_t>(handle)];
    return s.file.is_open() ? &s : nullptr;
}

int PosixFiles::create(std::string_view name, int& handle, ReplaceRules rules) {
    std::size_t free_slot = 0;
    while (free_slot < slots_.size() && slots_[free_slot].file.is_open()) ++free_slot;
    if (free_slot == slots_.size()) return dos::kTooManyOpenFiles;
    Slot& s = slots_[free_slot];
    if (int err = s.file.open(std::string(name), rules)) return dos_error_from_errno(err, FileCall::Create);
    s.failed = false;
    handle = static_cast<int>(free_slot);
    return 0;
}

int PosixFiles::write(int handle, const std::uint8_t* data, std::size_t size, std::size_t& written) {
    written = 0;
    Slot* s = slot(handle);
    if (!s) return dos::kInvalidHandle;
    const int err = s->file.write(data, size, written);
    if (err == 0 && written == size) return 0;
    s->failed = true;
    // A full disk stores what fit; anything else refuses the write.
    if (err == 0 || err == ENOSPC || err == EDQUOT || err == EFBIG) return 0;
    return dos_error_from_errno(err, FileCall::Write);
}

void PosixFiles::spoil(int handle) {
    if (Slot* s = slot(handle)) s->failed = true;
}

int PosixFiles::close(int handle) {
    Slot* s = slot(handle);
    if (!s) return dos::kInvalidHandle;
    if (s->failed) {
        s->file.abandon();
        return 0;
    }
    if (int err = s->file.commit()) return dos_error_from_errno(err, FileCall::Close);
    return 0;
}

}  // namespace ulpa::hosts
