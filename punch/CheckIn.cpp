// The check-in and the seconds timer: every few minutes the terminal reports itself to the database
// (its row in the log and in the current table), reloads its bells, default paths and attendance
// option and keeps its clock with the server's; every quarter second it shows the date and time,
// rings the bells and ends the program at the daily restart or asks for the reboot.
#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <locale>
#include <sstream>
#include <system_error>

#include "host/Stages.h"
#include "platform/db/Sql.h"
#include "platform/devices/DigitalOutput.h"
#include "platform/devices/Sensors.h"
#include "platform/sys/MachineInfo.h"
#include "platform/sys/Power.h"
#include "platform/sys/Text.h"
#include "punch/Employee.h"

namespace {

using std::chrono::milliseconds;

constexpr int kPostponeMs = 30000;
constexpr int kMaxPostponements = 10;

std::string separator() { return "[CHK] " + std::string(45, '>'); }

// A reading as the sensor monitor gives it ("%.7g", whatever the locale).
std::string readingText(double v) {
  std::ostringstream out;
  out.imbue(std::locale::classic());
  out.precision(7);
  out << v;
  return out.str();
}

std::optional<double> parseNumber(const std::string& text) {
  const std::string t = th::text::trim(text);
  double v = 0;
  const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  if (t.empty() || ec != std::errc() || end != t.data() + t.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

// A sensor column: the reading as a valid decimal with the column's decimals; none gives 0.
std::string sensorColumn(const std::string& reading, int decimals) {
  const std::optional<double> v = parseNumber(reading);
  return th::sql::number(v ? *v : 0.0, decimals);
}

// The operating-system code of the revision column: every rule that holds replaces the code.
std::string osCode(const std::string& version) {
  struct Rule {
    const char* word;
    const char* plain;
    const char* bits32;
    const char* bits64;
  };
  static constexpr Rule rules[] = {{"2000", "W2K", "W2K/32", "W2K/64"}, {"XP", "XP", "XP/32", "XP/64"},
                                   {"Vista", "Vista", "V/32", "V/64"},  {"7", "Win7", "W7/32", "W7/64"},
                                   {"8", "Win8", "W8/32", "W8/64"},     {"2003", "2K3", "2K3/32", "2K3/64"},
                                   {"2008", "2K8", "2K8/32", "2K8/64"}};
  const auto has = [&version](const char* w) { return version.find(w) != std::string::npos; };
  std::string code = "???";
  for (const Rule& r : rules) {
    if (!has(r.word)) continue;
    code = r.plain;
    if (has("32")) code = r.bits32;
    if (has("64")) code = r.bits64;
  }
  return code;
}

// A version number with two decimals and thousands separators, as the update line shows it.
std::string versionNumberText(double v) {
  const std::string plain = th::sql::number(v, 2);
  const size_t point = plain.find('.');
  const size_t first = plain[0] == '-' ? 1 : 0;
  std::string grouped = plain.substr(0, first);
  for (size_t i = first; i < point; ++i) {
    grouped += plain[i];
    const size_t left = point - i - 1;
    if (left > 0 && left % 3 == 0) grouped += ',';
  }
  return grouped + plain.substr(point);
}

}  // namespace

void TEmployee::TimerCheckinTimer() {
  TTHMain& h = *THMain;
  const th::SystemTime now = th::clock().now();
  const th::SystemTime dueAfter = now - std::chrono::minutes(h.FCheckInMinutes);
  if (dueAfter < h.FLastCheckIn) {
    const int64_t left = std::chrono::duration_cast<milliseconds>(h.FLastCheckIn - dueAfter).count();
    h.LogEventQuiet("[CHK] Check-In Delay Not Elapsed: " + host::spanText(left) + " Remaining");
    return;
  }
  const int64_t startedMs = th::clock().monotonicMs();
  h.LogEventQuiet("");
  h.LogEventQuiet(separator());
  h.LogEventQuiet("[CHK] TimerCheckIn Triggered: Version " + h.FVersion);
  h.LogEventQuiet(separator());
  TimerCheckin.setEnabled(false);
  // Whatever ends the check-in, its timer runs again: a check-in that stopped half-way is retried.
  struct Rearm {
    TEmployee& e;
    int ms;
    ~Rearm() {
      e.TimerCheckin.setInterval(ms);
      e.TimerCheckin.setEnabled(true);
    }
  } rearm{*this, h.FCheckInMinutes * 60000};
  const host::StageLog log{h, true};

  // Bells.
  log("Refresh Buzzer Schedule...");
  {
    host::ClosesQuery closes(BellSchedule);
    BellSchedule.setLine(BellSchedule_Clock, h.clockSql());
    h.RunQuery("ERROR-NETWORK-FAILED-C", BellSchedule, 2);
    // A bell of this very second that the seconds timer has not reached yet is kept: the schedule
    // has only the bells after the server's time.
    const std::string nowText = th::formatTime("hh:nn:ss", th::clock().now());
    std::erase_if(BellsToday, [&](const Bell& b) { return b.time > nowText || b.time <= lastTickTime_; });
    for (; !BellSchedule.eof(); BellSchedule.next()) {
      const std::string time = th::formatTime("hh:nn:ss", BellSchedule.field("BELLTIME").asDateTime());
      if (BellsToday.empty() || BellsToday.back().time != time)
        BellsToday.push_back({time, th::text::trim(BellSchedule.field("COMMENTS").asString()), {}});
      BellsToday.back().zones.emplace_back(static_cast<int>(BellSchedule.field("STATE").asInteger()),
                                           static_cast<int>(BellSchedule.field("DELAYMSEC").asInteger()));
    }
    if (BellsToday.empty()) log("...No Buzzer Schedule Found");
    showNextBell();
    if (!BellsToday.empty()) log("...Next Buzzer: " + BuzzerTime.caption());
  }

  // Busy: a worker at the keypad comes first, up to ten times.
  if (txtStatus.caption() != h.txt(1) && txtStatus.caption() != h.txt(29) && TimerCheckin.tag() < kMaxPostponements) {
    TimerCheckin.setTag(TimerCheckin.tag() + 1);
    log("Cannot Check-In... Busy?  Waiting 30s " + std::to_string(TimerCheckin.tag()) + "/10");
    h.LogEventQuiet("");
    rearm.ms = kPostponeMs;
    return;
  }
  if (TimerCheckin.tag() >= kMaxPostponements)
    h.LogEventDebug("[CHK] TimerCheckIn... Forced CheckIn: " + std::to_string(TimerCheckin.tag()));
  txtStatus.setCaption(h.txt(2));
  txtStatus.invalidate();
  log(h.txt(2));
  ReplayPunchJournal();

  // The row of this check-in.
  CheckInRow.setLine(CheckInRow_ClockMode, th::sql::text(h.ClockModeLabel.caption()));
  CheckInRow.setLine(CheckInRow_StartKind, th::sql::text(h.StartKindLabel.caption()));
  CheckInRow.setLine(CheckInRow_Minutes, th::sql::text(h.CheckInMinutesLabel.caption()));
  CheckInRow.setLine(CheckInRow_Fingerprint, th::sql::text(h.FingerprintLabel.caption()));
  if (h.FFingerprintExpected && RecentPunches.tag() != 0) CheckInRow.setLine(CheckInRow_Fingerprint, th::sql::text("FP-NODRIVER"));

  const std::string numberBefore = h.clockSql();
  try {
    host::discoverNetwork(log);
  } catch (const std::exception& e) {
    log(std::string("...Network Re-Discovery Not Available: ") + e.what());
  }
  // After discovery, so that a renumbered clock writes its rows under its new number only.
  CheckInRow.setLine(CheckInRow_Clock, h.clockSql());
  const std::string& iface = h.InterfaceLabel.caption();
  CheckInRow.setLine(CheckInRow_Status, h.FSkipNetwork ? "2" : iface.find("DHCP") != std::string::npos ? "1" : "0");
  CheckInRow.setLine(CheckInRow_Interface, th::sql::text(iface));
  CheckInRow.setLine(CheckInRow_NetName, th::sql::text(h.ComputerLabel.caption()));
  CheckInRow.setLine(CheckInRow_Workgroup, th::sql::text(h.WorkgroupLabel.caption()));

  bool monitor = false;
  try {
    if (const auto r = th::devices::hardwareSensors().read()) {
      monitor = true;
      if (r->fan1) FFan1Speed = readingText(*r->fan1);
      if (r->fan2) FFan2Speed = readingText(*r->fan2);
      if (r->caseTemperature) FCaseTemp = readingText(*r->caseTemperature);
      if (r->cpuTemperature) FCpuTemp = readingText(*r->cpuTemperature);
    }
  } catch (const std::exception& e) {
    log(std::string("...Sensors Not Available: ") + e.what());
  }
  CheckInRow.setLine(CheckInRow_Fan1, monitor ? sensorColumn(FFan1Speed, 0) : "0");
  CheckInRow.setLine(CheckInRow_Fan2, monitor ? sensorColumn(FFan2Speed, 0) : "0");
  CheckInRow.setLine(CheckInRow_CaseTemp, monitor ? sensorColumn(FCaseTemp, 1) : "0.0");
  CheckInRow.setLine(CheckInRow_CpuTemp, monitor ? sensorColumn(FCpuTemp, 1) : "0.0");

  th::sys::Machine& m = th::sys::machine();
  CheckInRow.setLine(CheckInRow_Revision,
                     th::sql::text(h.FVersion + "-" + h.FVantrellVersion + "-" + osCode(th::sys::windowsVersionText(m))));
  CheckInRow.setLine(CheckInRow_Cpu, th::sql::text(th::text::trim(th::text::trim(host::processorCaption(m.processorBrand())).substr(0, 30))));
  h.LogEventDebug("[CHK] TimerCheckIn()...Setting memory parameters.");
  const th::sys::MemoryStatus mem = m.memory();
  CheckInRow.setLine(CheckInRow_Ram, th::sql::integer(static_cast<int64_t>(mem.totalPhysical / 1024)));
  CheckInRow.setLine(CheckInRow_RamFree, th::sql::integer(static_cast<int64_t>(mem.availablePhysical / 1024)));
  CheckInRow.setLine(CheckInRow_PageFile, th::sql::integer(static_cast<int64_t>(mem.totalPageFile / 1024)));
  CheckInRow.setLine(CheckInRow_UptimeHours, th::sql::integer(m.uptimeMs() / 3'600'000));
  h.LogEventDebug("[CHK] TimerCheckIn()...Setting process parameters.");
  CheckInRow.setLine(CheckInRow_Processes, th::sql::integer(m.processCount()));

  log("Adding CheckIn To Tallyhorn Log");
  CheckInRow.setLine(CheckInRow_Table, "INSERT INTO KWX2.TALLYHORN_LOG");
  h.RunQuery("ERR-M03", CheckInRow, 1);
  log("Deleting CheckIn From Tallyhorn Current");
  // A clock renumbered just now leaves no row under its old number either.
  for (const std::string& number : {numberBefore, h.clockSql()}) {
    CheckInCurrentDelete.setLine(CheckInCurrentDelete_Clock, number);
    h.RunQuery("ERR-M04", CheckInCurrentDelete, 1);
    if (number == h.clockSql()) break;
  }
  log("Adding CheckIn To Tallyhorn Current");
  CheckInRow.setLine(CheckInRow_Table, "INSERT INTO KWX2.TALLYHORN_CURRENT");
  h.RunQuery("ERR-M05", CheckInRow, 1);

  {
    std::lock_guard<std::recursive_mutex> lock(DrawLock);
    host::reviewServerTime(log, "ERR-M06");
  }

  // A forced upgrade ends the program once this check-in is done.
  {
    host::ClosesQuery closes(UpdateCheck);
    h.RunQuery("ERR-M07", UpdateCheck, 2);
    const std::string response = UpdateCheck.eof() ? "" : UpdateCheck.field("RESPONSE").asString();
    const std::optional<double> installed = parseNumber("0" + h.FVersion);
    const std::optional<double> offered = parseNumber("0" + th::text::trim(response.substr(0, 4)));
    const std::string force = th::text::upper(response.size() > 7 ? response.substr(response.size() - 7) : response);
    if (!installed || !offered) {
      log("Update Check Not Available: [" + response + "]");
    } else {
      log("Update Check: Current Version = " + versionNumberText(*installed) + " Server Version = " +
          versionNumberText(*offered) + " Force Update = [" + force + "]");
      if (*installed < *offered && force == "RESTART") {
        log("Updating Now");
        h.ClockDatabase.disconnect();
        h.LogEvent(h.txt(30));
        th::app().sleep(2000);
        endProgram(0);
      } else {
        log(*installed < *offered ? "Update Deferred" : "Installed Version Is Current");
      }
    }
  }

  host::readAttendanceOption(log, AttendanceOption, "ERR-M08");

  host::readDefaultPaths(log);
  std::vector<std::string> rejected;
  const std::vector<int64_t> paths = th::sql::intList(h.FDefaultPaths, &rejected);
  for (const auto& r : rejected) log("...Default Tallyhorn Path Ignored: [" + r + "]");
  IdleSummary.setLine(IdleSummary_Greenhouse, th::sql::integer(h.FDefaultGreenhouse));
  IdleSummary.setLine(IdleSummary_Phase, th::sql::integer(h.FDefaultPhase));
  IdleSummary.setLine(IdleSummary_Paths, th::sql::list(paths));
  IdleSummary.setTag(h.FDefaultPaths.empty() ? 0 : 1);

  h.ClockDatabase.disconnect();
  txtStatus.setCaption(h.txt(1));
  txtStatus.invalidate();
  log(h.txt(1));
  h.FLastCheckIn = th::clock().now();
  h.LogEventQuiet(separator());
  log("TimerCheckIn Complete: " + th::text::elapsedText(th::clock().monotonicMs() - startedMs));
  h.LogEventQuiet(separator());
  h.LogEventQuiet("");
  if (TimerCheckin.tag() == 0) {
    DrawMainElements();
  } else {
    TimerCheckin.setTag(0);
    ResetTallyhorn();
  }
}

// The next bell of today's list in BuzzerTime and the zone table; the label is hidden when none is left.
void TEmployee::showNextBell() {
  if (BellsToday.empty()) {
    BuzzerTime.setCaption("");
    BuzzerTime.setVisible(false);
    return;
  }
  const Bell& next = BellsToday.front();
  BellZoneCount = 0;
  for (const auto& [state, delay] : next.zones) {
    if (BellZoneCount >= static_cast<int>(BellZoneState.size())) break;  // the table's slots
    BellZoneState[static_cast<size_t>(BellZoneCount)] = state;
    BellZoneDelay[static_cast<size_t>(BellZoneCount)] = delay;
    ++BellZoneCount;
  }
  std::string caption = next.time + " " + next.comments;
  if (BellZoneCount > 1) caption += " (" + std::to_string(BellZoneCount) + " Zones)";
  BuzzerTime.setCaption(caption);
  BuzzerTime.setVisible(true);
}

void TEmployee::ringBell(const Bell& bell) {
  THMain->LogEventQuiet("[EMP] Doing Buzzer Work @" + txtTime.caption());
  th::devices::DigitalOutput& out = th::devices::digitalOutput();
  const size_t zones = std::min(bell.zones.size(), BellZoneState.size());
  for (size_t k = 0; k < zones; ++k) {
    const auto [state, delay] = bell.zones[k];
    if (state < 0 || state > 31) continue;
    const int channel = state / 4, action = state % 4;
    switch (action) {
      case 0: out.write(0, channel); break;
      case 1: out.write(1, channel); break;
      case 2:
        out.write(0, channel);
        th::app().sleep(delay);
        out.write(1, channel);
        break;
      case 3:
        out.write(1, channel);
        th::app().sleep(delay);
        out.write(0, channel);
        break;
    }
  }
}

void TEmployee::TimerSecondsTimer() {
  TTHMain& h = *THMain;
  const th::SystemTime now = th::clock().now();
  const std::string date = th::formatTime("ddd mmm dd", now);
  if (txtDate.caption() != date) {
    txtDate.setCaption(date);
    txtDate.invalidate();
  }
  const std::string time = th::formatTime("hh:nn:ss", now);
  if (txtTime.caption() != time) {
    txtTime.setCaption(time);
    txtTime.invalidate();
  }
  if (h.FKioskMode && txtStatus.caption() == h.txt(1) && mode() == mode::Employee) {
    ForceForegroundWindow(*this);
    bringToFront();
  }

  // The daily events hold for the first ten seconds of their minute ("hh:nn:0").
  const auto inWindow = [&time](const std::string& hhnn) {
    return hhnn != "00:00" && time.compare(0, 7, hhnn + ":0") == 0;
  };
  const std::string restart = h.RestartTime.caption();
  // A program started inside the window (the one ended there, started again) runs on.
  const bool startedInWindow = inWindow(restart) && th::formatTime("yyyy-mm-dd hh:nn", StartTime) ==
                                                        th::formatTime("yyyy-mm-dd ", now) + restart;
  if (inWindow(restart) && !startedInWindow) {
    h.LogEvent(h.txt(23) + " " + restart);
    h.ClockDatabase.disconnect();
    txtStatus.setCaption(h.txt(5));
    txtStatus.invalidate();
    th::app().sleep(2000);
    endProgram(0);
  }
  const std::string reboot = h.RebootTime.caption();
  if (inWindow(reboot)) {
    h.LogEvent(h.txt(24) + " " + reboot);
    h.ClockDatabase.disconnect();
    txtStatus.setCaption(h.txt(6));
    txtStatus.invalidate();
    th::app().sleep(2000);
    const th::sys::StartResult r = th::sys::requestPower(th::sys::PowerAction::Reboot);
    if (!r) h.LogEventQuiet("[EMP] Reboot Not Requested: " + r.error);
    th::app().sleep(5000);
  }

  // Bells: each rings once, when the clock passes its time, also when a tick came late.
  const std::string day = th::formatTime("yyyy-mm-dd", now);
  const std::string since = day == lastTickDay_ ? lastTickTime_ : "";
  lastTickDay_ = day;
  lastTickTime_ = time;
  std::vector<Bell> due;
  bool passed = false;
  while (!BellsToday.empty() && BellsToday.front().time <= time) {
    // A bell passed before the first tick of the day (or of the program) is not rung late.
    if (since.empty() ? BellsToday.front().time == time : BellsToday.front().time > since)
      due.push_back(BellsToday.front());
    BellsToday.erase(BellsToday.begin());
    passed = true;
  }
  if (passed) showNextBell();
  for (const Bell& bell : due) ringBell(bell);
}
