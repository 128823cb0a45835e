#include "runtime/file.h"

#include "machine/dos_errors.h"
#include "runtime/pc.h"

namespace ulpa::runtime {

namespace {

int open_handle = -1;

}  // namespace

Error file_error(FileOp op, int code) {
    namespace dos = machine::dos;
    switch (code) {
        case dos::kInvalidDrive:
        case dos::kUnknownUnit:
            return Error::DeviceUnavailable;
        case dos::kWriteProtected:
        case dos::kSharingViolation:
        case dos::kLockViolation:
            return Error::PermissionDenied;
        case dos::kDriveNotReady:
            return Error::DiskNotReady;
        case dos::kUnknownMedia:
            return Error::DiskMediaError;
        case dos::kWriteFault:
            return Error::DeviceFault;
        case dos::kAccessDenied:
            return Error::PathFileAccessError;
        default:
            break;
    }
    // DOS itself reports a full disk only as a short write; a host that can
    // only tell it when the data is flushed says so with this code.
    if (code == dos::kInsufficientDiskSpace && op != FileOp::Create) return Error::DiskFull;
    if (dos::is_disk_hardware(code)) return Error::DeviceIoError;
    if (op != FileOp::Create) return Error::PathFileAccessError;
    if (code == dos::kPathNotFound) return Error::PathNotFound;
    return Error::TooManyFiles;
}

void open_output(std::string_view name) {
    int handle = -1;
    if (int code = pc().file_create(name, handle)) fail(file_error(FileOp::Create, code));
    open_handle = handle;
}

void write_output(std::string_view bytes) {
    std::size_t written = 0;
    int code = pc().file_write(open_handle, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), written);
    if (code == 0 && written == bytes.size()) return;
    const Error error = code ? file_error(FileOp::Write, code) : Error::DiskFull;
    // A full disk, told by a short write or by its own code, closes the file
    // before the report, so what fit is all there is when the user reads it.
    if (error == Error::DiskFull) close_all_files();
    fail(error);
}

void close_output() {
    int handle = open_handle;
    open_handle = -1;
    if (int code = pc().file_close(handle)) fail(file_error(FileOp::Close, code));
}

void close_all_files() {
    if (open_handle < 0) return;
    pc().file_close(open_handle);
    open_handle = -1;
}

}  // namespace ulpa::runtime
