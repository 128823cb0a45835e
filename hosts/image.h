// Pictures of the screen as files: a PNG through the palette, and a text dump
// of the colour indices; and any file made elsewhere. Each replaces its file
// whole, as a save does (see posix_files.h): a failure leaves the old file,
// or none.
#pragma once

#include <span>
#include <string>

#include "machine/host.h"
#include "hosts/posix_files.h"
#include "hosts/seam.h"

namespace ulpa::hosts {

// The screen through the current palette as a PNG, each pixel `scale` x
// `scale`: four bits a pixel through the sixteen colours as the screen shows
// them now, exactly the screen, written by the picture's own encoder
// (picture/png_writer.h). False with a reason, which names the file, when it
// cannot be written. This and the dump replace their file by `rules`.
bool write_png(const std::string& path, const Vga& vga, int scale, std::string& error, ReplaceRules rules = {});

// 480 lines, top first, of 640 lower-case hexadecimal digits and LF.
bool write_dump(const std::string& path, const Vga& vga, std::string& error, ReplaceRules rules = {});

// `bytes` as the file at `path`, replaced whole.
bool write_whole_file(const std::string& path, std::span<const std::uint8_t> bytes, std::string& error);

}  // namespace ulpa::hosts
