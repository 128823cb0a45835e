#include "hosts/recorder.h"

#include <cerrno>
#include <charconv>
#include <cstring>

namespace ulpa::hosts {

bool FileScript::open(const std::string& path, std::string& error) {
    file_ = std::fopen(path.c_str(), "wb");
    if (!file_) error = std::strerror(errno);
    return file_ != nullptr;
}

FileScript::~FileScript() {
    if (file_) std::fclose(file_);
}

void FileScript::write(std::string_view lines) {
    if (!file_) return;
    // Handed over at once: what the system holds survives a crash or a kill
    // of the program. A disk that fills up loses the rest of the record, not
    // the session.
    std::fwrite(lines.data(), 1, lines.size(), file_);
    std::fflush(file_);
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
