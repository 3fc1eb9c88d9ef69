#pragma once
// The host's end by a signal, as the phone's system ends an app: SIGTERM
// (kill), and SIGINT (Ctrl-C) outside the console's line editing, are noted
// rather than fatal; the command being run finishes, no further command
// runs, and the host ends through the app's termination path (a memo being
// recorded is kept), with the status a death by the signal gives (128 + its
// number). Only the host's main thread takes them: blockSignalsForThreads()
// runs before any thread starts, so every thread made later inherits the
// block, and noteSignals() opens them on the main thread once the app runs.
#include <csignal>

namespace quorvo::host {

/// The signal that asks the host to end; 0 while none has come.
inline volatile std::sig_atomic_t terminationSignal = 0;

void blockSignalsForThreads();
void noteSignals();

}  // namespace quorvo::host
