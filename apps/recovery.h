// The recovery around the editor's command lines: `ulpa` (and `ulpa-sim
// --recovery-dir DIR`) keep one while the picture is unsaved, `ulpa FILE`
// says when one newer than FILE is there, `ulpa --recover [FILE]` starts
// with it, `ulpa --recover --list` lists them.
#pragma once

#include <cerrno>
#include <ctime>
#include <iostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "apps/editor_start.h"
#include "editor/start.h"
#include "hosts/recovery_files.h"
#include "session/command_line.h"
#include "session/exit_status.h"
#include "session/recovery.h"
#include "session/session.h"
#include "session/text.h"

namespace ulpa::apps {

// The recovery of the picture whose key (hosts::recovery_key of the file the
// editor saves to) is `key`, kept in `folder`; `bring_back` ends the notice
// of an end without a save.
class RecoveryAround {
public:
    RecoveryAround(std::string folder, std::string key, std::string bring_back, session::RecoveryTiming timing)
        : key_(std::move(key)),
          files_(std::move(folder), key_),
          keeper_(files_, std::move(bring_back), timing) {}

    const std::string& key() const { return key_; }
    const hosts::RecoveryFiles& files() const { return files_; }

    // "ulpa --recover /home/me/cat.bas brings it back"
    static std::string command_for(const std::string& key) {
        return "ulpa --recover " + shell_word(key) + " brings it back";
    }

    // The start becomes the picture left unsaved, as it was left, while the
    // file holds what `start` would have begun with. False after saying on
    // standard error, after `program`, why there is none to start with; a
    // refused recovery is left as it is.
    bool recover(std::string_view program, editor::Start& start) {
        hosts::Recovered found;
        std::string why;
        switch (hosts::read_recovery(files_.folder(), key_, found, why)) {
            case hosts::Found::None:
                std::cerr << program << ": nothing of " << session::printable(key_)
                          << " was left unsaved to recover (ulpa --recover --list lists what there is)\n";
                return false;
            case hosts::Found::Refused:
                std::cerr << program << ": cannot recover " << session::printable(key_) << ": " << why << "\n";
                return false;
            case hosts::Found::Read:
                break;
        }
        if (!start.file_holds) start.file_holds = start.picture ? *start.picture : picture::Canvas{};
        start.picture = found.program.colours;
        keeper_.holds(found.program.colours);
        keeper_.use_point_size(found.program.point_size);
        return true;
    }

    // Says on standard error, and in the session's title, that a picture of
    // `file` was left unsaved after it was last written; and that no
    // recovery can be kept where the folder is refused.
    void tell_found(std::string_view program, session::Session& session, const std::string& file) const {
        const int err = hosts::check_recovery_folder(files_.folder(), false);
        if (err != 0 && err != ENOENT) {
            std::cerr << program << ": no recovery of the picture can be kept while it is unsaved: "
                      << session::about(files_.folder(), hosts::folder_refusal(err)) << "\n";
            return;
        }
        const auto when = hosts::newer_recovery(files_.folder(), key_, file);
        if (!when) return;
        const std::string at = session::recovery_time(when->tv_sec, std::time(nullptr));
        std::cerr << program << ": a recovery of " << session::printable(key_) << " from " << at
                  << " holds changes that were never saved: " << command_for(key_)
                  << " (a change made now replaces it)\n";
        session.found_recovery(at);
    }

    void keep(session::Session& session) { session.keep_with(&keeper_); }

private:
    std::string key_;
    hosts::RecoveryFiles files_;
    session::Recovery keeper_;
};

// `ulpa --recover --list`: the pictures left unsaved in `folder`, newest
// first, one a line on standard output ("2026-01-30 14:02  cat.bas  in
// /home/me/pictures"), and those that cannot be recovered on standard error
// with the reason. The exit status.
inline int list_recovered(session::Program program, const std::string& folder) {
    std::vector<hosts::Listed> listed;
    std::string why;
    if (!hosts::list_recoveries(folder, listed, why)) return session::failed(program, session::kRefused, why);
    if (listed.empty())
        std::cerr << session::program_name(program) << ": nothing was left unsaved to recover in "
                  << session::printable(folder) << "\n";
    const std::time_t now = std::time(nullptr);
    for (const hosts::Listed& one : listed) {
        const hosts::Recovered& r = one.recovery;
        // Without its key file only the name tells the picture, its folder unknown.
        const std::string key = r.key.empty() ? hosts::picture_name_of(r.path) : r.key;
        const std::size_t slash = key.rfind('/');
        const std::string name = slash == std::string::npos ? key : key.substr(slash + 1);
        const std::string in = slash == std::string::npos ? "an unknown folder" : slash == 0 ? "/" : key.substr(0, slash);
        if (!one.refusal.empty()) {
            std::cerr << session::program_name(program) << ": cannot recover " << session::printable(name) << " in "
                      << session::printable(in) << ": " << one.refusal << "\n";
            continue;
        }
        std::cout << session::recovery_time(r.when.tv_sec, now, true) << "  " << session::printable(name) << "  in "
                  << session::printable(in) << "\n";
    }
    return session::output_written(program) ? session::kDone : session::kNotWritten;
}

}  // namespace ulpa::apps
