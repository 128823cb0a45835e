// The script language of the simulated PC: one command a line, read as the
// program runs, so that a script of any length takes the same memory.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <istream>
#include <optional>
#include <streambuf>
#include <string>
#include <vector>

#include "machine/host.h"
#include "hosts/seam.h"
#include "hosts/script_text.h"
#include "session/options.h"

namespace ulpa::hosts::sim {

struct Command {
    // A header line is an option of ulpa-sim's, said in the script: the row
    // of the table that has its word (open, new, undo, ...).
    enum class Kind { Mouse, Pass, Key, Type, Shot, Dump, Header, Close } kind = Kind::Pass;
    int line = 0;
    int x = 0, y = 0;
    std::uint16_t buttons = 0;
    long long count = 0;         // pass
    std::vector<KeyPair> keys;   // key, type
    std::string file;            // shot, dump; a header line's value
    const session::OptionRow* option = nullptr;  // a header line's
};

struct ScriptError {
    int line;
    std::string message;  // bytes of the script in it are shown printable
};

// A line of the script, met while the program ran, is wrong.
struct ScriptFailed {
    ScriptError error;
};

// Where reading a script has got to.
struct ScriptInput {
    explicit ScriptInput(std::istream& in) : in(&in) {}
    std::istream* in;
    int line = 0;        // lines read so far
    int commands = 0;    // commands read so far, good or bad
    bool held = false;   // `command` was read ahead and is still to run
    bool past_header = false;  // a command other than a header line was read
    std::string buffer;  // the line being read, kept to be used again
    Command command;     // the last command read
};

// The longest line a script may have, in bytes.
constexpr std::size_t kMaxScriptLine = 65536;

// Reads the next command, passing over empty lines and comments. The command
// lives in `input` until the next call; null at the end of the script, and
// null with `error` set at a bad line or a failed read (line 0).
const Command* parse_script(ScriptInput& input, std::optional<ScriptError>& error);

// A script read straight from its file or from standard input, so that a
// read that fails (a directory, /proc/self/mem, a lost terminal) throws
// std::ios_base::failure and is reported, instead of looking like the end.
// A file that can be read at any place (not a pipe or a terminal) is read by
// place: it can be read again from the start, and by another ScriptFile at a
// place of its own.
class ScriptFile : public std::streambuf {
public:
    ScriptFile() = default;
    ScriptFile(const ScriptFile&) = delete;
    ScriptFile& operator=(const ScriptFile&) = delete;
    ~ScriptFile() override;
    // 0 or the errno value; "-" is standard input.
    int open(const std::string& path);
    // Reads the file that `other` reads, from its start, without moving
    // `other`; false where that file cannot be read by place.
    bool read_again(const ScriptFile& other);
    // Reads the file `fd` by place, from its start, and closes it at the end.
    void adopt(int fd);

protected:
    int_type underflow() override;
    pos_type seekoff(off_type off, std::ios_base::seekdir dir, std::ios_base::openmode) override;
    pos_type seekpos(pos_type pos, std::ios_base::openmode) override;

private:
    int fd_ = -1;
    bool owned_ = false;
    off_t at_ = -1;  // where the next read starts; -1 where the file is read as a stream
    char buffer_[65536];
};

// Reads the whole script without running it: the first bad line, or nothing.
std::optional<ScriptError> check_script(std::istream& in);

// The bytes of the script as messages show them.
using hosts::printable;

// The header, read ahead before the program starts, into `options`, as the
// command line's options are taken (after them: a value given both ways is
// refused); the first command after it is held for the first input. With
// `error` set at a bad line.
void read_header(ScriptInput& input, session::Options& options, std::optional<ScriptError>& error);

}  // namespace ulpa::hosts::sim
