#include "hosts/end_signals.h"

#include <signal.h>

#include <csignal>

namespace ulpa::hosts {

namespace {

volatile std::sig_atomic_t noted = 0;

void note(int sig) {
    if (noted) {
        // The first did not end the program: this one does, at once.
        ::signal(sig, SIG_DFL);
        ::raise(sig);
        return;
    }
    noted = sig;
}

}  // namespace

void end_on_signals() {
    for (const int sig : kEndSignals) {
        struct sigaction now {};
        if (::sigaction(sig, nullptr, &now) != 0) continue;
        if (!(now.sa_flags & SA_SIGINFO) && now.sa_handler == SIG_IGN) continue;
        struct sigaction action {};
        action.sa_handler = note;
        // Reads and writes go on; a wait for events returns early all the
        // same (poll is never restarted), and the host looks.
        action.sa_flags = SA_RESTART;
        sigemptyset(&action.sa_mask);
        ::sigaction(sig, &action, nullptr);
    }
}

int ending_signal() { return noted; }

}  // namespace ulpa::hosts
