// File failures: DOS error codes to run-time messages, host errors to DOS
// codes, and the atomic replace of the POSIX file service.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "machine/dos_errors.h"
#include "machine/host.h"
#include "machine/machine.h"
#include "hosts/posix_files.h"
#include "runtime/file.h"
#include "runtime/program.h"
#include "tests/harness.h"

namespace ulpa::test {
namespace {

using hosts::FileCall;
using runtime::FileOp;

// Runs a failure through the run-time's two steps: file_error turns the operation and the DOS code
// into an error, and message turns that into text. The std::string lets EXPECT_EQ compare
// characters. Code 3 must give "Path not found" for Create but "Path/File access error" for Write.
std::string message_for(FileOp op, int code) { return std::string(runtime::message(runtime::file_error(op, code))); }

// A code's text can depend on the operation, so the rows have one column for Create and a second
// that Write and Close share. Code 39 reads "Too many files" for a create and "Disk full" for a
// write, while code 21 reads "Disk not ready" for both.
TEST(FileErrors, DosCodeToMessage) {
    struct Case {
        int code;
        const char* create;  // refused create or open
        const char* write;   // refused write, and refused close alike
    };
    // Codes 1, 2, 4, 6, 12, 18, 35, 80 and 255 share one pair of texts. A new code without a
    // message of its own would be expected to join them.
    const Case cases[] = {
        {1, "Too many files", "Path/File access error"},
        {2, "Too many files", "Path/File access error"},
        {3, "Path not found", "Path/File access error"},
        {4, "Too many files", "Path/File access error"},
        {5, "Path/File access error", "Path/File access error"},
        {6, "Too many files", "Path/File access error"},
        {12, "Too many files", "Path/File access error"},
        {15, "Device unavailable", "Device unavailable"},
        {18, "Too many files", "Path/File access error"},
        {19, "Permission denied", "Permission denied"},
        {20, "Device unavailable", "Device unavailable"},
        {21, "Disk not ready", "Disk not ready"},
        {22, "Device I/O error", "Device I/O error"},
        {23, "Device I/O error", "Device I/O error"},
        {25, "Device I/O error", "Device I/O error"},
        {26, "Disk-media error", "Disk-media error"},
        {27, "Device I/O error", "Device I/O error"},
        {29, "Device fault", "Device fault"},
        {30, "Device I/O error", "Device I/O error"},
        {31, "Device I/O error", "Device I/O error"},
        {32, "Permission denied", "Permission denied"},
        {33, "Permission denied", "Permission denied"},
        {34, "Device I/O error", "Device I/O error"},
        {35, "Too many files", "Path/File access error"},
        {39, "Too many files", "Disk full"},
        {80, "Too many files", "Path/File access error"},
        {255, "Too many files", "Path/File access error"},
    };
    // The EXPECT checks let the loop go on after a wrong row, and the code in the text tells which
    // row it was.
    for (const Case& c : cases) {
        EXPECT_EQ(message_for(FileOp::Create, c.code), c.create) << "create, DOS error " << c.code;
        EXPECT_EQ(message_for(FileOp::Write, c.code), c.write) << "write, DOS error " << c.code;
        EXPECT_EQ(message_for(FileOp::Close, c.code), c.write) << "close, DOS error " << c.code;
    }
}

// Checks the whole way from errno to the text the user reads: dos_error_from_errno picks the DOS
// code for the call that failed, and message_for words it. ENOSPC on a create becomes
// kTooManyOpenFiles and "Too many files"; on a write it becomes kInsufficientDiskSpace and "Disk
// full".
TEST(FileErrors, HostErrorToDosCodeAndMessage) {
    namespace dos = machine::dos;
    struct Case {
        int err;
        int create_code;
        const char* create_message;
        int write_code;
        const char* write_message;
    };
    // The create and write codes differ in the ENOSPC, EDQUOT and EFBIG rows alone. Elsewhere both
    // calls give one code, and any difference in the text comes from the second step: ENOENT is
    // kPathNotFound both times, yet a write reports "Path/File access error". The rows under
    // #ifdef use errno names that some platforms lack.
    const Case cases[] = {
        {EACCES, dos::kAccessDenied, "Path/File access error", dos::kAccessDenied, "Path/File access error"},
        {EPERM, dos::kAccessDenied, "Path/File access error", dos::kAccessDenied, "Path/File access error"},
        {EISDIR, dos::kAccessDenied, "Path/File access error", dos::kAccessDenied, "Path/File access error"},
        {EROFS, dos::kWriteProtected, "Permission denied", dos::kWriteProtected, "Permission denied"},
        {EMFILE, dos::kTooManyOpenFiles, "Too many files", dos::kTooManyOpenFiles, "Path/File access error"},
        {ENFILE, dos::kTooManyOpenFiles, "Too many files", dos::kTooManyOpenFiles, "Path/File access error"},
        {ENOENT, dos::kPathNotFound, "Path not found", dos::kPathNotFound, "Path/File access error"},
        {ENOTDIR, dos::kPathNotFound, "Path not found", dos::kPathNotFound, "Path/File access error"},
        {ENAMETOOLONG, dos::kPathNotFound, "Path not found", dos::kPathNotFound, "Path/File access error"},
        {ELOOP, dos::kPathNotFound, "Path not found", dos::kPathNotFound, "Path/File access error"},
        // A full directory refuses the entry; a full disk at the flush is a full disk.
        {ENOSPC, dos::kTooManyOpenFiles, "Too many files", dos::kInsufficientDiskSpace, "Disk full"},
        {EDQUOT, dos::kTooManyOpenFiles, "Too many files", dos::kInsufficientDiskSpace, "Disk full"},
        {EFBIG, dos::kTooManyOpenFiles, "Too many files", dos::kInsufficientDiskSpace, "Disk full"},
        {EIO, dos::kGeneralFailure, "Device I/O error", dos::kGeneralFailure, "Device I/O error"},
        {EBUSY, dos::kSharingViolation, "Permission denied", dos::kSharingViolation, "Permission denied"},
        {ETXTBSY, dos::kSharingViolation, "Permission denied", dos::kSharingViolation, "Permission denied"},
        {EAGAIN, dos::kLockViolation, "Permission denied", dos::kLockViolation, "Permission denied"},
        {ENXIO, dos::kUnknownUnit, "Device unavailable", dos::kUnknownUnit, "Device unavailable"},
        {ENODEV, dos::kUnknownUnit, "Device unavailable", dos::kUnknownUnit, "Device unavailable"},
#ifdef ENOMEDIUM
        {ENOMEDIUM, dos::kDriveNotReady, "Disk not ready", dos::kDriveNotReady, "Disk not ready"},
#endif
#ifdef EMEDIUMTYPE
        {EMEDIUMTYPE, dos::kUnknownMedia, "Disk-media error", dos::kUnknownMedia, "Disk-media error"},
#endif
        // The rest: a refusal of its own kind.
        {EINVAL, dos::kInvalidFunction, "Too many files", dos::kInvalidFunction, "Path/File access error"},
        {EEXIST, dos::kInvalidFunction, "Too many files", dos::kInvalidFunction, "Path/File access error"},
        {ENOMEM, dos::kInvalidFunction, "Too many files", dos::kInvalidFunction, "Path/File access error"},
        {EXDEV, dos::kInvalidFunction, "Too many files", dos::kInvalidFunction, "Path/File access error"},
    };
    for (const Case& c : cases) {
        // FileCall belongs to the host side and FileOp to the run-time, so the same operation is
        // named once in each step.
        const int create = hosts::dos_error_from_errno(c.err, FileCall::Create);
        const int write = hosts::dos_error_from_errno(c.err, FileCall::Write);
        const int close = hosts::dos_error_from_errno(c.err, FileCall::Close);
        EXPECT_EQ(create, c.create_code) << "errno " << c.err;
        EXPECT_EQ(write, c.write_code) << "errno " << c.err;
        EXPECT_EQ(close, c.write_code) << "errno " << c.err;
        // The message is made from the code just computed, not from the expected one, so this
        // tests the two steps as a chain.
        EXPECT_EQ(message_for(FileOp::Create, create), c.create_message) << "errno " << c.err;
        EXPECT_EQ(message_for(FileOp::Write, write), c.write_message) << "errno " << c.err;
        EXPECT_EQ(message_for(FileOp::Close, close), c.write_message) << "errno " << c.err;
    }
}

// --- when the file is closed -------------------------------------------------

// A host that keeps one log of console bytes and file closes, in order, and
// whose writes store `stores` bytes at most and answer `write_code`.
class OrderHost : public machine::Host {
public:
    // File closes and console bytes go into this one string, so their order in time can be read
    // from their positions.
    std::string log;
    // The DOS code that file_write answers; 0 means no refusal, even if fewer bytes than asked
    // were stored.
    int write_code = 0;
    // The most bytes one write stores. With the default 0 a write stores nothing, so a case must
    // set it to get a partial write.
    std::size_t stores = 0;

    // The display is stubbed out, since the test reads nothing but the log and the exit code.
    bool open_display(machine::Machine&) override { return true; }
    void close_display(const machine::Machine&) override {}
    void input(machine::Machine&, machine::Need) override {}
    // Any handle would do here, because file_write and file_close ignore the one they are given.
    int file_create(std::string_view, int& handle) override {
        handle = 3;
        return 0;
    }
    // The count is set whatever the answer is, so a write can fail and still have stored a part.
    // With stores 4, a write of 11 bytes reports 4, together with code 0 or 39 as the case asks.
    int file_write(int, const std::uint8_t*, std::size_t size, std::size_t& written) override {
        written = std::min(size, stores);
        return write_code;
    }
    int file_close(int) override {
        // The marker holds no line break, so a report that follows it begins with the "\r\n" seen
        // in the expected logs.
        log += "[close]";
        return 0;
    }
    // Console output arrives byte by byte; appending builds up the text of the report.
    void console_out(std::uint8_t byte) override { log += static_cast<char>(byte); }
    void beep() override {}
};

// A full disk, told by error 39 or by a short count with code 0, must close the file before the
// report is printed. Another refusal, such as error 5, must print first. The place of "[close]" in
// the log shows which happened.
TEST(FileErrors, FullDiskClosesTheFileBeforeTheReportOtherRefusalsAfter) {
    struct Case {
        const char* what;
        int write_code;
        std::size_t stores;
        const char* log;  // up to " at address "
    };
    // The first two rows answer code 0 and still expect "Disk full": the byte count alone has to
    // reveal the failure. The expected text stops at " at address " because what follows is not
    // compared.
    const Case cases[] = {
        {"short write", 0, 4, "[close]\r\nDisk full in line 0 of module ULPA     at address "},
        {"nothing stored", 0, 0, "[close]\r\nDisk full in line 0 of module ULPA     at address "},
        {"DOS error 39", 39, 0, "[close]\r\nDisk full in line 0 of module ULPA     at address "},
        {"DOS error 39 after a part", 39, 4, "[close]\r\nDisk full in line 0 of module ULPA     at address "},
        {"DOS error 5", 5, 0, "\r\nPath/File access error in line 0 of module ULPA     at address "},
    };
    for (const Case& c : cases) {
        OrderHost host;
        host.write_code = c.write_code;
        host.stores = c.stores;
        machine::Machine pc(host);
        machine::redirect_console(pc);  // no key wait at the end
        // The failure may surface at any of these three calls; in each case it has to end the
        // program with exit code 255. The text written is 11 bytes, so a limit of 4 cuts it short.
        const int exit_code = runtime::run_program(pc, "ULPA", [] {
            runtime::open_output("ulpa.bas");
            runtime::write_output("SCREEN 12\r\n");
            runtime::close_output();
        });
        EXPECT_EQ(exit_code, 255) << c.what;
        // Cutting the log to the length of the expected head compares just the start. In the error
        // 5 row this also proves that no "[close]" came before the report.
        const std::string head = c.log;
        EXPECT_EQ(host.log.substr(0, head.size()), head) << c.what;
        // Closed once, before the report or in the end sequence after it.
        const auto first = host.log.find("[close]");
        // For the error 5 row this is the check that the file gets closed at all, as its head does
        // not show it. The next search starts one past the first marker, so a second close would
        // be found.
        EXPECT_NE(first, std::string::npos) << c.what;
        EXPECT_EQ(host.log.find("[close]", first + 1), std::string::npos) << c.what;
    }
}

// --- the POSIX file service ------------------------------------------------

int write_all(hosts::PosixFiles& f, int handle, std::string_view bytes) {
    // Starts at zero, so a count left unset by a successful write would fail the check below for
    // any text that is not empty.
    std::size_t written = 0;
    int code = f.write(handle, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), written);
    // On success the whole text must have been taken. With a nonzero code the count is compared
    // with itself, so the check drops out and the caller judges the code.
    EXPECT_EQ(written, code ? written : bytes.size());
    return code;
}

// Whether this file system gives unnamed files; where it does not, the
// service names its temporary files anyway.
bool unnamed_files_here() {
    // Asks the file system of the current directory, so a test calls this after its TempDir is set
    // up. O_TMPFILE makes a file without a directory entry, and the probe leaves nothing behind
    // once it is closed.
    const int fd = ::open(".", O_TMPFILE | O_WRONLY, 0600);
    if (fd < 0) return false;
    ::close(fd);
    // An unnamed file is commonly given its name by linkat through /proc/self/fd, so the answer is
    // no where that directory cannot be searched.
    return ::access("/proc/self/fd", X_OK) == 0;
}

// The temporary files get names while this lives, as without unnamed files.
struct NamedTempFiles {
    // The switch is static and holds for the whole process, so it also governs files opened
    // through PosixFiles. The destructor sets it to true instead of to its earlier value: two of
    // these must not overlap, or the end of the first would allow unnamed files while the second
    // still lives.
    NamedTempFiles() { hosts::ReplacementFile::allow_unnamed_files(false); }
    ~NamedTempFiles() { hosts::ReplacementFile::allow_unnamed_files(true); }
    // A copy would switch unnamed files back on when it was destroyed, while the first object
    // still counts on them being off.
    NamedTempFiles(const NamedTempFiles&) = delete;
    NamedTempFiles& operator=(const NamedTempFiles&) = delete;
};

// Follows one replacement step by step, with an unnamed and then a named temporary file: create
// and write must leave the target alone, and close must put the new text in place at once.
TEST(PosixFiles, ReplacesOnlyAtTheClose) {
    for (bool named : {false, true}) {
        TempDir dir;
        // Left empty for the unnamed round. Being declared after dir, it is destroyed first, so
        // the switch is back before the directory goes.
        std::optional<NamedTempFiles> force;
        if (named) force.emplace();
        // The old text is 38 bytes and the new one 5, so writing over the old file without cutting
        // it would leave a tail that the last read would show.
        put_file("ulpa.bas", "old program, longer than the new one\r\n");
        hosts::PosixFiles files;
        int h = -1;
        ASSERT_EQ(files.create("ulpa.bas", h), 0);
        ASSERT_EQ(write_all(files, h, "new\r\n"), 0);
        // Until the close the old program is whole; the new one waits beside
        // it, and has no name at all where the file system allows.
        EXPECT_EQ(read_file("ulpa.bas"), "old program, longer than the new one\r\n");
        // The || binds before the ?:, so 2 names (target and temporary file) are expected if names
        // are forced or the file system has no unnamed files, and 1 otherwise.
        EXPECT_EQ(names_in(dir.path()).size(), named || !unnamed_files_here() ? 2u : 1u) << "named " << named;
        ASSERT_EQ(files.close(h), 0);
        EXPECT_EQ(read_file("ulpa.bas"), "new\r\n");
        // The temporary name must be gone as well: the close moves the file into place and leaves
        // no second entry.
        EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"ulpa.bas"});
    }
}

TEST(PosixFiles, NewFileFollowsTheUmaskAndAReplacedOneKeepsItsMode) {
    TempDir dir;
    // The umask belongs to the process, so the old one is kept and put back at the end. With 022 a
    // new file should get 0666 & ~022 = 0644.
    const mode_t old_mask = ::umask(022);
    hosts::PosixFiles files;
    int h = -1;
    ASSERT_EQ(files.create("ulpa.bas", h), 0);
    ASSERT_EQ(files.close(h), 0);
    struct stat st {};
    ASSERT_EQ(::stat("ulpa.bas", &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);

    // 0600 differs from the 0644 that the umask would give, so the check after the second save can
    // tell a kept mode from a fresh one.
    ASSERT_EQ(::chmod("ulpa.bas", 0600), 0);
    ASSERT_EQ(files.create("ulpa.bas", h), 0);
    ASSERT_EQ(files.close(h), 0);
    ASSERT_EQ(::stat("ulpa.bas", &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ::umask(old_mask);
}

// Covers two ways to give up a file: spoil followed by close, and destroying the service without a
// close. Both must keep the old text and remove the temporary file.
TEST(PosixFiles, SpoiledOrAbandonedFilesLeaveTheOldOneAndNoTrace) {
    TempDir dir;
    put_file("ulpa.bas", "old\r\n");
    {
        hosts::PosixFiles files;
        int h = -1;
        ASSERT_EQ(files.create("ulpa.bas", h), 0);
        ASSERT_EQ(write_all(files, h, "half of a new"), 0);
        // After spoil the close still answers 0, since discarding the file is what was asked for;
        // it just must not replace the target.
        files.spoil(h);
        EXPECT_EQ(files.close(h), 0);
        EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"ulpa.bas"});

        // The same target can be created again right after a spoiled close, which shows that the
        // first attempt holds on to nothing.
        ASSERT_EQ(files.create("ulpa.bas", h), 0);
        ASSERT_EQ(write_all(files, h, "never closed"), 0);
    }  // the service goes away with the file still open
    // Read after the inner block, so the destructor of PosixFiles has already dealt with the open
    // file.
    EXPECT_EQ(read_file("ulpa.bas"), "old\r\n");
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"ulpa.bas"});
}

// Refusals must come at create, before a temporary file could be left or the target changed. The
// target's own mode and type decide, even where the kernel would let the process through.
TEST(PosixFiles, ReadOnlyTargetsAreRefusedUntouched) {
    TempDir dir;
    hosts::PosixFiles files;
    int h = -1;

    put_file("ulpa.bas", "read-only\r\n");
    ASSERT_EQ(::chmod("ulpa.bas", 0444), 0);
    // The kernel lets root write a 0444 file, and a rename asks for no write permission on the
    // target at all. The refusal therefore has to come from the service reading the mode bits.
    EXPECT_EQ(files.create("ulpa.bas", h), machine::dos::kAccessDenied);  // even for root
    EXPECT_EQ(read_file("ulpa.bas"), "read-only\r\n");
    // Only the owner's write bit counts.
    ASSERT_EQ(::chmod("ulpa.bas", 0466), 0);
    // 0466 gives write permission to the group and to others but not to the owner, so it is
    // refused like 0444.
    EXPECT_EQ(files.create("ulpa.bas", h), machine::dos::kAccessDenied);
    ASSERT_EQ(::chmod("ulpa.bas", 0200), 0);
    // 0200 has the owner's write bit and no read bit; a replacement must not depend on reading the
    // old file.
    ASSERT_EQ(files.create("ulpa.bas", h), 0);
    ASSERT_EQ(files.close(h), 0);

    std::filesystem::create_directory("sub");
    // A rename cannot put a file over a directory, so the refusal belongs at create, before any
    // bytes are taken.
    EXPECT_EQ(files.create("sub", h), machine::dos::kAccessDenied);
    // A link decides by what it leads to.
    std::filesystem::create_directory_symlink("sub", "link");
    EXPECT_EQ(files.create("link", h), machine::dos::kAccessDenied);
    put_file("ro.bas", "x");
    ASSERT_EQ(::chmod("ro.bas", 0400), 0);
    std::filesystem::create_symlink("ro.bas", "ro-link");
    // The link itself has no useful mode; the 0400 of ro.bas is what refuses the save.
    EXPECT_EQ(files.create("ro-link", h), machine::dos::kAccessDenied);
    // The full list shows that none of the refused creates left a temporary file.
    EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"link", "ro-link", "ro.bas", "sub", "ulpa.bas"}));
}

// On Linux a symbolic link shows mode 0777. If the service took the mode from the link instead of
// from real.bas, the new file would not come out as 0600.
TEST(PosixFiles, LinkedTargetGivesItsModeNotTheLinks) {
    TempDir dir;
    put_file("real.bas", "x");
    ASSERT_EQ(::chmod("real.bas", 0600), 0);
    std::filesystem::create_symlink("real.bas", "ulpa.bas");
    hosts::PosixFiles files;
    int h = -1;
    ASSERT_EQ(files.create("ulpa.bas", h), 0);
    ASSERT_EQ(files.close(h), 0);
    struct stat st {};
    ASSERT_EQ(::stat("ulpa.bas", &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// A file kept for its owner alone (the copy of an unsaved picture): whatever
// the umask and the old file, the new one is the process's own and 0600, and
// a link where it goes is refused instead of followed.
TEST(PosixFiles, OwnerOnlyRulesGiveAPrivateFileAndRefuseLinks) {
    struct Case {
        const char* what;
        const char* old_kind;  // "", "file", "link" or "dangling"
        int expected;
    };
    // This test uses ReplacementFile directly, so the expected values are errno values such as
    // ELOOP and not DOS codes.
    const Case cases[] = {
        {"a new file", "", 0},
        {"over a file open to all, another user's where root runs this", "file", 0},
        {"a link to a file", "link", ELOOP},
        {"a dangling link", "dangling", ELOOP},
    };
    // With an umask of 0 nothing strips permission bits, so the 0600 checked later has to come
    // from owner_only itself.
    const mode_t old_mask = ::umask(0);
    for (bool named : {false, true}) {
        std::optional<NamedTempFiles> force;
        if (named) force.emplace();
        for (const Case& c : cases) {
            const std::string what = std::string(c.what) + (named ? ", named temporary file" : "");
            const std::string old_kind = c.old_kind;
            TempDir dir;
            put_file("elsewhere", "not to be touched");
            if (old_kind == "file") {
                put_file("kept", "old");
                ASSERT_EQ(::chmod("kept", 0666), 0);
                // Root alone can give the file to another user. It makes the later owner check
                // count: keeping the old owner, as an ordinary replacement by root does, would
                // leave 4242 there.
                if (::geteuid() == 0) {
                    ASSERT_EQ(::chown("kept", 4242, 4343), 0);
                }
            }
            if (old_kind == "link") std::filesystem::create_symlink("elsewhere", "kept");
            if (old_kind == "dangling") std::filesystem::create_symlink("nowhere", "kept");
            // Taken before open, so a refused case can be compared with exactly what was there.
            const auto before = names_in(".");
            hosts::ReplacementFile file;
            hosts::ReplaceRules rules;
            // Refusing links and keeping the file private are separate rules; this test sets both
            // before open, which takes them.
            rules.follow_links = false;
            rules.owner_only = true;
            ASSERT_EQ(file.open("kept", rules), c.expected) << what;
            EXPECT_EQ(read_file("elsewhere"), "not to be touched") << what;
            // A refusal must leave the link as it was and add no file. Nothing was opened, so
            // write and commit are skipped.
            if (c.expected) {
                EXPECT_EQ(names_in("."), before) << what;
                EXPECT_TRUE(std::filesystem::is_symlink("kept")) << what;
                continue;
            }
            std::size_t written = 0;
            ASSERT_EQ(file.write("new", 3, written), 0) << what;
            ASSERT_EQ(file.commit(), 0) << what;
            EXPECT_EQ(read_file("kept"), "new") << what;
            const struct stat st = stat_of("kept");
            // The mask 07777 takes in the set-user, set-group and sticky bits too, so none of
            // those may be carried over. In the "file" case the old 0666 must have become 0600.
            EXPECT_EQ(st.st_mode & 07777, 0600u) << what;
            EXPECT_EQ(st.st_uid, ::geteuid()) << what;
            EXPECT_EQ(names_in("."), (std::vector<std::string>{"elsewhere", "kept"})) << what;
        }
    }
    ::umask(old_mask);
}

// The two creates fail for different reasons: the first path has a directory that does not exist,
// the second uses a plain file as a directory. The kernel calls these ENOENT and ENOTDIR, and both
// must come out as kPathNotFound.
TEST(PosixFiles, MissingDirectoryIsPathNotFound) {
    TempDir dir;
    hosts::PosixFiles files;
    int h = -1;
    EXPECT_EQ(files.create("no/such/ulpa.bas", h), machine::dos::kPathNotFound);
    put_file("plain", "x");
    EXPECT_EQ(files.create("plain/ulpa.bas", h), machine::dos::kPathNotFound);
}

// The working directory, or the one a link leads into, removed while the
// program runs: the directory does not exist, whatever is still open in it.
TEST(PosixFiles, ARemovedDirectoryIsPathNotFound) {
    for (bool named : {false, true}) {
        TempDir dir;
        std::optional<NamedTempFiles> force;
        if (named) force.emplace();
        std::filesystem::create_directory("work");
        std::filesystem::create_directory("pictures");
        // The link is made first and its directory removed afterwards, so cat.bas leads to a name
        // whose parent no longer exists.
        std::filesystem::create_symlink("pictures/cat.bas", "cat.bas");
        ASSERT_EQ(::rmdir("pictures"), 0);
        hosts::PosixFiles files;
        int h = -1;
        EXPECT_EQ(files.create("cat.bas", h), machine::dos::kPathNotFound) << "named " << named;
        ASSERT_EQ(::chdir("work"), 0);
        // The path is absolute because the process now stands inside work, where the relative name
        // would not be found. Linux allows an empty directory to be removed while it is someone's
        // working directory.
        ASSERT_EQ(::rmdir((dir.path() / "work").c_str()), 0);
        EXPECT_EQ(files.create("ulpa.bas", h), machine::dos::kPathNotFound) << "named " << named;
        // Leaves the removed directory, so that the cleanup and the next round start from one that
        // exists.
        ASSERT_EQ(::chdir(dir.path().c_str()), 0);
    }
}

TEST(PosixFiles, UnwritableDirectoryIsAccessDenied) {
    TempDir dir;
    std::filesystem::create_directory("locked");
    ASSERT_EQ(::chmod("locked", 0555), 0);
    // Answers with text because the check may run through as_user, which hands back a string.
    // Empty means the expected refusal; anything else names the code that came instead.
    auto check = [] {
        hosts::PosixFiles files;
        int h = -1;
        const int code = files.create("locked/ulpa.bas", h);
        return code == machine::dos::kAccessDenied ? "" : "create gave " + std::to_string(code);
    };
    if (::geteuid() != 0) {
        EXPECT_EQ(check(), "");
    } else {
        // Root writes into any directory; a plain user may not.
        std::string why;
        auto user = other_user(why);
        if (!user) GTEST_SKIP() << why;
        // Opens the test's directory to other users for searching. Without that the user could be
        // stopped before reaching "locked", and the test would not show what it is meant to.
        ASSERT_EQ(::chmod(".", 0755), 0);
        EXPECT_EQ(as_user(*user, {}, check), "");
    }
    // Neither the target nor a temporary file may have been made.
    EXPECT_TRUE(std::filesystem::is_empty("locked"));
}

// The service has eight handles. The ninth create must be refused while all are in use, and a
// handle that was closed or lies out of range must be refused instead of reaching another file.
TEST(PosixFiles, HandlesRunOutAndBadHandlesAreRefused) {
    TempDir dir;
    hosts::PosixFiles files;
    int handles[8];
    for (int i = 0; i < 8; ++i) ASSERT_EQ(files.create("f" + std::to_string(i), handles[i]), 0);
    int h = -1;
    EXPECT_EQ(files.create("f8", h), machine::dos::kTooManyOpenFiles);
    for (int handle : handles) ASSERT_EQ(files.close(handle), 0);
    // Set to 1 beforehand, so the 0 checked below proves that a refused write sets the count
    // itself.
    std::size_t written = 1;
    const std::uint8_t byte = 'x';
    EXPECT_EQ(files.write(handles[0], &byte, 1, written), machine::dos::kInvalidHandle);
    EXPECT_EQ(written, 0u);
    // Closing the same handle a second time is an error, as its slot no longer holds a file.
    EXPECT_EQ(files.close(handles[0]), machine::dos::kInvalidHandle);
    EXPECT_EQ(files.close(-1), machine::dos::kInvalidHandle);
    // f0 to f7 are there; the refused f8 left neither a file nor a temporary name.
    EXPECT_EQ(names_in(dir.path()).size(), 8u);
}

// --- rights, owners, links and signals on a real file system --------------

TEST(FileSystemSave, AFileTheUserMayNotWriteIsRefusedUntouched) {
    std::string why;
    auto user = other_user(why);
    if (!user) GTEST_SKIP() << why;
    struct Case {
        const char* what;
        uid_t owner;
        mode_t mode;
        mode_t directory;
        int expected;
    };
    // In a 0777 directory the kernel lets any user rename a file over root's 0644 one, since that
    // needs rights on the directory alone. The first row is therefore refused by the service's own
    // look at the file's permissions, while the sticky row depends on the directory's rule.
    const Case cases[] = {
        {"root's 0644 file", 0, 0644, 0777, machine::dos::kAccessDenied},
        {"root's 0666 file", 0, 0666, 0777, 0},
        {"the user's own 0644 file", user->uid, 0644, 0777, 0},
        // The sticky bit keeps another user's file from being replaced, as /tmp does.
        {"root's 0666 file in a sticky directory", 0, 0666, 01777, machine::dos::kAccessDenied},
        {"the user's own file in a sticky directory", user->uid, 0644, 01777, 0},
    };
    for (const Case& c : cases) {
        TempDir dir;
        ASSERT_EQ(::chmod(".", c.directory), 0);  // the user may make files here
        put_file("ulpa.bas", "old\r\n");
        ASSERT_EQ(::chown("ulpa.bas", c.owner, 0), 0);
        ASSERT_EQ(::chmod("ulpa.bas", c.mode), 0);
        // The save runs with the other user's rights and its code comes back as decimal text, so
        // the expected code is turned into text as well.
        const std::string answer = as_user(*user, {}, [] { return std::to_string(save("ulpa.bas", "new\r\n")); });
        EXPECT_EQ(answer, std::to_string(c.expected)) << c.what;
        EXPECT_EQ(read_file("ulpa.bas"), c.expected ? "old\r\n" : "new\r\n") << c.what;
        // Checked for refusals alone: after a successful save by this user, a file that was root's
        // belongs to the user.
        if (c.expected) {
            EXPECT_EQ(stat_of("ulpa.bas").st_uid, c.owner) << c.what;
        }
        EXPECT_EQ(names_in("."), std::vector<std::string>{"ulpa.bas"}) << c.what;
    }
}

// The same refusal seen from outside: the program runs as a plain user, its script saves over
// root's file, and the run-time message must appear with exit code 255.
TEST(FileSystemSave, TheRefusalReachesTheUserAsPathFileAccessError) {
    std::string why;
    auto user = other_user(why);
    if (!user) GTEST_SKIP() << why;
    if (std::system("command -v setpriv >/dev/null 2>&1") != 0) GTEST_SKIP() << "setpriv is not installed";
    TempDir dir;
    ASSERT_EQ(::chmod(".", 0777), 0);
    put_file("ulpa.bas", "root's picture\r\n");
    ASSERT_EQ(::chmod("ulpa.bas", 0644), 0);
    // Changes both ids and drops the supplementary groups, so that no group of root's can still
    // grant access to the file.
    const std::string as = "setpriv --reuid=" + std::to_string(user->uid) + " --regid=" + std::to_string(user->gid) +
                           " --clear-groups ";
    Command run = run_sim_binary("script.txt", "key s\npass\ntype 5\nkey Enter\npass\nkey x\n", as);
    EXPECT_EQ(run.exit_code, 255) << run.err;
    EXPECT_NE(run.out.find("\r\nPath/File access error in line 0 of module ULPA"), std::string::npos) << run.out;
    EXPECT_EQ(read_file("ulpa.bas"), "root's picture\r\n");
    // Owner 0 shows that the file was not replaced by one of the user's with the same text.
    EXPECT_EQ(stat_of("ulpa.bas").st_uid, 0u);
}

TEST(FileSystemSave, OwnerAndGroupAreKeptWhereTheProcessMayGiveThem) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root can give a file to someone else";
    // Root, or a save through sudo, over a user's file: the user keeps it.
    {
        TempDir dir;
        put_file("ulpa.bas", "the user's picture\r\n");
        // The ids need no entry in the user database, as chown takes plain numbers. They differ
        // from root's, so a file left with the creator's ids would be noticed.
        ASSERT_EQ(::chown("ulpa.bas", 4242, 4343), 0);
        ASSERT_EQ(::chmod("ulpa.bas", 0664), 0);
        ASSERT_EQ(save("ulpa.bas", "new\r\n"), 0);
        const struct stat st = stat_of("ulpa.bas");
        EXPECT_EQ(st.st_uid, 4242u);
        EXPECT_EQ(st.st_gid, 4343u);
        EXPECT_EQ(st.st_mode & 07777, 0664u);
        EXPECT_EQ(read_file("ulpa.bas"), "new\r\n");
    }
    // A user writing a shared file keeps its group, one the user belongs to;
    // the owner becomes the user, as nobody else may give a file away.
    std::string why;
    auto user = other_user(why);
    if (!user) GTEST_SKIP() << why;
    // Handed to as_user as an extra group. A process without privileges may give its file to a
    // group it belongs to, which is what makes keeping this group possible.
    constexpr gid_t kSharedGroup = 4344;
    TempDir dir;
    ASSERT_EQ(::chmod(".", 0777), 0);
    put_file("ulpa.bas", "shared\r\n");
    ASSERT_EQ(::chown("ulpa.bas", 0, kSharedGroup), 0);
    ASSERT_EQ(::chmod("ulpa.bas", 0664), 0);
    EXPECT_EQ(as_user(*user, {kSharedGroup}, [] { return std::to_string(save("ulpa.bas", "new\r\n")); }), "0");
    const struct stat st = stat_of("ulpa.bas");
    // The owner changes from root to the user, but the group and the mode 0664 stay, so the other
    // members of the group can still write the file.
    EXPECT_EQ(st.st_uid, user->uid);
    EXPECT_EQ(st.st_gid, kSharedGroup);
    EXPECT_EQ(st.st_mode & 07777, 0664u);
}

// The new bytes must go to the file at the end of the chain of links, with ulpa.bas itself still
// the same link. Targets that cannot be replaced are refused, and the rest of the directory stays
// as it was.
TEST(FileSystemSave, LinksAreFollowedAndStayLinks) {
    struct Case {
        const char* what;
        const char* link;      // what ulpa.bas points to
        const char* replaced;  // the file that gets the new bytes, or null when refused
        int expected;
    };
    // An "@" at the start stands for the test's directory, whose path is not known until the case
    // runs. The link to itself can never be resolved; the kernel's ELOOP for that maps to
    // kPathNotFound.
    const Case cases[] = {
        {"a file in another directory", "pictures/cat.bas", "pictures/cat.bas", 0},
        {"the same by an absolute path", "@/pictures/cat.bas", "pictures/cat.bas", 0},
        {"a link there, relative to its own directory", "pictures/hop.bas", "pictures/cat.bas", 0},
        {"a dangling link", "pictures/new.bas", "pictures/new.bas", 0},
        {"a dangling link into no directory", "nowhere/new.bas", nullptr, machine::dos::kPathNotFound},
        {"a link to itself", "ulpa.bas", nullptr, machine::dos::kPathNotFound},
        {"a device", "/dev/null", nullptr, machine::dos::kAccessDenied},
        {"a FIFO", "pictures/pipe", nullptr, machine::dos::kAccessDenied},
    };
    for (bool named : {false, true}) {
        std::optional<NamedTempFiles> force;
        if (named) force.emplace();
        for (const Case& c : cases) {
            const std::string what = std::string(c.what) + (named ? ", named temporary file" : "");
            TempDir dir;
            std::filesystem::create_directory("pictures");
            put_file("pictures/cat.bas", "old cat\r\n");
            ASSERT_EQ(::chmod("pictures/cat.bas", 0640), 0);
            // A link's text is read from the directory that holds the link, so this means
            // pictures/cat.bas. Resolving it from the working directory would miss the file.
            std::filesystem::create_symlink("cat.bas", "pictures/hop.bas");
            ASSERT_EQ(::mkfifo("pictures/pipe", 0666), 0);
            std::string link = c.link;
            // Puts the directory's path in place of the "@" and keeps the rest, so
            // "@/pictures/cat.bas" becomes an absolute path to the same file.
            if (link[0] == '@') link = dir.path().string() + link.substr(1);
            std::filesystem::create_symlink(link, "ulpa.bas");
            const auto pictures_before = names_in("pictures");

            EXPECT_EQ(save("ulpa.bas", "new\r\n"), c.expected) << what;
            EXPECT_TRUE(std::filesystem::is_symlink("ulpa.bas")) << what;
            // Comparing the stored text shows that the link was not remade with a resolved path.
            EXPECT_EQ(std::filesystem::read_symlink("ulpa.bas").string(), link) << what;
            EXPECT_EQ(names_in("."), (std::vector<std::string>{"pictures", "ulpa.bas"})) << what;
            const std::string replaced = c.replaced ? c.replaced : "";
            if (!replaced.empty()) {
                EXPECT_EQ(read_file(replaced), "new\r\n") << what;
            }
            // If cat.bas was the one replaced, its 0640 must have been kept; in the other cases
            // its old text must still be there.
            if (replaced == "pictures/cat.bas") {
                EXPECT_EQ(stat_of("pictures/cat.bas").st_mode & 07777, 0640u) << what;
            } else {
                EXPECT_EQ(read_file("pictures/cat.bas"), "old cat\r\n") << what;
            }
            // The expected list is the old one plus new.bas where the dangling link let the save
            // make it. The sort puts the added name where names_in lists it, between hop.bas and
            // pipe.
            auto pictures_after = pictures_before;
            if (replaced == "pictures/new.bas") {
                pictures_after.push_back("new.bas");
                std::sort(pictures_after.begin(), pictures_after.end());
            }
            EXPECT_EQ(names_in("pictures"), pictures_after) << what;
            EXPECT_TRUE(S_ISFIFO(stat_of("pictures/pipe").st_mode)) << what;
            // Run as root, a rename over /dev/null would put a plain file in its place for the
            // whole system, so its type and mode are checked after each case.
            EXPECT_TRUE(S_ISCHR(stat_of("/dev/null").st_mode)) << what;
            EXPECT_EQ(stat_of("/dev/null").st_mode & 0777, 0666u) << what;
        }
    }
}

// The save renames a new file over one directory entry. The old inode loses that name and lives on
// as other.bas, so the link count of 2 becomes 1 on both sides.
TEST(FileSystemSave, AHardLinkIsSplitAndItsOtherNameKeepsTheOldPicture) {
    TempDir dir;
    put_file("ulpa.bas", "old\r\n");
    ASSERT_EQ(::link("ulpa.bas", "other.bas"), 0);
    ASSERT_EQ(save("ulpa.bas", "new\r\n"), 0);
    EXPECT_EQ(read_file("ulpa.bas"), "new\r\n");
    EXPECT_EQ(read_file("other.bas"), "old\r\n");
    EXPECT_EQ(stat_of("ulpa.bas").st_nlink, 1u);
    EXPECT_EQ(stat_of("other.bas").st_nlink, 1u);
}

// A save stopped by a real signal, in a child that waits halfway through the
// writing until the signal comes.
TEST(FileSystemSave, ASignalDuringTheSaveLeavesTheOldFileAndNothingElse) {
    struct Case {
        bool named;    // the temporary file has a name, as without unnamed files
        int sig;
        bool handled;  // the program catches the signal itself and goes on
    };
    // SIGKILL appears with an unnamed file alone: it cannot be caught, so a named file could not
    // be removed, while the kernel drops an unnamed one. In the last row the program's own handler
    // returns, and the save must then finish normally.
    const Case cases[] = {
        {false, SIGTERM, false}, {false, SIGINT, false}, {false, SIGHUP, false}, {false, SIGKILL, false},
        {true, SIGTERM, false},  {true, SIGINT, false},  {true, SIGHUP, false},  {true, SIGINT, true},
    };
    for (const Case& c : cases) {
        const std::string what = std::string(strsignal(c.sig)) + (c.named ? ", named" : ", unnamed") +
                                 (c.handled ? ", handled" : "");
        // Without unnamed files the case would silently test the named way, so it is reported as a
        // failure.
        if (!c.named && !unnamed_files_here()) {
            ADD_FAILURE() << what << ": this file system has no unnamed files; the case cannot be shown here";
            continue;
        }
        TempDir dir;
        put_file("ulpa.bas", "old\r\n");
        // Two pipes keep the processes in step: the child says on ready that half the work is
        // done, then waits on go until the parent has sent the signal.
        int ready[2], go[2];
        ASSERT_EQ(::pipe(ready), 0);
        ASSERT_EQ(::pipe(go), 0);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(ready[0]);
            ::close(go[1]);
            // Set after the fork, so it changes the child's copy of the switch and leaves the
            // parent's alone.
            hosts::ReplacementFile::allow_unnamed_files(!c.named);
            if (c.handled) {
                // Installed before create, so the service finds a handler already in place for
                // this signal.
                struct sigaction a {};
                a.sa_handler = [](int) {};
                a.sa_flags = SA_RESTART;
                ::sigaction(c.sig, &a, nullptr);
            }
            hosts::PosixFiles files;
            int h = -1;
            std::size_t written = 0;
            const std::string half(4000, 'n');
            // The child leaves by _exit with a different number for each step that can fail.
            // Returning or calling exit would run the test's cleanup a second time in the child.
            if (files.create("ulpa.bas", h) != 0 ||
                files.write(h, reinterpret_cast<const std::uint8_t*>(half.data()), half.size(), written) != 0)
                ::_exit(10);
            char byte = 'r';
            if (::write(ready[1], &byte, 1) != 1) ::_exit(11);
            // Ends when the parent closes its end of go and read returns 0. That works because the
            // child closed its own copy of the writing end; otherwise the pipe would stay open. An
            // interrupted read is tried again.
            while (::read(go[0], &byte, 1) < 0 && errno == EINTR) {
            }
            ::_exit(files.close(h) == 0 ? 0 : 12);
        }
        ::close(ready[1]);
        ::close(go[0]);
        char byte = 0;
        // Waits for the child's byte, so the signal cannot come before the 4000 bytes are written.
        // If the child died early, read returns 0 and the case fails instead of hanging.
        ASSERT_EQ(::read(ready[0], &byte, 1), 1) << what;
        EXPECT_EQ(names_in(".").size(), c.named ? 2u : 1u) << what;
        ::kill(pid, c.sig);
        ::close(go[1]);
        // The signal went out before go was closed, so the child could not have passed its wait
        // and finished the save first.
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid) << what;
        ::close(ready[0]);
        if (c.handled) {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << what << ": status " << status;
            EXPECT_TRUE(read_file("ulpa.bas") == std::string(4000, 'n')) << what;
        } else {
            // The child must die of this very signal, not exit with a code, so a service that
            // cleans up on a signal still has to let it take effect.
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.sig) << what << ": status " << status;
            EXPECT_EQ(read_file("ulpa.bas"), "old\r\n") << what;
        }
        // Holds for the named cases too: a temporary file that was visible before the signal must
        // be gone after it.
        EXPECT_EQ(names_in("."), std::vector<std::string>{"ulpa.bas"}) << what;
    }
}

// Root's save through a link that another user planted in a world-writable
// sticky directory: the kernel would not follow it for root's own writes, so
// neither does the save, nor the tools' outputs.
TEST(FileSystemSave, ALinkTheKernelWouldNotFollowIsRefused) {
    std::string why;
    auto user = other_user(why);
    if (!user) GTEST_SKIP() << why;
    // Sets the kernel's rule for links in sticky world-writable directories. Where it cannot be
    // set the test is skipped, as its result would depend on the machine.
    Sysctl protect("/proc/sys/fs/protected_symlinks", "1");
    if (!protect.set()) GTEST_SKIP() << "cannot set fs.protected_symlinks here";
    struct Case {
        const char* what;
        const char* leads_to;  // in the test's directory, root's own
    };
    const Case cases[] = {
        {"root's file", "secret"},
        {"a name in root's directory (a dangling link)", "private/new"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        std::filesystem::create_directory("shared");
        // The rule needs all of this: a sticky directory that all may write, and a link in it
        // owned by neither the process that follows it nor the directory's owner.
        ASSERT_EQ(::chmod("shared", 01777), 0);
        std::filesystem::create_directory("private");
        ASSERT_EQ(::chmod("private", 0700), 0);
        put_file("secret", "root's own\n");
        ASSERT_EQ(::chmod("secret", 0600), 0);
        const std::string target = (dir.path() / c.leads_to).string();
        // One link for the editor's save and one for the picture that the replay writes, both
        // leading to the same place.
        for (const char* name : {"shared/ulpa.bas", "shared/out.png"}) {
            ASSERT_EQ(::symlink(target.c_str(), name), 0);
            // lchown changes the link itself; chown would follow it and hand over root's file.
            ASSERT_EQ(::lchown(name, user->uid, user->gid), 0);
        }
        // Shows that the kernel really refuses this link to root. Without that, a refusal by the
        // save would prove nothing. errno is still the one from open, since close runs only when
        // open succeeded.
        const int probe = ::open("shared/ulpa.bas", O_WRONLY | O_CREAT, 0600);
        if (probe >= 0) ::close(probe);
        ASSERT_TRUE(probe < 0 && errno == EACCES) << c.what << ": the kernel follows the link itself";

        EXPECT_EQ(save("shared/ulpa.bas", "new\r\n"), machine::dos::kAccessDenied) << c.what;
        // The link leads out of the folder by an absolute name, which a
        // replay refuses before the kernel has a say: let it out, so that
        // the kernel's own rule is what refuses it.
        put_file("shot.txt", "pass 2\nshot shared/out.png\nkey Esc\npass\n");
        Command shot = run_command(std::string(ULPA_SIM_BINARY) + " --allow-outside shot.txt");
        EXPECT_EQ(shot.exit_code, 1) << c.what;
        EXPECT_NE(shot.err.find("shared/out.png: Permission denied"), std::string::npos) << c.what << ": " << shot.err;

        // Together these show that nothing was written through either link: the secret keeps its
        // text, no new file appears in private, and both links are still in place with no
        // temporary file beside them.
        EXPECT_EQ(read_file("secret"), "root's own\n") << c.what;
        EXPECT_TRUE(std::filesystem::is_empty("private")) << c.what;
        EXPECT_EQ(names_in("shared"), (std::vector<std::string>{"out.png", "ulpa.bas"})) << c.what;
        EXPECT_TRUE(std::filesystem::is_symlink("shared/ulpa.bas")) << c.what;
    }
}

// Under a file-size limit the write fails as on a full disk, instead of the
// limit's signal ending the process: the old file stays, nothing is left.
TEST(FileSystemSave, AFileSizeLimitIsAFullDisk) {
    for (bool named : {false, true}) {
        TempDir dir;
        put_file("ulpa.bas", "old\r\n");
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::signal(SIGXFSZ, SIG_DFL);
            // Set in the child, as a process without privileges cannot raise a hard limit again.
            // With SIGXFSZ at its default, going past the limit would end the child unless the
            // service takes care of the signal.
            const struct rlimit limit {1000, 1000};
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(10);
            hosts::ReplacementFile::allow_unnamed_files(!named);
            hosts::PosixFiles files;
            int h = -1;
            std::size_t written = 0;
            const std::string big(4000, 'n');
            if (files.create("ulpa.bas", h) != 0) ::_exit(11);
            // Of 4000 bytes 1000 fit, and the write answers code 0 with written 1000. The child
            // does not call spoil, so the service has to remember the short write: the close must
            // answer 0 and still keep the old file.
            const int code = files.write(h, reinterpret_cast<const std::uint8_t*>(big.data()), big.size(), written);
            // Disk full: the write takes what fits and refuses nothing.
            if (code != 0 || written != 1000) ::_exit(12);
            ::_exit(files.close(h) == 0 ? 0 : 13);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "named " << named << ": status " << status;
        EXPECT_EQ(read_file("ulpa.bas"), "old\r\n") << "named " << named;
        EXPECT_EQ(names_in("."), std::vector<std::string>{"ulpa.bas"}) << "named " << named;
    }
    // Through the editor: the report of a full disk.
    TempDir dir;
    put_file("ulpa.bas", "old\r\n");
    put_file("save.txt", "key s\npass\ntype 5\nkey Enter\npass\nkey x\n");
    // The shell sets the limit for itself and the program inherits it. POSIX counts in blocks of
    // 512 bytes, which makes 4 blocks 2048 bytes, less than the picture needs.
    Command run = run_command("ulimit -f 4; " + std::string(ULPA_SIM_BINARY) + " save.txt");
    EXPECT_EQ(run.exit_code, 255) << run.err;
    EXPECT_NE(run.out.find("\r\nDisk full in line 0 of module ULPA"), std::string::npos) << run.out;
    EXPECT_EQ(read_file("ulpa.bas"), "old\r\n");
    EXPECT_EQ(names_in("."), (std::vector<std::string>{"save.txt", "ulpa.bas"}));
}

// SIGKILL cannot be caught: a save killed between naming its new file and
// renaming it leaves that one file, under a hidden name of the target's, and
// the next save of the target clears it.
TEST(FileSystemSave, KillsLeaveAtMostOneTemporaryFileAndTheNextSaveClearsIt) {
    // The shape of a temporary name for ulpa.bas: a leading dot, the target's name, 16 lowercase
    // hex digits and a fixed ending. A change to temporary_name must be followed here.
    const std::regex temporary(R"(\.ulpa\.bas\.[0-9a-f]{16}\.ulpa-tmp)");
    for (bool named : {false, true}) {
        const std::string what = named ? "named" : "unnamed";
        TempDir dir;
        // What killed saves leave, made by hand: cleared even by a save that
        // fails; a file of another target's name stays.
        const std::string other = hosts::temporary_name("cat.bas", 7);
        for (const std::string& name : {hosts::temporary_name("ulpa.bas", 1), hosts::temporary_name("ulpa.bas", 2), other})
            put_file(name, "half a pict");
        // This save must remove both leftovers of ulpa.bas and leave the one of cat.bas, which
        // could belong to a save still under way.
        EXPECT_EQ(save("ulpa.bas", "whole\r\n"), 0) << what;
        EXPECT_EQ(names_in("."), (std::vector<std::string>{other, "ulpa.bas"})) << what;
        // Taken away by hand, so that the later lists can expect ulpa.bas alone.
        std::filesystem::remove(other);
        put_file(hosts::temporary_name("ulpa.bas", 3), "half a pict");
        {
            std::optional<NamedTempFiles> force;
            if (named) force.emplace();
            hosts::PosixFiles files;
            int h = -1;
            ASSERT_EQ(files.create("ulpa.bas", h), 0) << what;
            // The save is given up on purpose: old leftovers must go even if no new file is put in
            // place.
            files.spoil(h);
            EXPECT_EQ(files.close(h), 0) << what;
        }
        EXPECT_EQ(names_in("."), std::vector<std::string>{"ulpa.bas"}) << what;

        // Real kills at whatever point a save has reached.
        const std::string a(6000, 'a'), b(6000, 'b');
        // Fixed seeds repeat the same delays on every run with the same library, and each mode
        // gets its own series.
        std::srand(named ? 2 : 1);
        // Each kill falls 200 to 3199 microseconds after the fork, from 200 plus a remainder of 0
        // to 2999, so that over 150 rounds the kills land at many different points of a save.
        for (int kill = 0; kill < 150; ++kill) {
            const pid_t pid = ::fork();
            ASSERT_GE(pid, 0);
            if (pid == 0) {
                hosts::ReplacementFile::allow_unnamed_files(!named);
                // Has no end of its own; the child saves until it is killed. Even rounds write b
                // and odd ones a, so consecutive saves differ.
                for (int i = 0;; ++i) {
                    hosts::PosixFiles files;
                    int h = -1;
                    std::size_t written = 0;
                    const std::string& bytes = i % 2 ? a : b;
                    if (files.create("ulpa.bas", h) != 0) ::_exit(10);
                    files.write(h, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), written);
                    if (files.close(h) != 0) ::_exit(11);
                }
            }
            ::usleep(static_cast<useconds_t>(200 + std::rand() % 3000));
            ::kill(pid, SIGKILL);
            int status = 0;
            ASSERT_EQ(::waitpid(pid, &status, 0), pid);
            // An exit code of 10 or 11 would mean that a create or close failed, perhaps over a
            // leftover from the kill before.
            ASSERT_TRUE(WIFSIGNALED(status)) << what << ": status " << status;
            auto names = names_in(".");
            // The target must exist at every moment. Removing the old file before the rename would
            // leave a gap that a kill could expose here.
            const auto target = std::find(names.begin(), names.end(), "ulpa.bas");
            ASSERT_NE(target, names.end()) << what;
            names.erase(target);
            // At most one leftover, even after many kills, since each new save clears what the one
            // before it left.
            EXPECT_LE(names.size(), 1u) << what << ": " << ::testing::PrintToString(names);
            for (const std::string& name : names) EXPECT_TRUE(std::regex_match(name, temporary)) << what << ": " << name;
            const std::string now = read_file("ulpa.bas");
            // The old whole text is allowed for a child killed before its first save was done. A
            // mixture or a shortened file matches none of the three.
            EXPECT_TRUE(now == a || now == b || now == "whole\r\n") << what << ": a damaged file";
        }
        EXPECT_EQ(save("ulpa.bas", "last\r\n"), 0) << what;
        EXPECT_EQ(names_in("."), std::vector<std::string>{"ulpa.bas"}) << what;
    }
}

// Saves of one file at once each put a whole file in place, and nothing else.
TEST(FileSystemSave, SavesAtOnceEachPutAWholeFile) {
    for (bool named : {false, true}) {
        TempDir dir;
        std::vector<pid_t> savers;
        // Four processes write the same target, each with its own letter, so the text shows whose
        // bytes it holds.
        for (char c : {'a', 'b', 'c', 'd'}) {
            const pid_t pid = ::fork();
            ASSERT_GE(pid, 0);
            if (pid == 0) {
                hosts::ReplacementFile::allow_unnamed_files(!named);
                const std::string bytes(5000, c);
                for (int i = 0; i < 200; ++i) {
                    hosts::PosixFiles files;
                    int h = -1;
                    std::size_t written = 0;
                    if (files.create("ulpa.bas", h) != 0) ::_exit(10);
                    // The result is not looked at here; a short write would show up in the final
                    // size.
                    files.write(h, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), written);
                    if (files.close(h) != 0) ::_exit(11);
                }
                ::_exit(0);
            }
            savers.push_back(pid);
        }
        for (pid_t pid : savers) {
            int status = 0;
            ASSERT_EQ(::waitpid(pid, &status, 0), pid);
            // Exit code 0 means that all 200 creates and closes worked. Clearing old temporary
            // files must therefore not disturb the ones other savers are still using.
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "named " << named << ": status " << status;
        }
        const std::string last = read_file("ulpa.bas");
        EXPECT_EQ(last.size(), 5000u);
        // All 5000 bytes must equal the first, whichever process came last. Bytes of two savers in
        // one file would bring the count below 5000.
        EXPECT_EQ(std::count(last.begin(), last.end(), last[0]), 5000) << "named " << named;
        EXPECT_EQ(names_in("."), std::vector<std::string>{"ulpa.bas"}) << "named " << named;
    }
}

}  // namespace
}  // namespace ulpa::test
