#include "hosts/web/browser_page.h"

#include <emscripten.h>

#include <string>

#include "hosts/web/dom_keys.h"

// The one call that suspends the program: it must stay listed in the link
// option ASYNCIFY_IMPORTS, or the wasm traps when it runs.
EM_JS(void, ulpa_js_wait, (), {
    return Asyncify.handleSleep(function(wakeUp) { ulpaPage.wait(wakeUp); });
});
EM_JS(void, ulpa_js_present, (const void* rgba, int x, int y, int width, int height),
      { ulpaPage.present(rgba, x, y, width, height); });
EM_JS(void, ulpa_js_blank, (), { ulpaPage.blank(); });
EM_JS(void, ulpa_js_download, (const char* name, int name_size, const void* data, int size),
      { ulpaPage.download(UTF8ToString(name, name_size), HEAPU8.slice(data, data + size)); });
EM_JS(void, ulpa_js_beep, (), { ulpaPage.beep(); });
EM_JS(void, ulpa_js_ended, (int code, const char* report), { ulpaPage.ended(code, UTF8ToString(report)); });
EM_JS(void, ulpa_js_started, (), { ulpaPage.started(); });
EM_JS(void, ulpa_js_title, (const char* text, int size), { ulpaPage.title(UTF8ToString(text, size)); });
EM_JS(void, ulpa_js_saved, (const char* text, int size), { ulpaPage.saved(UTF8ToString(text, size)); });
EM_JS(int, ulpa_js_keep_recovery, (const char* name, int name_size, const char* text, int size),
      { return ulpaPage.keepRecovery(UTF8ToString(name, name_size), UTF8ToString(text, size)) ? 1 : 0; });
EM_JS(void, ulpa_js_drop_recovery, (), { ulpaPage.dropRecovery(); });

namespace ulpa::hosts::web {

namespace {

WebHost* connected = nullptr;
bool undo_keys = false;

// The `key` of the keydown being delivered, written by the page.
char key_text[64];

enum KeyFlags { kCtrl = 1, kAlt = 2, kMeta = 4, kAltGraph = 8, kKeypad = 16 };

}  // namespace

void BrowserPage::present(const Frame& frame, std::span<const Rect> parts) {
    for (const Rect& part : parts) ulpa_js_present(frame.data(), part.x, part.y, part.width, part.height);
}

void BrowserPage::wait_for_input() { ulpa_js_wait(); }

void BrowserPage::blank() { ulpa_js_blank(); }

void BrowserPage::offer_download(std::string_view name, std::span<const std::uint8_t> bytes) {
    ulpa_js_download(name.data(), static_cast<int>(name.size()), bytes.data(), static_cast<int>(bytes.size()));
}

void BrowserPage::beep() { ulpa_js_beep(); }

void BrowserPage::show_title(std::string_view title) { ulpa_js_title(title.data(), static_cast<int>(title.size())); }

void BrowserPage::saved(std::string_view notice) { ulpa_js_saved(notice.data(), static_cast<int>(notice.size())); }

bool BrowserRecovery::keep(std::string_view program, std::string& why) {
    if (ulpa_js_keep_recovery(name_.data(), static_cast<int>(name_.size()), program.data(),
                              static_cast<int>(program.size())))
        return true;
    why = "the browser's storage did not take it";
    return false;
}

void BrowserRecovery::drop() { ulpa_js_drop_recovery(); }

void BrowserPage::opened(WebHost& host) {
    connected = &host;
    ulpa_js_started();
}

void report_end(int code, std::string_view transcript) {
    connected = nullptr;
    const std::string report = code == 255 ? readable_transcript(transcript) : std::string();
    ulpa_js_ended(code, report.c_str());
}

// The page wakes the program after its end only from its restart button.
void wait_for_restart() { ulpa_js_wait(); }

void take_undo_keys(bool on) { undo_keys = on; }

}  // namespace ulpa::hosts::web

// Called by the page's event handlers, also while the program is suspended.
extern "C" {

EMSCRIPTEN_KEEPALIVE void ulpa_web_mouse(int x, int y, int buttons) {
    using namespace ulpa::hosts::web;
    if (connected) connected->mouse({x, y, static_cast<std::uint16_t>(buttons)});
}

EMSCRIPTEN_KEEPALIVE char* ulpa_web_key_text() { return ulpa::hosts::web::key_text; }

// True when the key went to the program (the page then keeps it from the browser).
EMSCRIPTEN_KEEPALIVE int ulpa_web_key(int flags) {
    using namespace ulpa::hosts::web;
    if (!connected) return 0;
    DomKey k;
    k.key = std::string_view(key_text);
    k.ctrl = flags & kCtrl;
    k.alt = flags & kAlt;
    k.meta = flags & kMeta;
    k.alt_graph = flags & kAltGraph;
    k.keypad = flags & kKeypad;
    const auto pair = pair_for_dom_key(k, undo_keys);
    if (!pair) return 0;
    connected->key(*pair);
    return 1;
}

}  // extern "C"
