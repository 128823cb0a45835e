/*
 * Gives the tests simulated runs with scripted input, scratch directories, file and PNG checks, a
 * second user's identity, and commands run through the shell. The simulated runs all funnel into
 * one helper that checks the script, builds host and machine, and collects exit code and
 * transcript into a SimRun. Work under another user's ids happens in a forked child that reports
 * back as text over a pipe. The scratch directory changes the current directory of the whole
 * process, and the command helpers write their files relative to it. Changed kernel settings are
 * guarded by a lock shared between processes and put back on destruction.
 */
#include "tests/harness.h"

#include <gtest/gtest.h>
#include <grp.h>
#include <png.h>
#include <pwd.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "editor/start.h"
#include "hosts/posix_files.h"
#include "runtime/program.h"
#include "runtime/screen.h"

namespace ulpa::test {

namespace {

// `run_on` given a fresh simulated PC with `script` as its input.
SimRun run_on_sim(const std::function<int(machine::Machine&)>& run_on, std::string_view script,
                  hosts::sim::Options options) {
    SimRun run;
    {
        // The check consumes its stream, so it gets a copy of its own and the run starts from an
        // unread one.
        std::istringstream whole{std::string(script)};
        if (auto error = hosts::sim::check_script(whole)) {
            // The failure is not fatal to the test: the caller gets a SimRun whose script, host
            // and machine were never made, so it must not use them.
            ADD_FAILURE() << "bad script, line " << error->line << ": " << error->message;
            return run;
        }
    }
    // Script, host and machine are each passed by reference to the next, so they are stored in the
    // returned SimRun and not on this stack frame.
    run.script = std::make_unique<std::istringstream>(std::string(script));
    run.host = std::make_unique<hosts::sim::SimHost>(*run.script, options, nullptr);
    run.host->keep_transcript();
    run.pc = std::make_unique<machine::Machine>(*run.host, run.host->fitting());
    try {
        run.exit_code = run_on(*run.pc);
    } catch (const hosts::sim::ScriptEnded&) {
        // The flag tells a script that ran out from a program that itself returned 3.
        run.script_ended = true;
        run.exit_code = 3;
    }
    run.transcript = run.host->transcript();
    return run;
}

}  // namespace

SimRun run_entry(const std::function<void()>& entry, std::string_view script, hosts::sim::Options options) {
    return run_on_sim(
        [&entry](machine::Machine& pc) {
            // A captureless lambda cannot carry the function, so its address travels as the
            // untyped argument and is cast back inside. The address stays valid because the run
            // finishes before run_entry returns.
            return runtime::run_program(
                pc, "ULPA", [](const void* e) { (*static_cast<const std::function<void()>*>(e))(); }, &entry);
        },
        script, std::move(options));
}

SimRun run_editor(std::string_view script, hosts::sim::Options options, const editor::Start& start) {
    return run_on_sim([&start](machine::Machine& pc) { return editor::run(pc, start); }, script, std::move(options));
}

SimRun run_in_graphics_mode(std::function<void()> body, std::string_view script) {
    return run_entry(
        [&body] {
            runtime::set_screen_mode();
            body();
        },
        script);
}

// Builds two script lines, a mouse state and a wait: mouse_move(140, 20, 1, 2) gives "mouse 140 20
// 1" and "pass 2", each ended by a newline so that pieces can be joined.
std::string mouse_move(int x, int y, int buttons, int passes) {
    return "mouse " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(buttons) + "\npass " +
           std::to_string(passes) + "\n";
}

std::string save_keys(std::string_view answer) {
    return "key s\npass\ntype " + std::string(answer) + "\nkey Enter\npass\n";
}

// Presses at the middle of a 40-wide cell in the top row, moves to the target with the button
// still down, then releases there. Colour 3 is pressed at x = 40 * 3 + 20 = 140, y = 20.
std::string paint_at(int colour, int x, int y) {
    return mouse_move(40 * colour + 20, 20, 1, 2) + mouse_move(x, y, 1, 2) + mouse_move(x, y, 0, 2);
}

TempDir::TempDir() {
    previous_ = std::filesystem::current_path();
    std::string tmpl = (std::filesystem::temp_directory_path() / "ulpa-test-XXXXXX").string();
    // mkdtemp replaces the X's in place, so it needs a writable string, and tmpl holds the real
    // name afterwards.
    if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    path_ = tmpl;
    std::filesystem::current_path(path_);
}

TempDir::~TempDir() {
    // Leaves the directory before deleting it, so that the process is not left in a removed one.
    std::filesystem::current_path(previous_);
    std::error_code ec;
    // A test may have taken away the owner's rights on the directory, which would stop the
    // removal. The error_code forms keep these two calls from throwing out of a destructor.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(path_, ec);
}

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string read_file(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

bool read_png(const std::filesystem::path& p, RgbImage& out) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, p.c_str())) return false;
    image.format = PNG_FORMAT_RGB;
    out.width = static_cast<int>(image.width);
    out.height = static_cast<int>(image.height);
    out.bytes.resize(PNG_IMAGE_SIZE(image));
    // The row stride of 0 means tightly packed rows, matching the size reserved above. On failure
    // here out already has its width and height, so it counts only when the result is true.
    return png_image_finish_read(&image, nullptr, out.bytes.data(), 0, nullptr) != 0;
}

namespace {

// What libpng says, kept instead of printed (an error ends the reading),
// and what the reading changes after its setjmp, kept out of its function's
// own variables, which are not to be trusted after the longjmp.
struct PngComplaint {
    std::string words;
    std::vector<png_byte> row;
    std::string found;
};

// Serves for warnings directly and for errors through png_failure. The first message is kept and
// later ones are dropped.
void png_complaint(png_structp png, png_const_charp message) {
    auto* complaint = static_cast<PngComplaint*>(png_get_error_ptr(png));
    if (complaint->words.empty()) complaint->words = message;
}

// libpng requires an error handler not to return, so this jumps back to the setjmp in
// png_differs_from_screen.
[[noreturn]] void png_failure(png_structp png, png_const_charp message) {
    png_complaint(png, message);
    png_longjmp(png, 1);
}

}  // namespace

// Returns an empty string when every pixel matches the screen enlarged scale times, otherwise a
// description of the first difference or of libpng's complaint.
std::string png_differs_from_screen(const std::filesystem::path& p, const machine::Vga& vga, int scale) {
    FILE* f = std::fopen(p.c_str(), "rb");
    if (!f) return "cannot open " + p.string();
    PngComplaint complaint;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &complaint, png_failure, png_complaint);
    png_infop info = png_create_info_struct(png);
    std::vector<png_byte>& row = complaint.row;
    std::string& found = complaint.found;
    // Reached a second time through longjmp when a later libpng call fails; this branch then does
    // the cleanup that the normal path does at the end.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(f);
        return "libpng: " + complaint.words;
    }
    png_init_io(png, f);
    png_read_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info), height = png_get_image_height(png, info);
    // Interlaced images are refused because the loop below reads each row once, from top to
    // bottom, and interlacing would need several passes.
    if (width != static_cast<png_uint_32>(machine::kScreenWidth * scale) ||
        height != static_cast<png_uint_32>(machine::kScreenHeight * scale) || png_get_interlace_type(png, info) != PNG_INTERLACE_NONE) {
        found = "the image is " + std::to_string(width) + " x " + std::to_string(height);
    } else {
        // Brings palette, grey, 16-bit and alpha images to three 8-bit samples a pixel, which the
        // x * 3 indexing relies on. png_read_update_info must follow these requests and precede
        // the row size query, which otherwise gives the size of the untransformed row.
        png_set_expand(png);
        png_set_strip_16(png);
        png_set_strip_alpha(png);
        png_set_gray_to_rgb(png);
        png_read_update_info(png, info);
        row.resize(png_get_rowbytes(png, info));
        for (png_uint_32 y = 0; y < height && found.empty(); ++y) {
            png_read_row(png, row.data(), nullptr);
            for (png_uint_32 x = 0; x < width; ++x) {
                const png_byte* rgb = &row[x * 3];
                const std::uint32_t got = static_cast<std::uint32_t>(rgb[0]) << 16 | rgb[1] << 8 | rgb[2];
                // Each screen pixel covers a scale by scale block: with scale 2, image pixels (4,
                // 6) and (5, 7) both map to screen pixel (2, 3).
                const std::uint32_t want = vga.rgb(vga.at(static_cast<int>(x) / scale, static_cast<int>(y) / scale));
                if (got == want) continue;
                char words[96];
                std::snprintf(words, sizeof words, "pixel (%u, %u) is %06X, the screen's %06X", x, y, got, want);
                found = words;
                break;
            }
        }
        // Reads to the end of the file only after all rows were read, so damage behind the pixels
        // is reported too.
        if (found.empty()) png_read_end(png, nullptr);
    }
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    // A warning alone makes the comparison fail, even when all pixels match.
    if (found.empty() && !complaint.words.empty()) found = "libpng: " + complaint.words;
    return found;
}

void put_file(const std::filesystem::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary) << bytes;
}

std::vector<std::string> names_in(const std::filesystem::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
    // Directory iteration has no defined order; sorting lets tests compare against a fixed list.
    std::sort(names.begin(), names.end());
    return names;
}

// Gives nothing and fills why when no second user can be had, so that the caller can report the
// reason.
std::optional<OtherUser> other_user(std::string& why) {
    if (::geteuid() != 0) {
        why = "only root can act as a second user here";
        return std::nullopt;
    }
    constexpr char kName[] = "ulpa-test";
    const passwd* pw = ::getpwnam(kName);
    if (!pw) {
        std::system("useradd --system --no-create-home --shell /usr/sbin/nologin ulpa-test >/dev/null 2>&1");
        // The command's own result is not looked at; this second lookup decides whether the user
        // exists.
        pw = ::getpwnam(kName);
    }
    if (!pw) {
        why = "cannot make the user ulpa-test (useradd failed)";
        return std::nullopt;
    }
    return OtherUser{pw->pw_uid, pw->pw_gid};
}

// Runs check in a child with the user's ids and returns its text. The child has its own copy of
// memory, so whatever check changes, gtest failures included, does not reach the parent; only the
// string does.
std::string as_user(const OtherUser& user, const std::vector<gid_t>& extra_groups,
                    const std::function<std::string()>& check) {
    int answer[2];
    if (::pipe(answer) != 0) return "pipe failed";
    const pid_t pid = ::fork();
    if (pid < 0) return "fork failed";
    if (pid == 0) {
        ::close(answer[0]);
        std::vector<gid_t> groups{user.gid};
        groups.insert(groups.end(), extra_groups.begin(), extra_groups.end());
        std::string result;
        // The groups and gid must change first, since after setuid the process no longer has the
        // right to change them.
        if (::setgroups(groups.size(), groups.data()) != 0 || ::setgid(user.gid) != 0 || ::setuid(user.uid) != 0)
            result = "cannot take the user's ids";
        else
            result = check();
        // _exit skips the exit handlers and stream flushing inherited from the test process.
        if (::write(answer[1], result.data(), result.size()) < 0) ::_exit(2);
        ::_exit(0);
    }
    ::close(answer[1]);
    std::string result;
    char buf[256];
    // Reads until the child's end of the pipe closes, and does so before waitpid: a long answer
    // could fill the pipe and leave the child blocked while the parent waited for it.
    for (ssize_t n; (n = ::read(answer[0], buf, sizeof buf)) > 0;) result.append(buf, static_cast<std::size_t>(n));
    ::close(answer[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) result += " (the child ended abnormally)";
    return result;
}

// Unlike as_user, the child stays alive after act, so whatever it holds, such as open files or
// locks, lasts until this object is destroyed.
OtherUserAtWork::OtherUserAtWork(const OtherUser& user, const std::function<std::string()>& act) {
    int answer[2], done[2];
    if (::pipe(answer) != 0) {
        answer_ = "pipe failed";
        return;
    }
    if (::pipe(done) != 0 || (pid_ = ::fork()) < 0) {
        ::close(answer[0]);
        ::close(answer[1]);
        answer_ = "pipe or fork failed";
        return;
    }
    if (pid_ == 0) {
        ::close(answer[0]);
        ::close(done[1]);
        const gid_t groups[] = {user.gid};
        std::string result = ::setgroups(1, groups) != 0 || ::setgid(user.gid) != 0 || ::setuid(user.uid) != 0
                                 ? "cannot take the user's ids"
                                 : act();
        // The child does not close its pipe after answering, so a newline marks the end of the
        // answer. "ok" travels as "ok\n" and the parent strips the last character.
        result += '\n';
        if (::write(answer[1], result.data(), result.size()) < 0) ::_exit(2);
        char byte = 0;
        // Blocks until the parent closes its end of the pipe, which makes read return 0; no byte
        // is ever sent.
        while (::read(done[0], &byte, 1) < 0 && errno == EINTR) {
        }
        ::_exit(0);
    }
    ::close(answer[1]);
    ::close(done[0]);
    done_ = done[1];
    char buf[256];
    for (ssize_t n; (n = ::read(answer[0], buf, sizeof buf)) > 0;) {
        answer_.append(buf, static_cast<std::size_t>(n));
        if (answer_.back() == '\n') break;
    }
    ::close(answer[0]);
    if (answer_.empty() || answer_.back() != '\n')
        answer_ += " (the other user's process ended early)";
    else
        answer_.pop_back();
}

OtherUserAtWork::~OtherUserAtWork() {
    // Closing comes first because it is what releases the child; waiting before it would never
    // end.
    if (done_ >= 0) ::close(done_);
    if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
}

namespace {

// One lock on a name every checkout shares, taken by the first Sysctl of
// the process and given back by its last.
int sysctl_lock_fd = -1;
// Counts the holders within this process: with two, the first release leaves the lock in place and
// the second closes the descriptor, which gives up the flock.
int sysctl_holders = 0;

void hold_sysctl_lock() {
    if (sysctl_holders++ > 0) return;
    sysctl_lock_fd = ::open("/tmp/ulpa-tests-sysctl.lock", O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (sysctl_lock_fd < 0) return;  // no lock to share: go on alone
    while (::flock(sysctl_lock_fd, LOCK_EX) != 0 && errno == EINTR) {
    }
}

void give_back_sysctl_lock() {
    if (--sysctl_holders > 0 || sysctl_lock_fd < 0) return;
    ::close(sysctl_lock_fd);
    sysctl_lock_fd = -1;
}

}  // namespace

// Keeps the pointer and not a copy of the path, so the caller's string must outlive this object.
Sysctl::Sysctl(const char* path, const char* value) : path_(path) {
    // Only a setting this process may change needs the lock.
    if (::access(path_, W_OK) != 0) return;
    hold_sysctl_lock();
    held_ = true;
    std::ifstream in(path_);
    if (!(in >> old_)) return;
    std::ofstream out(path_);
    // The stream buffers the value, so a refusal by the kernel shows only at the flush. Without
    // success set_ is not turned on, and the destructor writes nothing back.
    set_ = static_cast<bool>(out << value << "\n") && static_cast<bool>(out.flush());
}

Sysctl::~Sysctl() {
    // The old value is written and the stream closed at the end of this block, before the lock
    // goes to another process.
    if (set_) {
        std::ofstream out(path_);
        out << old_ << "\n";
    }
    if (held_) give_back_sysctl_lock();
}

// Returns the first nonzero code from create, write or close. A short write without a code is
// reported as a test failure instead.
int save(const std::string& name, std::string_view bytes) {
    hosts::PosixFiles files;
    int h = -1;
    if (int code = files.create(name, h)) return code;
    std::size_t written = 0;
    if (int code = files.write(h, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), written))
        return code;
    EXPECT_EQ(written, bytes.size()) << name;
    return files.close(h);
}

// Uses lstat, so a symbolic link is described itself and not its target. If that fails, the test
// fails and the zeroed struct is returned.
struct stat stat_of(const char* path) {
    struct stat st {};
    EXPECT_EQ(::lstat(path, &st), 0) << path;
    return st;
}

Command run_sim_binary(const std::string& args, const std::string& script, const std::string& prefix) {
    {
        std::ofstream("script.txt", std::ios::binary) << script;
    }
    // The prefix is joined directly to the binary's path, so it must bring its own trailing space.
    return run_command(prefix + std::string(ULPA_SIM_BINARY) + " " + args);
}

Command run_command(const std::string& command_line) {
    // The redirections bind to the last command of the line: in "a; b" only b's output would be
    // captured.
    const std::string cmd = command_line + " > out.bin 2> err.txt";
    const int status = std::system(cmd.c_str());
    Command c{WIFEXITED(status) ? WEXITSTATUS(status) : -1, read_file("out.bin"), read_file("err.txt")};
    // Removes the capture files so that a later listing of the directory shows what the command
    // itself left.
    std::filesystem::remove("out.bin");
    std::filesystem::remove("err.txt");
    return c;
}

}  // namespace ulpa::test
