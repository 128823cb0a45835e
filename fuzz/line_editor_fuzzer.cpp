// The line editor fed any key sequence, from any place on the screen: no
// crash, no undefined behaviour, the line never longer than 255, the editing
// position always within it, the line always inside the text window, and its
// characters on the screen as they stand in the line with the mark only at
// the editing position; and no key allocates memory.
//
// Input: a byte for the start column (1..81) and one for the start row, then
// keys: bytes 0..19 are the editing keys of kKeys, 20..31 take the next two
// bytes as a raw keyboard BIOS pair, and every other byte is typed.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>

#include <sanitizer/allocator_interface.h>

#include "machine/keys.h"
#include "machine/machine.h"
#include "machine/null_host.h"
#include "runtime/console.h"
#include "runtime/end.h"
#include "runtime/line_editor.h"
#include "runtime/pc.h"
#include "runtime/program.h"
#include "runtime/screen.h"

namespace {

using ulpa::machine::KeyPair;
using ulpa::runtime::LineEditor;
namespace rt = ulpa::runtime;

void check(bool ok) {
    if (!ok) std::abort();
}

constexpr std::array<std::string_view, 20> kKeys = {
    "Enter", "Backspace", "Del",  "Ins", "Home",   "End",        "Left", "Right", "Up",   "Down",
    "Esc",   "Tab",       "F1",   "PgUp", "Ctrl+C", "Ctrl+Break", "Del",  "Home",  "Left", "End"};
constexpr std::size_t kFirstGrey = 16;  // these come from the grey cursor block
constexpr std::uint8_t kFirstTyped = 32;

// Every allocation while a key is handled, seen through the sanitizer's hook.
// The hook sees every thread's allocations, the fuzzer's own helper thread's
// too, at any moment; only this thread's count.
thread_local bool counting = false;
long allocations = 0;
void on_allocation(const volatile void*, std::size_t) {
    if (counting) ++allocations;
}
void on_free(const volatile void*) {}

const std::uint8_t* input;
std::size_t input_size;

bool glyph_bit(std::uint8_t c, int x, int y) {
    return ulpa::machine::font_glyph(c)[static_cast<std::size_t>(y)] & (0x80 >> x);
}

// Character i's cell shows its glyph, inverted from pixel row `mark_top` down.
void check_cell(const LineEditor& ed, int i, int mark_top) {
    const auto& vga = rt::pc().adapter();
    const auto at = ed.cell(i);
    const std::uint8_t c = static_cast<std::uint8_t>(ed.text()[static_cast<std::size_t>(i)]);
    for (int y = 0; y < rt::kCellHeight; ++y)
        for (int x = 0; x < rt::kCellWidth; ++x) {
            int want = glyph_bit(c, x, y) ? 15 : 0;
            if (y >= mark_top) want ^= 15;
            check(vga.at((at.column - 1) * rt::kCellWidth + x, (at.row - 1) * rt::kCellHeight + y) == want);
        }
}

void check_editor(const LineEditor& ed, LineEditor::Outcome outcome, bool whole_line) {
    check(ed.length() >= 0 && ed.length() <= LineEditor::kCapacity);
    check(ed.position() >= 0 && ed.position() <= ed.length());
    check(ed.cell(0).row >= 1 && ed.cell(ed.length()).row <= rt::kTextWindowRows);
    // While editing the mark is on the editing position; once the line has
    // ended it is nowhere. The line end after Enter may have scrolled the
    // line away from where the editor knows it.
    int mark = rt::kCellHeight;
    if (outcome == LineEditor::Outcome::Editing) {
        mark = ed.inserting() ? rt::kCellHeight / 2 : 0;
    } else if (outcome == LineEditor::Outcome::Entered && ed.cell(ed.position()).row == rt::kTextWindowRows) {
        return;
    }
    if (ed.position() < ed.length()) check_cell(ed, ed.position(), mark);
    if (whole_line)
        for (int i = 0; i < ed.length(); ++i)
            if (i != ed.position()) check_cell(ed, i, rt::kCellHeight);
}

void run() {
    rt::set_screen_mode();
    std::size_t at = 0;
    auto next = [&]() -> std::uint8_t { return at < input_size ? input[at++] : 0; };
    const int column = next() % (rt::kTextColumns + 1) + 1;
    const int row = next() % rt::kTextWindowRows + 1;
    rt::text_cursor() = rt::TextCursor{row, column};

    auto editor = std::make_unique<LineEditor>();
    for (std::size_t keys = 0; at < input_size; ++keys) {
        const std::uint8_t b = next();
        KeyPair key{};
        if (b < kKeys.size()) {
            key = *ulpa::machine::key_by_name(kKeys[b]);
            if (b >= kFirstGrey && key.ch == 0) key = ulpa::machine::grey(key);
        } else if (b < kFirstTyped) {
            key.ch = next();
            key.scan = next();
        } else {
            key = ulpa::machine::key_for_char(b);
        }
        allocations = 0;
        counting = true;
        const auto outcome = editor->press(key);
        counting = false;
        check(allocations == 0);
        // The whole line now and then: every key would make long inputs slow.
        check_editor(*editor, outcome, outcome != LineEditor::Outcome::Editing || keys % 64 == 0);
        if (outcome == LineEditor::Outcome::Break) rt::break_end();
        if (outcome == LineEditor::Outcome::Entered) {
            check(rt::text_cursor().column == 1);
            editor = std::make_unique<LineEditor>();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    input = data;
    input_size = size;
    static const bool hooked = __sanitizer_install_malloc_and_free_hooks(on_allocation, on_free) != 0;
    check(hooked);
    // One machine for all runs: the mode set at the start clears its screen.
    // Once the keys are used up, the wait for the next one ends the program.
    static ulpa::machine::NullHost host;
    static ulpa::machine::Machine pc(host);
    pc.flush_keys();
    rt::run_program(pc, "ULPA", run);
    return 0;
}
