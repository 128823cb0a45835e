// A host that includes the machine itself, to reach what the seam leaves out.
#include "machine/machine.h"
