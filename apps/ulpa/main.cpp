// ulpa: the picture editor in a window on the desktop.
//
// The program takes no arguments and reads no settings; the picture is saved
// as ulpa.bas in the current directory.
#include "editor/state.h"
#include "platform/machine.h"
#include "platform/sdl/sdl_host.h"
#include "runtime/program.h"

int main() {
    ulpa::platform::sdl::SdlHost host;
    ulpa::platform::Machine pc(host);
    host.attach(pc);
    return ulpa::runtime::run_program(pc, "ULPA", ulpa::editor::ulpa_main);
}
