/*
 * Reads saved picture programs from disk and decides whether a path can serve as the picture to
 * start from or save to. Loading goes through one function that opens, reads and parses the file
 * and returns its complaint as text; the wrapper for the editor prints that text on standard
 * error. The two path checks look at the name first and turn to its folder only when nothing is
 * there yet, and they create nothing. Making folders is a separate step, which relies on the path
 * having passed the test for staying below the current folder.
 */
#include "hosts/picture_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>

#include "hosts/posix_files.h"
#include "hosts/script_text.h"

namespace ulpa::hosts {

bool load_picture_program(const std::string& path, picture::PictureProgram& program, std::string& error,
                          ReadRules rules) {
    struct Closer {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    struct stat info {};
    const int fd = open_regular_file(path, rules.reach, info, error);
    if (fd < 0) return false;
    // On success the stream owns the descriptor and closes it on every return below. If fdopen
    // fails, the descriptor is still ours, so that branch closes it by hand, after errno has been
    // turned into text, since close may change it.
    std::unique_ptr<std::FILE, Closer> file(::fdopen(fd, "rb"));
    if (!file) {
        error = about(path, std::strerror(errno));
        ::close(fd);
        return false;
    }
    // The fixed buffer bounds what a huge file can cost: bytes past kReadLimit are not read here.
    std::string bytes(picture::kReadLimit, '\0');
    const std::size_t got = std::fread(bytes.data(), 1, bytes.size(), file.get());
    // A short count alone could just mean the end of the file; only ferror tells a failed read
    // apart.
    if (std::ferror(file.get())) {
        error = about(path, std::strerror(errno));
        return false;
    }
    bytes.resize(got);
    picture::ReadError problem;
    if (!picture::read_picture_program(bytes, program, problem)) {
        error = about(path, problem.text(rules.quote_contents));
        return false;
    }
    return true;
}

std::optional<picture::Canvas> open_start_picture(std::string_view program, const std::string& path,
                                                  ReadRules rules) {
    picture::PictureProgram picture;
    std::string error;
    if (!load_picture_program(path, picture, error, rules)) {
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
    // "a.bas" gives ".", "/a.bas" gives "/" and "x/y/a.bas" gives "x/y".
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// Whether the folder of `path`, a file not there yet, can take it: false
// after saying why. With `may_be_made`, a missing folder is left to the save
// to make.
bool folder_takes(std::string_view program, const std::string& path, Reach reach, bool may_be_made) {
    const std::string folder = folder_of(path);
    struct stat info {};
    const int looked = stat_path(folder, true, reach, info);
    if (looked == kOutsideFolder) return refused(program, about(path, file_error_text(looked)));
    if (looked == 0 && !S_ISDIR(info.st_mode))
        return refused(program, about(path, "no such file, and " + printable(folder) + " is not a folder to make it in"));
    if (looked == 0 || (looked == ENOENT && may_be_made)) return true;
    return refused(program, about(path, "no such file, nor a folder " + printable(folder) + " to make it in"));
}

}  // namespace

bool stays_below(std::string_view path) {
    if (path.empty() || path.front() == '/') return false;
    // Compares whole parts, so "a/../b" is refused at its second part while "a..b/c" passes. The
    // last part ends at path.size(), which puts `at` one past it and ends the loop.
    for (std::size_t at = 0; at <= path.size();) {
        const std::size_t end = std::min(path.find('/', at), path.size());
        if (path.substr(at, end - at) == "..") return false;
        at = end + 1;
    }
    return true;
}

int make_folders_below(std::string_view path, Reach reach) {
    // Parents come first: "a/b/c.bas" makes "a", then "a/b".
    for (std::size_t slash = path.find('/'); slash != std::string_view::npos; slash = path.find('/', slash + 1)) {
        const std::string folder(path.substr(0, slash));
        // A doubled slash, as in "a//b", would otherwise ask for "a/" after "a".
        if (folder.empty() || folder.back() == '/') continue;
        if (const int err = make_folder(folder, reach); err != 0 && err != EEXIST) return err;
    }
    return 0;
}

bool check_new_picture(std::string_view program, const std::string& path, Reach reach) {
    if (path.empty()) return refused(program, "the FILE name is empty");
    if (path.back() == '/') return refused(program, about(path, std::strerror(EISDIR)));
    struct stat info {};
    const int looked = stat_path(path, true, reach, info);
    if (looked == 0) {
        if (S_ISDIR(info.st_mode)) return refused(program, about(path, std::strerror(EISDIR)));
        if (!S_ISREG(info.st_mode)) return refused(program, about(path, "not a regular file"));
        return true;
    }
    if (looked == kOutsideFolder) return refused(program, about(path, file_error_text(looked)));
    return folder_takes(program, path, reach, stays_below(path));
}

bool open_or_new_picture(std::string_view program, const std::string& path, StartFile& start, ReadRules rules) {
    // Clears an earlier result, so is_new() means something only after a true return: a refusal
    // leaves the picture empty too.
    start = {};
    if (path.empty()) return refused(program, "the FILE name is empty");
    struct stat info {};
    // A name that leads anywhere, even a link to nothing, is read (and
    // refused by the reader if need be): only a name that is not there at
    // all starts a new picture.
    const int missing = stat_path(path, false, rules.reach, info);
    if (missing == 0) {
        start.picture = open_start_picture(program, path, rules);
        return start.picture.has_value();
    }
    // "pictures/" names a folder, never a file to create.
    if ((missing != ENOENT && missing != ENOTDIR) || path.back() == '/')
        return refused(program, about(path, file_error_text(missing)));
    // ENOTDIR also gets here, so that for "notes.txt/a.bas" the message can name "notes.txt" as
    // not being a folder. Unlike check_new_picture, a missing folder is refused even below the
    // current one.
    return folder_takes(program, path, rules.reach, false);
}

}  // namespace ulpa::hosts
