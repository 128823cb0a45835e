// File output for the program: one file open at a time, written whole.
//
// Every DOS refusal ends the program with its run-time message; a full disk,
// a write that stores fewer bytes than given or one refused with code 39, is
// "Disk full", reported after the file is closed.
#pragma once

#include <string_view>

#include "runtime/error.h"

namespace ulpa::runtime {

enum class FileOp { Create, Write, Close };

// The run-time message for DOS error `code` returned by `op`.
Error file_error(FileOp op, int code);

void open_output(std::string_view name);
void write_output(std::string_view bytes);
void close_output();

// The end sequence's first step; refusals are ignored there.
void close_all_files();

}  // namespace ulpa::runtime
