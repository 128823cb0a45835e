// The run-time's number: single precision, as the program's reals are. What
// the number prompt answers, what line 2 of the picture program holds, and
// what the screen's primitives take as coordinates.
#pragma once

namespace ulpa::runtime {

using Real = float;

}  // namespace ulpa::runtime
