#pragma once
// One terminal program per machine, whoever starts it: the service's user, an operator by hand, root.
// The lock is a name in the kernel's abstract socket namespace, which every user of the machine
// reaches (no folder, no file mode, no sandbox of the service's folders stands between them) and
// which the kernel frees whenever the process ends, however it ends: a killed or crashed terminal,
// or one root started, never blocks the next start.
#include <string>

namespace th {

enum class InstanceLock {
  Taken,          // this process holds it now, until it ends or releaseInstance() is called
  HeldByAnother,  // another running process holds it
  Unavailable,    // the lock cannot be taken nor found held: the reason says why
};

// Takes the instance lock of this name when no running process holds it. Programs the terminal starts
// never inherit it.
InstanceLock lockInstance(const std::string& name, std::string& reason);

// Orderly end: drops the lock this process holds (nothing when it holds none).
void releaseInstance();

// The lock taken for a name, as the reasons say it: "@Tallyhorn/<name>", or with
// TALLYHORN_INSTANCE_LOCK=<word> set, "@Tallyhorn/<name>/<word>": the copies started with that word
// are one per machine among themselves and apart from every other (tests, a developer's own demo).
std::string instanceLockName(const std::string& name);

}  // namespace th
