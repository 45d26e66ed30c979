#pragma once
// Rebooting and shutting down the terminal's PC: through the command the site settings name, by its
// absolute path with an argument list (no shell), started through processes():
//   "power": { "reboot": ["/usr/bin/systemctl", "reboot", "--force"],
//              "shutdown": ["/usr/bin/systemctl", "poweroff"] }
// Without the setting nothing is started and the result says so.
#include <string>

#include "platform/sys/Process.h"

namespace th::sys {

enum class PowerAction { Reboot, Shutdown };

StartResult requestPower(PowerAction action);

}  // namespace th::sys
