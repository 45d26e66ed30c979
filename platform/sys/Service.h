#pragma once
// The program as a systemd service (Type=notify with WatchdogSec=): it tells the service manager
// when it is ready and, while its GUI thread runs, that it is alive. Run any other way, each call
// does nothing.
#include <cstdint>

namespace th::sys {

void notifyServiceReady();
// How often the service manager wants to hear from the program; 0 when it does not.
int64_t serviceWatchdogMs();
void notifyServiceAlive();

}  // namespace th::sys
