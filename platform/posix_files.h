// The DOS file service on a POSIX file system, for the hosts that write real
// files in the current directory.
//
// A file is never written in place: `create` opens a temporary file beside the
// target, and a successful `close` flushes it to the disk and renames it over
// the target. Whatever fails, the target keeps its old bytes and no temporary
// file stays behind. A target whose owner write bit is clear is read-only in
// DOS terms and is refused, as is a directory of that name.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace ulpa::platform {

enum class FileCall { Create, Write, Close };

// The DOS extended error code for a failed POSIX call.
int dos_error_from_errno(int err, FileCall call);

class PosixFiles {
public:
    PosixFiles() = default;
    PosixFiles(const PosixFiles&) = delete;
    PosixFiles& operator=(const PosixFiles&) = delete;
    ~PosixFiles();  // discards what was never closed

    int create(std::string_view name, int& handle);
    int write(int handle, const std::uint8_t* data, std::size_t size, std::size_t& written);
    int close(int handle);

    // The file will not be finished (a write failed or fell short): its close
    // throws it away and leaves the target as it was.
    void spoil(int handle);

private:
    struct Slot {
        int fd = -1;
        bool failed = false;  // a write failed or fell short: close discards
        std::string target;
        std::string temp;
    };
    void discard(Slot& s);
    Slot* slot(int handle);
    std::array<Slot, 8> slots_;
};

}  // namespace ulpa::platform
