#include "hosts/recovery_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "hosts/posix_files.h"
#include "hosts/script_text.h"

namespace ulpa::hosts {

namespace {

constexpr std::string_view kPictureEnd = ".bas";
constexpr std::string_view kKeyEnd = ".path";
constexpr std::size_t kHashDigits = 16;
// Room for the hash, the ends and the temporary name a save makes beside it.
constexpr std::size_t kLongestLastPart = 180;

// FNV-1a: the same hash for the same path in every version and on every
// machine, which the names depend on.
std::uint64_t path_hash(std::string_view key) {
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (const char c : key) {
        h ^= static_cast<unsigned char>(c);
        h *= 0x100000001b3ull;
    }
    return h;
}

bool is_hex(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// "cat.bas.3f09c2d1e8b7a654.bas": the name of a recovery.
bool is_recovery_name(std::string_view name) {
    if (name.size() < 1 + kHashDigits + kPictureEnd.size() + 1 || !name.ends_with(kPictureEnd)) return false;
    const std::string_view hash = name.substr(name.size() - kPictureEnd.size() - kHashDigits, kHashDigits);
    return name[name.size() - kPictureEnd.size() - kHashDigits - 1] == '.' && is_hex(hash);
}

// The key file beside a recovery: the same name with .path for .bas.
std::string key_path_of(const std::string& path) {
    return path.substr(0, path.size() - kPictureEnd.size()) + std::string(kKeyEnd);
}

// Replaces `path` with `bytes` as a save does, owner-only and never through
// a link: 0 or an errno value.
int replace_whole(const std::string& path, std::string_view bytes) {
    ReplacementFile file;
    if (int err = file.open(path, {.follow_links = false, .owner_only = true})) return err;
    std::size_t written = 0;
    if (int err = file.write(bytes.data(), bytes.size(), written)) return err;
    if (written < bytes.size()) return ENOSPC;
    return file.commit();
}

// Makes the missing folders of `folder`, each readable by its owner only,
// as the base directory rules ask of the state folder and its parents.
void make_folders(const std::string& folder) {
    for (std::size_t slash = folder.find('/', 1); ; slash = folder.find('/', slash + 1)) {
        const std::string part = slash == std::string::npos ? folder : folder.substr(0, slash);
        if (!part.empty() && part.back() != '/') static_cast<void>(::mkdir(part.c_str(), 0700));
        if (slash == std::string::npos) return;
    }
}

bool later(const struct timespec& a, const struct timespec& b) {
    return a.tv_sec != b.tv_sec ? a.tv_sec > b.tv_sec : a.tv_nsec > b.tv_nsec;
}

// What a file of this status is not, for a recovery: empty when it is a
// regular file of the user's.
std::string not_a_recovery(const struct stat& st) {
    if (S_ISLNK(st.st_mode)) return "a link, not a recovery written here";
    if (!S_ISREG(st.st_mode)) return "not a regular file";
    if (st.st_uid != ::geteuid()) return "another user's file, not a recovery of yours";
    return "";
}

// At most `limit` bytes of the user's own regular file at `path`, never
// through a link, into `bytes`; or why not.
Found read_own(const std::string& path, std::size_t limit, std::string& bytes, struct stat& st, std::string& why) {
    if (::lstat(path.c_str(), &st) != 0) {
        if (errno == ENOENT) return Found::None;
        why = about(path, std::strerror(errno));
        return Found::Refused;
    }
    if (std::string no = not_a_recovery(st); !no.empty()) {
        why = about(path, no);
        return Found::Refused;
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    struct stat now {};
    if (fd < 0 || ::fstat(fd, &now) != 0) {
        why = about(path, std::strerror(errno));
        if (fd >= 0) ::close(fd);
        return Found::Refused;
    }
    // Replaced between the look and the open: judged again as it is now.
    std::string no = not_a_recovery(now);
    if (no.empty() && (now.st_dev != st.st_dev || now.st_ino != st.st_ino)) no = "replaced while it was read";
    if (!no.empty()) {
        ::close(fd);
        why = about(path, no);
        return Found::Refused;
    }
    st = now;
    bytes.assign(limit, '\0');
    std::size_t got = 0;
    while (got < limit) {
        const ssize_t n = ::read(fd, bytes.data() + got, limit - got);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            why = about(path, std::strerror(errno));
            ::close(fd);
            return Found::Refused;
        }
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    bytes.resize(got);
    return Found::Read;
}

// The recovery at `path`, with its key file; refused as read_recovery says.
// The path, the key and the time are filled in for a refused one too, as
// far as they can be read.
Found read_at(const std::string& path, Recovered& out, std::string& why) {
    out = Recovered{};
    out.path = path;
    // Without its key file (removed by hand) the name still tells the picture.
    std::string key;
    struct stat st {};
    std::string ignored;
    if (read_own(key_path_of(path), PATH_MAX * 4, key, st, ignored) == Found::Read) out.key = key;
    std::string bytes;
    const Found found = read_own(path, picture::kReadLimit, bytes, st, why);
    if (::lstat(path.c_str(), &st) == 0) out.when = st.st_mtim;
    if (found != Found::Read) return found;
    picture::ReadError problem;
    if (!picture::read_picture_program(bytes, out.program, problem)) {
        why = about(path, "damaged, not a whole picture program: " + problem.text());
        return Found::Refused;
    }
    return Found::Read;
}

}  // namespace

std::string recovery_folder() {
    const char* state = std::getenv("XDG_STATE_HOME");
    std::string base;
    if (state && state[0] == '/') {
        base = state;
    } else {
        const char* home = std::getenv("HOME");
        if (!home || !*home) {
            const struct passwd* user = ::getpwuid(::getuid());
            home = user ? user->pw_dir : nullptr;
        }
        if (!home || !*home) return "";
        base = std::string(home) + "/.local/state";
    }
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    return base + "/ulpa";
}

std::string recovery_key(const std::string& file) {
    std::error_code error;
    const std::filesystem::path full = std::filesystem::absolute(file, error);
    if (error) return file;
    const std::filesystem::path followed = std::filesystem::weakly_canonical(full, error);
    return (error ? full.lexically_normal() : followed).string();
}

std::string recovery_name(const std::string& key) {
    const std::size_t slash = key.rfind('/');
    std::string last = slash == std::string::npos ? key : key.substr(slash + 1);
    if (last.size() > kLongestLastPart) last.resize(kLongestLastPart);
    char hash[kHashDigits + 1];
    std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(path_hash(key)));
    return last + "." + hash + std::string(kPictureEnd);
}

std::string recovery_path(const std::string& folder, const std::string& key) {
    return folder + "/" + recovery_name(key);
}

std::string picture_name_of(const std::string& recovery) {
    const std::string name = recovery.substr(recovery.rfind('/') + 1);
    const std::size_t end = 1 + kHashDigits + kPictureEnd.size();
    return name.size() > end ? name.substr(0, name.size() - end) : name;
}

int check_recovery_folder(const std::string& folder, bool make) {
    if (folder.empty()) return ENOENT;
    if (make) make_folders(folder);
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0) return errno;
    if (!S_ISDIR(st.st_mode)) return ENOTDIR;
    if (st.st_uid != ::geteuid()) return kAnotherUsers;
    if (st.st_mode & (S_IWGRP | S_IWOTH)) return kOthersCanWrite;
    return 0;
}

std::string folder_refusal(int err) {
    if (err == kOthersCanWrite) return "others can write to this folder, so what lies in it is not taken as yours";
    if (err == kAnotherUsers) return "the folder is another user's";
    if (err == ENOTDIR) return "not a folder";
    return std::strerror(err);
}

RecoveryFiles::RecoveryFiles(std::string folder, std::string key)
    : folder_(std::move(folder)), key_(std::move(key)) {
    path_ = recovery_path(folder_, key_);
    key_path_ = key_path_of(path_);
}

bool RecoveryFiles::keep(std::string_view program, std::string& why) {
    if (int err = check_recovery_folder(folder_, true)) {
        why = about(folder_, folder_refusal(err));
        return false;
    }
    // The key first: a recovery is never there without it.
    if (!key_written_) {
        if (int err = replace_whole(key_path_, key_)) {
            why = about(key_path_, file_error_text(err));
            return false;
        }
        key_written_ = true;
    }
    if (int err = replace_whole(path_, program)) {
        why = about(path_, file_error_text(err));
        return false;
    }
    return true;
}

void RecoveryFiles::drop() {
    ::unlink(path_.c_str());
    ::unlink(key_path_.c_str());
    key_written_ = false;
}

Found read_recovery(const std::string& folder, const std::string& key, Recovered& out, std::string& why) {
    if (int err = check_recovery_folder(folder, false)) {
        if (err == ENOENT) return Found::None;
        why = about(folder, folder_refusal(err));
        return Found::Refused;
    }
    const Found found = read_at(recovery_path(folder, key), out, why);
    if (found == Found::Read && !out.key.empty() && out.key != key) {
        why = about(out.path, "the recovery of " + printable(out.key) + ", not of " + printable(key));
        return Found::Refused;
    }
    if (found == Found::Read) out.key = key;
    return found;
}

std::optional<struct timespec> newer_recovery(const std::string& folder, const std::string& key,
                                              const std::string& file) {
    if (check_recovery_folder(folder, false) != 0) return std::nullopt;
    struct stat kept {};
    const std::string path = recovery_path(folder, key);
    if (::lstat(path.c_str(), &kept) != 0 || !not_a_recovery(kept).empty()) return std::nullopt;
    struct stat saved {};
    if (::stat(file.c_str(), &saved) == 0 && !later(kept.st_mtim, saved.st_mtim)) return std::nullopt;
    return kept.st_mtim;
}

bool list_recoveries(const std::string& folder, std::vector<Listed>& out, std::string& why) {
    out.clear();
    if (int err = check_recovery_folder(folder, false)) {
        if (err == ENOENT) return true;
        why = about(folder, folder_refusal(err));
        return false;
    }
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) {
        why = about(folder, std::strerror(errno));
        return false;
    }
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(dir))
        if (is_recovery_name(entry->d_name)) names.emplace_back(entry->d_name);
    ::closedir(dir);
    for (const std::string& name : names) {
        Listed listed;
        // Gone meanwhile: not listed.
        if (read_at(folder + "/" + name, listed.recovery, listed.refusal) == Found::None) continue;
        out.push_back(std::move(listed));
    }
    std::sort(out.begin(), out.end(),
              [](const Listed& a, const Listed& b) { return later(a.recovery.when, b.recovery.when); });
    return true;
}

}  // namespace ulpa::hosts
