// One editing session, between the editor and whatever host shows it: the
// file being edited, whether the picture differs from it, the title that
// says so and the notice of each save, in one wording for every host.
//
// The session reads the editor's picture of record (editor/record.h) and
// nothing else of the editor. A host hands it its record once, lets it look
// at every mouse sample the program asks for, shows what it says (the
// title when look() says it changed, the notice after a save) and tells it
// when the program ends. Nothing is allocated after edit(): a look, a save
// and a new title write into what the session holds already.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "editor/record.h"

namespace ulpa::session {

class Session;

// What keeps the picture safe around the program (a recovery file, say): the
// session calls it at the moments that matter and it decides what to do.
class Keeper {
public:
    virtual ~Keeper() = default;
    // A stroke, an undo or a redo has ended, no stroke is being painted, and
    // the picture now differs from its file.
    virtual void settled(const Session& session) = 0;
    // A save has written the picture: the file holds what the record does.
    virtual void saved(const Session& session) = 0;
    // The program ends, with the picture as the record holds it (which may
    // or may not differ from its file).
    virtual void ending(const Session& session) = 0;
    // No stroke is being painted, and the host looks or is about to sleep:
    // the moment for what the keeper put off. Called often; cheap unless it
    // has something to do.
    virtual void waiting(const Session& session) { static_cast<void>(session); }
    // What the keeper has to tell the user as the program ends (empty for
    // nothing), in words for the terminal after the program's name.
    virtual const char* notice() const { return ""; }
};

// Where the saves go: files in a folder, named in notices by their full
// path, or the browser's downloads, named by the file's name alone.
enum class Place { Folder, Downloads };

class Session {
public:
    // `program` ends the title and names the program in its messages.
    Session(std::string program, const editor::Record& record);
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // The program edits the picture saved in `file` (as the user named it),
    // or one that is not there yet (`is_new`), in the current folder's
    // terms. Call before the program starts; until then the title is the
    // program's name. (In session/folder.cpp: a program without files, the
    // page, links nothing of the file system.)
    void edit(std::string_view file, bool is_new);
    // The same for a picture taken from the image `image` (a PNG the host
    // has read) and saved to `file`, which the first save makes (`is_new`)
    // or replaces: until that save the picture differs from the file, and
    // opening_notice() says where the picture came from and where it goes.
    void edit_image(std::string_view image, std::string_view file, bool is_new);
    // The same for a picture saved to the browser's downloads as `file`;
    // `from_image` for one the page took from an image, which differs from
    // the file until the first download, as edit_image's does.
    void edit_download(std::string_view file, bool from_image = false);
    // Notes the keeper to call; none by default.
    void keep_with(Keeper* keeper) { keeper_ = keeper; }

    // What a look found that the host must show.
    struct Seen {
        bool title = false;  // the title has changed
        bool saved = false;  // a save has written the file: show saved_notice()
        bool kept = false;   // at the end: the keeper has something to say, keeper_notice()
    };
    // At each mouse sample the program asks for, before it is given: reads
    // the record as the editor left it after its last pass.
    Seen look();
    // The program is ending (the host's display closes): a last look, then
    // the keeper is told.
    Seen end();
    // The host is about to sleep until the next event: the keeper may do
    // what it put off, unless a stroke is being painted.
    void idle() {
        if (keeper_ && !painting_) keeper_->waiting(*this);
    }
    // A picture of this file was left unsaved at `when` ("14:02") and is
    // kept: the title says so until this session keeps its own changes or
    // saves. Call after edit().
    void found_recovery(std::string_view when);
    // What the keeper said at the end, for after "ulpa: ".
    const char* keeper_notice() const { return keeper_ ? keeper_->notice() : ""; }

    // The picture differs from its file: the start picture until the first
    // save, then what the last save wrote. Painted back as it was saved, it
    // no longer does. Read from the record as it is now.
    // A picture from an image differs until it is first saved.
    bool differs() const { return (from_image_ && !has_saved()) || record_.differs_from_saved(); }
    // "*cat.bas (new) — saved 14:02, point size 5 — ulpa": the mark while
    // the picture differs (as the last look found), the file's last part,
    // "(new)" until a first save makes it, the time and point size of the
    // last save (with what it comes to when that shows little or nothing:
    // "point size 0: the program draws nothing to see"), the program.
    const char* title() const { return title_.data(); }
    // What the last save says: "saved /home/me/cat.bas (1834 bytes) with
    // the point size 5", after "ulpa: " on standard error; "Saved cat.bas
    // (1834 bytes) with the point size 5 to the browser's downloads at
    // 14:02." on the page. A point size that shows little or nothing is said
    // in the words of picture/point_size.h, after ": ". Empty before a save.
    const char* saved_notice() const { return notice_.data(); }
    // What the host says once, before the program runs, after "ulpa: " on
    // standard error; empty but for a picture from an image: "the picture
    // from logo.png saves to /home/me/logo.bas, a new file", or, when that
    // file is there already, a warning that the first save replaces it.
    const char* opening_notice() const { return opening_.c_str(); }

    const std::string& program() const { return program_; }
    // The file as the user named it, and its full path made printable (for
    // a message on a terminal).
    const std::string& file() const { return file_; }
    const std::string& full_path() const { return full_path_; }
    bool is_new() const { return is_new_; }
    // The last save in this session: when ("14:02", empty before one), and
    // what the record says it wrote (its bytes and point size).
    const char* saved_at() const { return saved_at_.data(); }
    bool has_saved() const { return saved_at_[0] != '\0'; }
    const editor::Record::Save& last_save() const { return record_.saved(); }
    // The picture as the record holds it.
    const editor::Record::Canvas& cells() const { return record_.cells(); }

private:
    void begin(std::string_view file, bool is_new, Place place, std::string full_path, bool from_image = false);
    void update_title();
    void note_save();

    std::string program_;
    const editor::Record& record_;
    Keeper* keeper_ = nullptr;

    bool editing_ = false;
    std::string file_, shown_name_, full_path_;
    bool is_new_ = false;
    Place place_ = Place::Folder;
    bool from_image_ = false;
    std::string opening_;

    // The record's counters at the last look.
    std::uint64_t starts_seen_, changes_seen_, paints_seen_, exports_seen_;
    bool unsettled_ = false;  // cells changed since the keeper was last told
    bool painting_ = false;   // the last look found a stroke being painted
    bool marked_ = false;     // the title carries the mark

    std::array<char, 32> found_at_{};  // when the recovery found at the start was kept; empty: none

    std::array<char, 16> saved_at_{};
    std::array<char, 1024> title_{};
    std::array<char, 1280> notice_{};
};

}  // namespace ulpa::session
