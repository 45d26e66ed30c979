/*
 * Moves the machine clock only when the site settings hold a boolean true under setSystemTime,
 * through a setter that tests can replace; the Linux setter checks the setting again and then
 * calls clock_settime.
 */
#include "platform/sys/SystemTime.h"

#include <time.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "platform/sys/Settings.h"

namespace th::sys {

namespace {

const char* const kNotAllowed = "Setting the system time is not allowed by the site settings";

LinuxTimeSetter& linuxSetter() {
  static LinuxTimeSetter s;
  return s;
}
std::atomic<TimeSetter*> g_setter{nullptr};

}  // namespace

TimeSetter& timeSetter() {
  TimeSetter* s = g_setter.load();
  return s ? *s : linuxSetter();
}

void setTimeSetter(TimeSetter* s) { g_setter.store(s); }

bool systemTimeSettingAllowed() {
  const auto settings = th::SiteSettings::current();
  const auto& j = settings->json();
  const auto it = j.find("setSystemTime");
  // A string "true" or the number 1 does not count; the settings are fetched on each call, so
  // newly installed ones apply at once.
  return it != j.end() && it->is_boolean() && it->get<bool>();
}

bool setSystemTime(th::SystemTime t, std::string& error) {
  if (!systemTimeSettingAllowed()) {
    error = kNotAllowed;
    return false;
  }
  return timeSetter().set(t, error);
}

bool LinuxTimeSetter::set(th::SystemTime t, std::string& error) {
  if (!systemTimeSettingAllowed()) {
    error = kNotAllowed;
    return false;
  }
  if (th::clock().isVirtual()) {
    error = "The process runs on a virtual clock; the machine clock is left alone";
    return false;
  }
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
  timespec ts{};
  ts.tv_sec = static_cast<time_t>(ns / 1'000'000'000);
  ts.tv_nsec = static_cast<long>(ns % 1'000'000'000);
  // Division truncates toward zero, so a time before the epoch such as -1 ns gives 0 s and -1 ns,
  // which becomes -1 s and 999999999 ns.
  if (ts.tv_nsec < 0) { ts.tv_nsec += 1'000'000'000; --ts.tv_sec; }
  if (clock_settime(CLOCK_REALTIME, &ts) != 0) {
    error = std::string("clock_settime: ") + std::strerror(errno);
    return false;
  }
  return true;
}

bool RecordingTimeSetter::set(th::SystemTime t, std::string& error) {
  requests.push_back(t);
  if (!result) {
    error = failure;
    return false;
  }
  // Only a virtual process clock is moved; on the real clock the double just records the request.
  if (moveVirtualClock)
    if (auto* vc = dynamic_cast<th::VirtualClock*>(&th::clock())) vc->setNow(t);
  return true;
}

}  // namespace th::sys
