// The recovery of an unsaved picture, as the session keeps it: what is
// written and dropped, and when, through the whole editor on the simulated
// PC with the session looking at each mouse sample as every host lets it;
// what is written is the picture program of the picture of record; a
// picture brought back is marked and kept without a write; the title names a
// recovery found at the start until a change replaces it.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "editor/record.h"
#include "editor/start.h"
#include "machine/dos_errors.h"
#include "picture/reader.h"
#include "session/recovery.h"
#include "session/session.h"
#include "tests/harness.h"

namespace ulpa::test {
namespace {

using session::Recovery;
using session::Session;

std::string move(int x, int y, int buttons = 0, int passes = 1) { return mouse_move(x, y, buttons, passes); }

const std::string kSave = save_keys("5");

// Red on cell (10, 6), then black on it again: the second paints it back.
const std::string kRed = paint_at(4, 105, 105);
const std::string kBlack = paint_at(0, 105, 105);
const std::string kBlue = paint_at(1, 305, 305);

// A store in memory: every keep and drop in turn, and what is kept.
class MemoryStore : public session::RecoveryStore {
public:
    bool keep(std::string_view program, std::string& why) override {
        calls.emplace_back("keep");
        if (refuse) {
            why = "the disk is full";
            return false;
        }
        kept = std::string(program);
        return true;
    }
    void drop() override {
        calls.emplace_back("drop");
        kept.clear();
    }
    std::vector<std::string> calls;
    std::string kept;
    bool refuse = false;
};

// Each mouse sample is 10 ms on this clock.
std::uint64_t clock_ms = 0;
std::uint64_t test_clock() { return clock_ms; }

// ulpa-sim's host with the window's habits: the clock moves on at every
// mouse sample, and the host sleeps (and says so) when the script says
// `pass` after the mouse rests, as the window does when nothing comes.
class WaitingHost : public hosts::sim::SimHost {
public:
    WaitingHost(std::istream& script, hosts::sim::Options options, Session& session)
        : SimHost(script, std::move(options), nullptr), session_(session) {
        use_session(&session);
    }
    void input(machine::Machine& pc, machine::Need need) override {
        if (need == machine::Need::MouseSample) {
            clock_ms += 10;
            session_.idle();
        }
        SimHost::input(pc, need);
    }

private:
    Session& session_;
};

struct Ended {
    int exit_code = -1;
    std::string notice;
};

Ended run_kept(const std::string& script, Session& session, Recovery& recovery, const editor::Start& start,
             hosts::sim::Options options = {}) {
    session.keep_with(&recovery);
    std::istringstream in(script);
    WaitingHost host(in, std::move(options), session);
    machine::Machine pc(host, host.fitting());
    Ended run;
    run.exit_code = editor::run(pc, start);
    run.notice = session.keeper_notice();
    return run;
}

picture::Canvas cells_of(const std::string& program) {
    picture::PictureProgram read;
    picture::ReadError error;
    EXPECT_TRUE(picture::read_picture_program(program, read, error)) << error.text();
    return read.colours;
}

struct KeptCase {
    const char* name;
    std::string script;
    std::vector<std::string> calls;  // the store's, in turn
    bool left = true;                // a recovery is left at the end, with the notice
    bool undo = false;
    bool fail_saves = false;
    int exit_code = 0;
};

void PrintTo(const KeptCase& c, std::ostream* os) { *os << c.name; }

class Kept : public testing::TestWithParam<KeptCase> {};

// Every change is written as it ends (no gap), and what is left at the end
// is the picture of record in the picture program's form.
TEST_P(Kept, WhileThePictureDiffersFromItsFile) {
    TempDir dir;
    const KeptCase& c = GetParam();
    editor::Start start;
    start.undo = c.undo;
    start.save_file = "cat.bas";
    hosts::sim::Options options;
    if (c.fail_saves) options.fail_create = machine::dos::kAccessDenied;
    Session session("ulpa", editor::record);
    session.edit("cat.bas", true);
    MemoryStore store;
    Recovery recovery(store, "ulpa --recover cat.bas brings it back");
    const Ended r = run_kept(c.script + kEndKey, session, recovery, start, options);
    EXPECT_EQ(r.exit_code, c.exit_code);
    EXPECT_EQ(store.calls, c.calls);
    if (c.left) {
        ASSERT_FALSE(store.kept.empty());
        EXPECT_EQ(cells_of(store.kept), editor::record.cells());
        EXPECT_EQ(r.notice, "the picture was not saved to " + session.full_path() +
                                "; ulpa --recover cat.bas brings it back");
    } else {
        EXPECT_EQ(store.kept, "");
        EXPECT_EQ(r.notice, "");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, Kept,
    testing::Values(
        KeptCase{"NothingPainted", move(300, 300, 0, 5), {}, false},
        // A pick is no change, nor a cell painted in its own colour.
        KeptCase{"APickAndABlackCell", move(40 * 4 + 20, 20, 1, 2) + move(40 * 4 + 20, 20, 0, 2) + paint_at(0, 205, 205),
                 {}, false},
        KeptCase{"AStroke", kRed, {"keep"}},
        // However many cells a stroke paints, it is written once, when it ends.
        KeptCase{"ADrag", move(40 * 4 + 20, 20, 1, 2) + move(105, 105, 1, 2) + move(115, 105, 1, 2) +
                              move(125, 105, 1, 2) + move(125, 105, 0, 2),
                 {"keep"}},
        KeptCase{"TwoStrokes", kRed + kBlue, {"keep", "keep"}},
        // Painted back as its file holds it: nothing is left to lose.
        KeptCase{"PaintedBack", kRed + kBlack, {"keep", "drop"}, false},
        KeptCase{"Saved", kRed + kSave, {"keep", "drop"}, false},
        KeptCase{"SavedThenPainted", kRed + kSave + kBlue, {"keep", "drop", "keep"}},
        KeptCase{"UndoneAndRedone", kRed + kUndoKeys + kRedoKeys, {"keep", "drop", "keep"}, true, true},
        // The failure report ends the program with the picture unsaved: kept.
        KeptCase{"AFailedSave", kRed + kSave + "key x\n", {"keep"}, true, false, true, 255}),
    [](const testing::TestParamInfo<KeptCase>& i) { return std::string(i.param.name); });

struct TimedCase {
    const char* name;
    std::string script;
    std::uint64_t writes;
};

void PrintTo(const TimedCase& c, std::ostream* os) { *os << c.name; }

class Timed : public testing::TestWithParam<TimedCase> {};

// With a gap of half a second (50 samples here), strokes that end within it
// are written together once it has passed, while the host waits; the end
// writes what still waits; resting writes nothing.
TEST_P(Timed, AtMostOnceInTheGap) {
    TempDir dir;
    const TimedCase& c = GetParam();
    editor::Start start;
    start.save_file = "cat.bas";
    Session session("ulpa", editor::record);
    session.edit("cat.bas", true);
    MemoryStore store;
    Recovery recovery(store, "", {.gap_ms = 500, .now_ms = test_clock});
    clock_ms = 1000000;
    const Ended r = run_kept(c.script + kEndKey, session, recovery, start);
    ASSERT_EQ(r.exit_code, 0);
    EXPECT_EQ(recovery.writes(), c.writes);
    EXPECT_EQ(cells_of(store.kept), editor::record.cells());
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, Timed,
    testing::Values(
        // The first at once, the two after it together, when the gap has passed.
        TimedCase{"QuickStrokesThenARest", kRed + kBlue + paint_at(2, 405, 405) + move(300, 300, 0, 100), 2},
        // The first at once, the others at the end.
        TimedCase{"QuickStrokesThenTheEnd", kRed + kBlue + paint_at(2, 405, 405), 2},
        TimedCase{"StrokesFarApart", kRed + move(300, 300, 0, 60) + kBlue + move(300, 300, 0, 60), 2},
        // A long rest after one stroke writes nothing more.
        TimedCase{"ARest", kRed + move(300, 300, 0, 500), 1}),
    [](const testing::TestParamInfo<TimedCase>& i) { return std::string(i.param.name); });

// The copy is written with the point size the picture was opened with, and
// after a save with the one that save was answered.
TEST(RecoveryText, HasThePointSizeOfTheOpenedPictureThenOfTheLastSave) {
    TempDir dir;
    editor::Start start;
    start.save_file = "cat.bas";
    Session session("ulpa", editor::record);
    session.edit("cat.bas", true);
    std::vector<std::string> lines;
    // Each kept text's line 2, through a store that notes it.
    class LineStore : public MemoryStore {
    public:
        explicit LineStore(std::vector<std::string>& lines) : lines_(lines) {}
        bool keep(std::string_view program, std::string& why) override {
            const std::size_t first = program.find('\n') + 1;
            lines_.emplace_back(program.substr(first, program.find('\r', first) - first));
            return MemoryStore::keep(program, why);
        }

    private:
        std::vector<std::string>& lines_;
    } noting(lines);
    Recovery noted(noting, "");
    noted.use_point_size(2.5f);
    ASSERT_EQ(run_kept(kRed + kSave + kBlue + kEndKey, session, noted, start).exit_code, 0);
    EXPECT_EQ(lines, (std::vector<std::string>{"pistekoko = 2.5 ", "pistekoko = 5 "}));
}

// A picture brought back starts marked, and is kept already: an end without
// a change writes nothing and says again how to bring it back; a save drops it.
TEST(BroughtBack, IsMarkedAndNotWrittenAgainUntilItChanges) {
    for (const bool save : {false, true}) {
        TempDir dir;
        picture::Canvas recovered{};
        recovered[6][10] = 4;
        editor::Start start;
        start.save_file = "cat.bas";
        start.picture = recovered;
        start.file_holds = picture::Canvas{};
        Session session("ulpa", editor::record);
        session.edit("cat.bas", true);
        MemoryStore store;
        Recovery recovery(store, "ulpa --recover cat.bas brings it back");
        recovery.holds(recovered);
        const Ended r = run_kept(move(300, 300, 0, 3) + (save ? kSave : "") + kEndKey, session, recovery, start);
        ASSERT_EQ(r.exit_code, 0);
        EXPECT_EQ(recovery.writes(), 0u);
        if (save) {
            EXPECT_EQ(store.calls, std::vector<std::string>{"drop"});
            EXPECT_EQ(r.notice, "");
            EXPECT_FALSE(session.differs());
        } else {
            EXPECT_TRUE(store.calls.empty());
            EXPECT_TRUE(std::regex_search(session.title(), std::regex("^\\*cat\\.bas \\(new\\)"))) << session.title();
            EXPECT_NE(r.notice.find("; ulpa --recover cat.bas brings it back"), std::string::npos) << r.notice;
        }
    }
}

// A store that cannot keep the picture: the end says so, and why.
TEST(RecoveryRefused, TheEndSaysNoneWasKeptAndWhy) {
    TempDir dir;
    editor::Start start;
    start.save_file = "cat.bas";
    Session session("ulpa", editor::record);
    session.edit("cat.bas", true);
    MemoryStore store;
    store.refuse = true;
    Recovery recovery(store, "ulpa --recover cat.bas brings it back");
    const Ended r = run_kept(kRed + kEndKey, session, recovery, start);
    ASSERT_EQ(r.exit_code, 0);
    EXPECT_TRUE(recovery.failed());
    EXPECT_EQ(r.notice, "the picture was not saved to " + session.full_path() +
                            ", and no recovery of it could be kept: the disk is full");
}

// The title names the recovery found at the start until this session's
// first change takes its place; a session without a change keeps it named.
TEST(FoundRecovery, IsInTheTitleUntilAChangeReplacesIt) {
    for (const bool paint : {false, true}) {
        TempDir dir;
        editor::Start start;
        start.save_file = "cat.bas";
        start.picture = picture::Canvas{};
        Session session("ulpa", editor::record);
        session.edit("cat.bas", false);
        session.found_recovery("14:02");
        EXPECT_STREQ(session.title(), "cat.bas \u2014 recovery from 14:02 \u2014 ulpa");
        MemoryStore store;
        Recovery recovery(store, "");
        ASSERT_EQ(run_kept((paint ? kRed : move(300, 300, 0, 3)) + kEndKey, session, recovery, start).exit_code, 0);
        EXPECT_STREQ(session.title(), paint ? "*cat.bas \u2014 ulpa" : "cat.bas \u2014 recovery from 14:02 \u2014 ulpa");
        // Found, not this session's: left as it was without a change.
        EXPECT_EQ(store.calls, paint ? std::vector<std::string>{"keep"} : std::vector<std::string>{});
    }
}

}  // namespace
}  // namespace ulpa::test
