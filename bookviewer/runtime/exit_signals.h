#pragma once
// SIGTERM and SIGINT end the viewer after its clean-up. The handler itself
// only writes the signal's number into a pipe (write(2) is safe in a signal
// handler); the main loop reads the pipe, removes what the viewer wrote, and
// ends the process by the same signal, so whoever sent it sees it.

namespace bv::viewer {

// Installs the handlers for SIGTERM and SIGINT (once; later calls do nothing).
// Returns false when the pipe cannot be made (the handlers are then not installed).
bool InstallExitSignals();

// The pipe's reading end (-1 before InstallExitSignals), for a loop that waits on it.
int ExitSignalFd();

// The number of a signal that arrived and was not taken yet, else 0. Never blocks.
int TakeExitSignal();

// Ends the process by sig with its default action (after the caller's clean-up).
[[noreturn]] void EndBySignal(int sig);

}  // namespace bv::viewer
