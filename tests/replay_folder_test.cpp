// A replay of someone else's script (a recording sent with a fault report)
// writes and reads only below the folder it runs in: every name the script
// gives, through every step, unless --allow-outside lets it out; its
// refusals name the line and show nothing of a file's contents.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "hosts/reach.h"
#include "picture/writer.h"
#include "tests/harness.h"

namespace ulpa::test {
namespace {

namespace fs = std::filesystem;

const std::string kSecret = "SCREEN 12\r\nhunter2, the password\r\n";
const std::string kOutside = ": outside the folder the script runs in (--allow-outside allows that)\n";

// TempDir/ with the replay's folder in/ and, around it, what it must not
// reach: secret.txt, victim.txt, outside/pic.bas (a picture program). In
// in/: links out of it, by a relative and by an absolute name, to a file and
// to a folder, and links that stay in it.
class Folders {
public:
    Folders() {
        put_file("secret.txt", kSecret);
        put_file("victim.txt", "the victim's\n");
        fs::create_directory("outside");
        put_file("outside/pic.bas", picture::picture_program(picture::Canvas{}, 5));
        fs::create_directory("in");
        fs::create_directory("in/inside");
        put_file("in/inside/f.txt", "inside\n");
        put_file("in/ok.txt", "ok\n");
        const std::string root = dir_.path().string();
        for (const auto& [link, to] : std::vector<std::pair<std::string, std::string>>{
                 {"link-out", "../secret.txt"},
                 {"abs-link", root + "/secret.txt"},
                 {"dir-link", "../outside"},
                 {"abs-dir", root + "/outside"},
                 {"up-link", ".."},
                 {"dangling-out", "../made.txt"},
                 {"proc-link", "/proc/self/cwd"},
                 {"inside-link", "inside"},
                 {"dot-link", "."},
                 {"dangling-in", "inside/made.txt"},
                 {"loop", "loop"},
             })
            fs::create_symlink(to, "in/" + link);
        before_ = outside_now();
        fs::current_path("in");
    }
    ~Folders() { fs::current_path(dir_.path()); }
    Folders(const Folders&) = delete;
    Folders& operator=(const Folders&) = delete;

    const fs::path& root() const { return dir_.path(); }
    // Everything outside in/, name and bytes, as it is now.
    std::map<std::string, std::string> outside_now() const {
        std::map<std::string, std::string> out;
        for (auto it = fs::recursive_directory_iterator(dir_.path()); it != fs::recursive_directory_iterator(); ++it) {
            const std::string name = fs::relative(it->path(), dir_.path()).string();
            if (name == "in") {
                it.disable_recursion_pending();
                continue;
            }
            out[name] = it->is_regular_file() ? read_file(it->path()) : "(folder)";
        }
        return out;
    }
    bool untouched() const { return outside_now() == before_; }

private:
    TempDir dir_;
    std::map<std::string, std::string> before_;
};

// The steps of a path, judged by the kernel (openat2) and by the walk that
// stands in for it where the kernel cannot: the same answer for every path.
TEST(Reach, EveryStepStaysInTheFolderInTheKernelAndByTheWalk) {
    struct Case {
        std::string path;
        int open_error;  // opened for reading (a folder: O_PATH)
    };
    const int out = hosts::kOutsideFolder;
    const std::vector<Case> cases = {
        {"ok.txt", 0}, {"./inside/../ok.txt", 0}, {"inside-link/f.txt", 0}, {"dot-link/ok.txt", 0},
        {"inside/", 0}, {".", 0}, {"inside/..", 0},
        {"../secret.txt", out}, {"", ENOENT}, {"missing.txt", ENOENT}, {"inside/missing/x", ENOENT},
        {"ok.txt/x", ENOTDIR}, {"loop", ELOOP},
        {"/etc/passwd", out}, {"link-out", out}, {"abs-link", out}, {"dir-link/pic.bas", out},
        {"abs-dir/pic.bas", out}, {"inside/../../secret.txt", out}, {"up-link", out}, {"up-link/secret.txt", out},
        {"proc-link/ok.txt", out}, {"/proc/self/environ", out}, {"..", out},
    };
    for (const bool kernel : {true, false}) {
        Folders folders;
        hosts::resolve_in_kernel(kernel);
        const std::string how = kernel ? "in the kernel" : "by the walk";
        for (const Case& c : cases) {
            int fd = -1;
            EXPECT_EQ(hosts::open_path(c.path, O_PATH, 0, hosts::Reach::InFolder, fd), c.open_error) << how << ": " << c.path;
            EXPECT_EQ(fd >= 0, c.open_error == 0) << how << ": " << c.path;
            if (fd >= 0) ::close(fd);
            int anywhere = -1;
            const int free = hosts::open_path(c.path, O_PATH, 0, hosts::Reach::Anywhere, anywhere);
            if (anywhere >= 0) ::close(anywhere);
            if (c.open_error != out) {
                EXPECT_EQ(free, c.open_error) << how << ": the same as anywhere, " << c.path;
            }
        }
        // A link itself lies in the folder, whatever it leads to.
        struct stat st {};
        EXPECT_EQ(hosts::stat_path("link-out", false, hosts::Reach::InFolder, st), 0) << how;
        EXPECT_TRUE(S_ISLNK(st.st_mode)) << how;
        EXPECT_EQ(hosts::stat_path("link-out", true, hosts::Reach::InFolder, st), out) << how;
        std::string text;
        EXPECT_EQ(hosts::read_link("link-out", hosts::Reach::InFolder, text), 0) << how;
        EXPECT_EQ(text, "../secret.txt") << how;
        EXPECT_EQ(hosts::read_link("dir-link/x", hosts::Reach::InFolder, text), out) << how;
        // What a create makes, it makes only inside.
        for (const auto& [path, error] : std::vector<std::pair<std::string, int>>{
                 {"new.txt", 0}, {"dangling-in", 0}, {"dangling-out", out}, {"dir-link/new.txt", out},
                 {"../new.txt", out}}) {
            int fd = -1;
            EXPECT_EQ(hosts::open_path(path, O_WRONLY | O_CREAT, 0600, hosts::Reach::InFolder, fd), error)
                << how << ": " << path;
            if (fd >= 0) ::close(fd);
        }
        EXPECT_TRUE(fs::exists("new.txt") && fs::exists("inside/made.txt")) << how;
        EXPECT_EQ(hosts::make_folder("inside/sub", hosts::Reach::InFolder), 0) << how;
        EXPECT_EQ(hosts::make_folder("dir-link/sub", hosts::Reach::InFolder), out) << how;
        EXPECT_EQ(hosts::make_folder("../sub", hosts::Reach::InFolder), out) << how;
        EXPECT_TRUE(folders.untouched()) << how;
    }
    hosts::resolve_in_kernel(true);
}

// fs.protected_symlinks holds in the walk as in the kernel: another user's
// link in a sticky folder that everyone may write is not followed, though it
// leads to a file in the folder; one's own is.
TEST(Reach, AnotherUsersLinkInAStickyFolderIsNotFollowed) {
    std::string why;
    auto user = other_user(why);
    if (!user) GTEST_SKIP() << why;
    Sysctl protect("/proc/sys/fs/protected_symlinks", "1");
    if (!protect.set()) GTEST_SKIP() << "cannot set fs.protected_symlinks here";
    TempDir dir;
    fs::create_directory("shared");
    ASSERT_EQ(::chmod("shared", 01777), 0);
    put_file("mine.txt", "mine\n");
    fs::create_symlink("../mine.txt", "shared/theirs");
    fs::create_symlink("../mine.txt", "shared/own");
    ASSERT_EQ(::lchown("shared/theirs", user->uid, user->gid), 0);
    for (const bool kernel : {true, false}) {
        hosts::resolve_in_kernel(kernel);
        int fd = -1;
        EXPECT_EQ(hosts::open_path("shared/theirs", O_RDONLY, 0, hosts::Reach::InFolder, fd), EACCES) << kernel;
        EXPECT_EQ(hosts::open_path("shared/own", O_RDONLY, 0, hosts::Reach::InFolder, fd), 0) << kernel;
        if (fd >= 0) ::close(fd);
    }
    hosts::resolve_in_kernel(true);
}

// shot and dump to every way out: refused with the line named, nothing
// outside touched; allowed with --allow-outside, and always within.
TEST(ReplayFolder, WritesOutsideTheFolderAreRefusedNamingTheLine) {
    Folders folders;
    const std::string root = folders.root().string();
    struct Case {
        std::string name;
        std::string lands;  // where --allow-outside writes it, from the root
    };
    const std::vector<Case> out = {
        {"../victim.txt", "victim.txt"},     {root + "/victim.txt", "victim.txt"},
        {"link-out", "secret.txt"},          {"abs-link", "secret.txt"},
        {"dir-link/x.txt", "outside/x.txt"}, {"abs-dir/x.txt", "outside/x.txt"},
        {"inside/../../x.txt", "x.txt"},     {"dangling-out", "made.txt"},
        {"proc-link/../y.txt", "y.txt"},
    };
    for (const char* command : {"shot", "dump"}) {
        for (const Case& c : out) {
            const std::string script = "pass 2\n" + std::string(command) + " " + c.name + "\nkey Esc\npass\n";
            Command run = run_sim_binary("script.txt", script);
            EXPECT_EQ(run.exit_code, 1) << command << " " << c.name;
            EXPECT_EQ(run.err, "ulpa-sim: script.txt: line 2: " + c.name + kOutside) << command;
            EXPECT_TRUE(folders.untouched()) << command << " " << c.name;
        }
    }
    for (const Case& c : out) {
        Command run = run_sim_binary("--allow-outside script.txt", "pass 2\ndump " + c.name + "\nkey Esc\npass\n");
        EXPECT_EQ(run.exit_code, 0) << c.name << ": " << run.err;
        EXPECT_EQ(read_file(folders.root() / c.lands).size(), 480u * 641u) << c.name;
    }
    // Within the folder, by any way that stays in it.
    for (const char* name : {"a.txt", "inside-link/b.txt", "dot-link/c.txt", "inside/../d.txt", "dangling-in"}) {
        Command run = run_sim_binary("script.txt", std::string("pass 2\ndump ") + name + "\nkey Esc\npass\n");
        EXPECT_EQ(run.exit_code, 0) << name << ": " << run.err;
        EXPECT_EQ(fs::file_size(name), 480u * 641u) << name;
    }
}

// open and new in the header: every way out refused before the editor
// starts, naming the line; a file the reader refuses is not quoted, with or
// without --allow-outside, so that nothing of it goes back to whoever wrote
// the script with the report of the replay.
TEST(ReplayFolder, ReadsOutsideTheFolderAreRefusedAndLeakNothing) {
    Folders folders;
    const std::string root = folders.root().string();
    std::vector<std::string> names = {"../secret.txt", root + "/secret.txt", "link-out", "abs-link",
                                      "dir-link/pic.bas", "abs-dir/pic.bas", "../outside/pic.bas",
                                      "/proc/self/environ", "up-link/secret.txt"};
    if (fs::exists("/etc/shadow")) names.push_back("/etc/shadow");
    // A PNG opens as a picture too: outside, it is refused the same way.
    ASSERT_EQ(run_sim_binary("--allow-outside script.txt", "pass 2\nshot ../outside/shot.png\nkey Esc\npass\n").exit_code, 0);
    for (const char* png : {"../outside/shot.png", "dir-link/shot.png"}) names.push_back(png);
    const auto outside = folders.outside_now();
    for (const char* header : {"open", "new"}) {
        for (const std::string& name : names) {
            Command run = run_sim_binary("script.txt", std::string(header) + " " + name + "\ndump d.txt\nkey Esc\npass\n");
            EXPECT_EQ(run.exit_code, 2) << header << " " << name;
            EXPECT_EQ(run.err, "ulpa-sim: script.txt: line 1: " + name + kOutside) << header;
            EXPECT_EQ(run.out, "") << "the editor started";
        }
    }
    // Let out, a picture outside opens, a PNG's too; what is not one is
    // refused without a byte of it.
    Command run = run_sim_binary("--allow-outside script.txt", "open dir-link/pic.bas\nkey Esc\npass\n");
    EXPECT_EQ(run.exit_code, 0) << run.err;
    run = run_sim_binary("--allow-outside script.txt", "open dir-link/shot.png\nkey Esc\npass\n");
    EXPECT_EQ(run.exit_code, 0) << run.err;
    for (const std::string& flags : {std::string(), std::string("--allow-outside ")}) {
        put_file("inner.txt", kSecret);
        const std::string name = flags.empty() ? "inner.txt" : "../secret.txt";
        run = run_sim_binary(flags + "script.txt", "open " + name + "\nkey Esc\npass\n");
        EXPECT_EQ(run.exit_code, 2) << name;
        EXPECT_EQ(run.err, "ulpa-sim: script.txt: line 1: " + name + ": line 2, column 1: expected \"pistekoko =\"\n");
        if (!flags.empty()) {
            // The refusal names where the environment first differs from a
            // picture program: an environment of one known variable, since
            // the caller's may begin with an S (a bare `env -i` root's does).
            run = run_sim_binary(flags + "script.txt", "open /proc/self/environ\nkey Esc\npass\n", "env -i HOME=/ ");
            EXPECT_EQ(run.err, "ulpa-sim: script.txt: line 1: /proc/self/environ: line 1, column 1: expected \"SCREEN 12\"\n");
        }
    }
    // The user's own --open is the user's: it reaches where it leads, and its
    // refusal says what was found, as ulpa-view --check does.
    run = run_sim_binary("--open ../secret.txt script.txt", "key Esc\npass\n");
    EXPECT_EQ(run.err, "ulpa-sim: ../secret.txt: line 2, column 1: expected \"pistekoko =\", found \"hunter2, the password\"\n");
    EXPECT_EQ(folders.outside_now(), outside);
}

// The picture the editor saves: ulpa.bas or the header's file, kept to the
// folder too (a refused save ends in the editor's own failure report); the
// user's --new anywhere.
TEST(ReplayFolder, TheSaveStaysInTheFolderToo) {
    Folders folders;
    const std::string save = "key s\npass\ntype 5\nkey Enter\npass 2\nkey Esc\npass\nkey Space\n";
    fs::create_symlink("../victim.txt", "ulpa.bas");
    Command run = run_sim_binary("script.txt", save);
    EXPECT_EQ(run.exit_code, 255);
    EXPECT_NE(run.out.find("Path/File access error"), std::string::npos) << run.out;
    EXPECT_TRUE(folders.untouched());
    run = run_sim_binary("--allow-outside script.txt", save);
    EXPECT_EQ(run.exit_code, 0) << run.out;
    EXPECT_EQ(read_file(folders.root() / "victim.txt"), picture::picture_program(picture::Canvas{}, 5));
    fs::remove("ulpa.bas");

    // A new picture in a folder the save makes: only within.
    run = run_sim_binary("script.txt", "new pics/a/dog.bas\n" + save);
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_TRUE(fs::is_regular_file("pics/a/dog.bas"));
    run = run_sim_binary("script.txt", "new dir-link/pics/dog.bas\n" + save);
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_FALSE(fs::exists(folders.root() / "outside/pics"));
    run = run_sim_binary("--new dir-link/pics/dog.bas script.txt", save);
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_TRUE(fs::is_regular_file(folders.root() / "outside/pics/dog.bas"));
}

}  // namespace
}  // namespace ulpa::test
