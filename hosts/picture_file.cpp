#include "hosts/picture_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>

#include "hosts/script_text.h"

namespace ulpa::hosts {

bool load_picture_program(const std::string& path, picture::PictureProgram& program, std::string& error) {
    struct Closer {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    // Not blocking at the open: a FIFO with no writer would wait for ever.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    std::unique_ptr<std::FILE, Closer> file(fd >= 0 ? ::fdopen(fd, "rb") : nullptr);
    if (!file) {
        error = about(path, std::strerror(errno));
        if (fd >= 0) ::close(fd);
        return false;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        error = about(path, std::strerror(errno));
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        error = about(path, S_ISDIR(info.st_mode) ? std::strerror(EISDIR) : "not a regular file");
        return false;
    }
    std::string bytes(picture::kReadLimit, '\0');
    const std::size_t got = std::fread(bytes.data(), 1, bytes.size(), file.get());
    if (std::ferror(file.get())) {
        error = about(path, std::strerror(errno));
        return false;
    }
    bytes.resize(got);
    picture::ReadError problem;
    if (!picture::read_picture_program(bytes, program, problem)) {
        error = about(path, problem.text());
        return false;
    }
    return true;
}

std::optional<picture::Canvas> open_start_picture(std::string_view program, const std::string& path) {
    picture::PictureProgram picture;
    std::string error;
    if (!load_picture_program(path, picture, error)) {
        std::cerr << program << ": " << error << "\n";
        return std::nullopt;
    }
    return picture.colours;
}

namespace {

bool refused(std::string_view program, const std::string& why) {
    std::cerr << program << ": " << why << "\n";
    return false;
}

// The folder a new file of `path` goes in.
std::string folder_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

bool stays_below(std::string_view path) {
    if (path.empty() || path.front() == '/') return false;
    for (std::size_t at = 0; at <= path.size();) {
        const std::size_t end = std::min(path.find('/', at), path.size());
        if (path.substr(at, end - at) == "..") return false;
        at = end + 1;
    }
    return true;
}

int make_folders_below(std::string_view path) {
    for (std::size_t slash = path.find('/'); slash != std::string_view::npos; slash = path.find('/', slash + 1)) {
        const std::string folder(path.substr(0, slash));
        if (folder.empty() || folder.back() == '/') continue;
        if (::mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST) return errno;
    }
    return 0;
}

bool check_new_picture(std::string_view program, const std::string& path) {
    if (path.empty()) return refused(program, "the FILE name is empty");
    if (path.back() == '/') return refused(program, about(path, std::strerror(EISDIR)));
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode)) return refused(program, about(path, std::strerror(EISDIR)));
        if (!S_ISREG(info.st_mode)) return refused(program, about(path, "not a regular file"));
        return true;
    }
    const std::string folder = folder_of(path);
    if (::stat(folder.c_str(), &info) == 0) {
        if (!S_ISDIR(info.st_mode))
            return refused(program, about(path, "no such file, and " + printable(folder) + " is not a folder to make it in"));
        return true;
    }
    if (errno == ENOENT && stays_below(path)) return true;
    return refused(program, about(path, "no such file, nor a folder " + printable(folder) + " to make it in"));
}

bool open_or_new_picture(std::string_view program, const std::string& path, StartFile& start) {
    const auto refuse = [&](const std::string& why) { return refused(program, why); };
    start = {};
    if (path.empty()) return refuse("the FILE name is empty");
    struct stat info {};
    // A name that leads anywhere, even a link to nothing, is read (and
    // refused by the reader if need be): only a name that is not there at
    // all starts a new picture.
    if (::lstat(path.c_str(), &info) == 0) {
        start.picture = open_start_picture(program, path);
        return start.picture.has_value();
    }
    const int missing = errno;
    const std::size_t slash = path.rfind('/');
    // "pictures/" names a folder, never a file to create.
    if ((missing != ENOENT && missing != ENOTDIR) || slash == path.size() - 1)
        return refuse(about(path, std::strerror(missing)));
    const std::string folder = folder_of(path);
    if (::stat(folder.c_str(), &info) != 0)
        return refuse(about(path, "no such file, nor a folder " + printable(folder) + " to make it in"));
    if (!S_ISDIR(info.st_mode))
        return refuse(about(path, "no such file, and " + printable(folder) + " is not a folder to make it in"));
    return true;
}

}  // namespace ulpa::hosts
