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
#include <filesystem>
#include <locale>
#include <sstream>
#include <system_error>

#include "host/Stages.h"
#include "platform/db/Sql.h"
#include "platform/devices/DigitalOutput.h"
#include "platform/devices/Sensors.h"
#include "platform/sys/DurableFile.h"
#include "platform/sys/MachineInfo.h"
#include "platform/sys/Paths.h"
#include "platform/sys/Power.h"
#include "platform/sys/Text.h"
#include "punch/CheckInRow.h"
#include "punch/Employee.h"
#include "punch/EmployeeInternal.h"
#include "punch/PunchJournal.h"

using namespace punch::lines;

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

// The step functions of the check-in, in its order; `log` writes the check-in's lines.

// Today's bells from the server's schedule, keeping those the seconds timer has yet to ring.
void refreshBells(TEmployee& e, const host::StageLog& log) {
  TTHMain& h = *THMain;
  th::db::Query& schedule = e.BellSchedule;
  host::ClosesQuery closes(schedule);
  schedule.setLine(BellSchedule_Clock, h.clockSql());
  h.RunQuery("ERROR-NETWORK-FAILED-C", schedule, RunType::OpenFirst);
  // A bell of this very second that the seconds timer has not reached yet is kept: the schedule
  // has only the bells after the server's time.
  const std::string nowText = th::formatTime("hh:nn:ss", th::clock().now());
  auto& bells = e.BellsToday;
  std::erase_if(bells, [&](const TEmployee::Bell& b) { return b.time > nowText || b.time <= e.FLastTickTime; });
  for (; !schedule.eof(); schedule.next()) {
    const std::string time = th::formatTime("hh:nn:ss", schedule.field("BELLTIME").asDateTime());
    if (bells.empty() || bells.back().time != time)
      bells.push_back({time, th::text::trim(schedule.field("COMMENTS").asString()), {}});
    bells.back().zones.emplace_back(static_cast<int>(schedule.field("STATE").asInteger()),
                                    static_cast<int>(schedule.field("DELAYMSEC").asInteger()));
  }
  if (bells.empty()) log("...No Buzzer Schedule Found");
  e.showNextBell();
  if (!bells.empty()) log("...Next Buzzer: " + e.screenState.nextBell);
}

// Busy: a worker at the keypad comes first, up to ten times. True when the check-in waits.
bool postponedForWorker(TEmployee& e, const host::StageLog& log) {
  TTHMain& h = *THMain;
  int& postponed = e.FCheckInPostponements;
  if (e.screenState.status != punch::Status::Normal && e.screenState.status != punch::Status::Sleeping &&
      postponed < kMaxPostponements) {
    ++postponed;
    log("Cannot Check-In... Busy?  Waiting 30s " + std::to_string(postponed) + "/10");
    h.LogEventQuiet("");
    return true;
  }
  if (postponed >= kMaxPostponements)
    h.LogEventDebug("[CHK] TimerCheckIn... Forced CheckIn: " + std::to_string(postponed));
  return false;
}

// The check-in row's modes and, after the network's discovery, its clock number and network
// columns; returns the clock number from before the discovery.
std::string fillCheckInModesAndNetwork(TEmployee& e, const host::StageLog& log) {
  TTHMain& h = *THMain;
  punch::CheckInColumns modes;
  modes.clockMode = th::sql::text(h.FClockMode);
  modes.startKind = th::sql::text(h.FStartKind);
  modes.minutes = th::sql::text(std::to_string(h.FCheckInMinutes));
  modes.fingerprint =
      th::sql::text(h.FFingerprintExpected && e.FFingerprintDriverMissing ? "FP-NODRIVER" : h.fingerprintMode());
  punch::setCheckInColumns(e, modes);

  const std::string numberBefore = h.clockSql();
  try {
    host::discoverNetwork(log);
  } catch (const std::exception& ex) {
    log(std::string("...Network Re-Discovery Not Available: ") + ex.what());
  }
  // After discovery, so that a renumbered clock writes its rows under its new number only.
  punch::CheckInColumns network;
  network.clock = h.clockSql();
  const std::string& iface = h.FInterface;
  network.status = h.FSkipNetwork ? "2" : iface.find("DHCP") != std::string::npos ? "1" : "0";
  network.interface = th::sql::text(iface);
  network.netName = th::sql::text(h.FComputerName);
  network.workgroup = th::sql::text(h.FWorkgroup);
  punch::setCheckInColumns(e, network);
  return numberBefore;
}

// The fans and temperatures of the check-in row; the last readings are kept on the form.
void fillCheckInSensors(TEmployee& e, const host::StageLog& log) {
  bool monitor = false;
  try {
    if (const auto r = th::devices::hardwareSensors().read()) {
      monitor = true;
      if (r->fan1) e.FFan1Speed = readingText(*r->fan1);
      if (r->fan2) e.FFan2Speed = readingText(*r->fan2);
      if (r->caseTemperature) e.FCaseTemp = readingText(*r->caseTemperature);
      if (r->cpuTemperature) e.FCpuTemp = readingText(*r->cpuTemperature);
    }
  } catch (const std::exception& ex) {
    log(std::string("...Sensors Not Available: ") + ex.what());
  }
  punch::CheckInColumns sensors;
  sensors.fan1 = monitor ? sensorColumn(e.FFan1Speed, 0) : "0";
  sensors.fan2 = monitor ? sensorColumn(e.FFan2Speed, 0) : "0";
  sensors.caseTemp = monitor ? sensorColumn(e.FCaseTemp, 1) : "0.0";
  sensors.cpuTemp = monitor ? sensorColumn(e.FCpuTemp, 1) : "0.0";
  punch::setCheckInColumns(e, sensors);
}

// The revision, processor, memory, uptime and process count of the check-in row.
void fillCheckInMachine(TEmployee& e) {
  TTHMain& h = *THMain;
  th::sys::Machine& m = th::sys::machine();
  punch::CheckInColumns machine;
  machine.revision =
      th::sql::text(h.FVersion + "-" + h.FVantrellVersion + "-" + osCode(th::sys::windowsVersionText(m)));
  machine.cpu = th::sql::text(th::text::trim(th::text::trim(host::processorCaption(m.processorBrand())).substr(0, 30)));
  h.LogEventDebug("[CHK] TimerCheckIn()...Setting memory parameters.");
  const th::sys::MemoryStatus mem = m.memory();
  machine.ram = th::sql::integer(static_cast<int64_t>(mem.totalPhysical / 1024));
  machine.ramFree = th::sql::integer(static_cast<int64_t>(mem.availablePhysical / 1024));
  machine.pageFile = th::sql::integer(static_cast<int64_t>(mem.totalPageFile / 1024));
  machine.pageFileFree = th::sql::integer(m.uptimeMs() / 3'600'000);  // the uptime in hours
  h.LogEventDebug("[CHK] TimerCheckIn()...Setting process parameters.");
  machine.processes = th::sql::integer(m.processCount());
  punch::setCheckInColumns(e, machine);
}

// The row into the log, and in place of the terminal's row in the current table; a clock renumbered
// just now leaves no row under its old number either.
void writeCheckInRows(TEmployee& e, const host::StageLog& log, const std::string& numberBefore) {
  const std::string number = THMain->clockSql();
  punch::writeCheckInRow(e, numberBefore == number ? std::vector<std::string>{number}
                                                   : std::vector<std::string>{numberBefore, number},
                         [&log](const std::string& step) { log(step); });
}

// Nothing on this platform installs an upgrade: ending for one is only worth it once per announced
// version, or a terminal restarted by its service would end again after every start and take no punch
// for as long as the row stands. The version the terminal ended for is kept in a file under the root;
// a later start that still runs the older version says so once and runs on.
bool endsForUpgrade(TEmployee& e, const host::StageLog& log, const std::string& version) {
  const std::string path = th::mapPath("C:\\Tallyhorn\\Upgrade.txt");
  const std::vector<std::string> endedFor = punch::journalLines(path);
  if (!endedFor.empty() && th::text::trim(endedFor.front()) == version) {
    if (!e.FUpgradeNotInstalledSaid) log("Upgrade To " + version + " Not Installed");
    e.FUpgradeNotInstalledSaid = true;
    return false;
  }
  try {
    th::makeDirs(std::filesystem::path(path).parent_path().string());
    th::rewriteDurably(path, {version});
  } catch (const std::exception& ex) {
    // Unremembered, the end would come again after the restart: the terminal runs on instead.
    log("Upgrade To " + version + " Not Remembered: " + ex.what());
    return false;
  }
  return true;
}

// A forced upgrade ends the program once this check-in is done.
void checkForUpdate(TEmployee& e, const host::StageLog& log) {
  TTHMain& h = *THMain;
  th::db::Query& check = e.UpdateCheck;
  host::ClosesQuery closes(check);
  h.RunQuery("ERR-M07", check, RunType::OpenFirst);
  const std::string response = check.eof() ? "" : check.field("RESPONSE").asString();
  const std::optional<double> installed = parseNumber("0" + h.FVersion);
  const std::optional<double> offered = parseNumber("0" + th::text::trim(response.substr(0, 4)));
  const std::string force = th::text::upper(response.size() > 7 ? response.substr(response.size() - 7) : response);
  if (!installed || !offered) {
    log("Update Check Not Available: [" + response + "]");
    return;
  }
  log("Update Check: Current Version = " + versionNumberText(*installed) + " Server Version = " +
      versionNumberText(*offered) + " Force Update = [" + force + "]");
  if (*installed < *offered && force == "RESTART" && endsForUpgrade(e, log, versionNumberText(*offered))) {
    log("Updating Now");
    h.ClockDatabase.disconnect();
    h.LogEvent(h.txt(Txt::QuickRestartUrgentUpgradeBoxed));
    th::app().sleep(2000);
    endProgram(0);
  } else {
    log(*installed < *offered ? "Update Deferred" : "Installed Version Is Current");
  }
}

// The terminal's default paths and the idle summary's lines for them.
void refreshIdleSummary(TEmployee& e, const host::StageLog& log) {
  TTHMain& h = *THMain;
  host::readDefaultPaths(log);
  std::vector<std::string> rejected;
  const std::vector<int64_t> paths = th::sql::intList(h.FDefaultPaths, &rejected);
  for (const auto& r : rejected) log("...Default Tallyhorn Path Ignored: [" + r + "]");
  th::db::Query& summary = e.IdleSummary;
  summary.setLine(TEmployee::IdleSummary_Greenhouse, th::sql::integer(h.FDefaultGreenhouse));
  summary.setLine(TEmployee::IdleSummary_Phase, th::sql::integer(h.FDefaultPhase));
  summary.setLine(TEmployee::IdleSummary_Paths, th::sql::list(paths));
  summary.setTag(h.FDefaultPaths.empty() ? 0 : 1);
}

// A check-in statement the database refuses for itself (a configuration row it cannot read, a
// trigger refusing the check-in's rows) would be refused again at once: it ends only its own step,
// and the check-in goes on. Its tag and text are added to `refused`.
using Refusals = std::vector<std::pair<std::string, std::string>>;
template <class Step>
void unlessRefused(const host::StageLog& log, Refusals& refused, Step&& step) {
  try {
    step();
  } catch (const th::db::DbError& ex) {
    if (ex.kind() != th::db::DbError::Kind::Refused) throw;
    const std::string what = ex.what();
    log("...Check-In Statement Refused: " + what);
    refused.emplace_back(what.substr(0, what.find(':')), what);
  }
}

// Each refusal once as a warning, while it lasts: it is configuration or a database rule an operator
// must see to, not a fault of the terminal, so it neither resets the screen nor ends the program.
void reportRefusals(TEmployee& e, const Refusals& refused) {
  if (refused.empty()) {
    e.FCheckInRefusalsReported.clear();
    return;
  }
  std::string unreported;
  auto& said = e.FCheckInRefusalsReported;
  for (const auto& [tag, what] : refused) {
    if (std::find(said.begin(), said.end(), tag) != said.end()) continue;
    said.push_back(tag);
    unreported += (unreported.empty() ? "" : "; ") + what;
  }
  TTHMain& h = *THMain;
  if (!unreported.empty()) h.ExceptionWarning("CheckIn", h.FClockState + ": Check-In Statement Refused: " + unreported);
}

}  // namespace

void TEmployee::TimerCheckinTimer() {
  TTHMain& h = *THMain;
  // A check-in waiting for the database lets messages run; one they ask for (a worker's return to
  // idle, Shift+C) is this one.
  if (FCheckingIn) {
    h.LogEventQuiet("[CHK] Check-In Already Running");
    return;
  }
  const th::SystemTime now = th::clock().now();
  const th::SystemTime dueAfter = now - std::chrono::minutes(h.FCheckInMinutes);
  if (dueAfter < h.FLastCheckIn) {
    const int64_t left = std::chrono::duration_cast<milliseconds>(h.FLastCheckIn - dueAfter).count();
    h.LogEventQuiet("[CHK] Check-In Delay Not Elapsed: " + host::spanText(left) + " Remaining");
    return;
  }
  FCheckingIn = true;
  struct Running {
    bool& flag;
    ~Running() { flag = false; }
  } running{FCheckingIn};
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

  Refusals refused;
  log("Refresh Buzzer Schedule...");
  unlessRefused(log, refused, [&] { refreshBells(*this, log); });
  if (postponedForWorker(*this, log)) {
    rearm.ms = kPostponeMs;
    return;
  }
  const bool idleAtStart = mode() == mode::Employee;
  showStatusText(h.txt(Txt::SystemNormalBoxed));
  log(h.txt(Txt::SystemNormalBoxed));
  ReplayPunchJournal();
  reportHeldPunches([&log](const std::string& line) { log(line); });

  const std::string numberBefore = fillCheckInModesAndNetwork(*this, log);
  fillCheckInSensors(*this, log);
  fillCheckInMachine(*this);
  log("...Resident Memory: " + std::to_string(std::lround(th::sys::residentMegabytes())) + " MB");
  unlessRefused(log, refused, [&] { writeCheckInRows(*this, log, numberBefore); });
  unlessRefused(log, refused, [&] {
    std::lock_guard<std::recursive_mutex> lock(DrawLock);
    host::reviewServerTime(log, "ERR-M06");
  });
  unlessRefused(log, refused, [&] { checkForUpdate(*this, log); });
  unlessRefused(log, refused, [&] { host::readAttendanceOption(log, AttendanceOption, "ERR-M08"); });
  unlessRefused(log, refused, [&] { refreshIdleSummary(*this, log); });
  reportRefusals(*this, refused);

  h.ClockDatabase.disconnect();
  // A worker may have begun a dialogue while the check-in waited for the database: the screen is
  // then his, and the check-in neither paints nor resets over it.
  const bool workerBegan = idleAtStart && (mode() != mode::Employee || !entry.workerDigits.empty());
  if (!workerBegan) {
    showStatus(punch::Status::Normal);
  }
  log(h.txt(Txt::SystemNormal));
  h.FLastCheckIn = th::clock().now();
  h.LogEventQuiet(separator());
  log("TimerCheckIn Complete: " + th::text::elapsedText(th::clock().monotonicMs() - startedMs));
  h.LogEventQuiet(separator());
  h.LogEventQuiet("");
  FCheckingIn = false;  // done: the reset below may ask again, and hears that none is due
  if (workerBegan) {
    FCheckInPostponements = 0;
  } else if (FCheckInPostponements == 0) {
    DrawMainElements();
  } else {
    FCheckInPostponements = 0;
    ResetTallyhorn();
  }
}

// The next bell of today's list in BuzzerTime and the zone table; the label is hidden when none is
// left, and shows only on the idle screen (every other screen hides it).
void TEmployee::showNextBell() {
  if (BellsToday.empty()) {
    screenState.nextBell.clear();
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
  screenState.nextBell = caption;
  BuzzerTime.setCaption(caption);
  BuzzerTime.setVisible(mode() == mode::Employee);
}

void TEmployee::ringBell(const Bell& bell) {
  TTHMain& h = *THMain;
  h.LogEventQuiet("[EMP] Doing Buzzer Work @" + FTimeShown);
  // A terminal without a bell card is normal: a bell that cannot ring is said, not a fault of the
  // terminal, so it neither resets a worker's dialogue nor counts towards the program's end.
  try {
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
  } catch (const std::exception& ex) {
    h.LogEventQuiet(std::string("[EMP] Bell Not Rung: ") + ex.what());
    if (!FBellFaultReported) {
      FBellFaultReported = true;
      h.ReportDeviceProblem(std::string("Bell Not Rung: ") + ex.what());
    }
  }
}

void TEmployee::TimerSecondsTimer() {
  TTHMain& h = *THMain;
  const th::SystemTime now = th::clock().now();
  const std::string date = th::formatTime("ddd mmm dd", now);
  if (FDateShown != date) {
    FDateShown = date;
    txtDate.setCaption(date);
    txtDate.invalidate();
  }
  const std::string time = th::formatTime("hh:nn:ss", now);
  if (FTimeShown != time) {
    FTimeShown = time;
    txtTime.setCaption(time);
    txtTime.invalidate();
  }
  if (h.FKioskMode && screenState.status == punch::Status::Normal && mode() == mode::Employee) {
    // A screen the idle screen opened in front of itself (the scoop line) keeps the front: the
    // terminal takes it back from other windows, not from its own screens.
    if (th::Form* front = frontFormShowing()) {
      ForceForegroundWindow(*front);
    } else {
      ForceForegroundWindow(*this);
      bringToFront();
    }
  }

  // The daily events hold for the first ten seconds of their minute ("hh:nn:0").
  const auto inWindow = [&time](const std::string& hhnn) {
    return hhnn != "00:00" && time.compare(0, 7, hhnn + ":0") == 0;
  };
  const std::string restart = h.FRestartTime;
  // A program started inside the window (the one ended there, started again) runs on.
  const bool startedInWindow = inWindow(restart) && th::formatTime("yyyy-mm-dd hh:nn", StartTime) ==
                                                        th::formatTime("yyyy-mm-dd ", now) + restart;
  if (inWindow(restart) && !startedInWindow) {
    h.LogEvent(h.txt(Txt::InitiatingQuickRestartAt) + " " + restart);
    h.ClockDatabase.disconnect();
    showStatusText(h.txt(Txt::QuickRestart));
    th::app().sleep(2000);
    endProgram(0);
  }
  const std::string reboot = h.FRebootTime;
  if (inWindow(reboot)) {
    h.LogEvent(h.txt(Txt::InitiatingSystemRestartAt) + " " + reboot);
    h.ClockDatabase.disconnect();
    showStatusText(h.txt(Txt::SystemRestarting));
    th::app().sleep(2000);
    const th::sys::StartResult r = th::sys::requestPower(th::sys::PowerAction::Reboot);
    if (!r) {
      // No reboot is coming: the status line would otherwise hold every later check-in as busy.
      h.LogEventQuiet("[EMP] Reboot Not Requested: " + r.error);
      showStatus(punch::Status::Normal);
      h.LogEventQuiet("[EMP] " + h.txt(Txt::SystemNormal));
    }
    th::app().sleep(5000);
  }

  // Bells: each rings once, when the clock passes its time, also when a tick came late.
  const std::string day = th::formatTime("yyyy-mm-dd", now);
  const std::string since = day == FLastTickDay ? FLastTickTime : "";
  FLastTickDay = day;
  FLastTickTime = time;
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
