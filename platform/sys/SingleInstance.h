#pragma once
// One terminal program per machine session. The lock is an flock on a file in the run-time folder, so
// the kernel drops it whenever the process ends, however it ends (a killed or crashed terminal never
// blocks its own restart).
#include <string>

namespace th {

// True when another process holds the instance lock of this name, or when the lock cannot be made
// (treated as another instance running). Otherwise takes the lock and holds it until the process ends
// or releaseInstance() is called. Programs the terminal starts never inherit the lock.
bool instanceAlreadyRunning(const std::string& name);

// Orderly end: drops the lock this process holds (nothing when it holds none).
void releaseInstance();

// The lock file used for a name: in $XDG_RUNTIME_DIR, else /run/lock, else /tmp.
std::string instanceLockPath(const std::string& name);

}  // namespace th
