#include "session/session.h"

#include <charconv>
#include <ctime>
#include <utility>

#include "picture/point_size.h"
#include "session/text.h"

namespace ulpa::session {

namespace {

// Text put together in a buffer of the session's, cut short at its end
// rather than allocating: no formatting library, which the page would
// otherwise have to carry for these few lines.
template <std::size_t N>
class Line {
public:
    explicit Line(std::array<char, N>& buffer) : at_(buffer.data()), end_(buffer.data() + N - 1) { *at_ = '\0'; }
    Line& operator<<(std::string_view text) {
        for (const char c : text)
            if (at_ < end_) *at_++ = c;
        *at_ = '\0';
        return *this;
    }
    Line& operator<<(std::size_t number) {
        char digits[24];
        const auto [past, error] = std::to_chars(digits, digits + sizeof digits, number);
        static_cast<void>(error);
        return *this << std::string_view(digits, static_cast<std::size_t>(past - digits));
    }

private:
    char* at_;
    char* end_;
};

// "14:02", two digits each.
void clock_text(int hours, int minutes, std::array<char, 16>& out) {
    const char text[] = {static_cast<char>('0' + hours / 10 % 10), static_cast<char>('0' + hours % 10), ':',
                         static_cast<char>('0' + minutes / 10 % 10), static_cast<char>('0' + minutes % 10)};
    Line(out) << std::string_view(text, sizeof text);
}

}  // namespace

Session::Session(std::string program, const editor::Record& record)
    : program_(std::move(program)),
      record_(record),
      starts_seen_(record.starts()),
      changes_seen_(record.changes()),
      paints_seen_(record.paints()),
      exports_seen_(record.exports()) {
    update_title();
}

void Session::edit_download(std::string_view file, bool from_image) {
    begin(file, false, Place::Downloads, printable(file), from_image);
}

void Session::begin(std::string_view file, bool is_new, Place place, std::string full_path, bool from_image) {
    editing_ = true;
    file_ = file;
    // The last part, as a path's file name: what follows the last slash.
    const std::size_t slash = file_.rfind('/');
    shown_name_ = slash == std::string::npos ? file_ : file_.substr(slash + 1);
    place_ = place;
    full_path_ = std::move(full_path);
    is_new_ = is_new;
    // A picture from an image is in no picture program yet: marked from the
    // start, before any look.
    from_image_ = marked_ = from_image;
    opening_.clear();
    saved_at_[0] = '\0';
    notice_[0] = '\0';
    found_at_[0] = '\0';
    update_title();
}

void Session::found_recovery(std::string_view when) {
    Line(found_at_) << when;
    update_title();
}

void Session::update_title() {
    Line title(title_);
    if (!editing_) {
        title << program_;
        return;
    }
    // "*cat.bas (new) — saved 14:02, point size 5 — ulpa"
    if (marked_) title << "*";
    title << shown_name_;
    if (is_new_) title << " (new)";
    if (has_saved()) {
        const float size = record_.saved().point_size;
        title << " \u2014 saved " << saved_at_.data() << ", point size " << picture::point_size_text(size).view();
        // Short: the title has room for little, and the notice says it all.
        const picture::FitWords words(size);
        if (words.fit() != picture::Fit::Whole) title << ": " << words.outcome();
    }
    if (found_at_[0]) title << " \u2014 recovery from " << found_at_.data();
    title << " \u2014 " << program_;
}

void Session::note_save() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (localtime_r(&now, &local))
        clock_text(local.tm_hour, local.tm_min, saved_at_);
    else
        Line(saved_at_) << "just now";
    is_new_ = false;
    // What the save wrote, in the words every host shows it in, and plainly
    // when its point size shows little or nothing of the picture: a size
    // outside 1 to 10 is answered easily (an empty answer is 0).
    const editor::Record::Save& save = record_.saved();
    const picture::FitWords words(save.point_size);
    const std::string_view warning = words.text();
    Line notice(notice_);
    notice << (place_ == Place::Folder ? "saved " : "Saved ") << full_path_ << " (" << save.bytes
           << " bytes) with the point size " << picture::point_size_text(save.point_size).view();
    if (place_ == Place::Downloads) notice << " to the browser's downloads at " << saved_at_.data();
    if (!warning.empty()) notice << ": " << warning;
    if (place_ == Place::Downloads) notice << ".";
}

Session::Seen Session::look() {
    Seen seen;
    // A stroke is being painted while each pass paints: the button rule
    // paints on every pass the left button is held on the canvas.
    const bool painting = record_.paints() != paints_seen_;
    painting_ = painting;
    paints_seen_ = record_.paints();
    // The editor's start puts its picture in the record: no stroke, even when
    // the picture differs from its file from the start (one from an image).
    if (record_.starts() != starts_seen_) {
        starts_seen_ = record_.starts();
        changes_seen_ = record_.changes();
    }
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
    const bool settling = unsettled_ && !painting;
    // The recovery found at the start goes with the first change the keeper
    // keeps in its place, or with a save, which makes it stale.
    if (found_at_[0] && (saved || (settling && differs))) {
        found_at_[0] = '\0';
        seen.title = true;
    }
    if (seen.title) update_title();
    // The keeper sees the session as the host is about to show it.
    if (saved && keeper_) keeper_->saved(*this);
    if (settling) {
        unsettled_ = false;
        if (differs && keeper_) keeper_->settled(*this);
    }
    idle();
    return seen;
}

Session::Seen Session::end() {
    Seen seen = look();
    if (keeper_) {
        keeper_->ending(*this);
        seen.kept = keeper_->notice()[0] != '\0';
    }
    return seen;
}

}  // namespace ulpa::session
