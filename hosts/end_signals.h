// SIGTERM, SIGINT and SIGHUP as an end the program takes part in: the host
// sees the signal at its next input and ends the program there, as the
// window's close button does, so that the session can keep what is unsaved
// and say so. A second signal ends the process at once, should the first
// not get through.
#pragma once

#include <csignal>

namespace ulpa::hosts {

// The three, in one list: a save under way clears up what it has made at
// each of them too (posix_files.h).
inline constexpr int kEndSignals[] = {SIGTERM, SIGINT, SIGHUP};

// From now on the three signals are noted instead of ending the process.
// Left as they are where they are ignored (a program started with nohup).
void end_on_signals();

// The signal that came since, or 0.
int ending_signal();

}  // namespace ulpa::hosts
