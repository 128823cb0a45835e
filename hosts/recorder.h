// A session as an ulpa-sim script, written as it goes: every mouse state and
// every key that a host hands the machine, at the pass of the program's loop
// at which the program takes it, with the passes in between.
//
// The program is deterministic, so this is all it takes to replay a session
// made by a person in the window or the page, to the pixel and to the byte,
// on any host. How the script maps onto the program's input calls:
//
// - Each mouse read of the program (Need::MouseSample) is one `pass`. What the
//   host hands over for that read (a new mouse state, keys) is written before
//   its pass, so that ulpa-sim, which runs commands until a pass grants the
//   read, hands over the same at the same read. Passes in a row without input
//   are counted and written as one `pass N` before the next line.
// - Keys handed over while the program waits for a key (the prompt) are
//   written as they come: ulpa-sim runs commands there until a key waits.
// - The host closed by the user (HostQuit) is `close`, which ends the
//   program at the same input in ulpa-sim.
//
// Only complete lines reach the sink, and each as soon as it is known: a
// session cut short by a crash or a kill replays up to its last line.
#pragma once

#include <sys/types.h>

#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "machine/host.h"
#include "hosts/seam.h"
#include "hosts/script_text.h"
#include "session/options.h"

namespace ulpa::hosts {

// Where a script's lines go, one or more complete lines at a time.
class ScriptSink {
public:
    virtual ~ScriptSink() = default;
    virtual void write(std::string_view lines) = 0;
};

// The script kept in memory (the page offers it as a download).
class TextScript : public ScriptSink {
public:
    void write(std::string_view lines) override { text_ += lines; }
    const std::string& text() const { return text_; }

private:
    std::string text_;
};

// The script in a file, handed to the system after every line, so that what
// was written survives the program.
class FileScript : public ScriptSink {
public:
    // `program` names the program in the message of a failed write.
    explicit FileScript(std::string_view program) : program_(program) {}
    FileScript(const FileScript&) = delete;
    FileScript& operator=(const FileScript&) = delete;
    ~FileScript() override;

    enum class Opened { Yes, IsThePicture, No };
    // Creates the file at a new name, or empties a regular file there that
    // its owner may write (the owner write bit is the read-only mark, for
    // root too), as the kernel lets a plain O_CREAT open it; anything else
    // (a FIFO, a device, a folder, a link to nothing) is refused untouched,
    // and nothing waits: No, with the reason in `error`. IsThePicture,
    // untouched too, with that picture's name in `error`: the name is the
    // file that one of `pictures` names (the file the editor starts with, the
    // file its save writes), by whatever name, links and hard links
    // included, whether it is there yet or not.
    Opened open(const std::string& path, std::span<const std::string> pictures, std::string& error);

    // A write that fails (a full disk, a file-size limit) is said on standard
    // error at once; the recording then ends at its last whole line, and the
    // session goes on without it.
    void write(std::string_view lines) override;
    // Whether a write has failed.
    bool failed() const { return failed_; }

private:
    std::string program_;
    std::string path_;
    int fd_ = -1;
    off_t whole_ = 0;  // the bytes of whole lines written
    bool failed_ = false;
};

class Recorder {
public:
    // Writes the header: a comment naming what recorded the session
    // (`recorded_by`, such as "ulpa 1.0"), then the line of every option in
    // `options` that has one in the table (session/options.h), so that the
    // replay starts as the session did: `open FILE` or `new FILE` for the
    // picture, `undo`, and whatever rows come.
    Recorder(ScriptSink& sink, std::string_view recorded_by, const session::Options& options);

    // The machine was handed this mouse state; only a change is written.
    void mouse(const MouseState& m);
    // The machine's keyboard buffer took this key.
    void key(KeyPair k);
    // The program took a mouse sample.
    void pass();
    // The user closed the host: the program ends at this input.
    void close();
    // Writes the passes counted so far (when the host goes idle, and at the end).
    void flush();

private:
    // A line: the passes counted before it, then the line, to the sink at once.
    void begin_line();
    void end_line();
    void line(std::string_view text);
    void append_number(long long v);

    ScriptSink& sink_;
    int x_ = 0, y_ = 0;  // the state the machine starts with
    std::uint16_t buttons_ = 0;
    long long passes_ = 0;  // taken, not yet written
    bool closed_ = false;
    std::string out_;  // the lines being written, kept for its room
};

}  // namespace ulpa::hosts
