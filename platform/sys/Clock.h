#pragma once
// Time for the whole program. The GUI loop, timers, logs and the embedded database all read the one
// process clock, so tests can install a virtual clock and let 22 s pass in microseconds.
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>

namespace th {

using SystemTime = std::chrono::system_clock::time_point;

class Clock {
 public:
  virtual ~Clock() = default;
  // Milliseconds of a steady count; timers are scheduled on it.
  virtual int64_t monotonicMs() const = 0;
  // Milliseconds of a steady count that also goes on while the machine is suspended: what carries
  // a time read once (the database server's) on, whatever is done to the wall clock.
  virtual int64_t elapsedMs() const { return monotonicMs(); }
  // Wall time (converted to local time by the formatting helpers below).
  virtual SystemTime now() const = 0;
  // Blocks until monotonicMs() reaches the deadline. A virtual clock jumps there at once.
  virtual void sleepUntil(int64_t deadlineMs) = 0;
  virtual bool isVirtual() const { return false; }
};

class RealClock final : public Clock {
 public:
  int64_t monotonicMs() const override;
  int64_t elapsedMs() const override;
  SystemTime now() const override;
  void sleepUntil(int64_t deadlineMs) override;
};

// Moves only when told (or when something sleeps on it). Thread-safe.
class VirtualClock final : public Clock {
 public:
  explicit VirtualClock(SystemTime start);
  int64_t monotonicMs() const override;
  SystemTime now() const override;
  void sleepUntil(int64_t deadlineMs) override;
  bool isVirtual() const override { return true; }
  void advance(int64_t ms);
  void setNow(SystemTime t);  // moves wall time only, like a clock being set
 private:
  mutable std::mutex m_;
  int64_t mono_ = 0;
  SystemTime wall_;
};

// The process clock: a RealClock unless one was installed (tests). Not owned.
Clock& clock();
void setClock(Clock* c);  // nullptr restores the real clock

struct LocalTime {
  int year = 1899, month = 12, day = 30, hour = 0, minute = 0, second = 0, msec = 0;
  int dayOfWeek = 0;  // 0 = Sunday
};
LocalTime toLocal(SystemTime t);
SystemTime fromLocal(const LocalTime& lt);  // dayOfWeek ignored
// Local time built from a text like "2026-12-16 07:30:00" or "2026-12-16"; false when malformed.
bool parseLocal(const std::string& text, LocalTime& out);

// Date and time patterns as the system writes them: yyyy, yy, mmm, mm, m, dd, d, ddd, hh, h, nn, n,
// ss, s, zzz, in either case; "mm" right after an hour means minutes; anything else stands for itself.
std::string formatTime(const std::string& pattern, SystemTime t);
std::string formatTime(const std::string& pattern, const LocalTime& lt);

}  // namespace th
