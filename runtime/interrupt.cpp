/*
 * Passes the interrupt to the simulated PC and returns its result unchanged.
 */
#include "runtime/interrupt.h"

#include "runtime/pc.h"

namespace ulpa::runtime {

int software_interrupt(int number, const RegisterBlock& in, RegisterBlock& out) {
    return pc().software_interrupt(number, in, out);
}

}  // namespace ulpa::runtime
