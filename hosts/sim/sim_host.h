// The simulated PC's host: input from a script, the transcript on a stream,
// files in the current directory with faults on request.
#pragma once

#include <cstdio>
#include <optional>
#include <string>

#include "machine/host.h"
#include "hosts/seam.h"
#include "hosts/posix_files.h"
#include "hosts/sim/script.h"
#include "hosts/sim/typed_keys.h"
#include "session/options.h"
#include "session/session.h"

namespace ulpa::hosts::sim {

// The simulated PC and its faults, as ulpa-sim's options give them.
using Options = session::SimulatedPc;

// The script ran out while the program still wanted input.
struct ScriptEnded {};

// A shot or dump could not be written.
struct OutputFailed {
    int line;             // the script's, or 0 for the final dump
    std::string message;  // names the file
};

class SimHost : public Host {
public:
    // The script is read as the program asks for input; it must outlive the host.
    SimHost(std::istream& script, Options options, std::FILE* transcript);

    // The script's header (`open FILE`, `undo`, ...) taken into `options`;
    // read before the program starts. Throws ScriptFailed at a bad line in
    // it, or at a value that the command line gave already.
    void script_header(session::Options& options);
    // The machine's options as the header has left them.
    void set_options(Options options) { options_ = std::move(options); }
    // The machine to build on this host, as its options ask; its keyboard
    // takes the script's keys from the host.
    machine::Fitting fitting();

    // The folders of `path` (the file of a new picture), as far as they are
    // missing, are made when the program creates that file: a recording of
    // a new picture in a folder replays in a folder without it. Only a path
    // that stays below the current folder (relative, no "..").
    void make_folders_for(std::string path) { folders_for_ = std::move(path); }

    // Every name the script gives is kept below the current folder, unless
    // the options allow it out (allow_outside): the shots and dumps, and
    // what the program saves, ulpa.bas or the picture of the header. Only the
    // picture the user named on the command line, `path`, is saved where its
    // name leads.
    void users_own_picture(std::string path) { users_own_ = std::move(path); }

    bool open_display(Machine& pc) override;
    void close_display(const Machine& pc) override;
    void input(Machine& pc, Need need) override;
    int file_create(std::string_view name, int& handle) override;
    int file_write(int handle, const std::uint8_t* data, std::size_t size, std::size_t& written) override;
    int file_close(int handle) override;
    void console_out(std::uint8_t byte) override;
    void beep() override {}

    // Lets `session` look at the picture at every mouse sample and tells it
    // of the end, as the window does; the script shows nothing of it but
    // what its keeper says at the end, on standard error. The session must
    // outlive the host.
    void use_session(session::Session* session) { session_ = session; }

    // Everything written to the console so far, when the host was asked to keep it.
    void keep_transcript() { keep_ = true; }
    const std::string& transcript() const { return kept_; }

private:
    // Runs the next command; false when none is left.
    bool step(Machine& pc, Need need);

    ScriptInput script_;
    TypedKeys typed_;  // keys from the script, not yet taken
    long long samples_ = 0;  // granted by pass, not yet taken
    bool closed_ = false;    // the script closed the host
    Options options_;
    std::FILE* transcript_;  // may be null
    bool keep_ = false;
    std::string kept_;
    PosixFiles files_;
    unsigned long long stored_ = 0;  // file data written so far
    std::string folders_for_;
    session::Session* session_ = nullptr;
    std::string users_own_;
    // How the script's own names are written.
    ReplaceRules script_rules() const;
};

}  // namespace ulpa::hosts::sim
