// The recovery of a picture that was never saved: while the picture differs
// from its file, a copy of it is kept where the host keeps such things (a
// file in the user's state folder, the browser's storage), so that an end
// without a save loses nothing: Esc, a closed window, a signal, a lost
// display, a failure report, or a kill that gives the program no say.
//
// The editor is not asked or changed: the session tells its keeper when a
// stroke has ended, after each save and at the end, and this keeper decides
// from that what to write and when. The copy is the picture program the
// export would write, so that whatever reads a picture program reads it.
// Nothing is written while nothing changes, nor while the picture equals its
// file; a save makes the copy stale and removes it.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "picture/canvas.h"
#include "picture/program_text.h"
#include "picture/writer.h"
#include "session/session.h"

namespace ulpa::session {

// Where a recovery is kept: the host's storage, one recovery for the file
// being edited.
class RecoveryStore {
public:
    virtual ~RecoveryStore() = default;
    // Puts `program` in the place of what is kept, whole or not at all.
    // False, with the reason in words in `why`, when it cannot.
    virtual bool keep(std::string_view program, std::string& why) = 0;
    // Removes what is kept, if anything.
    virtual void drop() = 0;
};

// How often changes are written. A write with its flushes costs what a save
// does; a painter who clicks fast is not made to wait for one at each click.
struct RecoveryTiming {
    // A change is written at once when the last write was at least this long
    // ago, else as soon as that much time has passed (the host's next look
    // or sleep after it): at most one write in this time. 0: every change
    // at once, as a script needs to be exact.
    std::uint64_t gap_ms = 0;
    // Milliseconds on a clock that only goes forward; null for the system's.
    std::uint64_t (*now_ms)() = nullptr;
};

// When a recovery was written, as its notices say it: "14:02" on the day
// of `now`, "2026-01-30 14:02" before it or with `dated` (local time).
std::string recovery_time(std::int64_t seconds, std::int64_t now, bool dated = false);

class Recovery : public Keeper {
public:
    // `bring_back` ends the notice of an end without a save: how the user
    // gets the picture back ("ulpa --recover /home/me/cat.bas brings it back").
    Recovery(RecoveryStore& store, std::string bring_back, RecoveryTiming timing = {});

    // The point size the copy is written with until a save gives one: the
    // one the picture was opened with (10 draws it as the editor shows it).
    void use_point_size(float size) { point_size_ = size; }
    // What is kept already holds `cells` (the picture brought back from it):
    // nothing need be written until they change.
    void holds(const picture::Canvas& cells);

    void settled(const Session& session) override;
    void saved(const Session& session) override;
    void ending(const Session& session) override;
    void waiting(const Session& session) override;
    const char* notice() const override { return notice_.c_str(); }

    // Writes made so far, and whether the last one failed (for tests and
    // the benchmarks).
    std::uint64_t writes() const { return writes_; }
    bool failed() const { return failed_; }

private:
    std::uint64_t now() const;
    void keep_if_due(const Session& session);
    // Writes the picture as the record holds it, unless what is kept holds
    // it already or it equals its file.
    void keep(const Session& session);
    // Removes what is kept; nothing of it is held any more.
    void forget();

    RecoveryStore& store_;
    std::string bring_back_;
    RecoveryTiming timing_;
    float point_size_ = 10;

    bool due_ = false;      // a change waits to be written
    bool ours_ = false;     // what is kept is this session's (or was brought back by it)
    bool clear_ = false;    // nothing is kept: dropped since the last write
    bool held_valid_ = false;
    picture::Canvas held_{};  // the cells what is kept holds, when held_valid_
    std::uint64_t last_write_ms_ = 0;  // when writes_ is above 0: before the first, no gap to wait out
    std::uint64_t writes_ = 0;
    bool failed_ = false;
    std::string why_;     // why the last write failed
    std::string notice_;  // made at the end

    // The picture program, written into here: nothing is allocated per write.
    std::array<char, picture::kLines * picture::kLongestLine> program_{};
};

}  // namespace ulpa::session
