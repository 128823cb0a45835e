// ulpa in a web page: the editor on the simulated PC, shown on the page's canvas.
#include "editor/state.h"
#include "platform/machine.h"
#include "platform/web/browser_page.h"
#include "platform/web/web_host.h"
#include "runtime/program.h"

int main() {
    using namespace ulpa::platform;
    // Static: the machine holds the whole screen, too much for the stack.
    static web::BrowserPage page;
    static web::WebHost host(page);
    static Machine pc(host);
    web::connect(host);
    const int code = ulpa::runtime::run_program(pc, "ULPA", ulpa::editor::ulpa_main);
    web::report_end(code, host.transcript());
    return code;
}
