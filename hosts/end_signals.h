// SIGTERM, SIGINT and SIGHUP as an end the program takes part in: the host
// sees the signal at its next input and ends the program there, as the
// window's close button does, so that the session can keep what is unsaved
// and say so; then the process ends by the signal, as it would have at once.
// A second signal ends it at once, should the first not get through.
#pragma once

namespace ulpa::hosts {

// From now on the three signals are noted instead of ending the process.
// Left as they are where they are ignored (a program started with nohup).
void end_on_signals();

// The signal that came since, or 0.
int ending_signal();

// When a signal came: ends the process by it. Call once everything that
// closes on the way out has closed.
void end_by_signal();

}  // namespace ulpa::hosts
