#include "hosts/recorder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>

namespace ulpa::hosts {

FileScript::Opened FileScript::open(const std::string& path, std::span<const std::string> pictures,
                                    std::string& error) {
    // The picture that `file` is, if any.
    const auto picture_at = [&](const struct stat& file) -> const std::string* {
        for (const std::string& picture : pictures) {
            struct stat st {};
            if (::stat(picture.c_str(), &st) == 0 && st.st_dev == file.st_dev && st.st_ino == file.st_ino) return &picture;
        }
        return nullptr;
    };
    struct stat st {};
    // Said first, whatever else is wrong with the file: it is a picture.
    if (::stat(path.c_str(), &st) == 0) {
        if (const std::string* picture = picture_at(st)) {
            error = *picture;
            return Opened::IsThePicture;
        }
    }
    bool made = false;
    int fd = -1;
    if (::lstat(path.c_str(), &st) != 0) {
        if (errno != ENOENT) {
            error = std::strerror(errno);
            return Opened::No;
        }
        // A new name, made here and now: not through a link, not over a file
        // that came meanwhile.
        fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0666);
        made = fd >= 0;
    } else if (S_ISLNK(st.st_mode) && ::stat(path.c_str(), &st) != 0) {
        error = "a link to nothing";
        return Opened::No;
    } else {
        // As a plain O_CREAT opens it, so that the kernel's rules for another
        // user's file or link in a sticky folder hold, root's too; without
        // emptying it, and without waiting for a FIFO's reader.
        fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NOCTTY | O_NONBLOCK | O_CLOEXEC, 0666);
    }
    if (fd < 0) {
        error = errno == ENXIO ? "not a regular file" : std::strerror(errno);
        return Opened::No;
    }
    const auto refuse = [&](Opened why, std::string reason) {
        error = std::move(reason);
        if (made) ::unlink(path.c_str());
        ::close(fd);
        return why;
    };
    if (::fstat(fd, &st) != 0) return refuse(Opened::No, std::strerror(errno));
    // A new name may be one that a picture's first save makes.
    if (const std::string* picture = picture_at(st)) return refuse(Opened::IsThePicture, *picture);
    if (S_ISDIR(st.st_mode)) return refuse(Opened::No, std::strerror(EISDIR));
    if (!S_ISREG(st.st_mode)) return refuse(Opened::No, "not a regular file");
    if (!(st.st_mode & S_IWUSR)) return refuse(Opened::No, "read-only (its owner may not write it), even for root");
    if (!made && ::ftruncate(fd, 0) != 0) return refuse(Opened::No, std::strerror(errno));
    fd_ = fd;
    path_ = path;
    return Opened::Yes;
}

FileScript::~FileScript() {
    if (fd_ >= 0) ::close(fd_);
}

void FileScript::write(std::string_view lines) {
    if (fd_ < 0 || failed_) return;
    // Handed over at once: what the system holds survives a crash or a kill
    // of the program.
    for (std::size_t done = 0; done < lines.size();) {
        const ssize_t n = ::write(fd_, lines.data() + done, lines.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        // A full disk or a file-size limit loses the rest of the record, not
        // the session; what the record has is whole lines, which replay.
        const int err = n < 0 ? errno : ENOSPC;
        failed_ = true;
        // Where the cut part cannot go, a replay stops at the cut line.
        [[maybe_unused]] const int cut = ::ftruncate(fd_, whole_);
        std::fprintf(stderr, "%s: the recording %s could not be written (%s): it ends here, and the session goes on\n",
                     program_.c_str(), printable(path_).c_str(), std::strerror(err));
        return;
    }
    whole_ += static_cast<off_t>(lines.size());
}

Recorder::Recorder(ScriptSink& sink, std::string_view recorded_by, const session::Options& options) : sink_(sink) {
    out_ = "# recorded by ";
    out_ += recorded_by;
    out_ += "; replay it with ulpa-sim\n";
    for (const session::OptionRow& row : session::option_table()) {
        if (row.header.empty()) continue;
        const std::optional<std::string> value = row.recorded(options);
        if (!value) continue;
        out_ += row.header;
        if (!row.argument.empty()) {
            out_ += ' ';
            out_ += script_file_name(*value);
        }
        out_ += '\n';
    }
    sink_.write(out_);
}

void Recorder::begin_line() {
    out_.clear();
    for (; passes_ > kMostPasses; passes_ -= kMostPasses) {
        out_ += "pass ";
        append_number(kMostPasses);
        out_ += '\n';
    }
    if (passes_ == 0) return;
    out_ += "pass";
    if (passes_ > 1) {
        out_ += ' ';
        append_number(passes_);
    }
    out_ += '\n';
    passes_ = 0;
}

void Recorder::end_line() {
    if (!out_.empty()) sink_.write(out_);
}

void Recorder::append_number(long long v) {
    // A long long needs at most 20 characters with its sign, so to_chars cannot run out of room.
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, v).ptr;
    out_.append(digits, end);
}

void Recorder::line(std::string_view text) {
    begin_line();
    out_ += text;
    out_ += '\n';
    end_line();
}

void Recorder::mouse(const MouseState& m) {
    // The stored state starts as zeros: a first sample at 0, 0 with no button down writes nothing.
    if (closed_ || (m.x == x_ && m.y == y_ && m.buttons == buttons_)) return;
    x_ = m.x;
    y_ = m.y;
    buttons_ = m.buttons;
    begin_line();
    out_ += "mouse ";
    append_number(x_);
    out_ += ' ';
    append_number(y_);
    out_ += ' ';
    append_number(buttons_);
    out_ += '\n';
    end_line();
}

void Recorder::key(KeyPair k) {
    if (!closed_) line(script_key(k));
}

void Recorder::pass() {
    if (!closed_) ++passes_;
}

void Recorder::close() {
    if (closed_) return;
    line("close");
    closed_ = true;
}

void Recorder::flush() {
    if (passes_ == 0 || closed_) return;
    begin_line();
    end_line();
}

}  // namespace ulpa::hosts
