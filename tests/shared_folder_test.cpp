// Saves in a directory that other users may write in too (/tmp, a shared
// folder): nothing another user leaves or holds there makes a save fail, wait
// or lose anything, and the kernel's rules for such a directory hold for
// every file the programs write, root's included.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "machine/dos_errors.h"
#include "hosts/posix_files.h"
#include "tests/harness.h"

namespace ulpa::test {
namespace {

// --- what the other user does ------------------------------------------------

std::string failed(const std::string& what) { return what + ": " + std::strerror(errno); }

// Keeps `path` open with a lock of every kind on it that its reader may take.
std::string hold_locks(const char* path, int open_flags) {
    const int fd = ::open(path, open_flags | O_CLOEXEC);
    if (fd < 0) return failed(std::string("open ") + path);
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) return failed("flock");
    if (!(open_flags & O_DIRECTORY)) {
        struct flock l {};
        l.l_type = F_RDLCK;
        l.l_whence = SEEK_SET;
        if (::fcntl(fd, F_SETLK, &l) != 0) return failed("a read lock");
        const int other = ::open(path, O_RDONLY | O_CLOEXEC);
        if (other < 0 || ::fcntl(other, F_OFD_SETLK, &l) != 0) return failed("a read lock of the open file");
    }
    return "";  // the descriptors stay open until the user's process ends
}

enum class Kind { File, Link, Folder, Fifo };

// Puts a thing of `kind` at `path` before anyone else: a link leads to
// `link_to`, whatever is there is open to all.
std::string plant(Kind kind, const std::string& path, const std::string& link_to) {
    switch (kind) {
        case Kind::File: {
            const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
            if (fd < 0 || ::write(fd, "planted", 7) != 7 || ::fchmod(fd, 0666) != 0) return failed("file " + path);
            ::close(fd);
            return "";
        }
        case Kind::Link:
            return ::symlink(link_to.c_str(), path.c_str()) == 0 ? "" : failed("link " + path);
        case Kind::Folder:
            return ::mkdir(path.c_str(), 0777) == 0 && ::chmod(path.c_str(), 0777) == 0 ? "" : failed("folder " + path);
        case Kind::Fifo:
            return ::mkfifo(path.c_str(), 0666) == 0 && ::chmod(path.c_str(), 0666) == 0 ? "" : failed("FIFO " + path);
    }
    return "";
}

// What a directory holds, each name with what it is and, for a file, its bytes.
std::vector<std::string> contents(const std::string& dir) {
    std::vector<std::string> out;
    for (const std::string& name : names_in(dir)) {
        const std::string path = dir + "/" + name;
        const struct stat st = stat_of(path.c_str());
        std::string entry = name + " " + std::to_string(st.st_uid) + " ";
        if (S_ISLNK(st.st_mode))
            entry += "-> " + std::filesystem::read_symlink(path).string();
        else if (S_ISDIR(st.st_mode))
            entry += "folder";
        else if (S_ISFIFO(st.st_mode))
            entry += "FIFO";
        else
            entry += "'" + read_file(path) + "'";
        out.push_back(entry);
    }
    return out;
}

// The temporary names a save draws, in order, while a test has them.
std::uint64_t next_tag = 1;
std::uint64_t counted_tags() { return next_tag++; }

struct CountedTags {
    CountedTags() {
        next_tag = 1;
        hosts::ReplacementFile::draw_tags_from(counted_tags);
    }
    ~CountedTags() { hosts::ReplacementFile::draw_tags_from(nullptr); }
    CountedTags(const CountedTags&) = delete;
    CountedTags& operator=(const CountedTags&) = delete;
};

constexpr char kOldFixedName[] = ".ulpa.bas.ulpa-tmp";  // what saves once used, every time

// --- the table -------------------------------------------------------------

TEST(SharedFolder, NothingAnotherUserLeavesOrHoldsThereMakesASaveFailOrLoseAnything) {
    std::string why;
    auto intruder = other_user(why);
    if (!intruder) GTEST_SKIP() << why;
    const OtherUser plain_user{4251, 4251};  // the one saving, when it is not root
    const std::string picture = "shared/ulpa.bas";
    // The names the save will draw first, which the other user took before it.
    auto drawn = [](std::uint64_t tag) { return "shared/" + hosts::temporary_name("ulpa.bas", tag); };
    struct Case {
        const char* what;
        std::function<std::string()> act;  // as the other user
        bool own_leftover = false;         // a file that a killed save of the saver's left, which goes
    };
    const Case cases[] = {
        {"a lock on the folder", [] { return hold_locks("shared", O_RDONLY | O_DIRECTORY); }},
        {"locks on the picture", [] { return hold_locks("shared/ulpa.bas", O_RDONLY); }},
        {"the old fixed temporary name as a file",
         [] { return plant(Kind::File, std::string("shared/") + kOldFixedName, ""); }},
        {"the old fixed temporary name as a link",
         [] { return plant(Kind::Link, std::string("shared/") + kOldFixedName, "mine.bas"); }},
        {"the old fixed temporary name as a folder",
         [] { return plant(Kind::Folder, std::string("shared/") + kOldFixedName, ""); }},
        {"the old fixed temporary name as a FIFO",
         [] { return plant(Kind::Fifo, std::string("shared/") + kOldFixedName, ""); }},
        {"the save's own next names, as a file, a link, a folder and a FIFO",
         [drawn] {
             std::string err;
             for (Kind kind : {Kind::File, Kind::Link, Kind::Folder, Kind::Fifo})
                 if (err.empty()) err = plant(kind, drawn(1 + static_cast<int>(kind)), "mine.bas");
             return err;
         }},
        {"a file named as the saver's leftovers are, the other user's",
         [drawn] { return plant(Kind::File, drawn(99), ""); }},
        {"a read lock on what a killed save of the saver's left",
         [drawn] { return hold_locks(drawn(98).c_str(), O_RDONLY); }, true},
    };
    for (bool named : {false, true}) {
        for (bool as_root : {true, false}) {
            for (const Case& c : cases) {
                const std::string what = std::string(c.what) + (as_root ? ", root saving" : ", a user saving") +
                                         (named ? ", named temporary file" : "");
                TempDir dir;
                ASSERT_EQ(::chmod(".", 0755), 0);
                std::filesystem::create_directory("shared");
                ASSERT_EQ(::chmod("shared", 01777), 0);
                const uid_t saver = as_root ? 0 : plain_user.uid;
                for (const char* name : {"shared/ulpa.bas", "shared/mine.bas"}) {
                    put_file(name, std::string(name) + " as it was\r\n");
                    ASSERT_EQ(::chown(name, saver, as_root ? 0 : plain_user.gid), 0);
                    ASSERT_EQ(::chmod(name, 0644), 0);
                }
                if (c.own_leftover) {
                    put_file(drawn(98), "half a picture");
                    ASSERT_EQ(::chown(drawn(98).c_str(), saver, 0), 0);
                    ASSERT_EQ(::chmod(drawn(98).c_str(), 0644), 0);
                }
                OtherUserAtWork other(*intruder, c.act);
                ASSERT_EQ(other.answer(), "") << what;
                auto expected = contents("shared");
                if (c.own_leftover) expected.erase(expected.begin());  // the leftover sorts first
                for (std::string& entry : expected)
                    if (entry.starts_with("ulpa.bas ")) entry = "ulpa.bas " + std::to_string(saver) + " 'new\r\n'";

                CountedTags tags;
                hosts::ReplacementFile::allow_unnamed_files(!named);
                const auto saved = [&] { return std::to_string(save(picture, "new\r\n")); };
                EXPECT_EQ(as_root ? saved() : as_user(plain_user, {}, saved), "0") << what;
                hosts::ReplacementFile::allow_unnamed_files(true);
                EXPECT_EQ(contents("shared"), expected) << what;
                EXPECT_EQ(stat_of(picture.c_str()).st_mode & 07777, 0644u) << what;
            }
        }
    }
}

// The same through the programs, each saving beside everything of the above
// that can be there at once.
TEST(SharedFolder, EveryProgramSavesThereWhileAnotherUserHoldsTheFolder) {
    std::string why;
    auto intruder = other_user(why);
    if (!intruder) GTEST_SKIP() << why;
    TempDir dir;
    ASSERT_EQ(::chmod(".", 0755), 0);
    std::filesystem::create_directory("shared");
    ASSERT_EQ(::chmod("shared", 01777), 0);
    put_file("shared/script.txt",
             "pass 2\nshot o.png\ndump o.txt\nkey s\npass\ntype 5\nkey Enter\npass 3\nkey Esc\npass 3\n");
    OtherUserAtWork other(*intruder, [] {
        std::string err = hold_locks("shared", O_RDONLY | O_DIRECTORY);
        const Kind kinds[] = {Kind::File, Kind::Link, Kind::Folder, Kind::Fifo};
        const char* names[] = {"ulpa.bas", "o.png", "o.txt", "c.png"};
        for (int i = 0; i < 4 && err.empty(); ++i)
            err = plant(kinds[i], "shared/." + std::string(names[i]) + ".ulpa-tmp", "ulpa.bas");
        return err;
    });
    ASSERT_EQ(other.answer(), "");
    ASSERT_EQ(::chdir("shared"), 0);
    Command sim = run_command(std::string(ULPA_SIM_BINARY) + " --final-dump f.txt script.txt");
    EXPECT_EQ(sim.exit_code, 0) << sim.err;
    Command view = run_command(std::string(ULPA_VIEW_BINARY) + " --png v.png ulpa.bas");
    EXPECT_EQ(view.exit_code, 0) << view.err;
    Command convert = run_command(std::string(ULPA_CONVERT_BINARY) + " ulpa.bas c.png");
    EXPECT_EQ(convert.exit_code, 0) << convert.err;
    ASSERT_EQ(::chdir(".."), 0);
    EXPECT_EQ(read_file("shared/ulpa.bas").size(), 8914u);
    for (const char* made : {"shared/o.png", "shared/o.txt", "shared/f.txt", "shared/v.png", "shared/c.png"})
        EXPECT_TRUE(S_ISREG(stat_of(made).st_mode) && stat_of(made).st_size > 0) << made;
    EXPECT_EQ(names_in("shared"),
              (std::vector<std::string>{".c.png.ulpa-tmp", ".o.png.ulpa-tmp", ".o.txt.ulpa-tmp", ".ulpa.bas.ulpa-tmp",
                                        "c.png", "f.txt", "o.png", "o.txt", "script.txt", "ulpa.bas", "v.png"}));
}

// fs.protected_regular, set for this test alone: another user's file in a
// sticky directory that the kernel would not open with O_CREAT, for root
// either, is refused by root's save and the tools' outputs, and stays theirs.
TEST(SharedFolder, ProtectedRegularFilesAreRefusedEvenToRoot) {
    std::string why;
    auto intruder = other_user(why);
    if (!intruder) GTEST_SKIP() << why;
    struct Case {
        const char* level;
        mode_t directory;
        bool refused;
    };
    const Case cases[] = {
        {"1", 01777, true},
        {"2", 01770, true},   // 2 covers a sticky directory that a group may write
        {"1", 01770, false},  // which 1 leaves alone, as the kernel does
        {"0", 01777, false},
    };
    for (const Case& c : cases) {
        const std::string what = std::string("protected_regular=") + c.level + ", a " +
                                 (c.directory == 01777 ? "world" : "group") + "-writable sticky folder";
        Sysctl protect("/proc/sys/fs/protected_regular", c.level);
        if (!protect.set()) GTEST_SKIP() << "cannot set fs.protected_regular here";
        TempDir dir;
        std::filesystem::create_directory("shared");
        ASSERT_EQ(::chmod("shared", c.directory), 0);
        for (const char* name : {"shared/ulpa.bas", "shared/o.png", "shared/c.png"}) {
            put_file(name, "the other user's\n");
            ASSERT_EQ(::chown(name, intruder->uid, intruder->gid), 0);
            ASSERT_EQ(::chmod(name, 0666), 0);
        }
        const int probe = ::open("shared/ulpa.bas", O_WRONLY | O_CREAT, 0600);
        if (probe >= 0) ::close(probe);
        ASSERT_EQ(probe < 0, c.refused) << what << ": the kernel's own open";

        EXPECT_EQ(save("shared/ulpa.bas", "root's\r\n"), c.refused ? machine::dos::kAccessDenied : 0) << what;
        put_file("shot.txt", "pass 2\nshot shared/o.png\nkey Esc\npass\n");
        Command shot = run_command(std::string(ULPA_SIM_BINARY) + " shot.txt");
        put_file("export.txt", "pass 2\nkey s\npass\ntype 5\nkey Enter\npass 3\nkey Esc\npass 3\n");
        ASSERT_EQ(run_command(std::string(ULPA_SIM_BINARY) + " export.txt").exit_code, 0) << what;
        Command convert = run_command(std::string(ULPA_CONVERT_BINARY) + " ulpa.bas shared/c.png");
        if (c.refused) {
            EXPECT_EQ(shot.exit_code, 1) << what;
            EXPECT_NE(shot.err.find("shared/o.png: Permission denied"), std::string::npos) << what << ": " << shot.err;
            EXPECT_NE(convert.exit_code, 0) << what;
            EXPECT_NE(convert.err.find("shared/c.png: Permission denied"), std::string::npos) << what << ": "
                                                                                              << convert.err;
        } else {
            EXPECT_EQ(shot.exit_code, 0) << what << ": " << shot.err;
            EXPECT_EQ(convert.exit_code, 0) << what << ": " << convert.err;
        }
        for (const char* name : {"shared/ulpa.bas", "shared/o.png", "shared/c.png"}) {
            if (c.refused) {
                EXPECT_EQ(read_file(name), "the other user's\n") << what << ": " << name;
            }
            EXPECT_EQ(stat_of(name).st_uid, intruder->uid) << what << ": " << name;
        }
        EXPECT_EQ(names_in("shared"), (std::vector<std::string>{"c.png", "o.png", "ulpa.bas"})) << what;
    }
}

}  // namespace
}  // namespace ulpa::test
