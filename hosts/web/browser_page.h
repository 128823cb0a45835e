// The page in the browser: the Page of the web host, built with emscripten.
// The page's own script (page.js) owns the canvas and the events; these calls
// are the wasm side of it.
#pragma once

#include <string>
#include <string_view>

#include "hosts/web/web_host.h"
#include "session/recovery.h"

namespace ulpa::hosts::web {

class BrowserPage : public Page {
public:
    void present(const Frame& frame, std::span<const Rect> parts) override;
    void wait_for_input() override;
    void blank() override;
    void offer_download(std::string_view name, std::span<const std::uint8_t> bytes) override;
    void beep() override;
    void opened(WebHost& host) override;
    void show_title(std::string_view title) override;
    void saved(std::string_view notice) override;
};

// The recovery of the page's picture (session/recovery.h), kept in the
// browser's own storage by the page's script under the name the editor
// saves to: one for the page, which a reload, a closed tab or a crash leaves
// for the page to offer again.
class BrowserRecovery : public session::RecoveryStore {
public:
    explicit BrowserRecovery(std::string name) : name_(std::move(name)) {}
    bool keep(std::string_view program, std::string& why) override;
    void drop() override;

private:
    std::string name_;
};

// The program has ended with `code`: the page says so, and shows the
// transcript when the program ended on a failure.
void report_end(int code, std::string_view transcript);

// Returns when the user asks for the editor again.
void wait_for_restart();

// Whether the editor about to run has undo, so that its keys are taken from
// the browser.
void take_undo_keys(bool on);

}  // namespace ulpa::hosts::web
