#include "hosts/web/web_host.h"

#include <cstring>

#include "machine/cp437.h"
#include "machine/dos_errors.h"
#include "hosts/seam.h"

namespace ulpa::hosts::web {

namespace {

using Pixels = std::array<std::uint8_t, kScreenWidth * kScreenHeight>;
// Each colour as the four bytes R, G, B, A of the frame, in one word.
using Palette = std::array<std::uint32_t, 16>;

// The first frame converts every pixel while the page waits for it: plain
// pointers and one store a pixel, which stay quick however little the
// compiler inlines.
void convert(const Pixels& pixels, const Palette& rgba, Frame& frame, const Rect& r) {
    const std::uint32_t* colour = rgba.data();
    for (int y = r.y; y < r.y + r.height; ++y) {
        const std::size_t first = static_cast<std::size_t>(y) * kScreenWidth + static_cast<std::size_t>(r.x);
        const std::uint8_t* in = pixels.data() + first;
        const std::uint8_t* const end = in + r.width;
        std::uint8_t* out = frame.data() + first * 4;
        for (; in != end; ++in, out += 4) std::memcpy(out, colour + (*in & 15), 4);
    }
}

}  // namespace

void WebHost::present_if_changed(Machine& pc) {
    const Vga& vga = video(pc);
    const std::array<std::uint32_t, 16> colours = vga.colours();
    DirtyRects changes = vga.changes;
    // New colours change every pixel, and a blanked canvas shows none.
    if (!shown_ || colours != shown_colours_) changes.all();
    if (changes.empty()) return;
    Palette rgba;
    for (std::size_t i = 0; i < 16; ++i) {
        const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(colours[i] >> 16), static_cast<std::uint8_t>(colours[i] >> 8),
                                       static_cast<std::uint8_t>(colours[i]), 255};
        std::memcpy(&rgba[i], bytes, 4);
    }
    for (const Rect& part : changes.rects()) convert(vga.pixels, rgba, frame_, part);
    page_.present(frame_, changes.rects());
    shown(pc);
    shown_ = true;
    shown_colours_ = colours;
}

bool WebHost::open_display(Machine&) {
    page_.opened(*this);
    if (session_) page_.show_title(session_->title());
    return true;
}

void WebHost::close_display(const Machine&) {
    if (Recorder* recorder = queue_.recorder()) recorder->flush();
    if (session_) show(session_->end());
    page_.blank();
    shown_ = false;
}

void WebHost::show(const session::Session::Seen& seen) {
    if (seen.title) page_.show_title(session_->title());
    if (seen.saved) page_.saved(session_->saved_notice());
}

bool WebHost::take(Machine& pc) {
    MouseState sample;
    return queue_.take(pc, sample).any();
}

void WebHost::input(Machine& pc, Need need) {
    Recorder* const recorder = queue_.recorder();
    try {
        input_for(pc, need);
    } catch (const HostQuit&) {
        if (recorder) recorder->close();
        throw;
    }
    // A pass is noted only once a mouse sample has been answered; key waits and pauses add none.
    if (recorder && need == Need::MouseSample) recorder->pass();
}

void WebHost::input_for(Machine& pc, Need need) {
    if (quit_) throw HostQuit{};
    switch (need) {
        case Need::MouseSample:
            // Before the wait, so that what the page asks of the session
            // while the program waits is answered from the last pass.
            if (session_) show(session_->look());
            // A key left in the buffer is taken by the next pass's key poll.
            if (take(pc) || keys_waiting(pc)) return;
            present_if_changed(pc);
            page_.wait_for_input();
            if (quit_) throw HostQuit{};
            take(pc);
            return;
        case Need::Key:
            queue_.collapse(pc);
            if (keys_waiting(pc)) return;
            present_if_changed(pc);
            page_.wait_for_input();
            if (quit_) throw HostQuit{};
            queue_.collapse(pc);
            return;
        case Need::Pause:
            // The pause only lets typed-ahead keys arrive before they are
            // discarded; show what the program wrote and go on.
            present_if_changed(pc);
            queue_.collapse(pc);
            return;
    }
}

WebHost::File* WebHost::file(int handle) {
    // Handles 5 to 12 stand for slots 0 to 7; a closed slot counts as no file.
    const int i = handle - kFirstHandle;
    if (i < 0 || i >= static_cast<int>(files_.size()) || !files_[static_cast<std::size_t>(i)].open) return nullptr;
    return &files_[static_cast<std::size_t>(i)];
}

int WebHost::file_create(std::string_view name, int& handle) {
    // The lowest free slot is used and names are not compared, so the same name opened twice gives
    // two separate files.
    for (std::size_t i = 0; i < files_.size(); ++i) {
        File& f = files_[i];
        if (f.open) continue;
        f.open = true;
        f.name = name;
        f.bytes.clear();
        handle = kFirstHandle + static_cast<int>(i);
        return 0;
    }
    return dos::kTooManyOpenFiles;
}

int WebHost::file_write(int handle, const std::uint8_t* data, std::size_t size, std::size_t& written) {
    written = 0;
    File* f = file(handle);
    if (!f) return dos::kInvalidHandle;
    f->bytes.insert(f->bytes.end(), data, data + size);
    written = size;
    return 0;
}

int WebHost::file_close(int handle) {
    File* f = file(handle);
    if (!f) return dos::kInvalidHandle;
    f->open = false;
    // The page is given a view of the bytes, so they are cleared only after this call. Shrinking
    // then asks for the memory back, which the slot would otherwise hold on to.
    page_.offer_download(f->name, f->bytes);
    f->bytes.clear();
    f->bytes.shrink_to_fit();
    return 0;
}

// Dropping CR leaves the LF of each CR LF pair: "A", CR, LF, BEL comes out as "A", LF. It is done
// before the conversion, which passes control codes through.
std::string readable_transcript(std::string_view cp437) {
    std::string kept;
    for (char c : cp437)
        if (c != '\r' && c != '\a') kept += c;
    return utf8_from_cp437(kept);
}

}  // namespace ulpa::hosts::web
