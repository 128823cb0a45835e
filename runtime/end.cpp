/*
 * Both ends leave by exception; the break writes its text first.
 */
#include "runtime/end.h"

#include "runtime/console.h"

namespace ulpa::runtime {

void normal_end() { throw NormalEnd{}; }

void break_end() {
    write_text("*Break*");
    throw BreakEnd{};
}

}  // namespace ulpa::runtime
