/*
 * Offers create, write and close with DOS error codes over POSIX descriptors; a handle is an index
 * into slots_. create opens the temporary file, write fills it and marks the slot failed when
 * bytes are missing, and close either discards the file or syncs and renames it. A slot with a
 * negative fd is free, and slot() answers null for it as for a handle out of range.
 */
#include "platform/posix_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/dos_errors.h"

namespace ulpa::platform {

// `call` matters just for the out-of-space group: ENOSPC gives kTooManyOpenFiles during create,
// but kInsufficientDiskSpace from a write or from the fsync in close.
int dos_error_from_errno(int err, FileCall call) {
    switch (err) {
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

PosixFiles::~PosixFiles() {
    for (auto& s : slots_)
        if (s.fd >= 0) discard(s);
}

PosixFiles::Slot* PosixFiles::slot(int handle) {
    if (handle < 0 || static_cast<std::size_t>(handle) >= slots_.size()) return nullptr;
    Slot& s = slots_[static_cast<std::size_t>(handle)];
    return s.fd >= 0 ? &s : nullptr;
}

void PosixFiles::discard(Slot& s) {
    ::close(s.fd);
    ::unlink(s.temp.c_str());
    // Resetting comes last because the path is needed for unlink; it sets fd to -1, which frees
    // the slot.
    s = Slot{};
}

int PosixFiles::create(std::string_view name, int& handle) {
    std::size_t free_slot = 0;
    while (free_slot < slots_.size() && slots_[free_slot].fd >= 0) ++free_slot;
    // With eight files open, a ninth is refused before the disk is touched.
    if (free_slot == slots_.size()) return dos::kTooManyOpenFiles;

    std::string target(name);
    struct stat st {};
    mode_t mode = 0;
    // Through a symbolic link: what the name leads to decides, and the new file
    // gets that file's permissions, never the link's own.
    if (::stat(target.c_str(), &st) == 0) {
        // The write bit must be tested here: rename asks for permission on the directory, not on
        // the file it replaces, so a read-only target would otherwise be overwritten.
        if (S_ISDIR(st.st_mode) || !(st.st_mode & S_IWUSR)) return dos::kAccessDenied;
        mode = st.st_mode & 0777;
    } else if (errno != ENOENT) {
        return dos_error_from_errno(errno, FileCall::Create);
    } else {
        // The mask can be read only by setting it, so it is put back at once. A mask of 022 gives
        // a new file 0666 & ~022 = 0644.
        mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }

    auto slash = target.rfind('/');
    std::string dir = slash == std::string::npos ? "" : target.substr(0, slash + 1);
    std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    // The same directory keeps both names on one file system, as rename requires. "pics/a.bas"
    // gives "pics/.a.bas.XXXXXX", whose X's mkstemp replaces in place.
    std::string temp = dir + "." + base + ".XXXXXX";
    int fd = ::mkstemp(temp.data());
    if (fd < 0) return dos_error_from_errno(errno, FileCall::Create);
    // mkstemp creates the file for its owner alone, so the wanted permissions are set explicitly.
    if (::fchmod(fd, mode) != 0) {
        // Saved first, since close and unlink may change errno.
        int err = errno;
        ::close(fd);
        ::unlink(temp.c_str());
        return dos_error_from_errno(err, FileCall::Create);
    }
    slots_[free_slot] = Slot{fd, false, std::move(target), std::move(temp)};
    handle = static_cast<int>(free_slot);
    return 0;
}

int PosixFiles::write(int handle, const std::uint8_t* data, std::size_t size, std::size_t& written) {
    written = 0;
    Slot* s = slot(handle);
    if (!s) return dos::kInvalidHandle;
    // One call may take fewer bytes than asked, so the rest is offered again until all are stored
    // or an error comes.
    while (written < size) {
        ssize_t n = ::write(s->fd, data + written, size - written);
        if (n > 0) {
            written += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        // Set even when 0 is returned below: the caller sees the shortfall in `written`, and close
        // will not install a partial file.
        s->failed = true;
        // A full disk stores what fit; anything else refuses the write.
        if (n == 0 || errno == ENOSPC || errno == EDQUOT || errno == EFBIG) return 0;
        return dos_error_from_errno(errno, FileCall::Write);
    }
    return 0;
}

void PosixFiles::spoil(int handle) {
    if (Slot* s = slot(handle)) s->failed = true;
}

int PosixFiles::close(int handle) {
    Slot* s = slot(handle);
    if (!s) return dos::kInvalidHandle;
    // Returns 0 because the failure was already reported by write or is known to whoever called
    // spoil.
    if (s->failed) {
        discard(*s);
        return 0;
    }
    // The data must reach the disk before the rename, or a crash could leave the target's name on
    // an incomplete file.
    if (::fsync(s->fd) != 0) {
        int err = errno;
        discard(*s);
        return dos_error_from_errno(err, FileCall::Close);
    }
    int fd = s->fd;
    // Cleared before the close, so no later path can close the same descriptor number again. The
    // rename runs only if the close succeeds.
    s->fd = -1;
    if (::close(fd) != 0 || ::rename(s->temp.c_str(), s->target.c_str()) != 0) {
        int err = errno;
        ::unlink(s->temp.c_str());
        *s = Slot{};
        return dos_error_from_errno(err, FileCall::Close);
    }
    // Make the rename itself durable; a directory that cannot be synced changes nothing.
    auto slash = s->target.rfind('/');
    std::string dir = slash == std::string::npos ? "." : s->target.substr(0, slash + 1);
    int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    *s = Slot{};
    return 0;
}

}  // namespace ulpa::platform
