/*
 * Hands readiness, the watchdog period in milliseconds and alive pings to systemd through
 * libsystemd.
 */
#include "platform/sys/Service.h"

#include <systemd/sd-daemon.h>

namespace th::sys {

void notifyServiceReady() { sd_notify(0, "READY=1"); }

int64_t serviceWatchdogMs() {
  uint64_t usec = 0;
  return sd_watchdog_enabled(0, &usec) > 0 ? int64_t(usec / 1000) : 0;
}

void notifyServiceAlive() { sd_notify(0, "WATCHDOG=1"); }

}  // namespace th::sys
