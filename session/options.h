// Every option of every program, declared once: the table that the command
// lines are read by, that the help texts and a recording's header are
// written from, and that ulpa-sim reads a header back by.
//
// An option is one row of the table (options.cpp) and one field of Options
// below, where its value lands; the programs read the field.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ulpa::session {

// The programs an option belongs to, as bits.
enum class Program : unsigned {
    Ulpa = 1,     // the window
    Sim = 2,      // ulpa-sim
    View = 4,     // ulpa-view
    Convert = 8,  // ulpa-convert
    Page = 16,    // the web page, whose controls set what the options set
};
constexpr unsigned operator|(Program a, Program b) { return static_cast<unsigned>(a) | static_cast<unsigned>(b); }
constexpr unsigned operator|(unsigned a, Program b) { return a | static_cast<unsigned>(b); }
constexpr bool takes(unsigned programs, Program p) { return (programs & static_cast<unsigned>(p)) != 0; }
// The four programs with a command line (and an exit status).
constexpr unsigned kCommandLines = Program::Ulpa | Program::Sim | Program::View | Program::Convert;

// The program's name as a user types it: "ulpa", "ulpa-sim", ...
std::string_view program_name(Program p);

// Each row's name in the code.
enum class OptionId : std::uint8_t {
    Open,
    New,
    Undo,
    Grid,
    Record,
    Recover,
    List,
    NoRecovery,
    RecoveryDir,
    NoMouse,
    NoVga,
    DiskFree,
    DosFail,
    FinalDump,
    AllowOutside,
    Check,
    Png,
    PngScale,
    Size,
    Fit,
    Dither,
    CellScale,
    Help,
    Version,
    Count
};
constexpr std::size_t kOptionCount = static_cast<std::size_t>(OptionId::Count);

// The picture an editor starts with and saves to.
struct PictureFile {
    std::string path;
    // The session starts black, whatever the file holds now: a picture that
    // was not there when the session began. A replay must not pick up what a
    // save has put there since.
    bool fresh = false;
};

// The simulated PC that ulpa-sim runs the editor on, and its faults.
struct SimulatedPc {
    bool no_mouse = false;
    bool no_vga = false;
    std::optional<unsigned long long> disk_free;             // bytes of file data the disk takes
    std::optional<int> fail_create, fail_write, fail_close;  // DOS error codes
    std::string final_dump;
    // The names the script gives (shot, dump, open, new, and the picture
    // saved to it) may lead out of the folder it runs in.
    bool allow_outside = false;
};

// What a command line (or a recording's header) gives, each value in a field
// of its own. A default-made Options holds every row's default.
struct Options {
    Options();

    // The editor's: ulpa, ulpa-sim and the page.
    std::optional<PictureFile> picture;  // --open, --new; ulpa's FILE
    bool undo = false;
    bool grid = false;                  // ulpa: the window starts with the grid shown
    std::optional<std::string> record;  // ulpa --record SCRIPT
    // The recovery of a picture left unsaved: ulpa --recover [--list],
    // ulpa --no-recovery, ulpa-sim --recovery-dir DIR.
    bool recover = false;
    bool list = false;
    bool no_recovery = false;
    std::optional<std::string> recovery_dir;

    SimulatedPc pc;  // ulpa-sim's machine

    // ulpa-view's.
    bool check = false;
    std::optional<std::string> png;
    int png_scale = 0;

    // ulpa-convert's.
    float point_size = 0;
    int cell_scale = 0;
    bool fit = false;
    bool dither = false;

    bool help = false;
    bool version = false;

    std::vector<std::string> operands;  // the words that are not options, in order

    // Whether the option was given (on the command line or in a header).
    bool given(OptionId id) const { return given_at[static_cast<std::size_t>(id)] != kNotGiven; }

    // Where each option was given: kNotGiven, kOnCommandLine, or the line of
    // the script's header.
    static constexpr int kNotGiven = -1;
    static constexpr int kOnCommandLine = 0;
    std::array<int, kOptionCount> given_at;
};

// Options whose values fill the same field, so that only one of them may be given.
enum class Slot : std::uint8_t { Own, Picture };

struct OptionRow {
    OptionId id;
    const char* name;                     // the long name, without "--"
    char short_name = 0;                  // 0 for none
    std::string_view argument = {};       // the value's name in the help ("FILE"), empty for none
    std::string_view needs = {};          // what a missing or bad value lacks: "a file name"
    std::string_view help;                // one line, wrapped where the help shows it
    std::string_view default_value = {};  // the value when left out, taken as a given one is; empty for none
    unsigned programs;                    // Program bits
    std::string_view header = {};         // its line in a recording's header ("undo"), empty for none
    Slot slot = Slot::Own;
    bool repeatable = false;  // may be given more than once (the take then judges)
    // Puts the value (empty for an option without one) into its field. False
    // when the value is refused: with `why` empty the message says what the
    // option needs; otherwise `why` follows the option's name ("--dos-fail" +
    // ": OP must be ...").
    bool (*take)(Options& options, std::string_view value, std::string& why);
    // For a header row: what a recording's header says for these options,
    // the value (empty for none), or nothing when the line is left out.
    std::optional<std::string> (*recorded)(const Options& options) = nullptr;
};

// The table, in the order the help lists it.
std::span<const OptionRow> option_table();
const OptionRow& option(OptionId id);

// The header row that a script line starting with `word` is, or null.
const OptionRow* header_option(std::string_view word);

// Gives `row` its value, from the command line (Options::kOnCommandLine) or
// from the script header's line `where`; `shown` names the option as the
// user wrote it ("--png", or a header's word). False with the message, which
// starts with `shown`, when the value is refused or a value for the same
// field was given before.
bool give_option(Options& options, const OptionRow& row, std::string_view value, int where, std::string_view shown,
                 std::string& message);

}  // namespace ulpa::session
