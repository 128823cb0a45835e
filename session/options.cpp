/*
 * Turns the words of a command line or of a script's header into the fields of Options, driven by
 * one static table of rows. A caller finds a row through option_table, option or header_option and
 * passes it with the value to give_option, which checks for clashes, runs the row's take to parse
 * and store the value, then notes in given_at where it came from. Defaults go through the same
 * take functions when an Options is constructed, but leave given_at alone. The recorded functions
 * go the other way and turn fields back into header values. Positions in kTable and in given_at
 * are both the number of an OptionId, so the order of the rows matters.
 */
#include "session/options.h"

#include "picture/png_writer.h"
#include "runtime/number_parse.h"
#include "session/text.h"

namespace ulpa::session {

namespace {

// The --scale row for ulpa-view repeats this limit as text in its needs and help, so a change here
// has to be made there too.
constexpr int kLargestPngScale = 16;

// The one conversion from an id to a position, used for both kTable and given_at.
std::size_t index(OptionId id) { return static_cast<std::size_t>(id); }

// Decimal digits only (no sign, no blanks), at most `max`.
bool whole_number(std::string_view s, unsigned long long max, unsigned long long& out) {
    // Nineteen digits are at most 9999999999999999999, below the 64-bit limit of
    // 18446744073709551615, so the sum below cannot wrap round. Leading zeros count towards the
    // nineteen.
    if (s.empty() || s.size() > 19) return false;
    unsigned long long v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + static_cast<unsigned>(c - '0');
    }
    // Compared only once the whole number is read; out is written after this, so a refused value
    // leaves the caller's variable as it was.
    if (v > max) return false;
    out = v;
    return true;
}

// Takes 1 to largest. With 16, "16" is stored, while "0", "17" and "4x" are refused and out keeps
// its earlier value, such as the default.
bool scale(std::string_view value, int largest, int& out) {
    unsigned long long v = 0;
    if (!whole_number(value, static_cast<unsigned long long>(largest), v) || v < 1) return false;
    out = static_cast<int>(v);
    return true;
}

// Only an empty name is refused; whether the file or folder exists is not looked at here. For an
// optional field the rows pass the string that emplace has just made, so the field is engaged by
// the time this runs.
bool file_name(std::string_view value, std::string& out) {
    if (value.empty()) return false;
    out = std::string(value);
    return true;
}

// Both --open and --new land in o.picture, and fresh is what tells them apart afterwards. A second
// call would replace the first, which is why the two rows share Slot::Picture and give_option lets
// only one through.
bool picture_file(Options& o, std::string_view value, bool fresh) {
    if (value.empty()) return false;
    o.picture = PictureFile{std::string(value), fresh};
    return true;
}

// Returns true so that a row's take can set its field and report success in one expression.
// Setting it twice changes nothing, which lets a flag be repeated.
bool flag(bool& field) {
    field = true;
    return true;
}

// Splits OP:CODE at the first colon and stores CODE in the field for that OP: "write:5" sets
// fail_write to 5. False with why left empty makes give_option fall back on the row's needs text;
// the two cases that fill why have something more exact to say.
bool dos_fail(Options& o, std::string_view value, std::string& why) {
    const auto colon = value.find(':');
    unsigned long long code = 0;
    // The missing colon has to be tested first, since npos + 1 wraps to 0 and the whole value
    // would be read as the code. A second colon, as in "write:5:6", is refused because "5:6" is
    // not all digits.
    if (colon == std::string_view::npos || !whole_number(value.substr(colon + 1), 255, code) || code < 1) return false;
    const std::string_view op = value.substr(0, colon);
    // Points at the field itself, so the duplicate test and the store below serve all three
    // operations. An unknown or empty OP gives null.
    std::optional<int>* slot = op == "create" ? &o.pc.fail_create
                               : op == "write" ? &o.pc.fail_write
                               : op == "close" ? &o.pc.fail_close
                                               : nullptr;
    if (!slot) {
        why = ": OP must be create, write or close";
        return false;
    }
    // The row is repeatable, so give_option skips its own test for a second value. Here "create:3"
    // and then "write:5" both pass, while a second "create" is refused whatever its code.
    if (slot->has_value()) {
        why = " " + printable(op) + " given twice";
        return false;
    }
    *slot = static_cast<int>(code);
    return true;
}

// The reverse of picture_file, called by both the open and the new row with their own value of
// fresh. At most one of them returns a path, so a header never gets both lines; nullopt leaves the
// line out.
std::optional<std::string> recorded_picture(const Options& o, bool fresh) {
    if (!o.picture || o.picture->fresh != fresh) return std::nullopt;
    return o.picture->path;
}

// The programs that run the editor in a window or in a simulation. It is a plain unsigned, so a
// row can add further Program bits to it with the second operator| of the header.
constexpr unsigned kEditors = Program::Ulpa | Program::Sim;

// In the order of OptionId; the help lists a program's rows in this order,
// and a recording's header has its lines in it.
const OptionRow kTable[] = {
    {.id = OptionId::Open,
     .name = "open",
     .argument = "FILE",
     .needs = "a file name",
     .help = "start with the picture saved in FILE (a picture program in the form the editor saves) and save it "
             "back to FILE instead of ulpa.bas; a FILE that does not exist yet, in a folder that does, starts "
             "black and is made by the first save; a FILE ending in .png is an image, taken as ulpa-convert "
             "takes it and saved to the .bas beside it",
     .programs = static_cast<unsigned>(Program::Sim),
     .header = "open",
     .slot = Slot::Picture,
     .take = [](Options& o, std::string_view v, std::string&) { return picture_file(o, v, false); },
     .recorded = [](const Options& o) { return recorded_picture(o, false); }},
    {.id = OptionId::New,
     .name = "new",
     .argument = "FILE",
     .needs = "a file name",
     .help = "start black, whatever FILE holds, and save to FILE instead of ulpa.bas: a new picture, as a "
             "recording of one says; the folders of a FILE below the current folder are made by the first save "
             "when they are missing",
     .programs = static_cast<unsigned>(Program::Sim),
     .header = "new",
     .slot = Slot::Picture,
     .take = [](Options& o, std::string_view v, std::string&) { return picture_file(o, v, true); },
     .recorded = [](const Options& o) { return recorded_picture(o, true); }},
    {.id = OptionId::Undo,
     .name = "undo",
     .help = "Ctrl+Z undoes the last stroke of the left button, Ctrl+Y redoes it (the last 1000 strokes); without "
             "it the editor has no undo, as it never had",
     .programs = kEditors | Program::Page,
     .header = "undo",
     .take = [](Options& o, std::string_view, std::string&) { return flag(o.undo); },
     .recorded = [](const Options& o) { return o.undo ? std::optional<std::string>("") : std::nullopt; }},
    {.id = OptionId::Grid,
     .name = "grid",
     .help = "start with a grid of thin lines between the cells, where the window has room for them; F2 shows "
             "and hides it",
     .programs = static_cast<unsigned>(Program::Ulpa),
     .take = [](Options& o, std::string_view, std::string&) { return flag(o.grid); }},
    {.id = OptionId::Record,
     .name = "record",
     .argument = "SCRIPT",
     .needs = "a file name",
     .help = "write the session to SCRIPT as it goes, as an ulpa-sim script that replays it: to show how a "
             "picture was made, or to report a fault with the input that shows it",
     .programs = static_cast<unsigned>(Program::Ulpa),
     .take = [](Options& o, std::string_view v, std::string&) { return file_name(v, o.record.emplace()); }},
    {.id = OptionId::Recover,
     .name = "recover",
     .help = "start with the picture of FILE (ulpa.bas without one) that was left unsaved, as it was left, marked "
             "unsaved: a save writes it to FILE as usual",
     .programs = static_cast<unsigned>(Program::Ulpa),
     .take = [](Options& o, std::string_view, std::string&) { return flag(o.recover); }},
    {.id = OptionId::List,
     .name = "list",
     .help = "with --recover: list the pictures left unsaved that can be brought back, newest first, and exit",
     .programs = static_cast<unsigned>(Program::Ulpa),
     .take = [](Options& o, std::string_view, std::string&) { return flag(o.list); }},
    {.id = OptionId::NoRecovery,
     .name = "no-recovery",
     .help = "keep no recovery of the picture while it is unsaved: an end without a save loses it, as it always did",
     .programs = static_cast<unsigned>(Program::Ulpa),
     .take = [](Options& o, std::string_view, std::string&) { return flag(o.no_recovery); }},
    {.id = OptionId::RecoveryDir,
     .name = "recovery-dir",
     .argument = "DIR",
     .needs = "a folder name",
     .help = "keep a recovery of the picture while it is unsaved in DIR, as ulpa keeps one in its state folder; "
             "without it none is kept, so that a script's run writes only what the script asks for",
     .programs = static_cast<unsigned>(Program::Sim),
     .take = [](Options& o, std::string_view v, std::string&) { return file_name(v, o.recovery_dir.emplace()); }},
    {.id = OptionId::NoMouse,
     .name = "no-mouse",
     .help = "no mouse driver is installed",
     .programs = static_cast<unsigned>(Program::Sim),
     .take = [](Options& o, std::string_view, std::string&) { return flag(o.pc.no_mouse); }},
    {.id = OptionId::NoVga,
     .name = "no-vga",
     .help = "the display cannot provide mode 12h",
     .programs = static_cast<unsigned>(Program::Sim),
     .take = [](Options& o, std::string_view, std::string&) { return flag(o.pc.no_vga); }},
    {.id = OptionId::DiskFree,
     .name = "disk-free",
     .argument = "BYTES",
     .needs = "a number of bytes",
     .help = "the disk takes at most BYTES bytes of file data",
     .programs = static_cast<unsigned>(Program::Sim),
     .take =
         [](Options& o, std::string_view v, std::string&) {
             unsigned long long bytes = 0;
             // The maximum of ~0ULL refuses nothing, so the limit is the nineteen digits of
             // whole_number. "0" is accepted and means a disk that takes no data, which differs
             // from the unset field of an option left out.
             if (!whole_number(v, ~0ULL, bytes)) return false;
             o.pc.disk_free = bytes;
             return true;
         }},
    {.id = OptionId::DosFail,
     .name = "dos-fail",
     .argument = "OP:CODE",
     .needs = "OP:CODE with CODE a DOS error from 1 to 255",
     .help = "every DOS call OP (create, write, close) fails with DOS error CODE; once for each OP",
     .programs = static_cast<unsigned>(Program::Sim),
     .repeatable = true,
     .take = dos_fail},
    {.id = OptionId::FinalDump,
     .name = "final-dump",
     .argument = "FILE",
     .needs = "a file name",
     .help = "write the screen to FILE (dump format) as the program ends",
     .programs = static_cast<unsigned>(Program::Sim),
     .take = [](Options& o, std::string_view v, std::string&) { return file_name(v, o.pc.final_dump); }},
    {.id = OptionId::AllowOutside,
     .name = "allow-outside",
     .help = "let the files the script names (shot, dump, open, new, and the picture saved there) lie outside the "
             "current folder, through absolute names, .. or links: for a script you trust, not a recording sent to "
             "you",
     .programs = static_cast<unsigned>(Program::Sim),
     .take = [](Options& o, std::string_view, std::string&) { return flag(o.pc.allow_outside); }},
    {.id = OptionId::Check,
     .name = "check",
     .help = "only check FILE; a point size that shows little or none of the picture (0 or below, above 10) is "
             "warned of",
     .programs = static_cast<unsigned>(Program::View),
     .take = [](Options& o, std::string_view, std::string&) { return flag(o.check); }},
    {.id = OptionId::Png,
     .name = "png",
     .argument = "OUT.png",
     .needs = "a file name",
     .help = "write the screen to OUT.png instead of opening a window",
     .programs = static_cast<unsigned>(Program::View),
     .take = [](Options& o, std::string_view v, std::string&) { return file_name(v, o.png.emplace()); }},
    {.id = OptionId::PngScale,
     .name = "scale",
     .argument = "N",
     .needs = "a whole number from 1 to 16",
     .help = "with --png: each screen pixel as N x N pixels (1 to 16)",
     .default_value = "1",
     .programs = static_cast<unsigned>(Program::View),
     .take = [](Options& o, std::string_view v, std::string&) { return scale(v, kLargestPngScale, o.png_scale); }},
    {.id = OptionId::Size,
     .name = "size",
     .argument = "N",
     .needs = "a number, such as 5 or 2.5",
     .help = "the point size written into OUT.bas, as the editor's prompt takes it, and warned of when it shows "
             "little or none of the picture (0 or below, above 10); the default draws the cells as large as the "
             "editor shows them",
     .default_value = "10",
     .programs = static_cast<unsigned>(Program::Convert),
     .take =
         [](Options& o, std::string_view v, std::string& why) {
             const runtime::ParsedNumber n = runtime::parse_number(v);
             // An empty value is refused whatever status the parser gives it. No range is tested:
             // an accepted number outside 1 to 10 is stored like any other.
             if (n.status != runtime::NumberStatus::Accepted || v.empty()) {
                 // Quotes the refused value, which the fixed needs text could not do: "--size"
                 // with "abc" gives "--size needs a number, such as 5 or 2.5, not 'abc'".
                 why = " needs a number, such as 5 or 2.5, not '" + printable(v) + "'";
                 return false;
             }
             o.point_size = n.value;
             return true;
         }},
    {.id = OptionId::Fit,
     .name = "fit",
     .help = "take IN.png of any other size, scaled to fit 64 x 44 cells",
     .programs = static_cast<unsigned>(Program::Convert),
     .take = [](Options& o, std::string_view, std::string&) { return flag(o.fit); }},
    {.id = OptionId::Dither,
     .name = "dither",
     .help = "spread what each cell's colour misses to its neighbours",
     .programs = static_cast<unsigned>(Program::Convert),
     .take = [](Options& o, std::string_view, std::string&) { return flag(o.dither); }},
    {.id = OptionId::CellScale,
     .name = "scale",
     .argument = "N",
     .needs = "a whole number from 1 to 64",
     .help = "each cell as N x N pixels in OUT.png (1 to 64)",
     .default_value = "1",
     .programs = static_cast<unsigned>(Program::Convert),
     .take =
         [](Options& o, std::string_view v, std::string&) { return scale(v, picture::kLargestScale, o.cell_scale); }},
    {.id = OptionId::Help,
     .name = "help",
     .short_name = 'h',
     .help = "show this help and exit",
     .programs = kCommandLines,
     .take = [](Options& o, std::string_view, std::string&) { return flag(o.help); }},
    {.id = OptionId::Version,
     .name = "version",
     .help = "show the version and exit",
     .programs = kCommandLines,
     .take = [](Options& o, std::string_view, std::string&) { return flag(o.version); }},
};
// Catches an id without a row or a row too many, but not two rows in the wrong order. A new row
// must stand at the position its id has in OptionId, or option() returns a different one.
static_assert(std::size(kTable) == kOptionCount, "one row for each OptionId");

}  // namespace

// Takes a single program, not a combination of bits. With no default case, a compiler that warns
// about switches can point out a Program added without a name.
std::string_view program_name(Program p) {
    switch (p) {
        case Program::Ulpa:
            return "ulpa";
        case Program::Sim:
            return "ulpa-sim";
        case Program::View:
            return "ulpa-view";
        case Program::Convert:
            return "ulpa-convert";
        case Program::Page:
            return "the ulpa page";
    }
    // Reached only by a value that is none of the enumerators, such as several bits cast to a
    // Program.
    return "ulpa";
}

std::span<const OptionRow> option_table() { return kTable; }

// The id must be that of a real row: OptionId::Count would index one past the end. The reference
// is to the static table and stays valid for the whole run.
const OptionRow& option(OptionId id) { return kTable[index(id)]; }

// Runs each default through its row's take, so "10" becomes point_size 10 and both scales go from
// 0 to 1. The results and why are ignored, so a default must be a value its own take accepts. As
// give_option is not used, the options still count as not given and a user's value can replace the
// default without being called a duplicate.
Options::Options() {
    // The array has no initialiser of its own and would hold indeterminate values. Zero would not
    // do either, as it is kOnCommandLine.
    given_at.fill(kNotGiven);
    std::string why;
    for (const OptionRow& row : kTable)
        if (!row.default_value.empty()) row.take(*this, row.default_value, why);
}

// Matches the whole word exactly. The test for an empty header is needed because most rows have
// none: an empty word would otherwise find the grid row. The pointer is into the static table, as
// give_option needs.
const OptionRow* header_option(std::string_view word) {
    for (const OptionRow& row : kTable)
        if (!row.header.empty() && row.header == word) return &row;
    return nullptr;
}

// Looks for a clash first, then stores, then marks the option as given. The row must be the
// table's own element, not a copy, because the loop recognises it by address. Whether the program
// takes the option at all is not tested here, so row.programs is the caller's concern.
bool give_option(Options& o, const OptionRow& row, std::string_view value, int where, std::string_view shown,
                 std::string& message) {
    // A value is given once; a flag may be said again.
    if (!row.argument.empty() && !row.repeatable) {
        for (const OptionRow& other : kTable) {
            // Holds -1 when not given, 0 for the command line, or the line of the header.
            const int at = o.given_at[index(other.id)];
            if (at == Options::kNotGiven) continue;
            // A row always clashes with itself; another row does so only when both share a slot
            // other than Own. After --open, --new is refused because both are Slot::Picture, while
            // --png after --check passes.
            if (&other != &row && (row.slot == Slot::Own || other.slot != row.slot)) continue;
            const std::string other_name =
                at == Options::kOnCommandLine ? "--" + std::string(other.name) : std::string(other.header);
            // Tested before the other two messages, so a header's "open" after --open on the
            // command line is reported as the header against the command line, not as "given
            // twice".
            if (where != Options::kOnCommandLine && at == Options::kOnCommandLine)
                message = "the script's header gives " + std::string(shown) + "; " + other_name +
                          " cannot be given with it";
            else if (&other == &row)
                message = std::string(shown) + " given twice";
            else
                message = std::string(shown) + " cannot be given with " + other_name;
            return false;
        }
    }
    std::string why;
    if (!row.take(o, value, why)) {
        // A why that is filled brings its own leading colon or space, so it is joined directly:
        // "--dos-fail" becomes "--dos-fail: OP must be create, write or close".
        message = std::string(shown) + (why.empty() ? " needs " + std::string(row.needs) : why);
        return false;
    }
    // Set only after take has accepted the value, so given() stays false for a refused first
    // value. For a repeated flag or --dos-fail the last place replaces the earlier one.
    o.given_at[index(row.id)] = where;
    return true;
}

}  // namespace ulpa::session
