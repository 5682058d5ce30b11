#pragma once
// The requests of the desktop and the terminal to end a program (SIGTERM at the end of the
// session, SIGINT from Ctrl-C, SIGHUP when the terminal goes) end it through its own shutdown,
// as its exit command does. The handler only writes a byte to a pipe; the main thread reads it
// and runs the program's end action. Requests that come with the first (a log-out sends TERM and
// HUP together) join it. A request that comes once the end has had kEndGraceMs ends the process at
// once (exit status 128 + the signal), whatever that end is still doing: nothing it could not save
// is worth a program that no longer ends. Every program of the suite installs this once.

#include <functional>

namespace platform {

// How long after the first request further requests still count as the same one.
inline constexpr int kEndGraceMs = 2000;

// Installs the handlers (once per process; later calls only change nothing). Until an action is
// set, a request leaves every running event loop (QCoreApplication::exit, which no window's close
// handler can refuse).
void installTerminateSignals();

// What a request does from now on; runs on the main thread. An empty action restores the default.
void setTerminateAction(std::function<void()> action);

// Whether a request arrived. One that came before the event loop runs is seen here: the entry then
// does not enter the loop (an exit asked of a loop not yet running is lost).
bool terminateRequested();

} // namespace platform
