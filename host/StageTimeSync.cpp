// Start-up stage 290: the clock compared with the database server's, set where the site asks for it.
#include <cctype>
#include <cstdio>
#include <mutex>

#include "host/Host.h"
#include "host/Stages.h"
#include "platform/sys/SystemTime.h"

namespace host {

namespace {
// Reads s[at] and s[at+1] as a number from 0 to 99, so "07" gives 7. Returns false, leaving out
// untouched, when either character is past the end or is not a digit.
bool twoDigits(const std::string& s, size_t at, int& out) {
  if (at + 2 > s.size() || !std::isdigit(static_cast<unsigned char>(s[at])) ||
      !std::isdigit(static_cast<unsigned char>(s[at + 1])))
    return false;
  out = (s[at] - '0') * 10 + (s[at + 1] - '0');
  return true;
}

// FServerSkewMs and any server-time measure already taken are left as they are.
void notAvailable(const StageLog& log) {
  TTHMain& h = log.h;
  log("Time Options Not Available");
  for (th::Label* l : {&h.ServerDateLabel, &h.ServerTimeLabel, &h.ServerResponseLabel, &h.SkewLabel, &h.CalculatedTimeLabel})
    l->setCaption("N/A");
}

using std::chrono::milliseconds;

// The server's time in whole seconds against the terminal's: a second's difference is the rounding
// of the two readings, not a clock that is off.
void measure(TTHMain& h, th::SystemTime server) {
  if (server <= th::fromLocal(th::LocalTime{2000, 1, 1})) return;  // the placeholder of no time stamp
  const th::SystemTime local = th::clock().now();
  // Local time is cut to the whole second. With local 10:00:00.700 and server 10:00:01, ms is
  // 1000, inside ±2000, so local time is recorded. With server 10:00:05, ms is 5000 and
  // 10:00:05.700 is recorded.
  const int64_t ms =
      std::chrono::duration_cast<milliseconds>(server - std::chrono::floor<std::chrono::seconds>(local)).count();
  h.measuredServerTime(ms > -2000 && ms < 2000 ? local : local + milliseconds(ms));
}

// Without the clock's time-sync row the server's time is still read: rows carry it all the same.
void measureWithoutTimeSyncRow(TTHMain& h, const std::string& errorTag) {
  th::db::Query& q = h.ServerClock;
  ClosesQuery closes(q);
  q.close();
  h.RunQuery(errorTag, q, RunType::OpenFirst);
  if (!q.eof()) measure(h, q.field("SERVERTIME").asDateTime());
}
}  // namespace

// "+01:02:03 SYNC" gives (1×60+2)×60+3 = 3723 s, so skewMs is 3723000 and sync is true.
// "-00:00:30" gives -30000 and no sync. Minutes or seconds above 59 and texts under nine
// characters are refused; hours may reach 99.
std::optional<TimeSyncRequest> parseTimeSync(const std::string& response) {
  int hh = 0, nn = 0, ss = 0;
  if (response.size() < 9 || !twoDigits(response, 1, hh) || response[3] != ':' || !twoDigits(response, 4, nn) ||
      response[6] != ':' || !twoDigits(response, 7, ss) || nn > 59 || ss > 59)
    return std::nullopt;
  TimeSyncRequest r;
  r.skewMs = ((hh * 60LL + nn) * 60 + ss) * 1000 * (response[0] == '+' ? 1 : -1);
  r.sync = response.size() >= 4 && response.compare(response.size() - 4, 4, "SYNC") == 0;
  return r;
}

// The sign is dropped, milliseconds are cut off and hours wrap at 24: 90000000 ms is 25 hours and
// shows "01:00:00".
std::string spanText(int64_t ms) {
  if (ms < 0) ms = -ms;
  const int64_t s = ms / 1000;
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", static_cast<int>(s / 3600 % 24), static_cast<int>(s / 60 % 60),
                static_cast<int>(s % 60));
  return buf;
}

// The server time is measured as soon as a row is read, before the week and format checks, so a
// stale or unusable row still feeds serverNow. The skew is stored only when every check passes.
void reviewServerTime(const StageLog& log, const std::string& errorTag) {
  TTHMain& h = log.h;
  log(log.checkIn ? std::string(45, '>') : std::string(40, '-'));
  log("Reviewing Server Time Sync Configuration");
  th::db::Query& q = h.ServerTime;
  ClosesQuery closes(q);
  openClockLookup(h, q, errorTag);

  const th::SystemTime local = th::clock().now();
  if (q.eof()) {
    measureWithoutTimeSyncRow(h, errorTag);
    return notAvailable(log);
  }
  const th::SystemTime server = q.field("SERVERTIME").asDateTime();
  const std::string response = q.field("RESPONSE").asString();
  measure(h, server);
  // A server time more than a week behind local time shows N/A.
  if (server < local - std::chrono::hours(24 * 7)) return notAvailable(log);
  const std::optional<TimeSyncRequest> request = parseTimeSync(response);
  if (!request) {
    // A text that is not "+hh:nn:ss..." counts as no time-sync row rather than as a zero offset.
    log("Time Sync Response Not Usable: [" + response + "]");
    return notAvailable(log);
  }

  h.ServerDateLabel.setCaption(th::formatTime("yyyy-mmm-dd", server));
  h.ServerTimeLabel.setCaption(th::formatTime("hh:nn:ss", server));
  h.ServerResponseLabel.setCaption(response);
  log("Server Time: " + th::formatTime("yyyy-mmm-dd hh:nn:ss", server));
  log("Local  Time: " + th::formatTime("yyyy-mmm-dd hh:nn:ss", local));
  log((log.checkIn ? "Adjustment: " : " Adjustment: ") + response);

  h.FServerSkewMs = request->skewMs;
  const th::SystemTime target = server + milliseconds(h.FServerSkewMs);
  const std::string recommended = th::formatTime("hh:nn:ss", target);
  h.CalculatedTimeLabel.setCaption(recommended);
  log("Recommended: " + recommended);

  // The skew label shows the outcome, and the log says it.
  const auto outcome = [&](const std::string& text) {
    h.SkewLabel.setCaption(text);
    log(text);
  };
  if (!request->sync) {
    outcome("Server Time Synchronization Not Requested");
    return;
  }
  log("Time Synchronization Requested");
  const th::SystemTime localWholeSecond = std::chrono::floor<std::chrono::seconds>(local);
  // Any difference under one second reads "00:00:00" and counts as a match.
  const int64_t diff = std::chrono::duration_cast<milliseconds>(target - local).count();
  const std::string shown = (target > localWholeSecond ? "+" : "-") + spanText(diff);
  if (shown.compare(shown.size() - 8, 8, "00:00:00") == 0) {
    outcome("Tallyhorn Time Matches Server Time");
    return;
  }
  outcome("Clock Adjustment Needed");
  h.FNewLocalTime = th::toLocal(target);
  // FNewLocalTime holds the target at any distance, but the system clock is set only when the
  // target lies within 24 hours either side of local time.
  if (target < local + std::chrono::hours(24) && target > local - std::chrono::hours(24)) {
    log("<Old Time: " + th::formatTime("hh:nn:ss", local) + ">");
    std::string error;
    // A refused setting is logged and the stage goes on. The New Time line shows the clock as read
    // afterwards, whether it changed or not.
    if (!th::sys::setSystemTime(target, error)) log("...System Time Not Set: " + error);
    log("<New Time: " + th::formatTime("hh:nn:ss", th::clock().now()) + ">");
  }
}

// Holds TimeSyncLock for the whole review, as reviewServerTime requires of its caller.
void stageServerTimeSync(TTHMain& h) {
  std::lock_guard<std::recursive_mutex> lock(h.TimeSyncLock);
  reviewServerTime(StageLog{h}, "ERR-S04");
}

}  // namespace host

// Stores the server time together with the clock's elapsed milliseconds. serverNow moves it on by
// the time elapsed since: 12:00:00 stored at 5000 ms and read at 65000 ms gives 12:01:00.
void TTHMain::measuredServerTime(th::SystemTime server) {
  FServerTimeAt = server;
  FServerTimeElapsedMs = th::clock().elapsedMs();
  FServerTimeRead = true;
}

// Until the first measure, this is the terminal's own time.
th::SystemTime TTHMain::serverNow() const {
  if (!FServerTimeRead) return th::clock().now();
  return FServerTimeAt + std::chrono::milliseconds(th::clock().elapsedMs() - FServerTimeElapsedMs);
}
