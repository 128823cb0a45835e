// File failures: DOS error codes to run-time messages, host errors to DOS
// codes, and the atomic replace of the POSIX file service.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/dos_errors.h"
#include "platform/host.h"
#include "platform/machine.h"
#include "platform/posix_files.h"
#include "runtime/file.h"
#include "runtime/program.h"
#include "tests/harness.h"

namespace ulpa::test {
namespace {

using platform::FileCall;
using runtime::FileOp;

std::string message_for(FileOp op, int code) { return std::string(runtime::message(runtime::file_error(op, code))); }

TEST(FileErrors, DosCodeToMessage) {
    struct Case {
        int code;
        const char* create;  // refused create or open
        const char* write;   // refused write, and refused close alike
    };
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
    for (const Case& c : cases) {
        EXPECT_EQ(message_for(FileOp::Create, c.code), c.create) << "create, DOS error " << c.code;
        EXPECT_EQ(message_for(FileOp::Write, c.code), c.write) << "write, DOS error " << c.code;
        EXPECT_EQ(message_for(FileOp::Close, c.code), c.write) << "close, DOS error " << c.code;
    }
}

TEST(FileErrors, HostErrorToDosCodeAndMessage) {
    namespace dos = platform::dos;
    struct Case {
        int err;
        int create_code;
        const char* create_message;
        int write_code;
        const char* write_message;
    };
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
        const int create = platform::dos_error_from_errno(c.err, FileCall::Create);
        const int write = platform::dos_error_from_errno(c.err, FileCall::Write);
        const int close = platform::dos_error_from_errno(c.err, FileCall::Close);
        EXPECT_EQ(create, c.create_code) << "errno " << c.err;
        EXPECT_EQ(write, c.write_code) << "errno " << c.err;
        EXPECT_EQ(close, c.write_code) << "errno " << c.err;
        EXPECT_EQ(message_for(FileOp::Create, create), c.create_message) << "errno " << c.err;
        EXPECT_EQ(message_for(FileOp::Write, write), c.write_message) << "errno " << c.err;
        EXPECT_EQ(message_for(FileOp::Close, close), c.write_message) << "errno " << c.err;
    }
}

// --- when the file is closed -------------------------------------------------

// A host that keeps one log of console bytes and file closes, in order, and
// whose writes store `stores` bytes at most and answer `write_code`.
class OrderHost : public platform::Host {
public:
    std::string log;
    int write_code = 0;
    std::size_t stores = 0;

    bool open_display() override { return true; }
    void close_display(const platform::Machine&) override {}
    void input(platform::Machine&, platform::Need) override {}
    int file_create(std::string_view, int& handle) override {
        handle = 3;
        return 0;
    }
    int file_write(int, const std::uint8_t*, std::size_t size, std::size_t& written) override {
        written = std::min(size, stores);
        return write_code;
    }
    int file_close(int) override {
        log += "[close]";
        return 0;
    }
    void console_out(std::uint8_t byte) override { log += static_cast<char>(byte); }
    void beep() override {}
};

TEST(FileErrors, FullDiskClosesTheFileBeforeTheReportOtherRefusalsAfter) {
    struct Case {
        const char* what;
        int write_code;
        std::size_t stores;
        const char* log;  // up to " at address "
    };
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
        platform::Machine pc(host);
        pc.console_redirected = true;  // no key wait at the end
        const int exit_code = runtime::run_program(pc, "ULPA", [] {
            runtime::open_output("ulpa.bas");
            runtime::write_output("SCREEN 12\r\n");
            runtime::close_output();
        });
        EXPECT_EQ(exit_code, 255) << c.what;
        const std::string head = c.log;
        EXPECT_EQ(host.log.substr(0, head.size()), head) << c.what;
        // Closed once, before the report or in the end sequence after it.
        const auto first = host.log.find("[close]");
        EXPECT_NE(first, std::string::npos) << c.what;
        EXPECT_EQ(host.log.find("[close]", first + 1), std::string::npos) << c.what;
    }
}

// --- the POSIX file service ------------------------------------------------

std::vector<std::string> names_in(const std::filesystem::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

void put_file(const char* name, const std::string& bytes) { std::ofstream(name, std::ios::binary) << bytes; }

int write_all(platform::PosixFiles& f, int handle, std::string_view bytes) {
    std::size_t written = 0;
    int code = f.write(handle, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), written);
    EXPECT_EQ(written, code ? written : bytes.size());
    return code;
}

TEST(PosixFiles, ReplacesOnlyAtTheClose) {
    TempDir dir;
    put_file("ulpa.bas", "old program, longer than the new one\r\n");
    platform::PosixFiles files;
    int h = -1;
    ASSERT_EQ(files.create("ulpa.bas", h), 0);
    ASSERT_EQ(write_all(files, h, "new\r\n"), 0);
    // Until the close the old program is whole, and the new one waits beside it.
    EXPECT_EQ(read_file("ulpa.bas"), "old program, longer than the new one\r\n");
    EXPECT_EQ(names_in(dir.path()).size(), 2u);
    ASSERT_EQ(files.close(h), 0);
    EXPECT_EQ(read_file("ulpa.bas"), "new\r\n");
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"ulpa.bas"});
}

TEST(PosixFiles, NewFileFollowsTheUmaskAndAReplacedOneKeepsItsMode) {
    TempDir dir;
    const mode_t old_mask = ::umask(022);
    platform::PosixFiles files;
    int h = -1;
    ASSERT_EQ(files.create("ulpa.bas", h), 0);
    ASSERT_EQ(files.close(h), 0);
    struct stat st {};
    ASSERT_EQ(::stat("ulpa.bas", &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);

    ASSERT_EQ(::chmod("ulpa.bas", 0600), 0);
    ASSERT_EQ(files.create("ulpa.bas", h), 0);
    ASSERT_EQ(files.close(h), 0);
    ASSERT_EQ(::stat("ulpa.bas", &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ::umask(old_mask);
}

TEST(PosixFiles, SpoiledOrAbandonedFilesLeaveTheOldOneAndNoTrace) {
    TempDir dir;
    put_file("ulpa.bas", "old\r\n");
    {
        platform::PosixFiles files;
        int h = -1;
        ASSERT_EQ(files.create("ulpa.bas", h), 0);
        ASSERT_EQ(write_all(files, h, "half of a new"), 0);
        files.spoil(h);
        EXPECT_EQ(files.close(h), 0);
        EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"ulpa.bas"});

        ASSERT_EQ(files.create("ulpa.bas", h), 0);
        ASSERT_EQ(write_all(files, h, "never closed"), 0);
    }  // the service goes away with the file still open
    EXPECT_EQ(read_file("ulpa.bas"), "old\r\n");
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"ulpa.bas"});
}

TEST(PosixFiles, ReadOnlyTargetsAreRefusedUntouched) {
    TempDir dir;
    platform::PosixFiles files;
    int h = -1;

    put_file("ulpa.bas", "read-only\r\n");
    ASSERT_EQ(::chmod("ulpa.bas", 0444), 0);
    EXPECT_EQ(files.create("ulpa.bas", h), platform::dos::kAccessDenied);  // even for root
    EXPECT_EQ(read_file("ulpa.bas"), "read-only\r\n");
    // Only the owner's write bit counts.
    ASSERT_EQ(::chmod("ulpa.bas", 0466), 0);
    EXPECT_EQ(files.create("ulpa.bas", h), platform::dos::kAccessDenied);
    ASSERT_EQ(::chmod("ulpa.bas", 0200), 0);
    ASSERT_EQ(files.create("ulpa.bas", h), 0);
    ASSERT_EQ(files.close(h), 0);

    std::filesystem::create_directory("sub");
    EXPECT_EQ(files.create("sub", h), platform::dos::kAccessDenied);
    // A link decides by what it leads to.
    std::filesystem::create_directory_symlink("sub", "link");
    EXPECT_EQ(files.create("link", h), platform::dos::kAccessDenied);
    put_file("ro.bas", "x");
    ASSERT_EQ(::chmod("ro.bas", 0400), 0);
    std::filesystem::create_symlink("ro.bas", "ro-link");
    EXPECT_EQ(files.create("ro-link", h), platform::dos::kAccessDenied);
    EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"link", "ro-link", "ro.bas", "sub", "ulpa.bas"}));
}

TEST(PosixFiles, LinkedTargetGivesItsModeNotTheLinks) {
    TempDir dir;
    put_file("real.bas", "x");
    ASSERT_EQ(::chmod("real.bas", 0600), 0);
    std::filesystem::create_symlink("real.bas", "ulpa.bas");
    platform::PosixFiles files;
    int h = -1;
    ASSERT_EQ(files.create("ulpa.bas", h), 0);
    ASSERT_EQ(files.close(h), 0);
    struct stat st {};
    ASSERT_EQ(::stat("ulpa.bas", &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(PosixFiles, MissingDirectoryIsPathNotFound) {
    TempDir dir;
    platform::PosixFiles files;
    int h = -1;
    EXPECT_EQ(files.create("no/such/ulpa.bas", h), platform::dos::kPathNotFound);
    put_file("plain", "x");
    EXPECT_EQ(files.create("plain/ulpa.bas", h), platform::dos::kPathNotFound);
}

TEST(PosixFiles, UnwritableDirectoryIsAccessDenied) {
    if (::geteuid() == 0) GTEST_SKIP() << "root writes into any directory";
    TempDir dir;
    std::filesystem::create_directory("locked");
    ASSERT_EQ(::chmod("locked", 0555), 0);
    platform::PosixFiles files;
    int h = -1;
    EXPECT_EQ(files.create("locked/ulpa.bas", h), platform::dos::kAccessDenied);
    EXPECT_TRUE(std::filesystem::is_empty("locked"));
}

TEST(PosixFiles, HandlesRunOutAndBadHandlesAreRefused) {
    TempDir dir;
    platform::PosixFiles files;
    int handles[8];
    for (int i = 0; i < 8; ++i) ASSERT_EQ(files.create("f" + std::to_string(i), handles[i]), 0);
    int h = -1;
    EXPECT_EQ(files.create("f8", h), platform::dos::kTooManyOpenFiles);
    for (int handle : handles) ASSERT_EQ(files.close(handle), 0);
    std::size_t written = 1;
    const std::uint8_t byte = 'x';
    EXPECT_EQ(files.write(handles[0], &byte, 1, written), platform::dos::kInvalidHandle);
    EXPECT_EQ(written, 0u);
    EXPECT_EQ(files.close(handles[0]), platform::dos::kInvalidHandle);
    EXPECT_EQ(files.close(-1), platform::dos::kInvalidHandle);
    EXPECT_EQ(names_in(dir.path()).size(), 8u);
}

}  // namespace
}  // namespace ulpa::test
