#pragma once
// One terminal program per machine session. The lock is an flock on a file in the run-time folder, so
// the kernel drops it whenever the process ends, however it ends (a killed or crashed terminal never
// blocks its own restart).
#include <string>

namespace th {

enum class InstanceLock {
  Taken,          // this process holds it now, until it ends or releaseInstance() is called
  HeldByAnother,  // another running process holds it
  Unavailable,    // the lock file cannot be opened: the reason says why
};

// Takes the instance lock of this name when no running process holds it. A lock file left by a copy
// that ended, whoever owned it, never counts as held. Programs the terminal starts never inherit it.
InstanceLock lockInstance(const std::string& name, std::string& reason);

// Orderly end: drops the lock this process holds (nothing when it holds none).
void releaseInstance();

// The lock file used for a name: in the service's $RUNTIME_DIRECTORY, else the user's run-time folder
// ($XDG_RUNTIME_DIR, else /run/user/<uid> when it is the user's own), else /run/lock, else /tmp.
std::string instanceLockPath(const std::string& name);

}  // namespace th
