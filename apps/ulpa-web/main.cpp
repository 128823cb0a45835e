// ulpa in a web page: the editor on the simulated PC, shown on the page's canvas.
//
// The page can hand over a saved picture (its Open control, or a file dropped
// on it): the file is read as ulpa-view --check reads it, and an accepted one
// starts the editor again with that picture, saving under the file's name.
// A PNG is decoded by the browser and handed over row by row; its cells
// (picture/from_image.h) start the editor the same way, saving under the
// PNG's name with .bas for .png. Download PNG offers the picture on the
// screen as a PNG of its cells.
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
#include <vector>

#include "editor/start.h"
#include "machine/machine.h"
#include "hosts/recorder.h"
#include "hosts/web/browser_page.h"
#include "hosts/web/web_host.h"
#include "picture/from_image.h"
#include "picture/png_writer.h"
#include "picture/reader.h"
#include "session/options.h"
#include "session/start.h"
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
bool undo_wanted = false;
bool restart_requested = false;

std::string refusal;
hosts::web::WebHost* running = nullptr;

// A PNG on its way in: the rows the page hands over, a slice at a time, and
// what they make.
std::array<std::uint8_t, 1 << 20> image_rows;
std::optional<picture::ImageCells> image;
int image_width = 0;

// The PNG of the cells last made for Download PNG.
std::vector<std::uint8_t> cells_png;

// Where the running editor saves.
std::string save_file = "ulpa.bas";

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

// --- PNG in and out ---------------------------------------------------------

// A PNG of `width` x `height` pixels is coming (its name in the file name
// buffer); false, with the reason from ulpa_web_image_end, for one too large.
// The page has no options to give: a size that is not taken as drawn is
// scaled to fit, as ulpa-convert --fit does.
EMSCRIPTEN_KEEPALIVE int ulpa_web_image_begin(int width, int height) {
    image.emplace(width, height, picture::ImageOptions{.fit = true, .dither = false});
    image_width = width;
    return image->layout() != picture::ImageLayout::TooLarge;
}
EMSCRIPTEN_KEEPALIVE std::uint8_t* ulpa_web_image_rows() { return image_rows.data(); }
EMSCRIPTEN_KEEPALIVE int ulpa_web_image_capacity() { return static_cast<int>(image_rows.size()); }
// The next `count` rows, put in the row buffer by the page.
EMSCRIPTEN_KEEPALIVE void ulpa_web_image_add(int count) {
    if (!image) return;
    const std::size_t row = static_cast<std::size_t>(image_width) * 4;
    for (int i = 0; i < count && row * static_cast<std::size_t>(i + 1) <= image_rows.size(); ++i)
        image->add_row(image_rows.data() + row * static_cast<std::size_t>(i));
}
// The image's cells as the picture to open, as ulpa_web_check_file accepts a
// picture program; or the reason it cannot be opened.
EMSCRIPTEN_KEEPALIVE const char* ulpa_web_image_end() {
    const std::string name(file_name);
    if (!image || image->layout() == picture::ImageLayout::TooLarge) {
        refusal = name + ": the image is larger than " + std::to_string(picture::kLargestSide) + " x " +
                  std::to_string(picture::kLargestSide) + " pixels";
        checked_ready = false;
    } else {
        checked = picture::PictureProgram{};
        checked.colours = image->cells();
        const std::size_t dot = name.rfind('.');
        checked_name = (dot == std::string::npos ? name : name.substr(0, dot)) + ".bas";
        checked_ready = true;
        refusal.clear();
    }
    image.reset();
    return refusal.c_str();
}

// The picture on the screen as a PNG of its cells, `scale` pixels a side
// each; its size from ulpa_web_cells_png_size, 0 when no editor runs.
EMSCRIPTEN_KEEPALIVE const std::uint8_t* ulpa_web_cells_png(int scale) {
    cells_png.clear();
    if (running) cells_png = picture::cells_png(editor::current_picture(), scale);
    return cells_png.data();
}
EMSCRIPTEN_KEEPALIVE int ulpa_web_cells_png_size() { return static_cast<int>(cells_png.size()); }
// The name the running editor saves under: the PNG is offered beside it.
EMSCRIPTEN_KEEPALIVE const char* ulpa_web_save_file() { return save_file.c_str(); }

EMSCRIPTEN_KEEPALIVE void ulpa_web_open_file() {
    if (!checked_ready) return;
    open_requested = true;
    if (running) running->quit();
}

// The page's Undo box: the editor takes it as it starts, so a running one is
// started again at once, with the picture it started with.
EMSCRIPTEN_KEEPALIVE void ulpa_web_set_undo(int on) {
    undo_wanted = on != 0;
    if (!running) return;
    restart_requested = true;
    running->quit();
}

}  // extern "C"

int main() {
    using namespace ulpa::machine;
    using namespace ulpa::hosts;
    static web::BrowserPage page;
    // Black and ulpa.bas until the page opens a picture; that one then starts
    // every later run too. The page's controls set what the options set.
    session::Options options;
    std::optional<picture::Canvas> opened;
    // Each run on a machine of its own, as a reload would give it; on the heap,
    // since the machine holds the whole screen, too much for the stack.
    for (;;) {
        if (open_requested) {
            options.picture = session::PictureFile{checked_name};
            opened = checked.colours;
            open_requested = false;
            checked_ready = false;
        }
        options.undo = undo_wanted;
        const editor::Start start = session::editor_start(options, opened);
        web::take_undo_keys(start.undo);
        auto host = std::make_unique<web::WebHost>(page);
        recorder.reset();
        recording = std::make_unique<hosts::TextScript>();
        // The header names the picture this run starts with, if any.
        recorder = std::make_unique<hosts::Recorder>(*recording, "the ulpa page " ULPA_VERSION, options);
        host->record_to(recorder.get());
        auto pc = std::make_unique<Machine>(*host);
        save_file = start.save_file;
        running = host.get();
        const int code = editor::run(*pc, start);
        running = nullptr;
        // An opened picture, or the Undo box, ends the editor only to start
        // it again at once.
        const bool again = open_requested || restart_requested;
        restart_requested = false;
        if (!again) web::report_end(code, host->transcript());
        pc.reset();
        host.reset();
        if (!again) web::wait_for_restart();
    }
}
