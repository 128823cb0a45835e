#include "hosts/sim/sim_host.h"

#include <stdexcept>

#include "hosts/image.h"
#include "hosts/picture_file.h"
#include "machine/host.h"
#include "hosts/seam.h"

namespace ulpa::hosts::sim {

SimHost::SimHost(std::istream& script, Options options, std::FILE* transcript)
    : script_(script), typed_(script), options_(std::move(options)), transcript_(transcript) {}

machine::Fitting SimHost::fitting() {
    // A script may type any number of keys at once; they all wait their turn.
    return {.mouse_driver = !options_.no_mouse, .mode12 = !options_.no_vga, .typed_ahead = &typed_};
}

void SimHost::script_header(session::Options& options) {
    std::optional<ScriptError> bad;
    read_header(script_, options, bad);
    if (bad) throw ScriptFailed{*bad};
}

bool SimHost::open_display(Machine&) { return true; }

void SimHost::close_display(const Machine& pc) {
    // The keeper's word at the end goes after the transcript so far.
    if (session_ && session_->end().kept) {
        if (transcript_) std::fflush(transcript_);
        std::fprintf(stderr, "%s: %s\n", session_->program().c_str(), session_->keeper_notice());
    }
    if (options_.final_dump.empty()) return;
    std::string error;
    if (!write_dump(options_.final_dump, video(pc), error)) throw OutputFailed{0, error};
}

bool SimHost::step(Machine& pc, Need need) {
    std::optional<ScriptError> bad;
    const Command* next = parse_script(script_, bad);
    if (bad) throw ScriptFailed{*bad};
    if (!next) return false;
    const Command& c = *next;
    std::string error;
    switch (c.kind) {
        case Command::Kind::Mouse:
            move_mouse(pc, c.x, c.y, c.buttons);
            break;
        case Command::Kind::Pass:
            // Samples are granted to the mouse only; a key wait skips them.
            if (need == Need::MouseSample) samples_ += c.count;
            break;
        case Command::Kind::Key:
        case Command::Kind::Type:
            typed_.typed(c, script_.buffer);
            // The keys wait with the host: a machine not built on its
            // fitting() would never see them, and the script would seem to
            // run out.
            if (typed_.waiting() && !keys_waiting(pc))
                throw std::logic_error("the machine was not built on the sim host's fitting()");
            break;
        case Command::Kind::Shot:
            if (!write_png(c.file, video(pc), 1, error, script_rules())) throw OutputFailed{c.line, error};
            break;
        case Command::Kind::Dump:
            if (!write_dump(c.file, video(pc), error, script_rules())) throw OutputFailed{c.line, error};
            break;
        case Command::Kind::Header:
            throw ScriptFailed{{c.line, std::string(c.option->header) + ": it is taken before the program starts, not now"}};
        case Command::Kind::Close:
            // As the window's close button: the program ends at this input,
            // and at any it asks for after.
            closed_ = true;
            throw HostQuit{};
    }
    return true;
}

void SimHost::input(Machine& pc, Need need) {
    // A closed window still pauses at the end; it only answers no more.
    if (closed_ && need != Need::Pause) throw HostQuit{};
    switch (need) {
        case Need::MouseSample:
            if (session_) session_->look();
            while (samples_ == 0)
                if (!step(pc, need)) throw ScriptEnded{};
            --samples_;
            break;
        case Need::Key:
            while (!keys_waiting(pc))
                if (!step(pc, need)) throw ScriptEnded{};
            break;
        case Need::Pause:
            break;
    }
}

ReplaceRules SimHost::script_rules() const {
    return {.reach = options_.allow_outside ? Reach::Anywhere : Reach::InFolder};
}

int SimHost::file_create(std::string_view name, int& handle) {
    if (options_.fail_create) return *options_.fail_create;
    const ReplaceRules rules = !users_own_.empty() && name == users_own_ ? ReplaceRules{} : script_rules();
    // A folder that cannot be made fails the create as a missing one does.
    if (!folders_for_.empty() && name == folders_for_ && stays_below(folders_for_))
        make_folders_below(folders_for_, rules.reach);
    return files_.create(name, handle, rules);
}

int SimHost::file_write(int handle, const std::uint8_t* data, std::size_t size, std::size_t& written) {
    written = 0;
    if (options_.fail_write) {
        files_.spoil(handle);
        return *options_.fail_write;
    }
    std::size_t take = size;
    if (options_.disk_free) {
        // The limit covers all files together, and the comparison keeps the unsigned subtraction
        // from wrapping. With disk_free 1000 and stored_ 900, a write of 300 bytes has room for
        // 100, and the caller learns of the shortfall from `written`, not from the code.
        unsigned long long room = *options_.disk_free > stored_ ? *options_.disk_free - stored_ : 0;
        if (take > room) take = static_cast<std::size_t>(room);
    }
    int code = files_.write(handle, data, take, written);
    stored_ += written;
    if (written < size) files_.spoil(handle);  // the disk is full: what fit is all there is
    return code;
}

int SimHost::file_close(int handle) {
    // The file is still closed, so the handle is given up, but the caller gets the requested code
    // instead of the real result.
    if (options_.fail_close) {
        files_.spoil(handle);
        files_.close(handle);
        return *options_.fail_close;
    }
    return files_.close(handle);
}

void SimHost::console_out(std::uint8_t byte) {
    if (transcript_) std::fputc(byte, transcript_);
    if (keep_) kept_ += static_cast<char>(byte);
}

}  // namespace ulpa::hosts::sim
