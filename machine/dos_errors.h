// DOS extended error codes that the file service hands back.
#pragma once

namespace ulpa::machine::dos {

constexpr int kInvalidFunction = 1;
constexpr int kFileNotFound = 2;
constexpr int kPathNotFound = 3;
constexpr int kTooManyOpenFiles = 4;
constexpr int kAccessDenied = 5;
constexpr int kInvalidHandle = 6;
constexpr int kInvalidDrive = 15;
constexpr int kWriteProtected = 19;
constexpr int kUnknownUnit = 20;
constexpr int kDriveNotReady = 21;
constexpr int kCrcError = 23;
constexpr int kSeekError = 25;
constexpr int kUnknownMedia = 26;
constexpr int kSectorNotFound = 27;
constexpr int kWriteFault = 29;
constexpr int kReadFault = 30;
constexpr int kGeneralFailure = 31;
constexpr int kSharingViolation = 32;
constexpr int kLockViolation = 33;
constexpr int kInvalidDiskChange = 34;
constexpr int kInsufficientDiskSpace = 39;

// The critical-error range: failures of the disk hardware and its driver.
constexpr bool is_disk_hardware(int code) { return code >= 19 && code <= 34 && code != 32 && code != 33; }

}  // namespace ulpa::machine::dos
