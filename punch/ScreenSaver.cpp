// The screen saver: in kiosk mode, while the status line is "System Normal" or "System Sleeping",
// the monitor sleeps outside the configured waking hours. Each key restarts the timer.
#include "platform/sys/Desktop.h"
#include "punch/Employee.h"

namespace {
// Seconds since midnight of "hh:nn:ss" (the texts were checked when they were read).
int secondsOf(const std::string& t) {
  return std::stoi(t.substr(0, 2)) * 3600 + std::stoi(t.substr(3, 2)) * 60 + std::stoi(t.substr(6, 2));
}
}  // namespace

void TEmployee::TimerScreenSaverTimer() {
  TTHMain& host = *THMain;
  if (!host.FKioskMode) return;
  const std::string& normal = host.txt(Txt::SystemNormal);
  const std::string& sleeping = host.txt(Txt::SystemSleeping);
  const punch::Status status = screenState.status;
  if (status != punch::Status::Normal && status != punch::Status::Sleeping) return;

  const th::LocalTime now = th::toLocal(th::clock().now());
  const double t = now.hour * 3600 + now.minute * 60 + now.second + now.msec / 1000.0;
  const int on = secondsOf(ScreenOnTime), off = secondsOf(ScreenOffTime);
  // Without X (a frame-buffer kiosk) the monitor stays on: said at each change of the status line.
  auto unpowered = [&] { host.LogEventQuiet("[EMP] ScreenSaver: Monitor Power Left As It Is: desktop " + th::sys::desktop().status()); };
  auto sleep = [&](const char* why) {
    const bool powered = th::sys::desktop().setMonitorPower(th::sys::MonitorPower::LowPower);
    if (screenState.status == punch::Status::Normal) {
      host.LogEventQuiet(std::string("[EMP] ScreenSaver ") + why + ": " + sleeping);
      if (!powered) unpowered();
      showStatus(punch::Status::Sleeping);
    }
  };
  if (t < on) {
    sleep("Snooze");
  } else if (t < off) {
    const bool powered = th::sys::desktop().setMonitorPower(th::sys::MonitorPower::On);
    if (screenState.status == punch::Status::Sleeping) {
      host.LogEventQuiet("[EMP] ScreenSaver Arise: " + normal);
      if (!powered) unpowered();
      showStatus(punch::Status::Normal);
    }
  } else if (t < 23 * 3600 + 59 * 60 + 59) {
    sleep("Sleep");
  }
}
