// Recoveries on the disk: where they go, what they are named, how they are
// written (owner-only, in a private folder, never through a link) and read
// back, and every recovery that is refused and left as it was.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <regex>
#include <thread>

#include "hosts/recovery_files.h"
#include "picture/writer.h"
#include "tests/harness.h"

namespace ulpa::test {
namespace {

namespace fs = std::filesystem;

// A picture with one red cell, as a recovery holds it.
picture::Canvas red_cell() {
    picture::Canvas cells{};
    cells[6][10] = 4;
    return cells;
}

mode_t mode_of(const fs::path& p) {
    struct stat st {};
    EXPECT_EQ(::lstat(p.c_str(), &st), 0) << p;
    return st.st_mode & 07777;
}

// Sets an environment variable for the life of the object.
class Env {
public:
    Env(const char* name, const char* value) : name_(name) {
        if (const char* was = std::getenv(name)) was_ = was;
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~Env() {
        if (was_)
            ::setenv(name_, was_->c_str(), 1);
        else
            ::unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> was_;
};

TEST(RecoveryFolder, IsTheStateFolderOfTheBaseDirectoryRules) {
    struct Case {
        const char* state;
        const char* home;
        const char* folder;
    } cases[] = {
        {"/var/state", "/home/me", "/var/state/ulpa"},
        {"/var/state/", "/home/me", "/var/state/ulpa"},
        // Not absolute: passed over, as the rules say.
        {"state", "/home/me", "/home/me/.local/state/ulpa"},
        {"", "/home/me", "/home/me/.local/state/ulpa"},
        {nullptr, "/home/me", "/home/me/.local/state/ulpa"},
    };
    for (const Case& c : cases) {
        Env state("XDG_STATE_HOME", c.state), home("HOME", c.home);
        EXPECT_EQ(hosts::recovery_folder(), c.folder) << (c.state ? c.state : "(unset)");
    }
}

// Two pictures of one name in two folders never share a recovery; one file
// named two ways (a relative path, a path through a link) has one.
TEST(RecoveryNames, OnePictureOneNameWhateverItIsCalled) {
    TempDir dir;
    fs::create_directories("a");
    fs::create_directories("b");
    fs::create_directory_symlink("a", "to-a");
    const std::string a = hosts::recovery_key("a/cat.bas"), b = hosts::recovery_key("b/cat.bas");
    EXPECT_EQ(a, (dir.path() / "a/cat.bas").string());
    EXPECT_NE(hosts::recovery_name(a), hosts::recovery_name(b));
    EXPECT_EQ(hosts::recovery_key("to-a/cat.bas"), a);
    EXPECT_EQ(hosts::recovery_key("b/../a/./cat.bas"), a);
    EXPECT_EQ(hosts::recovery_key(a), a);
    const std::string name = hosts::recovery_name(a);
    EXPECT_TRUE(name.starts_with("cat.bas.") && name.ends_with(".bas") && name.size() == 8 + 16 + 4) << name;
    // A last part too long for a name of its own is cut, the hash kept.
    const std::string long_key = "/x/" + std::string(300, 'n');
    EXPECT_LE(hosts::recovery_name(long_key).size(), 255u - 30u);
}

// Written owner-only into a folder made owner-only, with its key file; read
// back whole; dropped with its key.
TEST(RecoveryStore, KeepsAPrivateCopyAndDropsIt) {
    TempDir dir;
    const std::string folder = (dir.path() / "state/ulpa").string();
    const std::string key = hosts::recovery_key("cat.bas");
    hosts::RecoveryFiles store(folder, key);
    const std::string program = picture::picture_program(red_cell(), 10);
    std::string why;
    ASSERT_TRUE(store.keep(program, why)) << why;
    EXPECT_EQ(mode_of(dir.path() / "state"), 0700u);
    EXPECT_EQ(mode_of(folder), 0700u);
    EXPECT_EQ(mode_of(store.path()), 0600u);
    EXPECT_EQ(read_file(store.path()), program);
    const std::string key_file = store.path().substr(0, store.path().size() - 4) + ".path";
    EXPECT_EQ(read_file(key_file), key);
    EXPECT_EQ(mode_of(key_file), 0600u);
    // Nothing else is left in the folder: no temporary names.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 2);

    hosts::Recovered back;
    ASSERT_EQ(hosts::read_recovery(folder, key, back, why), hosts::Found::Read) << why;
    EXPECT_EQ(back.program.colours, red_cell());
    EXPECT_EQ(back.key, key);
    EXPECT_EQ(back.path, store.path());

    store.drop();
    EXPECT_FALSE(fs::exists(store.path()));
    EXPECT_FALSE(fs::exists(key_file));
    EXPECT_EQ(hosts::read_recovery(folder, key, back, why), hosts::Found::None);
}

// A link where the recovery goes is not followed: the write is refused and
// what it leads to keeps its bytes.
TEST(RecoveryStore, NeverWritesThroughALink) {
    TempDir dir;
    const std::string folder = (dir.path() / "ulpa").string();
    fs::create_directory(folder);
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace);
    const std::string key = hosts::recovery_key("cat.bas");
    put_file("elsewhere.txt", "mine");
    fs::create_symlink(dir.path() / "elsewhere.txt", folder + "/" + hosts::recovery_name(key));
    hosts::RecoveryFiles store(folder, key);
    std::string why;
    EXPECT_FALSE(store.keep(picture::picture_program(red_cell(), 10), why));
    EXPECT_NE(why.find(hosts::recovery_name(key)), std::string::npos) << why;
    EXPECT_EQ(read_file("elsewhere.txt"), "mine");
}

// A folder that others can write to holds nothing of the user's: nothing
// is written there.
TEST(RecoveryStore, RefusesAFolderOthersCanWrite) {
    TempDir dir;
    fs::create_directory("ulpa");
    fs::permissions("ulpa", fs::perms::owner_all | fs::perms::group_all, fs::perm_options::replace);
    hosts::RecoveryFiles store((dir.path() / "ulpa").string(), hosts::recovery_key("cat.bas"));
    std::string why;
    EXPECT_FALSE(store.keep(picture::picture_program(red_cell(), 10), why));
    EXPECT_NE(why.find("others can write"), std::string::npos) << why;
    EXPECT_TRUE(fs::is_empty("ulpa"));
}

struct RefusedCase {
    const char* name;
    // Makes the fixture from a good recovery in `folder` at `path`.
    void (*make)(const fs::path& folder, const fs::path& path);
    const char* why;  // in the refusal
    bool needs_root = false;
};

void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

class RecoveryRefusal : public testing::TestWithParam<RefusedCase> {};

// What the fixture leaves at the path: its kind and bytes, or a link's target.
std::string what_is_at(const fs::path& p) {
    struct stat st {};
    if (::lstat(p.c_str(), &st) != 0) return "nothing";
    if (S_ISLNK(st.st_mode)) return "link to " + fs::read_symlink(p).string();
    if (!S_ISREG(st.st_mode)) return "mode " + std::to_string(st.st_mode);
    return std::to_string(st.st_uid) + " " + std::to_string(st.st_mode & 07777) + " " + read_file(p);
}

TEST_P(RecoveryRefusal, LeavesItAsItWas) {
    const RefusedCase& c = GetParam();
    if (c.needs_root && ::geteuid() != 0) GTEST_SKIP() << "only root can give a file to another user";
    TempDir dir;
    const fs::path folder = dir.path() / "ulpa";
    const std::string key = hosts::recovery_key("cat.bas");
    hosts::RecoveryFiles store(folder.string(), key);
    std::string why;
    ASSERT_TRUE(store.keep(picture::picture_program(red_cell(), 10), why)) << why;
    const fs::path path = store.path();
    c.make(folder, path);
    const std::string before = what_is_at(path), folder_mode = std::to_string(mode_of(folder));

    hosts::Recovered back;
    EXPECT_EQ(hosts::read_recovery(folder.string(), key, back, why), hosts::Found::Refused);
    EXPECT_NE(why.find(c.why), std::string::npos) << why;
    EXPECT_EQ(what_is_at(path), before);
    EXPECT_EQ(std::to_string(mode_of(folder)), folder_mode);
    // Nor does it count as a picture left unsaved.
    const std::string name = c.name;
    if (name != "ADamagedOne" && name != "AnotherPicturesKey" && name != "ATruncatedOne") {
        EXPECT_FALSE(hosts::newer_recovery(folder.string(), key, "cat.bas"));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Recoveries, RecoveryRefusal,
    testing::Values(
        RefusedCase{"ALink",
                    [](const fs::path&, const fs::path& path) {
                        fs::rename(path, "good.bas");
                        fs::create_symlink(fs::current_path() / "good.bas", path);
                    },
                    "a link"},
        RefusedCase{"AnotherUsers",
                    [](const fs::path&, const fs::path& path) { ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0); },
                    "another user's file", true},
        RefusedCase{"ATruncatedOne",
                    [](const fs::path&, const fs::path& path) { fs::resize_file(path, fs::file_size(path) / 2); },
                    "damaged"},
        RefusedCase{"ADamagedOne",
                    [](const fs::path&, const fs::path& path) {
                        std::string text = read_file(path);
                        text[text.size() - 5] = 'x';
                        put_file(path, text);
                    },
                    "damaged, not a whole picture program: line 53"},
        RefusedCase{"NotARegularFile",
                    [](const fs::path&, const fs::path& path) {
                        fs::remove(path);
                        ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
                    },
                    "not a regular file"},
        RefusedCase{"InAFolderOthersCanWrite",
                    [](const fs::path& folder, const fs::path&) {
                        fs::permissions(folder, fs::perms::owner_all | fs::perms::others_write | fs::perms::others_exec,
                                        fs::perm_options::replace);
                    },
                    "others can write"},
        RefusedCase{"InAnotherUsersFolder",
                    [](const fs::path& folder, const fs::path&) { ASSERT_EQ(::chown(folder.c_str(), 65534, 65534), 0); },
                    "another user's", true},
        // The rare other picture whose path has the same hash.
        RefusedCase{"AnotherPicturesKey",
                    [](const fs::path&, const fs::path& path) {
                        const std::string p = path.string();
                        put_file(p.substr(0, p.size() - 4) + ".path", "/elsewhere/cat.bas");
                    },
                    "the recovery of /elsewhere/cat.bas"}),
    [](const testing::TestParamInfo<RefusedCase>& i) { return std::string(i.param.name); });

// A recovery counts as left unsaved while it is newer than its file.
TEST(NewerRecovery, OnlyWhileNewerThanTheFile) {
    TempDir dir;
    const std::string folder = (dir.path() / "ulpa").string();
    const std::string key = hosts::recovery_key("cat.bas");
    hosts::RecoveryFiles store(folder, key);
    std::string why;
    EXPECT_FALSE(hosts::newer_recovery(folder, key, "cat.bas"));  // none at all
    ASSERT_TRUE(store.keep(picture::picture_program(red_cell(), 10), why)) << why;
    EXPECT_TRUE(hosts::newer_recovery(folder, key, "cat.bas"));  // the file is not there
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    put_file("cat.bas", picture::picture_program(picture::Canvas{}, 10));
    EXPECT_FALSE(hosts::newer_recovery(folder, key, "cat.bas"));  // saved since, by someone
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(store.keep(picture::picture_program(red_cell(), 5), why)) << why;
    EXPECT_TRUE(hosts::newer_recovery(folder, key, "cat.bas"));
}

// The list: newest first, each with the picture it belongs to, and the ones
// that cannot be recovered with the reason.
TEST(RecoveryList, NewestFirstWithTheirPicturesAndRefusals) {
    TempDir dir;
    const std::string folder = (dir.path() / "ulpa").string();
    std::vector<hosts::Listed> listed;
    std::string why;
    ASSERT_TRUE(hosts::list_recoveries(folder, listed, why)) << why;  // no folder: none
    EXPECT_TRUE(listed.empty());
    fs::create_directories("one");
    fs::create_directories("two");
    std::vector<std::string> keys;
    for (const char* file : {"one/cat.bas", "two/cat.bas", "two/dog.bas"}) {
        keys.push_back(hosts::recovery_key(file));
        hosts::RecoveryFiles store(folder, keys.back());
        ASSERT_TRUE(store.keep(picture::picture_program(red_cell(), 10), why)) << why;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    fs::resize_file(folder + "/" + hosts::recovery_name(keys[1]), 100);
    ASSERT_TRUE(hosts::list_recoveries(folder, listed, why)) << why;
    ASSERT_EQ(listed.size(), 3u);
    EXPECT_EQ(listed[0].recovery.key, keys[1]);  // the truncation made it the newest
    EXPECT_NE(listed[0].refusal.find("damaged"), std::string::npos) << listed[0].refusal;
    EXPECT_EQ(listed[1].recovery.key, keys[2]);
    EXPECT_EQ(listed[1].refusal, "");
    EXPECT_EQ(listed[2].recovery.key, keys[0]);
    EXPECT_EQ(listed[2].recovery.program.colours, red_cell());
}

// ulpa-sim keeps a recovery only when asked, in the folder it is given; the
// recovery is the very file a save with the point size 10 writes, and the
// viewer and the converter read it as they read that.
TEST(SimRecovery, KeptOnlyWhenAskedAndReadAsAnyPictureProgram) {
    TempDir dir;
    const std::string strokes = paint_at(4, 105, 105) + paint_at(1, 305, 305);
    const std::string end = "key Esc\npass\n";
    const Command plain = run_sim_binary("script.txt", strokes + end, "XDG_STATE_HOME=\"$PWD/state\" ");
    EXPECT_EQ(plain.exit_code, 0);
    EXPECT_EQ(plain.err, "");
    EXPECT_EQ(std::distance(fs::directory_iterator("."), fs::directory_iterator()), 1);  // the script alone

    const Command kept = run_sim_binary("--recovery-dir kept script.txt", strokes + end);
    EXPECT_EQ(kept.exit_code, 0);
    const std::string name = "kept/" + hosts::recovery_name(hosts::recovery_key("ulpa.bas"));
    EXPECT_EQ(kept.err, "ulpa-sim: the picture was not saved to " + (dir.path() / "ulpa.bas").string() +
                            "; its recovery is " + name + "\n");
    EXPECT_EQ(mode_of("kept"), 0700u);
    ASSERT_TRUE(fs::exists(name));

    // Saved with 10, the same strokes make the same file.
    const Command saved = run_sim_binary("--recovery-dir saved script.txt",
                                         strokes + "key s\npass\ntype 10\nkey Enter\npass\n" + end);
    EXPECT_EQ(saved.exit_code, 0);
    EXPECT_EQ(saved.err, "");
    EXPECT_EQ(read_file(name), read_file("ulpa.bas"));
    EXPECT_TRUE(fs::is_empty("saved"));  // made by the first stroke, emptied by the save

    const Command viewed = run_command(std::string(ULPA_VIEW_BINARY) + " --check " + name);
    EXPECT_EQ(viewed.exit_code, 0) << viewed.err;
    const Command converted = run_command(std::string(ULPA_CONVERT_BINARY) + " " + name + " kept.png");
    EXPECT_EQ(converted.exit_code, 0) << converted.err;
    ASSERT_EQ(run_command(std::string(ULPA_CONVERT_BINARY) + " ulpa.bas saved.png").exit_code, 0);
    EXPECT_EQ(read_file("kept.png"), read_file("saved.png"));
}

}  // namespace
}  // namespace ulpa::test

#ifdef ULPA_WINDOW_BINARY
namespace ulpa::test {
namespace {

// The window's program with the state folder in the test's folder and no
// display: whatever is refused is refused before a window would open.
Command run_ulpa(const std::string& args) {
    return run_command("env -u DISPLAY -u WAYLAND_DISPLAY XDG_STATE_HOME=\"$PWD/state\" timeout 30 " +
                       std::string(ULPA_WINDOW_BINARY) + " " + args);
}

struct RecoverCase {
    const char* name;
    std::string args;
    // Makes the fixture from the good recovery of cat.bas at `path`.
    void (*make)(const fs::path& path);
    // "%D" stands for the test's folder, "%K" for cat.bas's full path, "%R"
    // for the recovery's.
    std::string err;
    int exit_code = 2;
};

void PrintTo(const RecoverCase& c, std::ostream* os) { *os << c.name; }

class RecoverCli : public testing::TestWithParam<RecoverCase> {};

TEST_P(RecoverCli, RefusesBeforeAnyWindowAndLeavesTheRecovery) {
    TempDir dir;
    const RecoverCase& c = GetParam();
    const std::string key = hosts::recovery_key("cat.bas");
    hosts::RecoveryFiles store((dir.path() / "state/ulpa").string(), key);
    std::string why;
    ASSERT_TRUE(store.keep(picture::picture_program(red_cell(), 10), why)) << why;
    c.make(store.path());
    const std::string before = what_is_at(store.path());
    const Command r = run_ulpa(c.args);
    EXPECT_EQ(r.exit_code, c.exit_code);
    EXPECT_EQ(r.out, "");
    std::string err = c.err;
    for (const auto& [mark, text] : {std::pair{"%D", dir.path().string()}, {"%K", key}, {"%R", store.path()}})
        for (std::size_t at; (at = err.find(mark)) != std::string::npos;) err.replace(at, 2, text);
    // Where a window was tried, the display's libraries may say more first.
    if (c.exit_code == 255)
        EXPECT_TRUE(r.err.ends_with(err)) << r.err;
    else
        EXPECT_EQ(r.err, err);
    EXPECT_EQ(what_is_at(store.path()), before);
    EXPECT_FALSE(fs::exists("cat.bas"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RecoverCli,
    testing::Values(
        RecoverCase{"NothingToRecover", "--recover dog.bas", [](const fs::path&) {},
                    "ulpa: nothing of %D/dog.bas was left unsaved to recover (ulpa --recover --list lists what there is)\n"},
        RecoverCase{"ALink", "--recover cat.bas",
                    [](const fs::path& path) {
                        fs::rename(path, "good.bas");
                        fs::create_symlink(fs::current_path() / "good.bas", path);
                    },
                    "ulpa: cannot recover %K: %R: a link, not a recovery written here\n"},
        RecoverCase{"ATruncatedOne", "--recover cat.bas",
                    [](const fs::path& path) { fs::resize_file(path, 3000); },
                    "ulpa: cannot recover %K: %R: damaged, not a whole picture program: line 24, column 26: expected "
                    "\",\" and 57 more colour codes (64 in a row), found the end of the file\n"},
        RecoverCase{"AFolderOthersCanWrite", "--recover cat.bas",
                    [](const fs::path& path) {
                        fs::permissions(path.parent_path(), fs::perms::others_write, fs::perm_options::add);
                    },
                    "ulpa: cannot recover %K: %D/state/ulpa: others can write to this folder, so what lies in it is not taken as yours\n"},
        // A good one is read, and the editor starts on it: here without a
        // display, so it ends at once, keeping the recovery as it was.
        RecoverCase{"AGoodOneWithoutADisplay", "--recover cat.bas", [](const fs::path&) {},
                    "ulpa: no display to open a window on (is DISPLAY set?)\n\r\nIllegal function call in line 0 of "
                    "module ULPA     at address 0F4B:2A1C\r\nulpa: the picture was not saved to %K; ulpa --recover %K "
                    "brings it back\n",
                    255},
        RecoverCase{"ListAlone", "--list", [](const fs::path&) {},
                    "ulpa: --list goes with --recover\nTry 'ulpa --help'.\n"},
        RecoverCase{"ListWithAFile", "--recover --list cat.bas", [](const fs::path&) {},
                    "ulpa: --recover --list takes no FILE\nTry 'ulpa --help'.\n"},
        RecoverCase{"WithoutRecovery", "--recover --no-recovery cat.bas", [](const fs::path&) {},
                    "ulpa: --recover cannot be given with --no-recovery\nTry 'ulpa --help'.\n"},
        RecoverCase{"Recorded", "--recover --record r.txt cat.bas", [](const fs::path&) {},
                    "ulpa: --record cannot be given with --recover: its replay could not start from the recovered "
                    "picture\nTry 'ulpa --help'.\n"}),
    [](const testing::TestParamInfo<RecoverCase>& i) { return std::string(i.param.name); });

// The list on standard output, newest first; one that cannot be recovered on
// standard error with the reason.
TEST(RecoverCli, ListsWhatCanBeRecoveredNewestFirst) {
    TempDir dir;
    fs::create_directories("pics");
    const std::string folder = (dir.path() / "state/ulpa").string();
    std::string why;
    for (const char* file : {"pics/old.bas", "cat.bas", "pics/new.bas"}) {
        hosts::RecoveryFiles store(folder, hosts::recovery_key(file));
        ASSERT_TRUE(store.keep(picture::picture_program(red_cell(), 10), why)) << why;
        if (std::string(file) == "cat.bas") fs::resize_file(store.path(), 10);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    const Command r = run_ulpa("--recover --list");
    EXPECT_EQ(r.exit_code, 0);
    const std::regex line("[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}  (new|old)\\.bas  in " +
                          (dir.path() / "pics").string() + "\n");
    const std::size_t cut = r.out.find('\n') + 1;
    EXPECT_TRUE(std::regex_match(r.out.substr(0, cut), line) && r.out.substr(0, cut).find("new.bas") != std::string::npos)
        << r.out;
    EXPECT_TRUE(std::regex_match(r.out.substr(cut), line) && r.out.find("old.bas", cut) != std::string::npos) << r.out;
    EXPECT_EQ(r.err.rfind("ulpa: cannot recover cat.bas in " + dir.path().string() + ": ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find("damaged"), std::string::npos) << r.err;

    fs::remove_all("state");
    const Command none = run_ulpa("--recover --list");
    EXPECT_EQ(none.exit_code, 0);
    EXPECT_EQ(none.out, "");
    EXPECT_EQ(none.err, "ulpa: nothing was left unsaved to recover in " + folder + "\n");
}

// Without its key file, a recovery still names its picture, by the name the
// recovery's own file keeps of it.
TEST(RecoverCli, ARecoveryWithoutItsKeyFileIsListedByItsPicturesName) {
    TempDir dir;
    fs::create_directories("pics");
    const std::string folder = (dir.path() / "state/ulpa").string();
    std::string why;
    hosts::RecoveryFiles store(folder, hosts::recovery_key("pics/lost.bas"));
    ASSERT_TRUE(store.keep(picture::picture_program(red_cell(), 10), why)) << why;
    const std::string key_file = store.path().substr(0, store.path().size() - 4) + ".path";
    ASSERT_TRUE(fs::remove(key_file)) << key_file;
    const Command r = run_ulpa("--recover --list");
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_NE(r.out.find("  lost.bas  in an unknown folder\n"), std::string::npos) << r.out << r.err;
}

}  // namespace
}  // namespace ulpa::test
#endif
