#include "session/recovery.h"

#include <time.h>

#include <ctime>
#include <utility>

namespace ulpa::session {

namespace {

// The system's clock that only goes forward, read straight: the standard
// library's would carry its exceptions and their messages into the page.
std::uint64_t steady_ms() {
    struct timespec now {};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::uint64_t>(now.tv_sec) * 1000 + static_cast<std::uint64_t>(now.tv_nsec) / 1000000;
}

}  // namespace

std::string recovery_time(std::int64_t seconds, std::int64_t now, bool dated) {
    const std::time_t then_t = static_cast<std::time_t>(seconds), now_t = static_cast<std::time_t>(now);
    std::tm then{}, today{};
    if (!localtime_r(&then_t, &then) || !localtime_r(&now_t, &today)) return "an unknown time";
    const bool same_day = !dated && then.tm_year == today.tm_year && then.tm_yday == today.tm_yday;
    char text[32];
    std::strftime(text, sizeof text, same_day ? "%H:%M" : "%Y-%m-%d %H:%M", &then);
    return text;
}

Recovery::Recovery(RecoveryStore& store, std::string bring_back, RecoveryTiming timing)
    : store_(store), bring_back_(std::move(bring_back)), timing_(timing) {}

std::uint64_t Recovery::now() const { return timing_.now_ms ? timing_.now_ms() : steady_ms(); }

void Recovery::holds(const picture::Canvas& cells) {
    held_ = cells;
    held_valid_ = true;
    ours_ = true;
    clear_ = false;
}

void Recovery::settled(const Session& session) {
    due_ = true;
    keep_if_due(session);
}

void Recovery::waiting(const Session& session) {
    // Painted back to its file: nothing is left to lose.
    if (ours_ && !session.differs()) forget();
    if (due_) keep_if_due(session);
}

void Recovery::saved(const Session& session) {
    // The file holds the picture now; what was kept, this session's or one
    // found at its start, is older than the file.
    forget();
    due_ = false;
    point_size_ = session.last_save().point_size;
}

void Recovery::ending(const Session& session) {
    notice_.clear();
    if (!session.differs()) {
        if (ours_) forget();
        return;
    }
    keep(session);
    notice_ = "the picture was not saved to " + session.full_path();
    if (held_valid_ && held_ == session.cells())
        notice_ += "; " + bring_back_;
    else
        notice_ += ", and no recovery of it could be kept: " + why_;
}

void Recovery::keep_if_due(const Session& session) {
    if (writes_ > 0 && now() - last_write_ms_ < timing_.gap_ms) return;
    keep(session);
}

void Recovery::keep(const Session& session) {
    due_ = false;
    if (!session.differs()) return;
    const picture::Canvas& cells = session.cells();
    if (held_valid_ && held_ == cells) return;
    std::size_t size = 0;
    for (int n = 1; n <= picture::kLines; ++n)
        size += picture::program_line(n, point_size_, cells, program_.data() + size);
    why_.clear();
    ++writes_;
    last_write_ms_ = now();
    failed_ = !store_.keep(std::string_view(program_.data(), size), why_);
    if (!failed_) holds(cells);
}

void Recovery::forget() {
    if (!clear_) store_.drop();
    clear_ = true;
    ours_ = false;
    held_valid_ = false;
}

}  // namespace ulpa::session
