// The keys that a script has typed and the program has not taken yet.
//
// A script may type ahead without a limit: a `type` line of 65536 keys, and
// any number of them before the program takes one. Kept in memory, those keys
// would make the script's length its memory. So only the keys of the oldest
// line with keys still to come are kept; the keys of the lines after it are
// read again from the script when the program comes to them, passing over
// every other command, which has run already. A script that cannot be read
// again (a pipe) keeps its key lines for that in an unnamed temporary file,
// emptied whenever the program has taken every key.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <istream>
#include <string>
#include <string_view>
#include <vector>

#include "machine/host.h"
#include "hosts/sim/script.h"

namespace ulpa::hosts::sim {

class TypedKeys : public machine::TypedAhead {
public:
    // `script` is what the commands are read from; it must outlive this.
    explicit TypedKeys(std::istream& script);
    ~TypedKeys() override = default;
    TypedKeys(const TypedKeys&) = delete;
    TypedKeys& operator=(const TypedKeys&) = delete;

    // The key or type line `command` has just been read from the script (its
    // text: `line`) and has run: its keys wait behind the others. Throws
    // ScriptFailed when the keys have nowhere to wait.
    void typed(const Command& command, std::string_view line);

    bool waiting() const override { return waiting_ > 0; }
    // Throws ScriptFailed when the script no longer holds the keys it typed
    // (it was changed while it ran).
    machine::KeyPair take() override;
    void discard() override;

private:
    // The keys of the next key or type line, read again.
    void read_on();
    // The line, kept to be read again, where the script itself cannot be.
    void keep_line(std::string_view line, int line_no);

    std::istream& script_;
    std::vector<machine::KeyPair> keys_;  // those of the line being taken from
    std::size_t next_ = 0;                // the next of them to hand over
    unsigned long long waiting_ = 0;      // keys typed and not yet taken, from keys_ on

    // The lines after keys_'s, read again: the script's own file, or the kept lines.
    bool from_script_ = false;
    int kept_fd_ = -1;     // the kept lines' file, once there is one
    off_t kept_end_ = 0;   // the end of what it holds
    std::string kept_line_;
    ScriptFile again_file_;
    std::istream again_in_{&again_file_};
    ScriptInput again_{again_in_};
};

}  // namespace ulpa::hosts::sim
