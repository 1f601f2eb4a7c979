#include "host/common/stop_signals.h"

#include <unistd.h>

#include <csignal>

#include "host/common/real_time.h"

namespace host {
namespace {

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// What the handler reads: plain globals, set before it is installed.
UrgentCleanUp gCleanUp = nullptr;
volatile sig_atomic_t gDeferred = 0;
volatile sig_atomic_t gPending = 0;

void OnStopSignal(int signal) {
    if (gDeferred == 0 || gPending != 0) {
        if (gCleanUp != nullptr) gCleanUp();
        _exit(128 + signal);
    }
    gPending = signal;
}

}  // namespace

void InstallStopSignals(UrgentCleanUp cleanUp, bool deferred) {
    gCleanUp = cleanUp;
    gDeferred = deferred ? 1 : 0;
    gPending = 0;
    struct sigaction stop {};
    stop.sa_handler = OnStopSignal;
    sigemptyset(&stop.sa_mask);
    for (int signal : kStopSignals) sigaction(signal, &stop, nullptr);
}

void RestoreStopSignals() {
    for (int signal : kStopSignals) std::signal(signal, SIG_DFL);
    gPending = 0;
    gCleanUp = nullptr;
}

void ThrowOnStopSignal() {
    if (gPending == 0) return;
    const int signal = gPending;
    gPending = 0;
    throw HostClosed{128 + signal};
}

void HoldStopSignals(bool held) {
    sigset_t signals;
    sigemptyset(&signals);
    for (int signal : kStopSignals) sigaddset(&signals, signal);
    sigprocmask(held ? SIG_BLOCK : SIG_UNBLOCK, &signals, nullptr);
}

}  // namespace host
