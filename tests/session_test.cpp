// The session around the editor: the unsaved mark and the title as they
// follow paints, paints back, undos, redos and saves, and what its keeper is
// told, through the whole editor with the session looking at each mouse
// sample as every host lets it; the saved notice's wording; and a session
// that starts after earlier runs of the editor.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "editor/record.h"
#include "editor/start.h"
#include "machine/dos_errors.h"
#include "session/session.h"
#include "tests/harness.h"

namespace ulpa::test {
namespace {

using session::Session;

std::string move(int x, int y, int buttons = 0, int passes = 1) { return mouse_move(x, y, buttons, passes); }

const std::string kSave = save_keys("5");

// Red held on cell (10, 6) for a few passes, the button let go.
std::string red_on_the_cell() { return move(40 * 4 + 20, 20, 1, 2) + move(40 * 4 + 20, 20, 0, 2) + move(105, 105, 1, 4) + move(105, 105, 0, 2); }
std::string black_on_the_cell() { return move(20, 20, 1, 2) + move(20, 20, 0, 2) + move(105, 105, 1, 2) + move(105, 105, 0, 2); }

// Every title the session gave, in turn, with the time of a save as HH:MM,
// and every call to its keeper, in the order they came.
class Watcher : public session::Keeper {
public:
    void settled(const Session& s) override { told(s, "settled"); }
    void saved(const Session& s) override { told(s, "saved"); }
    void ending(const Session& s) override { told(s, "ending"); }
    void title(const char* t) {
        const std::string shown = std::regex_replace(t, std::regex("saved [0-2][0-9]:[0-5][0-9]"), "saved HH:MM");
        if (shown != last_) events.push_back(last_ = shown);
    }
    std::vector<std::string> events;

private:
    void told(const Session& s, const char* what) {
        title(s.title());
        events.push_back(what);
    }
    std::string last_;
};

// The editor on ulpa-sim's host with the session kept as ulpa-sim keeps it;
// the title is read after each mouse sample, once the session has looked.
class WatchedHost : public hosts::sim::SimHost {
public:
    WatchedHost(std::istream& script, hosts::sim::Options options, Session& session, Watcher& watcher)
        : SimHost(script, std::move(options), nullptr), session_(session), watcher_(watcher) {
        use_session(&session);
    }
    void input(machine::Machine& pc, machine::Need need) override {
        SimHost::input(pc, need);
        if (need == machine::Need::MouseSample) watcher_.title(session_.title());
    }

private:
    Session& session_;
    Watcher& watcher_;
};

struct Outcome {
    int exit_code = -1;
    std::vector<std::string> events;
};

Outcome run_session(const std::string& script, Session& session, const editor::Start& start,
                hosts::sim::Options options = {}) {
    Watcher watcher;
    watcher.title(session.title());
    session.keep_with(&watcher);
    std::istringstream in(script);
    WatchedHost host(in, std::move(options), session, watcher);
    machine::Machine pc(host, host.fitting());
    Outcome run;
    run.exit_code = editor::run(pc, start);
    run.events = watcher.events;
    return run;
}

struct SessionCase {
    const char* name;
    std::string script;
    std::vector<std::string> events;  // the titles and the keeper's calls, in turn
    bool is_new = true;               // cat.bas is not there yet; else it is opened, all black
    int exit_code = 0;
    bool fail_saves = false;
    bool from_image = false;          // the picture is cat.png's, all black, saved to cat.bas
    bool download = false;            // saved to the browser's downloads, as on the page
};

void PrintTo(const SessionCase& c, std::ostream* os) { *os << c.name; }

class Marks : public testing::TestWithParam<SessionCase> {};

TEST_P(Marks, FollowThePictureAgainstItsFile) {
    TempDir dir;
    const SessionCase& c = GetParam();
    editor::Start start;
    start.undo = true;
    start.save_file = "cat.bas";
    if (!c.is_new || c.from_image) start.picture = picture::Canvas{};
    hosts::sim::Options options;
    if (c.fail_saves) options.fail_create = machine::dos::kAccessDenied;
    Session session("ulpa", editor::record);
    if (c.download)
        session.edit_download("cat.bas", c.from_image);
    else if (c.from_image)
        session.edit_image("cat.png", "cat.bas", c.is_new);
    else
        session.edit("cat.bas", c.is_new);
    const Outcome r = run_session(c.script, session, start, options);
    EXPECT_EQ(r.exit_code, c.exit_code);
    EXPECT_EQ(r.events, c.events);
}

const std::string kNew = "cat.bas (new) \u2014 ulpa";
const std::string kMarkedNew = "*" + kNew;
const std::string kOpened = "cat.bas \u2014 ulpa";
const std::string kSaved = "cat.bas \u2014 saved HH:MM, point size 5 \u2014 ulpa";
const std::string kMarkedSaved = "*" + kSaved;

INSTANTIATE_TEST_SUITE_P(
    Sequences, Marks,
    testing::Values(
        // Marked from the first pass that paints, settled only once the button is up.
        SessionCase{"APaint", red_on_the_cell() + kEndKey, {kNew, kMarkedNew, "settled", "ending"}},
        // However many cells a stroke paints, it has ended once, when the button is up.
        SessionCase{"ADrag",
                    move(40 * 4 + 20, 20, 1, 2) + move(40 * 4 + 20, 20, 0, 2) + move(105, 105, 1, 2) +
                        move(115, 105, 1, 2) + move(125, 105, 1, 2) + move(125, 105, 0, 2) + kEndKey,
                    {kNew, kMarkedNew, "settled", "ending"}},
        // Painted back as it was: no mark, and nothing to keep.
        SessionCase{"APaintBack", red_on_the_cell() + black_on_the_cell() + kEndKey,
                    {kNew, kMarkedNew, "settled", kNew, "ending"}},
        SessionCase{"ASave", red_on_the_cell() + kSave + move(300, 300, 0, 2) + kEndKey,
                    {kNew, kMarkedNew, "settled", kSaved, "saved", "ending"}},
        SessionCase{"ASaveOfNothing", std::string(kSave) + kEndKey, {kNew, kSaved, "saved", "ending"}},
        // After a save the file is what it wrote: painting back to it clears the mark.
        SessionCase{"PaintedOverAndBackAfterASave",
                    red_on_the_cell() + kSave + black_on_the_cell() + red_on_the_cell() + kEndKey,
                    {kNew, kMarkedNew, "settled", kSaved, "saved", kMarkedSaved, "settled", kSaved, "ending"}},
        SessionCase{"UndoneAndRedone", red_on_the_cell() + kUndoKeys + kRedoKeys + kEndKey,
                    {kNew, kMarkedNew, "settled", kNew, kMarkedNew, "settled", "ending"}},
        // Click, undo, save, move: the file equals the picture, no mark.
        SessionCase{"UndoThenSave", red_on_the_cell() + kUndoKeys + kSave + move(300, 300, 0, 2) + kEndKey,
                    {kNew, kMarkedNew, "settled", kNew, kSaved, "saved", "ending"}},
        // Save, then undo without moving: the picture differs from the file,
        // and the title follows undo and redo back to the saved picture.
        SessionCase{"SaveThenUndo", red_on_the_cell() + kSave + kUndoKeys + kRedoKeys + kUndoKeys + kEndKey,
                    {kNew, kMarkedNew, "settled", kSaved, "saved", kMarkedSaved, "settled", kSaved, kMarkedSaved,
                     "settled", "ending"}},
        // A save that fails ends the program: the mark stays, nothing is said saved.
        SessionCase{"AFailedSave", red_on_the_cell() + kSave + "key x\n", {kNew, kMarkedNew, "settled", "ending"},
                    true, 255, true},
        // An opened picture is its file: its own colour painted on it is no change.
        SessionCase{"AnOpenedPicture", black_on_the_cell() + red_on_the_cell() + kEndKey,
                    {kOpened, "*" + kOpened, "settled", "ending"}, false},
        // A picture from an image is in no picture program yet: marked from
        // the start, its first save clears the mark, and from then on the
        // file is what the save wrote.
        SessionCase{"APictureFromAnImage", red_on_the_cell() + kEndKey, {kMarkedNew, "settled", "ending"}, true, 0,
                    false, true},
        SessionCase{"APictureFromAnImageSaved", std::string(kSave) + red_on_the_cell() + black_on_the_cell() + kEndKey,
                    {kMarkedNew, kSaved, "saved", kMarkedSaved, "settled", kSaved, "ending"}, true, 0, false, true},
        // Nor is it the picture program there already, which its save
        // replaces; the start is no stroke for the keeper.
        SessionCase{"APictureFromAnImageOverAFile", red_on_the_cell() + kEndKey, {"*" + kOpened, "settled", "ending"},
                    false, 0, false, true},
        // On the page too, where the first download is the first save.
        SessionCase{"APictureFromAnImageDownloaded",
                    std::string(kSave) + red_on_the_cell() + black_on_the_cell() + kEndKey,
                    {"*" + kOpened, kSaved, "saved", kMarkedSaved, "settled", kSaved, "ending"}, true, 0, false, true,
                    true},
        SessionCase{"APictureDownloaded", red_on_the_cell() + black_on_the_cell() + kEndKey,
                    {kOpened, "*" + kOpened, "settled", kOpened, "ending"}, false, 0, false, false, true}),
    [](const testing::TestParamInfo<SessionCase>& i) { return std::string(i.param.name); });

// The saved notice names what the save wrote: the full path and the file's
// bytes, or on the page the name and the browser's downloads.
TEST(SavedNotice, NamesTheFileAndItsBytes) {
    TempDir dir;
    std::filesystem::create_directory("pics");
    editor::Start start;
    start.save_file = "pics/../pics/cat.bas";
    for (const session::Place place : {session::Place::Folder, session::Place::Downloads}) {
        Session session("ulpa", editor::record);
        if (place == session::Place::Folder)
            session.edit(start.save_file, true);
        else
            session.edit_download(start.save_file);
        EXPECT_STREQ(session.saved_notice(), "");
        const Outcome r = run_session(red_on_the_cell() + kSave + move(300, 300, 0, 2) + kEndKey, session, start);
        ASSERT_EQ(r.exit_code, 0);
        const auto bytes = std::to_string(std::filesystem::file_size("pics/cat.bas"));
        const std::string path = std::filesystem::canonical("pics/cat.bas").string();
        if (place == session::Place::Folder)
            EXPECT_EQ(session.saved_notice(), "saved " + path + " (" + bytes + " bytes) with the point size 5");
        else
            EXPECT_EQ(session.saved_notice(), "Saved pics/../pics/cat.bas (" + bytes +
                                                  " bytes) with the point size 5 to the browser's downloads at " +
                                                  session.saved_at() + ".");
        EXPECT_EQ(session.last_save().bytes, std::filesystem::file_size("pics/cat.bas"));
        EXPECT_EQ(session.last_save().point_size, 5.0f);
        EXPECT_FALSE(session.is_new());
    }
}

// A picture from an image says once where it came from and where its saves
// go, and warns when they replace a file; any other says nothing.
TEST(OpeningNotice, SaysWhereAPictureFromAnImageGoes) {
    TempDir dir;
    const std::string here = std::filesystem::current_path().string();
    Session session("ulpa", editor::record);
    session.edit_image("pics/cat\x1b.png", "pics/cat\x1b.bas", true);
    EXPECT_EQ(session.opening_notice(),
              "the picture from pics/cat\\x1b.png saves to " + here + "/pics/cat\\x1b.bas, a new file");
    session.edit_image("cat.png", "cat.bas", false);
    EXPECT_EQ(session.opening_notice(), "the picture from cat.png saves to " + here +
                                            "/cat.bas; warning: that file exists already, and the first save replaces it");
    EXPECT_TRUE(session.differs());
    session.edit("cat.bas", false);
    EXPECT_STREQ(session.opening_notice(), "");
    EXPECT_FALSE(session.differs());
}

// The notice and the title say the point size as the file has it, and say
// plainly what a size outside 1 to 10 comes to, in the viewer's words: an
// empty answer saves 0, which draws nothing to see.
TEST(SavedNotice, SaysThePointSizeAndWhatItComesTo) {
    TempDir dir;
    const char* kNothing = ": every box lies off the screen but for the top-left pixel: the program draws nothing to see";
    const char* kNothingShort = ": the program draws nothing to see";
    const char* kBeyond = " pixels: what lies beyond the 640 x 480 screen is not drawn";
    struct Case {
        const char* answer;
        const char* size;      // as line 2 of the file has it
        std::string warning;   // after the point size in the notice
        std::string shortly;   // after the point size in the title
    } cases[] = {
        {"5", "5", "", ""},
        {"10", "10", "", ""},
        {"1", "1", "", ""},
        {".5", ".5", "", ""},
        {"", "0", kNothing, kNothingShort},
        {"0", "0", kNothing, kNothingShort},
        {"-1", "-1", kNothing, kNothingShort},
        {"11", "11", std::string(": the picture is 704 x 484") + kBeyond, ": what lies beyond the 640 x 480 screen is not drawn"},
        {"10.5", "10.5", std::string(": the picture is 672 x 462") + kBeyond, ": what lies beyond the 640 x 480 screen is not drawn"},
    };
    editor::Start start;
    start.save_file = "cat.bas";
    for (const Case& c : cases) {
        for (const session::Place place : {session::Place::Folder, session::Place::Downloads}) {
            Session session("ulpa", editor::record);
            if (place == session::Place::Folder)
                session.edit("cat.bas", true);
            else
                session.edit_download("cat.bas");
            const std::string save = std::string("key s\npass\ntype ") + c.answer + "\nkey Enter\npass\n";
            const std::string script = c.answer[0] ? save : "key s\npass\nkey Enter\npass\n";
            const Outcome r = run_session(script + move(300, 300, 0, 2) + kEndKey, session, start);
            ASSERT_EQ(r.exit_code, 0) << c.answer;
            const std::string line2 = std::string("pistekoko =") + (c.size[0] == '-' ? "" : " ") + c.size + " \r\n";
            ASSERT_NE(read_file("cat.bas").find(line2), std::string::npos) << c.answer;
            const std::string bytes = std::to_string(std::filesystem::file_size("cat.bas"));
            const std::string size = std::string("with the point size ") + c.size;
            if (place == session::Place::Folder)
                EXPECT_EQ(session.saved_notice(), "saved " + std::filesystem::canonical("cat.bas").string() + " (" +
                                                      bytes + " bytes) " + size + c.warning)
                    << c.answer;
            else
                EXPECT_EQ(session.saved_notice(), "Saved cat.bas (" + bytes + " bytes) " + size +
                                                      " to the browser's downloads at " + session.saved_at() +
                                                      c.warning + ".")
                    << c.answer;
            EXPECT_EQ(session.title(), "cat.bas \u2014 saved " + std::string(session.saved_at()) + ", point size " +
                                           c.size + c.shortly + " \u2014 ulpa")
                << c.answer;
            std::filesystem::remove("cat.bas");
        }
    }
}

// The page starts the editor again in one process, with a session for each
// run: a new session takes nothing of the runs before it for its own.
TEST(SessionRuns, ANewRunStartsUnmarkedAndUnsaved) {
    TempDir dir;
    editor::Start start;
    start.save_file = "cat.bas";
    {
        Session first("ulpa", editor::record);
        first.edit("cat.bas", false);
        ASSERT_EQ(run_session(red_on_the_cell() + kSave + red_on_the_cell() + kEndKey, first, start).exit_code, 0);
    }
    Session second("ulpa", editor::record);
    second.edit("cat.bas", false);
    const Outcome r = run_session(move(300, 300, 0, 3) + kEndKey, second, start);
    EXPECT_EQ(r.events, (std::vector<std::string>{kOpened, "ending"}));
    EXPECT_FALSE(second.has_saved());
    EXPECT_FALSE(second.differs());
}

// Before edit() the title is the program alone, as for a host that edits nothing.
TEST(SessionTitle, WithoutAFileIsTheProgramsName) {
    Session session("ulpa-view", editor::record);
    EXPECT_STREQ(session.title(), "ulpa-view");
    EXPECT_FALSE(session.look().title);
}

}  // namespace
}  // namespace ulpa::test
