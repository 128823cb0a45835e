// What every host is written against: the machine's seam (machine/host.h),
// its names at hand in the hosts' namespace.
#pragma once

#include "machine/host.h"
#include "hosts/seam.h"

namespace ulpa::hosts {
using namespace ulpa::machine;
}  // namespace ulpa::hosts
