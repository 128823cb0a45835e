// ulpa in a web page: the editor on the simulated PC, shown on the page's canvas.
//
// The page can hand over a saved picture (its Open control, or a file dropped
// on it): the file is read as ulpa-view --check reads it, and an accepted one
// starts the editor again with that picture, saving under the file's name.
//
// Every run is recorded as an ulpa-sim script that replays it; the page's
// Save session control downloads the run so far (or the last one, once it
// has ended).
#include <emscripten.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "editor/start.h"
#include "machine/machine.h"
#include "hosts/recorder.h"
#include "hosts/web/browser_page.h"
#include "hosts/web/web_host.h"
#include "picture/reader.h"
#include "ulpa_version.h"

namespace {

using namespace ulpa;

// The file the page hands over: its name (UTF-8, NUL-ended) and its first
// bytes, as much as the reader ever reads.
char file_name[1024];
std::array<std::uint8_t, picture::kReadLimit> file_bytes;

// The last file the reader accepted, until the page opens it.
picture::PictureProgram checked;
std::string checked_name;
bool checked_ready = false;
bool open_requested = false;

std::string refusal;
hosts::web::WebHost* running = nullptr;

// The recording of the run going on, or of the last one.
std::unique_ptr<hosts::TextScript> recording;
std::unique_ptr<hosts::Recorder> recorder;

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE char* ulpa_web_file_name() { return file_name; }
EMSCRIPTEN_KEEPALIVE int ulpa_web_file_name_size() { return static_cast<int>(sizeof file_name); }
EMSCRIPTEN_KEEPALIVE std::uint8_t* ulpa_web_file_bytes() { return file_bytes.data(); }
EMSCRIPTEN_KEEPALIVE int ulpa_web_file_capacity() { return static_cast<int>(file_bytes.size()); }

// Reads the `size` bytes the page has put in the file buffer; the reader's
// refusal in the viewer's words ("cat.bas: line 2, column 13: ..."), or an
// empty text for a picture that can be opened. The running editor is not
// touched either way.
EMSCRIPTEN_KEEPALIVE const char* ulpa_web_check_file(int size) {
    const std::string name(file_name);
    picture::ReadError error;
    const std::string_view bytes(reinterpret_cast<const char*>(file_bytes.data()), static_cast<std::size_t>(size));
    checked_ready = picture::read_picture_program(bytes, checked, error);
    refusal = checked_ready ? std::string() : name + ": " + error.text();
    if (checked_ready) checked_name = name;
    return refusal.c_str();
}

// Starts the editor again with the picture last accepted; the page then
// wakes the program.
// The recording so far, its passes counted up to now written out; its size
// in bytes from ulpa_web_recording_size.
EMSCRIPTEN_KEEPALIVE const char* ulpa_web_recording() {
    if (!recorder) return "";
    recorder->flush();
    return recording->text().c_str();
}
EMSCRIPTEN_KEEPALIVE int ulpa_web_recording_size() {
    return recording ? static_cast<int>(recording->text().size()) : 0;
}

EMSCRIPTEN_KEEPALIVE void ulpa_web_open_file() {
    if (!checked_ready) return;
    open_requested = true;
    if (running) running->quit();
}

}  // extern "C"

int main() {
    using namespace ulpa::machine;
    using namespace ulpa::hosts;
    static web::BrowserPage page;
    // Black and ulpa.bas until the page opens a picture; that one then starts
    // every later run too.
    editor::Start start;
    // Each run on a machine of its own, as a reload would give it; on the heap,
    // since the machine holds the whole screen, too much for the stack.
    for (;;) {
        if (open_requested) {
            start.picture = checked.colours;
            start.save_file = checked_name;
            open_requested = false;
            checked_ready = false;
        }
        auto host = std::make_unique<web::WebHost>(page);
        recorder.reset();
        recording = std::make_unique<hosts::TextScript>();
        // The header names the picture this run starts with, if any.
        const auto opened = start.picture ? std::optional<std::string>(start.save_file) : std::nullopt;
        recorder = std::make_unique<hosts::Recorder>(*recording, "the ulpa page " ULPA_VERSION, opened);
        host->record_to(recorder.get());
        auto pc = std::make_unique<Machine>(*host);
        running = host.get();
        const int code = editor::run(*pc, start);
        running = nullptr;
        // An opened picture ends the editor only to start it again at once.
        if (!open_requested) web::report_end(code, host->transcript());
        pc.reset();
        host.reset();
        if (!open_requested) web::wait_for_restart();
    }
}
