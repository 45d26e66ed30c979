#pragma once
// SIGTERM and SIGINT (a shutdown, a reboot, Ctrl+C) are caught and remembered; the program asks for
// them on its own thread and ends the way its own quit key does.
namespace th {

// Installs the handlers (once; later calls do nothing).
void catchStopSignals();
// The signal that arrived since the last call (SIGTERM or SIGINT), 0 for none; clears it.
int takeStopSignal();

}  // namespace th
