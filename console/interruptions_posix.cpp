/*
 * A handler stores the first signal's number in one process-wide flag, which the caller polls
 * through `arrived` and can then pass to `endBy`.
 */
#include "console/interruptions.h"

#include <signal.h>

namespace {

volatile sig_atomic_t firstSignal = 0;

void onInterruption(int signal) {
    // A later signal does not replace the first: SIGTERM (15) followed by SIGINT (2) leaves 15.
    if (firstSignal == 0) firstSignal = signal;
}

void ignore(int signal) {
    struct sigaction action {};
    action.sa_handler = SIG_IGN;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
}

void endBySignal(int signal) {
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
    // While blocked, the raised signal would only stay pending and `raise` would return, so it is
    // unblocked first.
    sigset_t held;
    sigemptyset(&held);
    sigaddset(&held, signal);
    sigprocmask(SIG_UNBLOCK, &held, nullptr);
    raise(signal);
}

}  // namespace

Interruptions watchInterruptions() {
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction before {};
        if (sigaction(signal, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
        struct sigaction action {};
        action.sa_handler = onInterruption;
        sigemptyset(&action.sa_mask);
        // The calls under way finish: the run looks at the flag only where
        // it may stop.
        action.sa_flags = SA_RESTART;
        sigaction(signal, &action, nullptr);
    }
    // A write to a broken pipe then fails with EPIPE, and one past the size limit with EFBIG.
    ignore(SIGPIPE);
    ignore(SIGXFSZ);
    return Interruptions{[] { return static_cast<int>(firstSignal); }, endBySignal};
}
