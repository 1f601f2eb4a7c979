// SIGINT, SIGTERM, SIGHUP and SIGQUIT sent to a running program (Ctrl-C in
// a shell, `timeout`, a closed terminal, a pipe's end).
//
// Deferred, for a front-end that looks at the keyboard and the clock: the
// first signal ends the program at its next look (ThrowOnStopSignal throws
// HostClosed with status 128 + signal, once), so that it unwinds and
// cleans up as on any other end. Signals after the first change nothing:
// the status stays the first one's, however close together they come and
// in whatever order, until the process has exited. A program that does not
// look within 2 s (a host wait that never returns: a read on a stuck
// network mount) is ended by a watchdog: the urgent clean-up runs (and the
// pending file of a copy not yet whole is removed, platform/drive.h) and the
// process exits with 128 + the first signal; so is a clean-up that does not
// end within 5 s after the look. Not deferred, for work that never looks:
// the first signal runs the urgent clean-up and ends the process at once.
#pragma once

namespace host {

// Must be async-signal-safe: write, tcsetattr, unlink, rmdir and the like.
using UrgentCleanUp = void (*)();

void InstallStopSignals(UrgentCleanUp cleanUp, bool deferred);
// The front-end is gone. Before any signal came: the signals' default
// actions again. After one: later ones stay ignored (the process is on its
// way out with the first one's status), and the watchdog gives the rest of
// the way out 5 s.
void RestoreStopSignals();
// Throws HostClosed{128 + signal} the first time it is called after a
// deferred signal came.
void ThrowOnStopSignal();
// 128 + the first signal that came since InstallStopSignals, or 0.
int StopSignalStatus();
// Holds the signals back (a signal that comes meanwhile waits), or lets them
// through again: for a stretch in which the clean-up is not ready yet.
void HoldStopSignals(bool held);

}  // namespace host
