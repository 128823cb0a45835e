// Recorded sessions as ulpa-sim scripts: how keys and file names are written
// so that every one reads back as it was, the header and the close that a
// recording adds to the script language, and sessions recorded in the window
// and on the page (tests/data/recordings), each replayed to its final shot.
#include <gtest/gtest.h>
#include <png.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "hosts/image.h"
#include "hosts/input_queue.h"
#include "hosts/recorder.h"
#include "hosts/script_text.h"
#include "hosts/sim/script.h"
#include "hosts/web/web_host.h"
#include "machine/keys.h"
#include "picture/writer.h"
#include "runtime/pc.h"
#include "runtime/program.h"
#include "session/options.h"
#include "session/start.h"
#include "tests/harness.h"

namespace ulpa::test {
namespace {

using ScriptCommand = hosts::sim::Command;
using machine::KeyPair;

// The commands of a script, or the first error as "line N: message".
std::vector<ScriptCommand> parse_all(const std::string& text, std::string& error) {
    std::istringstream in(text);
    hosts::sim::ScriptInput input(in);
    std::optional<hosts::sim::ScriptError> bad;
    std::vector<ScriptCommand> out;
    while (const ScriptCommand* c = hosts::sim::parse_script(input, bad)) out.push_back(*c);
    if (bad) error = "line " + std::to_string(bad->line) + ": " + bad->message;
    return out;
}

TEST(Recording, EveryKeyPairReadsBackAsItWasTyped) {
    const KeyPair pairs[] = {
        {27, 1},   {13, 28},  {8, 14},   {0, 72},   {0, 134},  {3, 46},  {0, 0},    // named keys
        {'a', 30}, {'A', 30}, {'#', 4},  {0x84, 40}, {'\\', 43},                   // characters
        {26, 44},  {25, 21},  {0, 45},   {224, 72}, {'a', 0},  {'5', 76},          // Ctrl+Z, Ctrl+Y, Alt+X, grey Up, ...
        {0x84, 0}, {32, 0},   {255, 0},  {127, 14}, {224, 0},  {10, 28},           // ... pairs no name gives
    };
    for (KeyPair k : pairs) {
        const std::string line = hosts::script_key(k);
        std::string error;
        const auto commands = parse_all(line + "\n", error);
        ASSERT_EQ(error, "") << line;
        ASSERT_EQ(commands.size(), 1u) << line;
        ASSERT_EQ(commands[0].keys.size(), 1u) << line;
        EXPECT_EQ(commands[0].keys[0], k) << line << " reads back as " << int(commands[0].keys[0].ch) << " "
                                          << int(commands[0].keys[0].scan);
    }
    EXPECT_EQ(hosts::script_key({27, 1}), "key Esc");
    EXPECT_EQ(hosts::script_key({'a', 30}), "key a");
    EXPECT_EQ(hosts::script_key({26, 44}), "key Ctrl+Z");
    EXPECT_EQ(hosts::script_key({10, 28}), "key code 10 28");
}

TEST(Recording, EveryFileNameReadsBackWholeFromOneLine) {
    const std::string names[] = {
        "cat.bas", "my pic.bas", "pictures/cat.bas", " lead.bas", "trail.bas  ", "a\\b.bas", "\\x41.bas",
        "two\nlines.bas", "cr\r", "tab\t.bas", std::string("nul\0.bas", 8), "\xff\xfe.bas", "k\xc3\xa4t.bas",
        "#not a comment", "open", "\xe2\x80\x8b" "hidden.bas",
    };
    for (const std::string& name : names) {
        const std::string text = hosts::script_file_name(name);
        EXPECT_EQ(text.find_first_of("\n\r"), std::string::npos) << text;
        std::string error;
        const auto commands = parse_all("open " + text + "\nkey Esc\n", error);
        ASSERT_EQ(error, "") << text;
        ASSERT_EQ(commands.size(), 2u) << text;
        EXPECT_EQ(commands[0].kind, ScriptCommand::Kind::Header);
        EXPECT_EQ(commands[0].option, &session::option(session::OptionId::Open));
        EXPECT_EQ(commands[0].file, name) << text;
    }
    EXPECT_EQ(hosts::script_file_name("my pic\\1.bas"), "my pic\\\\1.bas");
    EXPECT_EQ(hosts::script_file_name(" a "), "\\x20a\\x20");
}

TEST(Recording, TheHeaderCommandsAreCheckedLikeEveryCommand) {
    const struct {
        const char* script;
        const char* error;
    } cases[] = {
        {"# a comment first\n\nopen cat.bas\npass\n", ""},
        {"mouse 1 1\nopen cat.bas\n", "line 2: open belongs to the script's header: it must come before every other command"},
        {"open\n", "line 1: open needs a file name"},
        {"open a\\zy\n", "line 1: open: a backslash in the file name must start \\\\ or \\xNN"},
        {"open a\\x4\n", "line 1: open: a backslash in the file name must start \\\\ or \\xNN"},
        {"new\n", "line 1: new needs a file name"},
        {"new pics/dog.bas\nundo\nkey Esc\n", ""},
        {"close\n", ""},
        {"close now\n", "line 1: close takes nothing"},
        {"undo\nmouse 1 1\n", ""},
        {"# a comment\nopen cat.bas\nundo\npass\n", ""},
        {"undo\nopen cat.bas\n", ""},
        {"mouse 1 1\nundo\n", "line 2: undo belongs to the script's header: it must come before every other command"},
        {"undo now\n", "line 1: undo takes nothing"},
    };
    for (const auto& c : cases) {
        std::string error;
        parse_all(c.script, error);
        EXPECT_EQ(error, c.error) << c.script;
    }
}

// The recorder's script for what a host hands over, read as ulpa-sim reads it.
TEST(Recording, PassesAreCountedBetweenWhatWasHandedOver) {
    hosts::TextScript text;
    session::Options options;
    options.picture = session::PictureFile{"my cat.bas"};
    hosts::Recorder r(text, "ulpa 9.9", options);
    r.pass();
    r.pass();
    r.mouse({100, 100, 1});
    r.pass();
    r.mouse({100, 100, 1});  // no change: no line
    r.pass();
    r.key({'s', 31});
    r.pass();
    r.flush();
    r.key({'5', 6});  // at the prompt: no pass between
    r.key({13, 28});
    r.pass();
    r.close();
    r.key({27, 1});  // nothing after the close
    r.pass();
    r.flush();
    EXPECT_EQ(text.text(),
              "# recorded by ulpa 9.9; replay it with ulpa-sim\n"
              "open my cat.bas\n"
              "pass 2\nmouse 100 100 1\npass 2\nkey s\npass\nkey 5\nkey Enter\npass\nclose\n");
}

// However long the wait, the recording's pass lines stay within what a line
// may grant, and add up to every pass taken.
TEST(Recording, ALongWaitIsWrittenOnLinesThatReadBack) {
    for (const long long n : {hosts::kMostPasses, hosts::kMostPasses + 1, 2 * hosts::kMostPasses + 7}) {
        hosts::TextScript text;
        hosts::Recorder r(text, "test", session::Options{});
        for (long long i = 0; i < n; ++i) r.pass();
        r.key({27, 1});
        std::string error;
        long long granted = 0;
        for (const ScriptCommand& c : parse_all(text.text(), error))
            if (c.kind == ScriptCommand::Kind::Pass) granted += c.count;
        EXPECT_EQ(error, "") << n;
        EXPECT_EQ(granted, n);
    }
}

// The header says how the session started, from the table's rows: the
// picture opened, or a new one by name, and undo.
TEST(Recording, TheHeaderSaysHowTheSessionStarted) {
    const struct {
        std::optional<session::PictureFile> picture;
        bool undo;
        const char* header;
    } cases[] = {
        {std::nullopt, false, ""},
        {std::nullopt, true, "undo\n"},
        {session::PictureFile{"cat.bas"}, true, "open cat.bas\nundo\n"},
        {session::PictureFile{"pics/my dog.bas", true}, false, "new pics/my dog.bas\n"},
        {session::PictureFile{" odd\n.bas", true}, true, "new \\x20odd\\x0a.bas\nundo\n"},
    };
    for (const auto& c : cases) {
        session::Options options;
        options.picture = c.picture;
        options.undo = c.undo;
        options.record = "not in the header.sim";
        hosts::TextScript text;
        hosts::Recorder r(text, "ulpa 9.9", options);
        r.flush();
        const std::string expected = std::string("# recorded by ulpa 9.9; replay it with ulpa-sim\n") + c.header;
        EXPECT_EQ(text.text(), expected);

        // Read back by ulpa-sim into the options it runs with.
        std::istringstream in(text.text() + "key Esc\n");
        hosts::sim::ScriptInput input(in);
        std::optional<hosts::sim::ScriptError> bad;
        session::Options replay;
        hosts::sim::read_header(input, replay, bad);
        EXPECT_FALSE(bad) << expected;
        EXPECT_EQ(replay.undo, c.undo) << expected;
        ASSERT_EQ(replay.picture.has_value(), c.picture.has_value()) << expected;
        if (c.picture) {
            EXPECT_EQ(replay.picture->path, c.picture->path);
            EXPECT_EQ(replay.picture->fresh, c.picture->fresh);
        }
        // The first command after the header is held for the program.
        EXPECT_TRUE(input.held) << expected;
        EXPECT_EQ(input.command.kind, ScriptCommand::Kind::Key) << expected;
    }
}

// A header line is an option said again: a value given twice, by the command
// line and the header or twice in the header, is refused, a flag is not.
TEST(Recording, TheHeaderTakesItsOptionsAsTheCommandLineDoes) {
    const struct {
        std::optional<session::OptionId> on_command_line;  // given "x.bas" or nothing
        const char* script;
        const char* error;
    } cases[] = {
        {std::nullopt, "open a.bas\nopen b.bas\n", "line 2: open given twice"},
        {std::nullopt, "new a.bas\nopen b.bas\n", "line 2: open cannot be given with new"},
        {session::OptionId::Open, "open a.bas\n", "line 1: the script's header gives open; --open cannot be given with it"},
        {session::OptionId::Open, "# c\nnew a.bas\n", "line 2: the script's header gives new; --open cannot be given with it"},
        {session::OptionId::Undo, "undo\nundo\nkey Esc\n", ""},
        {session::OptionId::Open, "undo\nkey Esc\n", ""},
    };
    for (const auto& c : cases) {
        session::Options options;
        std::string message;
        if (c.on_command_line) {
            const session::OptionRow& row = session::option(*c.on_command_line);
            ASSERT_TRUE(session::give_option(options, row, row.argument.empty() ? "" : "x.bas",
                                             session::Options::kOnCommandLine, "--" + std::string(row.name), message));
        }
        std::istringstream in(c.script);
        hosts::sim::ScriptInput input(in);
        std::optional<hosts::sim::ScriptError> bad;
        hosts::sim::read_header(input, options, bad);
        const std::string error = bad ? "line " + std::to_string(bad->line) + ": " + bad->message : "";
        EXPECT_EQ(error, c.error) << c.script;
    }
}

// A host's queue notes what it hands the machine, and only that.
TEST(Recording, TheQueueNotesWhatReachesTheMachine) {
    hosts::TextScript text;
    hosts::Recorder r(text, "test", session::Options{});
    hosts::InputQueue q;
    q.record_to(&r);
    q.mouse({5, 6, 0});
    q.key({'s', 31});
    q.mouse({7, 8, 1});
    auto run = run_in_graphics_mode([&] {
        auto& pc = runtime::pc();
        hosts::MouseState sample;
        q.take(pc, sample);
        r.pass();
        q.collapse(pc);
        r.flush();
    });
    EXPECT_EQ(text.text(), "# recorded by test; replay it with ulpa-sim\nmouse 5 6 0\nkey s\npass\n");
}

// ulpa-sim with a recording's header and its close.
TEST(Recording, TheHeaderOpensThePictureAndCloseEndsTheProgram) {
    TempDir dir;
    // Saved once on the black canvas: a picture to open.
    ASSERT_EQ(run_sim_binary("script.txt", "mouse 165 20 1\npass 2\nmouse 100 100 1\npass 2\nmouse 100 100 0\npass\n"
                                           "key s\npass\ntype 5\nkey Enter\npass 2\nkey Esc\npass\n").exit_code, 0);
    std::filesystem::rename("ulpa.bas", "a b.bas");
    const std::string picture = read_file("a b.bas");

    // Opened by the header, painted on, saved back: a red cell more.
    const std::string session = "# recorded\nopen a\\x20" "b.bas\nmouse 300 300 1\npass 2\nmouse 300 300 0\npass\nkey s\npass\n"
                                "type 5\nkey Enter\npass 2\nkey Esc\npass\n";
    Command run = run_sim_binary("script.txt", session);
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_TRUE(read_file("a b.bas") != picture) << "the picture was not saved back";
    EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"a b.bas", "script.txt"}));

    put_file("a b.bas", picture);
    run = run_sim_binary("--open 'a b.bas' script.txt", session);
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_NE(run.err.find("--open cannot be given with it"), std::string::npos) << run.err;
    // As --open takes it: a name not there yet is a new picture, one in a
    // folder that is not there is refused, naming the line that gave it.
    run = run_sim_binary("script.txt", "# a comment\nopen no/missing.bas\nkey Esc\npass\n");
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_EQ(run.err, "ulpa-sim: script.txt: line 2: no/missing.bas: no such file, nor a folder no to make it in\n");
    run = run_sim_binary("script.txt", "open missing.bas\nkey s\npass\ntype 5\nkey Enter\npass 2\nkey Esc\npass\n");
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(read_file("missing.bas"), picture::picture_program(picture::Canvas{}, 5));
    std::filesystem::remove("missing.bas");
    // From standard input the header is read before the program starts too.
    run = run_command("printf 'open a b.bas\\ndump d.txt\\nkey Esc\\npass\\n' | " + std::string(ULPA_SIM_BINARY) + " -");
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(read_file("d.txt").substr(641 * 100 + 100, 1), "4");  // the red cell of the picture
    EXPECT_TRUE(read_file("a b.bas") == picture) << "the picture changed";

    // close at the prompt: the program ends there, as the window's close
    // button ends it, and saves nothing; what follows is not run.
    run = run_sim_binary("script.txt", "key s\npass\ntype 7\nclose\ndump never.txt\n");
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_FALSE(std::filesystem::exists("ulpa.bas"));
    EXPECT_FALSE(std::filesystem::exists("never.txt"));
    // close in the loop, with a button held: the same end as the window's.
    run = run_sim_binary("--final-dump f.txt script.txt", "mouse 300 300 1\npass 2\nclose\n");
    EXPECT_EQ(run.exit_code, 0) << run.err;
}

// A page that hands the host one user action at each of the program's waits,
// and keeps what the host offers to download.
class ActingPage : public hosts::web::Page {
public:
    void present(const hosts::web::Frame&, std::span<const machine::Rect>) override {}
    void wait_for_input() override {
        if (acts.empty()) return;
        auto act = std::move(acts.front());
        acts.pop_front();
        act();
    }
    void blank() override {}
    void offer_download(std::string_view name, std::span<const std::uint8_t> bytes) override {
        downloads.emplace_back(std::string(name), std::string(bytes.begin(), bytes.end()));
    }
    void beep() override {}

    std::deque<std::function<void()>> acts;
    std::vector<std::pair<std::string, std::string>> downloads;
};

// A session on a new picture in a folder, with undo: a stroke saved, then
// undone. Its recording replays in a folder without that folder to the same
// file, and in the folder of the session after the save to the same last
// screen: a header that opened the saved picture instead would bring the
// undone stroke back.
TEST(Recording, ANewPictureReplaysAnywhereToTheSameFileAndScreen) {
    TempDir dir;
    session::Options options;
    options.picture = session::PictureFile{"pics/dog.bas", true};
    options.undo = true;
    hosts::TextScript text;
    ActingPage page;
    hosts::web::WebHost host(page);
    hosts::Recorder recorder(text, "test", options);
    host.record_to(&recorder);
    const auto mouse = [&](int x, int y, std::uint16_t b) { page.acts.push_back([&host, x, y, b] { host.mouse({x, y, b}); }); };
    const auto key = [&](KeyPair k) { page.acts.push_back([&host, k] { host.key(k); }); };
    mouse(165, 20, 1);  // colour 4
    mouse(165, 20, 0);
    mouse(100, 100, 1);  // a stroke of two cells
    mouse(110, 100, 1);
    mouse(110, 100, 0);
    for (KeyPair k : {KeyPair{'s', 31}, KeyPair{'5', 6}, KeyPair{13, 28}, KeyPair{26, 44}}) key(k);  // saved, undone
    mouse(300, 300, 0);
    key({27, 1});
    machine::Machine pc(host);
    pc.set_video_mode(machine::kTextMode);
    ASSERT_EQ(editor::run(pc, session::editor_start(options, std::nullopt)), 0);
    ASSERT_TRUE(page.acts.empty());
    ASSERT_EQ(page.downloads.size(), 1u);
    const auto& [saved_name, saved] = page.downloads.front();
    EXPECT_EQ(saved_name, "pics/dog.bas");
    std::string error;
    ASSERT_TRUE(hosts::write_dump("window.txt", machine::video(pc), error)) << error;
    const std::string last_screen = read_file("window.txt");
    ASSERT_EQ(last_screen[100 * 641 + 105], '0') << "the stroke is not undone";
    recorder.flush();
    ASSERT_EQ(text.text().substr(0, text.text().find("mouse")),
              "# recorded by test; replay it with ulpa-sim\nnew pics/dog.bas\nundo\n");

    const auto replay = [&](const std::string& script) {
        put_file("s.sim", script);
        return run_command(std::string(ULPA_SIM_BINARY) + " --final-dump final.txt s.sim");
    };
    {
        TempDir clean;
        const Command run = replay(text.text());
        EXPECT_EQ(run.exit_code, 0) << run.err;
        EXPECT_EQ(read_file("pics/dog.bas"), saved);
        EXPECT_EQ(read_file("final.txt"), last_screen);
        EXPECT_EQ(names_in("."), (std::vector<std::string>{"final.txt", "pics", "s.sim"}));
    }
    for (const char* header : {"new ", "open "}) {
        TempDir first;  // the session's folder, after its save
        std::filesystem::create_directory("pics");
        put_file("pics/dog.bas", saved);
        std::string script = text.text();
        script.replace(script.find("new "), 4, header);
        const Command run = replay(script);
        EXPECT_EQ(run.exit_code, 0) << header << run.err;
        EXPECT_EQ(read_file("pics/dog.bas"), saved) << header;
        // Opened, the saved picture holds the stroke already: painted again
        // it changes nothing, so there is nothing to undo and it stays.
        EXPECT_EQ(read_file("final.txt") == last_screen, std::string(header) == "new ") << header;
    }
}

// The shot as colour indices, read through the palette the editor keeps.
std::string png_as_dump(const std::filesystem::path& path) {
    static constexpr unsigned kPalette[16] = {0x000000, 0x0000aa, 0x00aa00, 0x00aaaa, 0xaa0000, 0xaa00aa,
                                              0xaa5500, 0xaaaaaa, 0x555555, 0x5555ff, 0x55ff55, 0x55ffff,
                                              0xff5555, 0xff55ff, 0xffff55, 0xffffff};
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return "unreadable";
    image.format = PNG_FORMAT_RGB;
    std::vector<png_byte> rgb(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return "unreadable";
    std::string out;
    for (std::size_t i = 0; i + 2 < rgb.size(); i += 3) {
        const unsigned c = unsigned(rgb[i]) << 16 | unsigned(rgb[i + 1]) << 8 | rgb[i + 2];
        int index = -1;
        for (int k = 0; k < 16; ++k)
            if (kPalette[k] == c) index = k;
        out += index < 0 ? '?' : "0123456789abcdef"[index];
        if ((i / 3) % 640 == 639) out += '\n';
    }
    return out;
}

TEST(Recording, RecordedSessionsReplayToTheirFinalShot) {
    const std::filesystem::path fixtures = std::filesystem::path(ULPA_TEST_DATA) / "recordings";
    int replayed = 0;
    for (const auto& entry : std::filesystem::directory_iterator(fixtures)) {
        SCOPED_TRACE(entry.path().filename().string());
        TempDir dir;
        for (const auto& file : std::filesystem::directory_iterator(entry.path()))
            if (file.path().filename() != "final.png") std::filesystem::copy(file.path(), dir.path());
        const Command run = run_command(std::string(ULPA_SIM_BINARY) + " --final-dump final.txt session.txt");
        EXPECT_EQ(run.exit_code, 0) << run.err;
        EXPECT_EQ(read_file("final.txt"), png_as_dump(entry.path() / "final.png"));
        ++replayed;
    }
    EXPECT_GE(replayed, 3);
}

}  // namespace
}  // namespace ulpa::test
