#include "host/common/stop_signals.h"

#include <unistd.h>

#include <csignal>

#include "host/common/partial_file.h"
#include "host/common/real_time.h"
#include "platform/drive.h"

namespace host {
namespace {

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
// How long a deferred signal may wait for the program's look, and then how
// long the program's own clean-up may take, before the watchdog ends it.
constexpr unsigned kLookSeconds = 2;
constexpr unsigned kCleanUpSeconds = 5;

// What the handlers read: plain globals, set before they are installed.
UrgentCleanUp gCleanUp = nullptr;
volatile sig_atomic_t gDeferred = 0;
// The first signal that came, and whether the program has been told.
volatile sig_atomic_t gFirst = 0;
volatile sig_atomic_t gTaken = 0;

[[noreturn]] void EndNow(int signal) {
    // A copy or a recording stopped in the middle leaves no file of its own
    // behind.
    pc::RemoveUnfinishedFiles();
    RemovePartialFiles();
    if (gCleanUp != nullptr) gCleanUp();
    _exit(128 + signal);
}

void OnStopSignal(int signal) {
    // The other stop signals are held while this runs (sa_mask), so the
    // first one is the only one that gets past here.
    if (gFirst != 0) return;
    gFirst = signal;
    if (gDeferred == 0) EndNow(signal);
    alarm(kLookSeconds);
}

void OnWatchdog(int) {
    if (gFirst != 0) EndNow(gFirst);
}

void Handle(int signal, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    for (int stop : kStopSignals) sigaddset(&action.sa_mask, stop);
    sigaddset(&action.sa_mask, SIGALRM);
    sigaction(signal, &action, nullptr);
}

}  // namespace

void InstallStopSignals(UrgentCleanUp cleanUp, bool deferred) {
    gCleanUp = cleanUp;
    gDeferred = deferred ? 1 : 0;
    gFirst = 0;
    gTaken = 0;
    Handle(SIGALRM, OnWatchdog);
    for (int signal : kStopSignals) Handle(signal, OnStopSignal);
}

void RestoreStopSignals() {
    sigset_t signals;
    sigset_t before;
    sigemptyset(&signals);
    for (int signal : kStopSignals) sigaddset(&signals, signal);
    sigprocmask(SIG_BLOCK, &signals, &before);
    if (gFirst == 0) {
        for (int signal : kStopSignals) std::signal(signal, SIG_DFL);
        std::signal(SIGALRM, SIG_DFL);
        gCleanUp = nullptr;
    } else {
        // The front-end's clean-up is done; the watchdog's only job now is
        // to end a process that hangs on its way out.
        for (int signal : kStopSignals) std::signal(signal, SIG_IGN);
        gCleanUp = nullptr;
        alarm(kCleanUpSeconds);
    }
    sigprocmask(SIG_SETMASK, &before, nullptr);
}

void ThrowOnStopSignal() {
    if (gFirst == 0 || gTaken != 0 || gDeferred == 0) return;
    gTaken = 1;
    alarm(kCleanUpSeconds);
    throw HostClosed{128 + gFirst};
}

int StopSignalStatus() { return gFirst != 0 ? 128 + gFirst : 0; }

void HoldStopSignals(bool held) {
    sigset_t signals;
    sigemptyset(&signals);
    for (int signal : kStopSignals) sigaddset(&signals, signal);
    sigprocmask(held ? SIG_BLOCK : SIG_UNBLOCK, &signals, nullptr);
}

}  // namespace host
