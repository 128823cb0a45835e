// ulpa: the picture editor in a window on the desktop.
//
// Without FILE the canvas starts black and the picture is saved as ulpa.bas in
// the current directory; with FILE the editor starts with the picture saved
// there and saves back to it, or, when there is no such file yet, with a black
// canvas that the first save puts there; a FILE.png is an image whose
// picture saves to FILE.bas. FILE is read, and refused, before any window
// opens. With --record SCRIPT the session goes to SCRIPT as it is made.
// While the picture is unsaved a recovery of it is kept (apps/recovery.h), and
// --recover starts with the one an earlier end without a save left.
#include <optional>
#include <string>
#include <vector>

#include "apps/editor_start.h"
#include "apps/recovery.h"
#include "editor/record.h"
#include "editor/start.h"
#include "hosts/end_signals.h"
#include "hosts/recorder.h"
#include "hosts/script_text.h"
#include "hosts/sdl/sdl_host.h"
#include "machine/machine.h"
#include "session/command_line.h"
#include "session/exit_status.h"
#include "session/session.h"
#include "session/text.h"
#include "ulpa_version.h"

namespace {

using ulpa::session::Program;

const ulpa::session::ProgramText kText{
    .program = Program::Ulpa,
    .usage = "Usage: ulpa [OPTIONS] [FILE]\n"
             "Paints a picture of 64 x 44 cells in 16 colours in a window; S or T saves\n"
             "it as a BASIC program that draws it again. Without FILE the picture starts\n"
             "black and is saved as ulpa.bas in the current directory; with FILE, a\n"
             "picture saved before, the editor starts with that picture and saves it\n"
             "back to FILE. A FILE that does not exist yet starts black, and the first\n"
             "save makes it. A FILE ending in .png is an image taken as ulpa-convert\n"
             "takes it (64 x 44 pixels or a whole multiple, or a screenshot of the\n"
             "editor), saved to the .bas beside it. The window's title names the file,\n"
             "the time of its last save, and * while the picture differs from it.\n"
             "While it does, a recovery of it is kept, which --recover brings back\n"
             "after an end without a save.\n",
    .operands = "FILE",
    .min_operands = 0,
    .max_operands = 1,
    .too_few = "",
    .too_many = "only one FILE may be given",
    .epilogue = "",
    .keys = ulpa::session::window_keys(),
};

}  // namespace

int main(int argc, char** argv) {
    using namespace ulpa;
    session::Options options;
    int exit_code = 0;
    if (!session::read_command_line(kText, argc, argv, options, exit_code)) return exit_code;
    if (options.list) {
        if (!options.recover) return session::usage_error(Program::Ulpa, "--list goes with --recover");
        if (!options.operands.empty()) return session::usage_error(Program::Ulpa, "--recover --list takes no FILE");
        return apps::list_recovered(Program::Ulpa, hosts::recovery_folder());
    }
    if (options.recover && options.no_recovery)
        return session::usage_error(Program::Ulpa, "--recover cannot be given with --no-recovery");
    // A replay starts from the file, never from what the recovery held.
    if (options.recover && options.record)
        return session::usage_error(Program::Ulpa, "--record cannot be given with --recover: its replay could not "
                                                   "start from the recovered picture");
    if (!options.operands.empty()) options.picture = session::PictureFile{options.operands.front()};
    editor::Start start;
    session::Session editing("ulpa", editor::record);
    if (!apps::editor_start(Program::Ulpa, options, start, editing)) return session::kRefused;
    // Changes are written half a second apart at most: a write costs what a
    // save does, and a fast painter's clicks do not each wait for one.
    const std::string key = hosts::recovery_key(start.save_file);
    apps::RecoveryAround recovery(hosts::recovery_folder(), key, apps::RecoveryAround::command_for(key),
                                  {.gap_ms = 500});
    if (options.recover && !recovery.recover("ulpa", start)) return session::kRefused;

    hosts::FileScript script("ulpa");
    std::optional<hosts::Recorder> recorder;
    if (const auto& record = options.record) {
        // The recording must not take the place of the picture it starts
        // with, nor of the file it saves to (a PNG's is another), whether
        // that is there yet or not.
        std::vector<std::string> pictures{start.save_file};
        if (options.picture) pictures.push_back(options.picture->path);
        std::string error;
        switch (script.open(*record, pictures, error)) {
            case hosts::FileScript::Opened::Yes:
                break;
            case hosts::FileScript::Opened::IsThePicture:
                return session::failed(Program::Ulpa, session::kRefused,
                                       "--record " + session::printable(*record) + " would overwrite the picture " +
                                           session::printable(error));
            case hosts::FileScript::Opened::No:
                return session::failed(Program::Ulpa, session::kNotWritten,
                                       "cannot write the recording " + session::printable(*record) + ": " + error);
        }
        recorder.emplace(script, "ulpa " ULPA_VERSION, options);
    }

    if (!options.no_recovery) {
        if (!options.recover) recovery.tell_found("ulpa", editing, start.save_file);
        recovery.keep(editing);
        hosts::end_on_signals();
    }
    hosts::sdl::SdlHost host;
    host.use_session(&editing);
    host.offer_grid(options.grid);
    host.show_guide(session::key_guide(options.undo));
    if (recorder) host.record_to(&*recorder);
    machine::Machine pc(host);
    const int code = editor::run(pc, start);
    // A recording that lost lines is an output not written, whatever the end.
    return script.failed() && code == 0 ? session::kNotWritten : code;
}
