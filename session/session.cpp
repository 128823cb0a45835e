#include "session/session.h"

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "session/text.h"

namespace ulpa::session {

Session::Session(std::string program, const editor::Record& record)
    : program_(std::move(program)),
      record_(record),
      changes_seen_(record.changes()),
      paints_seen_(record.paints()),
      exports_seen_(record.exports()) {
    update_title();
}

void Session::edit(std::string_view file, bool is_new, Place place) {
    editing_ = true;
    file_ = file;
    shown_name_ = std::filesystem::path(file_).filename().string();
    place_ = place;
    if (place == Place::Folder) {
        std::error_code error;
        const std::filesystem::path full = std::filesystem::absolute(file_, error);
        full_path_ = printable((error ? std::filesystem::path(file_) : full.lexically_normal()).string());
    } else {
        full_path_ = printable(file_);
    }
    is_new_ = is_new;
    saved_at_[0] = '\0';
    notice_[0] = '\0';
    marked_ = false;
    update_title();
}

void Session::update_title() {
    if (!editing_) {
        std::snprintf(title_.data(), title_.size(), "%s", program_.c_str());
        return;
    }
    std::snprintf(title_.data(), title_.size(), "%s%s%s%s%s \u2014 %s", marked_ ? "*" : "", shown_name_.c_str(),
                  is_new_ ? " (new)" : "", has_saved() ? " \u2014 saved " : "", saved_at_.data(), program_.c_str());
}

void Session::note_save() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (!localtime_r(&now, &local) || std::strftime(saved_at_.data(), saved_at_.size(), "%H:%M", &local) == 0)
        std::snprintf(saved_at_.data(), saved_at_.size(), "just now");
    is_new_ = false;
    const std::size_t bytes = record_.saved().bytes;
    if (place_ == Place::Folder)
        std::snprintf(notice_.data(), notice_.size(), "saved %s (%zu bytes)", full_path_.c_str(), bytes);
    else
        std::snprintf(notice_.data(), notice_.size(), "Saved %s (%zu bytes) to the browser's downloads at %s.",
                      full_path_.c_str(), bytes, saved_at_.data());
}

Session::Seen Session::look() {
    Seen seen;
    // A stroke is being painted while each pass paints: the button rule
    // paints on every pass the left button is held on the canvas.
    const bool painting = record_.paints() != paints_seen_;
    paints_seen_ = record_.paints();
    if (record_.changes() != changes_seen_) {
        changes_seen_ = record_.changes();
        unsettled_ = true;
    }
    const bool saved = record_.exports() != exports_seen_;
    exports_seen_ = record_.exports();
    if (saved && editing_) {
        note_save();
        seen.saved = seen.title = true;
    }
    const bool differs = this->differs();
    if (editing_ && differs != marked_) {
        marked_ = differs;
        seen.title = true;
    }
    if (seen.title) update_title();
    // The keeper sees the session as the host is about to show it.
    if (saved && keeper_) keeper_->saved(*this);
    if (unsettled_ && !painting) {
        unsettled_ = false;
        if (differs && keeper_) keeper_->settled(*this);
    }
    return seen;
}

Session::Seen Session::end() {
    const Seen seen = look();
    if (keeper_) keeper_->ending(*this);
    return seen;
}

}  // namespace ulpa::session
