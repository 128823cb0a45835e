#include "hosts/posix_files.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "machine/dos_errors.h"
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

constexpr int kCleanupSignals[] = {SIGTERM, SIGINT, SIGHUP};
constexpr int kSignalCount = sizeof kCleanupSignals / sizeof kCleanupSignals[0];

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
    while (i < kSignalCount && kCleanupSignals[i] != sig) ++i;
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
        if (::sigaction(kCleanupSignals[i], nullptr, &previous_action[i]) != 0) continue;
        if (!(previous_action[i].sa_flags & SA_SIGINFO) && previous_action[i].sa_handler == SIG_IGN) continue;
        struct sigaction action {};
        action.sa_sigaction = remove_pending_and_end;
        action.sa_flags = SA_SIGINFO | SA_RESTART;
        sigemptyset(&action.sa_mask);
        for (int sig : kCleanupSignals) sigaddset(&action.sa_mask, sig);
        handler_installed[i] = ::sigaction(kCleanupSignals[i], &action, nullptr) == 0;
    }
}

void remove_cleanup() {
    for (int i = 0; i < kSignalCount; ++i)
        if (handler_installed[i]) ::sigaction(kCleanupSignals[i], &previous_action[i], nullptr);
}

// Keeps the cleanup signals waiting while temporary names come and go, so
// that the handler never sees a name half made, nor one that is no longer ours.
class SignalsHeld {
public:
    SignalsHeld() {
        sigset_t set;
        sigemptyset(&set);
        for (int sig : kCleanupSignals) sigaddset(&set, sig);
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

// ".ulpa.bas.ulpa-tmp": hidden, beside the target, one name for each target,
// so that what a killed save leaves is found and cleared by the next save.
std::string temp_name(const std::string& base) {
    static constexpr std::string_view kSuffix = ".ulpa-tmp";
    return "." + base.substr(0, NAME_MAX - 1 - kSuffix.size()) + std::string(kSuffix);
}

// How long a save waits for another one in the same directory to put its
// file in place; a save that never gets there holds the directory up no longer.
constexpr int kLockWaitMs = 3000;

// The directory's lock, which a save holds while its temporary name exists:
// any file of that name found under the lock is what a killed save left.
// Where the directory cannot be locked (it may not be read, the file system
// has no locks) the save goes on without it. 0 with the lock's descriptor in
// `lock_fd` (or -1), or EBUSY when another save keeps the lock too long.
int lock_directory(int dir_fd, int& lock_fd) {
    lock_fd = ::openat(dir_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (lock_fd < 0) return 0;
    for (int waited = 0; ::flock(lock_fd, LOCK_EX | LOCK_NB) != 0; waited += 10) {
        const bool busy = errno == EWOULDBLOCK || errno == EINTR;
        if (!busy || waited >= kLockWaitMs) {
            ::close(lock_fd);
            lock_fd = -1;
            return busy ? EBUSY : 0;
        }
        ::usleep(10000);
    }
    return 0;
}

void unlock_directory(int& lock_fd) {
    if (lock_fd >= 0) ::close(lock_fd);  // the lock goes with the descriptor
    lock_fd = -1;
}

// Clears what a killed save of the same target left. Call with the lock held.
void remove_leftover(int dir_fd, const std::string& name) {
    struct stat st {};
    if (::fstatat(dir_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
        ::unlinkat(dir_fd, name.c_str(), 0);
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
int follow_links(std::string path, std::string& out, struct stat& st, bool& exists) {
    for (int hops = 0; hops <= 40; ++hops) {
        if (::lstat(path.c_str(), &st) != 0) {
            if (errno != ENOENT) return errno;
            exists = false;
            out = path;
            return 0;
        }
        if (!S_ISLNK(st.st_mode)) {
            exists = true;
            out = path;
            return 0;
        }
        char link[PATH_MAX];
        const ssize_t n = ::readlink(path.c_str(), link, sizeof link);
        if (n < 0) return errno;
        if (static_cast<std::size_t>(n) == sizeof link) return ENAMETOOLONG;
        if (n == 0) return ENOENT;
        const std::string_view to(link, static_cast<std::size_t>(n));
        path = to[0] == '/' ? std::string(to) : directory_part(path).append(to);
    }
    return ELOOP;
}

// The new file gets the old one's owner and group where the process may give
// them: root gives both, anyone the group they belong to. The rest stays the
// process's own, as when it creates a file.
void keep_owner(int fd, const struct stat& old) {
    struct stat now {};
    if (::fstat(fd, &now) != 0 || (now.st_uid == old.st_uid && now.st_gid == old.st_gid)) return;
    if (::fchown(fd, old.st_uid, old.st_gid) == 0) return;
    if (now.st_gid != old.st_gid) static_cast<void>(::fchown(fd, static_cast<uid_t>(-1), old.st_gid));
}

}  // namespace

std::string file_error_text(int err) {
    if (err == kNotRegularFile) return "not a regular file";
    return std::strerror(err);
}

void ReplacementFile::allow_unnamed_files(bool allow) { unnamed_files_allowed = allow; }

int ReplacementFile::open(const std::string& target) {
    abandon();
    keep_file_size_limit_from_ending_the_process();
    std::string path;
    struct stat st {};
    bool exists = false;
    // Another save may replace the file between the look and the open: look again.
    for (int attempt = 0;; ++attempt) {
        if (int err = follow_links(target, path, st, exists)) return err;
        const int err = exists && !S_ISREG(st.st_mode) ? 0 : ask_the_kernel(target, exists, st);
        if (err != kReplacedMeanwhile) {
            if (err) return err;
            break;
        }
        if (attempt == 100) return EBUSY;
    }
    mode_t mode = 0;
    if (exists) {
        if (S_ISDIR(st.st_mode)) return EISDIR;
        if (!S_ISREG(st.st_mode)) return kNotRegularFile;
        // The owner write bit is the read-only mark, and root is held to it too.
        if (!(st.st_mode & S_IWUSR)) return EACCES;
        mode = st.st_mode & 0777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    const std::string dir = directory_part(path);
    base_ = path.substr(dir.size());
    if (base_.empty()) return ENOENT;
    temp_name_ = temp_name(base_);
    dir_fd_ = ::open(dir.empty() ? "." : dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (dir_fd_ < 0) return errno;
    // A directory that was removed (the working directory, say) takes no new names.
    struct stat dir_st {};
    int err = ::fstat(dir_fd_, &dir_st) != 0 ? errno : dir_st.st_nlink == 0 ? ENOENT : 0;

    if (err == 0) err = open_unnamed();
    if (err == 0 && fd_ < 0) err = open_named();
    if (err == 0 && exists) keep_owner(fd_, st);
    // After the owner: a change of owner may clear mode bits.
    if (err == 0 && ::fchmod(fd_, mode) != 0) err = errno;
    if (err) abandon();
    return err;
}

int ReplacementFile::ask_the_kernel(const std::string& target, bool exists, const struct stat& found) {
    // The name is opened as a plain write would open it, and nothing is
    // written: the kernel applies its own rules to the links on the way (a
    // link another user planted in a sticky world-writable directory is not
    // followed), and its own rights, mounts and locks to the file.
    if (!exists) {
        const int fd = ::open(target.c_str(), O_PATH | O_CLOEXEC);
        if (fd >= 0) ::close(fd);
        return fd >= 0 ? kReplacedMeanwhile : errno == ENOENT ? 0 : errno;
    }
    const int fd = ::open(target.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return errno == ENXIO ? kNotRegularFile : errno;
    struct stat now {};
    int err = 0;
    if (::fstat(fd, &now) != 0)
        err = errno;
    else if (!S_ISREG(now.st_mode))
        err = kNotRegularFile;
    else if (now.st_dev != found.st_dev || now.st_ino != found.st_ino)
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
    if (fd_ >= 0) {
        // What a killed save left goes now, even if this one fails.
        int lock = -1;
        if (lock_directory(dir_fd_, lock) == 0) remove_leftover(dir_fd_, temp_name_);
        unlock_directory(lock);
    }
#endif
    return 0;
}

int ReplacementFile::open_named() {
    if (int err = lock_directory(dir_fd_, lock_fd_)) return err;
    SignalsHeld held;
    remove_leftover(dir_fd_, temp_name_);
    const int fd = ::openat(dir_fd_, temp_name_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return errno;
    pending_ = remember_name(dir_fd_, temp_name_);
    if (pending_ < 0) {
        ::unlinkat(dir_fd_, temp_name_.c_str(), 0);
        ::close(fd);
        return EMFILE;
    }
    fd_ = fd;
    named_ = true;
    return 0;
}

int ReplacementFile::place_unnamed() {
    if (int err = lock_directory(dir_fd_, lock_fd_)) return err;
    remove_leftover(dir_fd_, temp_name_);
    char proc_name[64];
    std::snprintf(proc_name, sizeof proc_name, "/proc/self/fd/%d", fd_);
    if (::linkat(AT_FDCWD, proc_name, dir_fd_, temp_name_.c_str(), AT_SYMLINK_FOLLOW) != 0) return errno;
    named_ = true;
    return 0;
}

void ReplacementFile::forget_name() {
    if (pending_ >= 0) forget_pending(pending_);
    pending_ = -1;
    named_ = false;
}

int ReplacementFile::commit() {
    if (fd_ < 0) return EBADF;
    int err = ::fsync(fd_) == 0 ? 0 : errno;
    {
        // A signal from here on waits until the file is in place or gone.
        SignalsHeld held;
        if (err == 0 && !named_) err = place_unnamed();
        if (::close(fd_) != 0 && err == 0) err = errno;
        fd_ = -1;
        if (err == 0 && ::renameat(dir_fd_, temp_name_.c_str(), dir_fd_, base_.c_str()) != 0) err = errno;
        if (err != 0 && named_) ::unlinkat(dir_fd_, temp_name_.c_str(), 0);
        forget_name();
        unlock_directory(lock_fd_);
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
    unlock_directory(lock_fd_);
    if (dir_fd_ >= 0) ::close(dir_fd_);
    dir_fd_ = -1;
}

// --- the DOS file service ----------------------------------------------------

int dos_error_from_errno(int err, FileCall call) {
    switch (err) {
        case kNotRegularFile:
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

int PosixFiles::create(std::string_view name, int& handle) {
    std::size_t free_slot = 0;
    while (free_slot < slots_.size() && slots_[free_slot].file.is_open()) ++free_slot;
    if (free_slot == slots_.size()) return dos::kTooManyOpenFiles;
    Slot& s = slots_[free_slot];
    if (int err = s.file.open(std::string(name))) return dos_error_from_errno(err, FileCall::Create);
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
