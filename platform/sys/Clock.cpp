/*
 * Implements the real and virtual clocks, the swappable process clock, and conversion, parsing and
 * pattern formatting of local time. VirtualClock keeps a mutex-guarded monotonic count and a wall
 * time that sleepUntil and advance move forward together. clock() returns whatever setClock last
 * installed, and falls back to the static RealClock. formatTime converts to LocalTime first, then
 * walks the pattern one run of letters at a time.
 */
#include "platform/sys/Clock.h"

#include <atomic>
#include <cctype>
#include <cstdio>
#include <ctime>
#include <thread>

namespace th {

int64_t RealClock::monotonicMs() const {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}
int64_t RealClock::elapsedMs() const {
  timespec t{};
  // If CLOCK_BOOTTIME cannot be read, the steady count is returned instead.
  if (::clock_gettime(CLOCK_BOOTTIME, &t) != 0) return monotonicMs();
  // Nanoseconds are truncated to whole milliseconds: 12 s and 345678901 ns give 12345.
  return static_cast<int64_t>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}
SystemTime RealClock::now() const { return std::chrono::system_clock::now(); }
void RealClock::sleepUntil(int64_t deadlineMs) {
  int64_t left = deadlineMs - monotonicMs();
  if (left > 0) std::this_thread::sleep_for(std::chrono::milliseconds(left));
}

VirtualClock::VirtualClock(SystemTime start) : wall_(start) {}
int64_t VirtualClock::monotonicMs() const {
  std::lock_guard<std::mutex> g(m_);
  return mono_;
}
SystemTime VirtualClock::now() const {
  std::lock_guard<std::mutex> g(m_);
  return wall_;
}
void VirtualClock::sleepUntil(int64_t deadlineMs) {
  std::lock_guard<std::mutex> g(m_);
  // A deadline already reached leaves both counts alone, and a later one moves wall time by the
  // same amount, keeping them in step.
  if (deadlineMs > mono_) {
    wall_ += std::chrono::milliseconds(deadlineMs - mono_);
    mono_ = deadlineMs;
  }
}
void VirtualClock::advance(int64_t ms) {
  std::lock_guard<std::mutex> g(m_);
  // Zero or negative steps are ignored, so time never runs backwards.
  if (ms <= 0) return;
  mono_ += ms;
  wall_ += std::chrono::milliseconds(ms);
}
void VirtualClock::setNow(SystemTime t) {
  std::lock_guard<std::mutex> g(m_);
  // mono_ is left alone, so timers scheduled on monotonicMs() are unaffected.
  wall_ = t;
}

namespace {
RealClock g_real;
std::atomic<Clock*> g_clock{&g_real};
}  // namespace

Clock& clock() { return *g_clock.load(); }
void setClock(Clock* c) { g_clock.store(c ? c : &g_real); }

LocalTime toLocal(SystemTime t) {
  using namespace std::chrono;
  auto ms = duration_cast<milliseconds>(t.time_since_epoch()).count();
  // Floor division keeps msec non-negative before the epoch: ms = -1500 gives secs = -2 and msec =
  // 500.
  time_t secs = static_cast<time_t>(ms >= 0 ? ms / 1000 : (ms - 999) / 1000);
  int msec = static_cast<int>(ms - static_cast<int64_t>(secs) * 1000);
  std::tm tm{};
  localtime_r(&secs, &tm);
  LocalTime lt;
  lt.year = tm.tm_year + 1900;
  lt.month = tm.tm_mon + 1;
  lt.day = tm.tm_mday;
  lt.hour = tm.tm_hour;
  lt.minute = tm.tm_min;
  lt.second = tm.tm_sec;
  lt.msec = msec;
  lt.dayOfWeek = tm.tm_wday;
  return lt;
}

SystemTime fromLocal(const LocalTime& lt) {
  std::tm tm{};
  tm.tm_year = lt.year - 1900;
  tm.tm_mon = lt.month - 1;
  tm.tm_mday = lt.day;
  tm.tm_hour = lt.hour;
  tm.tm_min = lt.minute;
  tm.tm_sec = lt.second;
  // A value of -1 lets mktime decide whether daylight saving applies.
  tm.tm_isdst = -1;
  time_t secs = mktime(&tm);
  return std::chrono::system_clock::from_time_t(secs) + std::chrono::milliseconds(lt.msec);
}

bool parseLocal(const std::string& text, LocalTime& out) {
  LocalTime lt;
  int n = 0;
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
  // The suppressed conversions accept a space, 'T' or '-' between date and time, and ':' or '.'
  // between fields. sscanf returns 3 for a date alone and 6 for date and time; 4 or 5 are refused.
  n = std::sscanf(text.c_str(), "%4d-%2d-%2d%*[ T-]%2d%*[:.]%2d%*[:.]%2d", &y, &mo, &d, &h, &mi, &s);
  if (n != 3 && n != 6) return false;
  // Allowing a second of 60 admits a leap second.
  if (mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || s > 60) return false;
  // msec and dayOfWeek keep their defaults.
  lt.year = y; lt.month = mo; lt.day = d; lt.hour = h; lt.minute = mi; lt.second = s;
  out = lt;
  return true;
}

std::string formatTime(const std::string& pattern, SystemTime t) { return formatTime(pattern, toLocal(t)); }

std::string formatTime(const std::string& pattern, const LocalTime& lt) {
  static const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  static const char* days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  std::string out;
  bool afterHour = false;
  char buf[16];
  size_t i = 0;
  // Counts how many letters from position i match c, ignoring case.
  auto run = [&](char c) {
    size_t n = 0;
    while (i + n < pattern.size() && std::tolower(static_cast<unsigned char>(pattern[i + n])) == c) ++n;
    return n;
  };
  while (i < pattern.size()) {
    char c = static_cast<char>(std::tolower(static_cast<unsigned char>(pattern[i])));
    // Characters other than these letters are copied as they stand.
    size_t n = (c == 'y' || c == 'm' || c == 'd' || c == 'h' || c == 'n' || c == 's' || c == 'z') ? run(c) : 0;
    if (n == 0) {
      out += pattern[i++];
      continue;
    }
    switch (c) {
      case 'y':
        if (n >= 4) std::snprintf(buf, sizeof buf, "%04d", lt.year);
        else std::snprintf(buf, sizeof buf, "%02d", lt.year % 100);
        out += buf;
        afterHour = false;
        break;
      case 'm':
        // Literal characters do not clear afterHour, so in "hh:mm" at 07:05 the "mm" gives
        // minutes, "07:05", while "dd/mm" gives the month.
        if (afterHour && n <= 2) {
          std::snprintf(buf, sizeof buf, n == 2 ? "%02d" : "%d", lt.minute);
          out += buf;
        } else if (n >= 3) {
          // Maps month 1 to index 0 and month 12 to index 11.
          out += months[(lt.month + 11) % 12];
        } else {
          std::snprintf(buf, sizeof buf, n == 2 ? "%02d" : "%d", lt.month);
          out += buf;
        }
        afterHour = false;
        break;
      case 'd':
        if (n >= 3) out += days[lt.dayOfWeek % 7];
        else {
          std::snprintf(buf, sizeof buf, n == 2 ? "%02d" : "%d", lt.day);
          out += buf;
        }
        afterHour = false;
        break;
      case 'h':
        std::snprintf(buf, sizeof buf, n >= 2 ? "%02d" : "%d", lt.hour);
        out += buf;
        afterHour = true;
        break;
      case 'n':
        std::snprintf(buf, sizeof buf, n >= 2 ? "%02d" : "%d", lt.minute);
        out += buf;
        afterHour = false;
        break;
      case 's':
        std::snprintf(buf, sizeof buf, n >= 2 ? "%02d" : "%d", lt.second);
        out += buf;
        afterHour = false;
        break;
      case 'z':
        // Milliseconds leave afterHour as it was.
        std::snprintf(buf, sizeof buf, n >= 3 ? "%03d" : "%d", lt.msec);
        out += buf;
        break;
    }
    // The whole run is consumed, so "yyy" (n = 3) prints a two-digit year.
    i += n;
  }
  return out;
}

}  // namespace th
