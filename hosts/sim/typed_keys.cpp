#include "hosts/sim/typed_keys.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

namespace ulpa::hosts::sim {

TypedKeys::TypedKeys(std::istream& script) : script_(script) {
    const auto* file = dynamic_cast<const ScriptFile*>(script.rdbuf());
    from_script_ = file && again_file_.read_again(*file);
}

void TypedKeys::typed(const Command& command, std::string_view line) {
    if (command.keys.empty()) return;
    if (waiting_ > 0) {
        waiting_ += command.keys.size();
        if (!from_script_) keep_line(line, command.line);
        return;
    }
    // Nothing waits before these keys: they are at hand, and what is read
    // again starts after their line.
    keys_.assign(command.keys.begin(), command.keys.end());
    next_ = 0;
    waiting_ = keys_.size();
    if (from_script_) {
        again_file_.pubseekpos(script_.rdbuf()->pubseekoff(0, std::ios_base::cur, std::ios_base::in));
    } else if (kept_fd_ >= 0) {
        if (::ftruncate(kept_fd_, 0) == 0) kept_end_ = 0;
        again_file_.pubseekpos(kept_end_);
    }
    // Only commands run already are read again: a header line among them
    // would mean the file is not what was run.
    again_.held = false;
    again_.past_header = true;
}

void TypedKeys::keep_line(std::string_view line, int line_no) {
    const auto nowhere = [&](int err) {
        throw ScriptFailed{{line_no, std::string("the keys typed ahead have nowhere to wait: ") + std::strerror(err)}};
    };
    if (kept_fd_ < 0) {
        // Unnamed where the system can: nothing to clear up after, and
        // nobody else's to read.
        std::FILE* file = std::tmpfile();
        if (!file) nowhere(errno);
        kept_fd_ = ::dup(::fileno(file));
        const int err = errno;
        std::fclose(file);
        if (kept_fd_ < 0) nowhere(err);
        again_file_.adopt(kept_fd_);
        kept_end_ = 0;
    }
    kept_line_.assign(line);
    kept_line_ += '\n';
    for (std::size_t done = 0; done < kept_line_.size();) {
        const ssize_t n = ::pwrite(kept_fd_, kept_line_.data() + done, kept_line_.size() - done, kept_end_);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) nowhere(n < 0 ? errno : ENOSPC);
        done += static_cast<std::size_t>(n);
        kept_end_ += n;
    }
}

machine::KeyPair TypedKeys::take() {
    while (next_ == keys_.size()) read_on();
    --waiting_;
    return keys_[next_++];
}

void TypedKeys::read_on() {
    std::optional<ScriptError> bad;
    for (;;) {
        const Command* c = parse_script(again_, bad);
        if (!c) throw ScriptFailed{{0, "the script changed while it ran: the keys it typed are no longer in it"}};
        if ((c->kind == Command::Kind::Key || c->kind == Command::Kind::Type) && !c->keys.empty()) {
            keys_.assign(c->keys.begin(), c->keys.end());
            next_ = 0;
            return;
        }
    }
}

void TypedKeys::discard() {
    waiting_ = 0;
    keys_.clear();
    next_ = 0;
}

}  // namespace ulpa::hosts::sim
