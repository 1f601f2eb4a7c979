// SIGINT, SIGTERM, SIGHUP and SIGQUIT sent to a running program (Ctrl-C in
// a shell, `timeout`, a closed terminal, a pipe's end).
//
// Deferred, for a front-end that looks at the keyboard and the clock: the
// first signal ends the program at its next look (ThrowOnStopSignal throws
// HostClosed with status 128 + signal), so that it unwinds and cleans up as
// on any other end; a second one runs the urgent clean-up and ends the
// process at once with that status. Not deferred, for work that never
// looks: the first signal does that.
#pragma once

namespace host {

// Must be async-signal-safe: write, tcsetattr, unlink, rmdir and the like.
using UrgentCleanUp = void (*)();

void InstallStopSignals(UrgentCleanUp cleanUp, bool deferred);
// The signals' default actions again; a pending signal is forgotten.
void RestoreStopSignals();
// Throws HostClosed{128 + signal} once a deferred signal has come.
void ThrowOnStopSignal();
// Holds the signals back (a signal that comes meanwhile waits), or lets them
// through again: for a stretch in which the clean-up is not ready yet.
void HoldStopSignals(bool held);

}  // namespace host
