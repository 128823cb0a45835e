/*
 * Makes the machine reachable through pc(), calls the entry, and turns whatever ends it into an
 * exit code and perhaps a key wait. The ends arrive as exceptions, so the entry's frames are
 * already unwound when a report is written. The machine pointer and the module name are shared by
 * the whole process, so runs must not overlap.
 */
#include "runtime/program.h"

#include <array>
#include <string>

#include "runtime/console.h"
#include "runtime/end.h"
#include "runtime/error.h"
#include "runtime/file.h"
#include "runtime/pc.h"

namespace ulpa::runtime {

machine::Machine* detail::running_machine = nullptr;

namespace {

// Only a view: the caller's characters must outlive the run.
std::string_view module_name;

constexpr std::uint16_t kRuntimeSegment = 0x0F4B;

// "SSSS:OOOO", upper-case hexadecimal.
std::array<char, 9> address_text(std::uint16_t segment, std::uint16_t offset) {
    constexpr std::string_view kHex = "0123456789ABCDEF";
    std::array<char, 9> text{};
    for (std::size_t i = 0; i < 4; ++i) {
        // Digits are filled from the low end: 0x0F4B puts B at index 3 and 0 at index 0, so
        // leading zeros stay.
        text[3 - i] = kHex[segment >> (4 * i) & 15];
        text[8 - i] = kHex[offset >> (4 * i) & 15];
    }
    text[4] = ':';
    return text;
}

void write_report(Error e) {
    // Cut or padded to exactly eight characters: "AB" gets six blanks.
    std::string name(module_name.substr(0, 8));
    name.resize(8, ' ');
    const auto address = address_text(kRuntimeSegment, raised_at(e));
    write_line_end();
    write_text(message(e));
    write_text(" in ");
    write_text("line ");
    write_text("0");
    write_text(" of ");
    write_text("module ");
    write_text(name);
    write_text(" at address ");
    write_text({address.data(), address.size()});
    write_line_end();
}

// True when the host lost its display while the question waited.
bool wait_for_any_key(machine::Machine& m) {
    write_line_end();
    write_text("Hit any key to return to system");
    bool lost = false;
    try {
        m.pause();
        m.flush_keys();
        m.wait_key();
    } catch (const machine::HostQuit&) {
        // Closing the host answers the question as well as a key does.
    } catch (const machine::HostLost&) {
        lost = true;
    }
    m.flush_keys();
    write_line_end();
    return lost;
}

}  // namespace

int run_program(machine::Machine& m, std::string_view module, void (*entry)()) {
    // A function pointer does not portably fit in a const void*, so its address is passed; the
    // parameter lives until the inner call returns.
    return run_program(m, module, [](const void* f) { (*static_cast<void (*const*)()>(f))(); }, &entry);
}

int run_program(machine::Machine& m, std::string_view module, void (*entry)(const void* context),
                const void* context) {
    detail::running_machine = &m;
    module_name = module;
    reset_text_console();
    const bool break_checking = m.ctrl_break_checking();
    m.set_ctrl_break_checking(false);

    int code = 0;
    bool key_wait = false;
    try {
        entry(context);
    } catch (const Failure& f) {
        write_report(f.error);
        code = 255;
        key_wait = true;
    } catch (const machine::HostLost&) {
        write_report(Error::IllegalFunctionCall);
        code = 255;
        key_wait = true;
    } catch (const BreakEnd&) {
        key_wait = true;
    } catch (const NormalEnd&) {
    } catch (const machine::HostQuit&) {
    }

    // Before the question, so that no file stays open while it waits.
    close_all_files();
    // A display lost at the question fails the program as it does anywhere
    // else; after a failure its report stands already.
    if (key_wait && !m.console_redirected() && wait_for_any_key(m) && code == 0) {
        // Only a BreakEnd run gets here, as it alone waits with code still 0.
        write_report(Error::IllegalFunctionCall);
        code = 255;
    }
    m.set_video_mode(machine::kTextMode);
    m.set_ctrl_break_checking(break_checking);
    return code;
}

}  // namespace ulpa::runtime
