// ulpa in a web page: the editor on the simulated PC, shown on the page's canvas.
#include <memory>

#include "editor/state.h"
#include "platform/machine.h"
#include "platform/web/browser_page.h"
#include "platform/web/web_host.h"
#include "runtime/program.h"

int main() {
    using namespace ulpa::platform;
    static web::BrowserPage page;
    // Each run on a machine of its own, as a reload would give it; on the heap,
    // since the machine holds the whole screen, too much for the stack.
    for (;;) {
        auto host = std::make_unique<web::WebHost>(page);
        auto pc = std::make_unique<Machine>(*host);
        web::connect(*host);
        const int code = ulpa::runtime::run_program(*pc, "ULPA", ulpa::editor::ulpa_main);
        web::report_end(code, host->transcript());
        pc.reset();
        host.reset();
        web::wait_for_restart();
    }
}
