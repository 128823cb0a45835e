// ulpa in a web page: the editor on the simulated PC, shown on the page's canvas.
//
// The page can hand over a saved picture (its Open control, or a file dropped
// on it): the file is read as ulpa-view --check reads it, and an accepted one
// starts the editor again with that picture, saving under the file's name.
// A PNG is decoded by the browser and handed over row by row; its cells
// (picture/from_image.h) start the editor the same way, saving under the
// PNG's name with .bas for .png, and unsaved until the first download, since
// no picture program holds them yet. Download PNG offers the picture of record
// as a PNG of its cells.
//
// The page's option controls (Undo) start the editor again with the option
// changed, on the picture of record as it stands, changes and all; New starts
// it on a blank picture saved as ulpa.bas.
//
// Each run has a session (session/session.h), whose title the page's tab
// shows and which the page asks whether the picture differs from its last
// download; while it does, a recovery of it is kept in the browser's own
// storage (session/recovery.h), which the page offers to restore after a
// reload, a closed tab, a crash or an end. Every run is recorded as an
// ulpa-sim script that replays it; the page's Save session control downloads
// the run so far (or the last one, once it has ended).
#include <emscripten.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "editor/prompt.h"
#include "editor/record.h"
#include "editor/start.h"
#include "machine/machine.h"
#include "hosts/recorder.h"
#include "hosts/web/browser_page.h"
#include "hosts/web/web_host.h"
#include "picture/from_image.h"
#include "picture/png_writer.h"
#include "picture/reader.h"
#include "session/options.h"
#include "session/recovery.h"
#include "session/session.h"
#include "session/start.h"
#include "ulpa_version.h"

namespace {

using namespace ulpa;

// Everything the browser's calls below reach, in one place: what the page
// hands over, what it asked for, and the run going on.
struct PageState {
    // The file the page hands over: its name (UTF-8, NUL-ended) and its first
    // bytes, as much as the reader ever reads.
    char file_name[1024] = {};
    std::array<std::uint8_t, picture::kReadLimit> file_bytes;
    // A PNG on its way in: the rows the page hands over, a slice at a time,
    // and what they make.
    std::array<std::uint8_t, 1 << 20> image_rows;
    std::optional<picture::ImageCells> image;
    int image_width = 0;

    // The last picture the page handed over and the reader accepted, until
    // the page opens it; or why it was refused.
    picture::PictureProgram checked;
    std::string checked_name;
    bool checked_ready = false;
    bool checked_image = false;  // taken from an image: no picture program holds it yet
    std::string refusal;

    // What the page asked of the running editor, which ends it to start again:
    // the checked picture opened, as a recovery restored too.
    bool open_requested = false;
    bool recover_requested = false;
    bool restart_requested = false;
    bool new_requested = false;

    // The page's option controls: each names its option as the table does,
    // in this buffer (UTF-8, NUL-ended), and those that are on.
    char option_name[64] = {};
    std::array<bool, session::kOptionCount> options_on{};

    // The run going on (none between the end and a new start), its session,
    // and the recording of it or of the last one.
    hosts::web::WebHost* running = nullptr;
    std::unique_ptr<session::Session> session;
    std::unique_ptr<hosts::web::BrowserRecovery> recovery_store;
    std::unique_ptr<session::Recovery> recovery;
    std::unique_ptr<hosts::TextScript> recording;
    std::unique_ptr<hosts::Recorder> recorder;

    // The PNG of the cells last made for Download PNG.
    std::vector<std::uint8_t> cells_png;
};

PageState the_page;

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE char* ulpa_web_file_name() { return the_page.file_name; }
EMSCRIPTEN_KEEPALIVE int ulpa_web_file_name_size() { return static_cast<int>(sizeof the_page.file_name); }
EMSCRIPTEN_KEEPALIVE std::uint8_t* ulpa_web_file_bytes() { return the_page.file_bytes.data(); }
EMSCRIPTEN_KEEPALIVE int ulpa_web_file_capacity() { return static_cast<int>(the_page.file_bytes.size()); }

// Reads the `size` bytes the page has put in the file buffer; the reader's
// refusal in the viewer's words ("cat.bas: line 2, column 13: ..."), or an
// empty text for a picture that can be opened. The running editor is not
// touched either way.
EMSCRIPTEN_KEEPALIVE const char* ulpa_web_check_file(int size) {
    PageState& p = the_page;
    const std::string name(p.file_name);
    picture::ReadError error;
    const std::string_view bytes(reinterpret_cast<const char*>(p.file_bytes.data()), static_cast<std::size_t>(size));
    p.checked_ready = picture::read_picture_program(bytes, p.checked, error);
    p.checked_image = false;
    p.refusal = p.checked_ready ? std::string() : name + ": " + error.text();
    if (p.checked_ready) p.checked_name = name;
    return p.refusal.c_str();
}

// The recording so far, its passes counted up to now written out; its size
// in bytes from ulpa_web_recording_size.
EMSCRIPTEN_KEEPALIVE const char* ulpa_web_recording() {
    if (!the_page.recorder) return "";
    the_page.recorder->flush();
    return the_page.recording->text().c_str();
}
EMSCRIPTEN_KEEPALIVE int ulpa_web_recording_size() {
    return the_page.recording ? static_cast<int>(the_page.recording->text().size()) : 0;
}

// --- PNG in and out ---------------------------------------------------------

// A PNG of `width` x `height` pixels is coming (its name in the file name
// buffer); false, with the reason from ulpa_web_image_end, for one too large.
// The page has no options to give: a size that is not taken as drawn is
// scaled to fit, as ulpa-convert --fit does.
EMSCRIPTEN_KEEPALIVE int ulpa_web_image_begin(int width, int height) {
    the_page.image.emplace(width, height, picture::ImageOptions{.fit = true, .dither = false});
    the_page.image_width = width;
    return the_page.image->layout() != picture::ImageLayout::TooLarge;
}
EMSCRIPTEN_KEEPALIVE std::uint8_t* ulpa_web_image_rows() { return the_page.image_rows.data(); }
EMSCRIPTEN_KEEPALIVE int ulpa_web_image_capacity() { return static_cast<int>(the_page.image_rows.size()); }
// The next `count` rows, put in the row buffer by the page.
EMSCRIPTEN_KEEPALIVE void ulpa_web_image_add(int count) {
    PageState& p = the_page;
    if (!p.image) return;
    const std::size_t row = static_cast<std::size_t>(p.image_width) * 4;
    for (int i = 0; i < count && row * static_cast<std::size_t>(i + 1) <= p.image_rows.size(); ++i)
        p.image->add_row(p.image_rows.data() + row * static_cast<std::size_t>(i));
}
// The image's cells as the picture to open, as ulpa_web_check_file accepts a
// picture program; or the reason it cannot be opened.
EMSCRIPTEN_KEEPALIVE const char* ulpa_web_image_end() {
    PageState& p = the_page;
    const std::string name(p.file_name);
    if (!p.image || p.image->layout() == picture::ImageLayout::TooLarge) {
        p.refusal = name + ": the image is larger than " + std::to_string(picture::kLargestSide) + " x " +
                    std::to_string(picture::kLargestSide) + " pixels";
        p.checked_ready = false;
    } else {
        p.checked = picture::PictureProgram{};
        p.checked.colours = p.image->cells();
        const std::size_t dot = name.rfind('.');
        p.checked_name = (dot == std::string::npos ? name : name.substr(0, dot)) + ".bas";
        p.checked_ready = p.checked_image = true;
        p.refusal.clear();
    }
    p.image.reset();
    return p.refusal.c_str();
}

// The picture of record as a PNG of its cells, `scale` pixels a side each;
// its size from ulpa_web_cells_png_size, 0 when no editor runs.
EMSCRIPTEN_KEEPALIVE const std::uint8_t* ulpa_web_cells_png(int scale) {
    PageState& p = the_page;
    p.cells_png.clear();
    if (p.running) p.cells_png = picture::cells_png(p.session->cells(), scale);
    return p.cells_png.data();
}
EMSCRIPTEN_KEEPALIVE int ulpa_web_cells_png_size() { return static_cast<int>(the_page.cells_png.size()); }
// The name the running editor saves under: the PNG is offered beside it.
EMSCRIPTEN_KEEPALIVE const char* ulpa_web_save_file() {
    return the_page.session ? the_page.session->file().c_str() : "ulpa.bas";
}
// Whether the running editor's picture differs from what it last saved (its
// last download), or from the picture it started with before that.
EMSCRIPTEN_KEEPALIVE int ulpa_web_differs() { return the_page.running && the_page.session->differs(); }

// The question the editor asks before it saves, word for word, for the page
// to show in letters a reader can see.
EMSCRIPTEN_KEEPALIVE const char* ulpa_web_save_question() { return editor::kPointSizePrompt; }

// A blank picture, saved as ulpa.bas: the running editor ends to start again
// on it, and a later start begins there too.
EMSCRIPTEN_KEEPALIVE void ulpa_web_new() {
    PageState& p = the_page;
    p.new_requested = true;
    if (p.running) p.running->quit();
}

EMSCRIPTEN_KEEPALIVE void ulpa_web_open_file() {
    PageState& p = the_page;
    if (!p.checked_ready) return;
    p.open_requested = true;
    if (p.running) p.running->quit();
}

// The picture the page has checked is the recovery it kept: the editor starts
// on it again, marked unsaved (against a black canvas, since the page cannot
// see its downloads), saving under its name, and it counts as kept already.
EMSCRIPTEN_KEEPALIVE void ulpa_web_recover_file() {
    PageState& p = the_page;
    if (!p.checked_ready) return;
    p.recover_requested = true;
    ulpa_web_open_file();
}

// --- the page's option controls ---------------------------------------------

namespace {

// The row of the option the page has named, if it is one the page's
// controls set: a row of the page's without a value, which a box turns on.
const session::OptionRow* named_option() {
    const std::string_view name(the_page.option_name);
    for (const session::OptionRow& row : session::option_table())
        if (name == row.name && session::takes(row.programs, session::Program::Page) && row.argument.empty())
            return &row;
    return nullptr;
}

}  // namespace

EMSCRIPTEN_KEEPALIVE char* ulpa_web_option_name() { return the_page.option_name; }
EMSCRIPTEN_KEEPALIVE int ulpa_web_option_name_size() { return static_cast<int>(sizeof the_page.option_name); }

// The named option's help line, as the command lines' help gives it: the
// description of the control that sets it. Empty for no such option.
EMSCRIPTEN_KEEPALIVE const char* ulpa_web_option_help() {
    static std::string help;
    const session::OptionRow* row = named_option();
    help = row ? std::string(row->help) : std::string();
    return help.c_str();
}

// The named option on or off. The editor takes its options as it starts, so
// a running one is started again at once, on the picture it shows, which
// differs from its file as much as it did.
// False, and nothing changed, for an option the page cannot set.
EMSCRIPTEN_KEEPALIVE int ulpa_web_set_option(int on) {
    PageState& p = the_page;
    const session::OptionRow* row = named_option();
    if (!row) return 0;
    p.options_on[static_cast<std::size_t>(row->id)] = on != 0;
    if (p.running) {
        p.restart_requested = true;
        p.running->quit();
    }
    return 1;
}

}  // extern "C"

int main() {
    using namespace ulpa::machine;
    using namespace ulpa::hosts;
    PageState& p = the_page;
    static web::BrowserPage page;
    // Black and ulpa.bas until the page opens a picture; that one then starts
    // every later run too.
    std::optional<session::PictureFile> picture_file;
    std::optional<picture::Canvas> opened;
    // The picture of record and what its file holds, carried from a run that
    // an option's control ended into the next one only.
    struct Carried {
        picture::Canvas cells, file_holds;
    };
    std::optional<Carried> carried;
    // What the file of a restored picture holds, for the runs that start on it.
    std::optional<picture::Canvas> opened_holds;
    // The opened picture came from an image and no run has downloaded it
    // yet: each run starts on it unsaved, as the window starts on a PNG.
    bool unsaved_image = false;
    // Each run on a machine of its own, as a reload would give it; on the heap,
    // since the machine holds the whole screen, too much for the stack.
    for (;;) {
        bool restoring = false;
        if (p.new_requested) {
            picture_file.reset();
            opened.reset();
            opened_holds.reset();
            carried.reset();
            unsaved_image = p.new_requested = false;
        }
        if (p.open_requested) {
            picture_file = session::PictureFile{p.checked_name};
            opened = p.checked.colours;
            carried.reset();
            opened_holds.reset();
            if (p.recover_requested) opened_holds = picture::Canvas{};
            restoring = p.recover_requested;
            unsaved_image = p.checked_image;
            p.open_requested = p.recover_requested = false;
            p.checked_ready = false;
        }
        // The options as a command line with the controls that are on would
        // give them, each through its row of the table.
        session::Options options;
        options.picture = picture_file;
        for (const session::OptionRow& row : session::option_table()) {
            if (!p.options_on[static_cast<std::size_t>(row.id)]) continue;
            std::string refused;
            session::give_option(options, row, "", session::Options::kOnCommandLine, row.name, refused);
        }
        editor::Start start = session::editor_start(options, opened);
        start.file_holds = opened_holds;
        if (carried) {
            start.picture = carried->cells;
            start.file_holds = carried->file_holds;
            carried.reset();
        }
        web::take_undo_keys(start.undo);
        auto host = std::make_unique<web::WebHost>(page);
        p.recorder.reset();
        p.recording = std::make_unique<hosts::TextScript>();
        // The header names the picture this run starts with, if any.
        p.recorder = std::make_unique<hosts::Recorder>(*p.recording, "the ulpa page " ULPA_VERSION, options);
        host->record_to(p.recorder.get());
        p.session = std::make_unique<session::Session>("ulpa", editor::record);
        p.session->edit_download(start.save_file, unsaved_image);
        // Every change is kept as it ends: the browser's storage costs no flush.
        p.recovery_store = std::make_unique<hosts::web::BrowserRecovery>(start.save_file);
        p.recovery = std::make_unique<session::Recovery>(*p.recovery_store, "", session::RecoveryTiming{});
        if (restoring) {
            p.recovery->holds(*start.picture);
            p.recovery->use_point_size(p.checked.point_size);
        }
        p.session->keep_with(p.recovery.get());
        host->use_session(p.session.get());
        auto pc = std::make_unique<Machine>(*host);
        p.running = host.get();
        const int code = editor::run(*pc, start);
        p.running = nullptr;
        if (p.session->has_saved()) unsaved_image = false;
        // An opened picture, New, or an option's control ends the editor only
        // to start it again at once; an option's control keeps the picture.
        const bool again = p.open_requested || p.restart_requested || p.new_requested;
        if (p.restart_requested && !p.open_requested && !p.new_requested)
            carried = Carried{p.session->cells(), p.session->last_save().cells};
        p.restart_requested = false;
        if (!again) web::report_end(code, host->transcript());
        pc.reset();
        host.reset();
        if (!again) web::wait_for_restart();
    }
}
