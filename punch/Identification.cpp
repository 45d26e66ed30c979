// Idle mode Employee: digit keys build the four-digit worker number in EmployeeNumber; a complete
// number (fourth digit, or key 0 after a badge or a fingerprint match) starts the identification.
// Keys that are not digits of the number are the idle screen's hot keys.
#include <cmath>
#include <cstdio>

#include "platform/db/Sql.h"
#include "platform/sys/Text.h"
#include "platform/ui/Keys.h"
#include "punch/Employee.h"
#include "punch/EmployeeInternal.h"

using namespace punch::lines;

namespace {
// The type of an activity, 0 when the database cannot say.
std::int64_t activityTypeOf(std::int64_t activity) {
  try {
    th::db::Query q("HeldActivityType");
    q.setDatabaseName(THMain->FDatabaseName);
    q.setLines({"SELECT ACTIVITYTYPE FROM KWX2.ACTIVITY WHERE ACTIVITY=" + th::sql::integer(activity)});
    q.open();
    return q.eof() || q.field(0).isNull() ? 0 : q.field(0).asInteger();
  } catch (const std::exception&) {
    return 0;
  }
}

// The worker's latest punch the journal still holds, when it is of today: its moment and activity
// type (the moment is the epoch otherwise).
th::SystemTime heldPunchToday(TEmployee& e, std::int64_t worker, std::int64_t& heldType) {
  const std::optional<punch::Punch> held = e.heldPunchOf(worker);
  th::SystemTime heldAt{};
  if (held && th::formatTime("yyyy-mm-dd", held->starting) == th::formatTime("yyyy-mm-dd", THMain->serverNow())) {
    heldAt = held->starting;
    heldType = activityTypeOf(held->activity);
    THMain->LogEventQuiet("[EMP] Latest Punch Held on the Terminal: A#" + th::sql::integer(held->activity) + " / " +
                          punch::startingText(held->starting));
  } else {
    heldAt = {};
  }
  return heldAt;
}

std::string code3(uint16_t key) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%03u", static_cast<unsigned>(key) % 1000);
  return buf;
}

const char* modifierName(uint16_t key) {
  switch (key) {
    case th::vk::Dummy: return "Dummy";
    case th::vk::Tab: return "Tab";
    case th::vk::Return: return "Enter";
    case th::vk::Shift: return "Shift";
    case th::vk::Control: return "Ctrl";
    case th::vk::Menu: return "Alt";
    case th::vk::Escape: return "Esc";
    default: return nullptr;
  }
}

bool isShiftCommand(uint16_t key) { return key == th::vk::letter('C') || key == th::vk::letter('E') || key == th::vk::letter('F') ||
         key == th::vk::letter('Q'); }

// "*": keypad multiply, Help, the OEM code 151, or Shift+8 on the main row.
bool isStarKey(uint16_t key, th::ShiftState shift) {
  return key == th::vk::Multiply || key == th::vk::Help || key == th::vk::Oem151 || (key == th::vk::digit(8) && (shift & th::ssShift));
}

// An elapsed time as a time of day "hh:nn", as the system formats a difference of two moments.
std::string clockText(int64_t ms) {
  if (ms < 0) ms = 0;
  const int64_t minutes = ms / 60000;
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02d:%02d", static_cast<int>(minutes / 60 % 24), static_cast<int>(minutes % 60));
  return buf;
}

int64_t msBetween(th::SystemTime from, th::SystemTime to) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(to - from).count();
}
// The first key of a worker's number, as the key trace names it.
void logFirstKey(TTHMain& host, uint16_t key) {
  host.LogEventQuiet("");
  host.LogEventQuiet("[KEY] ----------------------------------------");
  if (const char* name = modifierName(key))
    host.LogEventQuiet("[KEY] Modifier Key Detected:  [" + code3(key) + "]  << " + name + " >>");
  else if (isShiftCommand(key))
    ;
  else if (key >= th::vk::Digit0 && key <= th::vk::Z)
    host.LogEventQuiet("[KEY] Regular Key Detected:   [" + code3(key) + "]:(" + std::string(1, char(key)) + ")");
  else
    host.LogEventQuiet("[KEY] Regular Key Detected:   [" + code3(key) + "]");
}
}  // namespace

void TEmployee::CLOCK_MODE_EMPLOYEE(uint16_t& key, th::ShiftState shift) {
  TTHMain& host = *THMain;
  const bool debug = DEBUGPanel.visible();
  if (debug) Memo1.addLine("--------employee start");
  struct End {
    TEmployee& e;
    bool debug;
    ~End() {
      if (debug) e.Memo1.addLine("--------employee end");
    }
  } end{*this, debug};

  if (screenState.status == punch::Status::Sleeping) {
    showStatus(punch::Status::Normal);
    txtStatus.setVisible(true);
  }
  const bool firstKey = entry.workerDigits.empty();
  if (firstKey) {
    entry.worker = 0;
    FIgnoredDigits = 0;
    logFirstKey(host, key);
  }

  const std::string typed = th::text::trim(entry.workerDigits);
  const int digit = keypadDigit(key, shift);
  const bool noModifier = shift == 0;
  const bool takes = noModifier && ((typed.size() < 4 && (digit >= 0 || key == th::vk::Dummy)) || (typed.size() == 4 && key == th::vk::Dummy));
  if (!takes) {
    idleKeyNotTaken(key, shift, firstKey);
    return;
  }

  std::string caption = typed.substr(0, 4);
  if (digit >= 0 && key != th::vk::Dummy) caption += char('0' + digit);
  if (caption == "0" || caption == "00" || caption == "000" || caption == "0000") caption.clear();
  showWorkerDigits(caption);
  if (!th::text::trim(caption).empty()) EmployeeNumber.setVisible(true);
  EmployeeNumber.invalidate();
  // Four digits make the number (a leading zero never stays on the caption).
  const std::string digits = th::text::trim(caption);
  if (digits.size() != 4 || !th::sql::isDigits(digits) || digits[0] == '0') return;
  enterWorker(std::stoll(digits));
  identifyWorker();
}

// A key that adds no digit to the worker's number: a hot key of the idle screen, or logged and ignored.
void TEmployee::idleKeyNotTaken(uint16_t key, th::ShiftState shift, bool firstKey) {
  TTHMain& host = *THMain;
  // The idle screen's hot keys.
  if (isCancelKey(key)) {
    KeyQueuePos = 0;
    KeyQueueLen = 0;
    host.LogEventQuiet("[KEY] Worker Number Entry Cancelled");
    host.LogEventQuiet("[KEY] ----------------------------------------");
    host.LogEventQuiet("");
    ResetTallyhorn();
    return;
  }
  if (isStarKey(key, shift)) {
    openPackingStation();
    return;
  }
  if (isShiftCommand(key)) return;
  if (key == th::vk::Divide || key == th::vk::Oem2) {
    openAttendanceBoard();
    return;
  }
  // A supervisor whose number was refused may go on to type his password here: a digit key is
  // counted, never named, so that no digits reach the daily log.
  if (keypadDigit(key, 0) >= 0) {
    host.LogEventQuiet("[KEY] Digit Key Ignored:      #" + std::to_string(++FIgnoredDigits));
    return;
  }
  const char* name = modifierName(key);
  if (firstKey && name && key != th::vk::Dummy && key != th::vk::Escape)
    host.LogEventQuiet("[KEY] Modifier Key Ignored:   [" + code3(key) + "]  << " + name + " >>");
  else if (key >= th::vk::Digit0 && key <= th::vk::Z)
    host.LogEventQuiet("[KEY] Regular Key Ignored:    [" + code3(key) + "]:(" + std::string(1, char(key)) + ")");
  else
    host.LogEventQuiet("[KEY] Regular Key Ignored:    [" + code3(key) + "]");
}

void TEmployee::openPackingStation() {
  TTHMain& host = *THMain;
  const std::string features = host.FSpecialFeatures;
  const auto secondsSinceStart = [] {
    const th::SystemTime now = th::clock().now();
    const long long s = std::chrono::duration_cast<std::chrono::seconds>(now - TransactionStart).count();
    TransactionStart = now;
    return s;
  };
  if (features.find("PACK1") != std::string::npos) {
    host.LogMainEvents("[PACKING SCOOP       ]");
    if (!Packing.showScoopLine) {
      // No scoop-line screen on this build: say so rather than cover the idle screen with an empty one.
      host.LogEventQuiet("[EMP] Scoop Line Screen Not Available: " + features);
      host.LogEvent(host.txt(Txt::ExtraFeaturesNotAvailable));
      PlayBadTone();
      return;
    }
    host.RunQuery("ERR-M10", WorkerRow, RunType::Connect);
    host.LogEventQuiet("");
    host.LogEventQuiet("SWITCHING TALLYHORN MODE");
    host.LogEventQuiet("Loading " + features);
    host.LogEventQuiet("");
    LastActivity1.setCaption("Loading " + features);
    LastActivity1.invalidate();
    PlayGoodTone();
    showWorkerDigits("");
    entry.worker = 0;
    EmployeeNumber.invalidate();
    host.LogAccess("CLOCK", features, secondsSinceStart());
    TimerInactivity.setEnabled(false);
    Packing.showScoopLine();
    return;
  }
  if (features == "Velmacot TOV" && (frontForm("TOV") || Packing.createGradingStation)) {
    host.LogMainEvents("[PACKING TOV         ]");
    for (th::Timer* t : {&TimerInactivity, &TimerSeconds, &TimerCheckin, &TimerScreenSaver}) t->setEnabled(false);
    host.RunQuery("ERR-M10", WorkerRow, RunType::Connect);
    host.LogEventQuiet("");
    host.LogEventQuiet("SWITCHING TALLYHORN MODE");
    host.LogEvent("Loading " + features);
    host.LogEventQuiet("");
    th::app().processMessages();
    PlayGoodTone();
    showWorkerDigits("");
    entry.worker = 0;
    EmployeeNumber.invalidate();
    host.LogAccess("CLOCK", features, secondsSinceStart());
    // The station takes the terminal over for the rest of the run; the punch screen's timers stay off.
    th::Form* station = frontForm("TOV");
    if (!station) station = Packing.createGradingStation();
    station->show();
    station->bringToFront();
    return;
  }
  host.LogEvent(host.txt(Txt::ExtraFeaturesNotAvailable));
  PlayBadTone();
}

// The idle "/" key: the team board without a supervisor, where the terminal's attendance option
// allows it.
void TEmployee::openAttendanceBoard() {
  TTHMain& host = *THMain;
  if (host.FAttendanceMode < 1) {
    host.LogEventQuiet("[EMP] " + host.txt(Txt::LoginToViewAttendance));
    showStatusText(host.txt(Txt::LoginToViewAttendance));
    PlayBadTone();
    return;
  }
  showStatusText(host.txt(Txt::LoadingAttendance));
  host.LogMainEvents("[                    ]");
  host.LogMainEvents("[ATTENDANCE          ]");
  host.LogEventQuiet("[EMP] Loading Anonymous Attendance");
  host.LogEventQuiet("[EMP] " + host.txt(Txt::LoadingAttendance));
  PlayGoodTone();
  host.LogEventQuiet("[EMP] ----------------------------------------");
  host.LogEventQuiet("");
  restartInactivity(90000);
  setMenuCode("");
  FMayBrowseAttendance = host.FAttendanceMode == 1 ? 0 : 1;
  if (Supervisor.openAttendanceBoard)
    Supervisor.openAttendanceBoard();
  else
    host.LogEventQuiet("[EMP] No Attendance Board In This Program");
}

void TEmployee::identifyWorker() {
  TTHMain& host = *THMain;
  KeyboardFlush();
  TransactionStart = th::clock().now();
  if (!entry.scanned) host.LogMainEvents("[                    ]");
  host.LogMainEvents("[PUNCHIN ATTEMPTED   ]  W#" + entry.workerDigits);
  host.LogEventQuiet("[KEY] Worker Number Entered: " + th::text::trim(entry.workerDigits));
  // Punches held on the terminal first, without keeping him waiting for a busy database (his
  // decision reads those still held from the journal).
  ReplayPunchJournal();

  // The number as it enters every line.
  const std::string n = th::sql::integer(entry.worker);

  host.LogEventQuiet("[EMP] Checking For Biometrics");
  th::db::Query& biometrics = BiometricsRule;
  host.RunQuery("ERR-P01", biometrics, RunType::OpenFirst);

  std::int64_t heldType = 0;
  th::SystemTime heldAt{};
  const std::int64_t punchedIn = punchedInToday(n, "[EMP] ", heldAt, heldType);
  const bool heldToday = heldAt != th::SystemTime{};

  const bool rule = biometrics.field("SORTORDER").asInteger() == 1 && !screenState.fingerprintBypassed;
  if (!findWorker(n, punchedIn, rule)) return;
  showActivitiesFor(n, rule);

  th::SystemTime starting{};
  int64_t activityType = 0;
  lastPunchOf(n, heldToday, heldAt, heldType, starting, activityType);
  decidePunch(n, starting, activityType);
}

// His last activity shown, and his latest punch (the held one when it is later): its moment and
// activity type, for the first-punch tests.
void TEmployee::lastPunchOf(const std::string& n, bool heldToday, th::SystemTime heldAt, std::int64_t heldType,
                            th::SystemTime& starting, std::int64_t& activityType) {
  TTHMain& host = *THMain;
  th::db::Query& punches = RecentPunches;
  punches.setLine(RecentPunches_Worker, "EMPLOYEE = 0" + n);
  host.RunQuery("ERR-P06", punches, RunType::OpenFirst);
  for (th::Label* l : {&LastActivity1, &LastActivity1A, &LastActivity2, &LastActivity2A}) l->setVisible(false);
  FLastPunchKnown = false;
  LastActivity1A.setTag(0);
  if (punches.recordCount() == 0)
    host.LogEventQuiet("[EMP] No Last Activity Information Found");
  else
    showLastActivity();
  punches.first();
  for (th::Label* l : {&LastActivity1, &LastActivity1A, &LastActivity2, &LastActivity2A}) l->invalidate();
  starting = punches.field("STARTING").asDateTime();
  activityType = punches.field("ACTIVITYTYPE").asInteger();
  if (heldToday && (punches.recordCount() == 0 || heldAt > starting)) {
    FLastPunchKnown = true;
    starting = heldAt;
    activityType = heldType;
  }
  host.LogEvent("[EMP] First Punch Protocol Test #1 (Last Punch): " + std::to_string(FLastPunchKnown ? 1 : 0));
  host.LogEvent("[EMP] First Punch Protocol Test #2 (Last Starting): " + th::formatTime("yyyy-MMM-dd HH:nn:ss", starting));
  host.LogEvent("[EMP] First Punch Protocol Test #3 (Activity Type): " + std::to_string(activityType));
}

// The punch his last one leads to: the return from a break, the first of the day with his
// defaults, or on through the activity (a supervisor goes to his password).
void TEmployee::decidePunch(const std::string& n, th::SystemTime starting, std::int64_t activityType) {
  TTHMain& host = *THMain;
  th::db::Query& punches = RecentPunches;
  const th::SystemTime now = host.serverNow();  // the clock of his rows, whatever the terminal's did
  if (FLastPunchKnown && activityType == 2 && starting > now - std::chrono::hours(8)) {
    punches.close();
    host.LogMainEvents("[RETURN PUNCH         ]  W#" + entry.workerDigits);
    host.LogEventQuiet("[EMP] Processing Return Punch Protocol");
    enterActivity(901, "901");
    enterPath("900");
    enterQuantity(0);
    enterPart(0);
    ActivityList.setLine(ActivityList_Worker, "0" + n);
    ProcessPunch();
  } else if (!FLastPunchKnown) {
    punches.close();
    host.LogMainEvents("[FIRST PUNCH         ]  W#" + entry.workerDigits);
    host.LogEventQuiet("[EMP] Processing First Punch Protocol");
    takeWorkerDefaults(n);
    enterQuantity(0);
    enterPart(0);
    ActivityList.setLine(ActivityList_Worker, "0" + n);
    ProcessPunch();
  } else {
    punches.close();
    host.LogEventQuiet("[EMP] Skipping First Punch Protocol");
    if (RegularPunch()) {
      host.LogEventQuiet("[EMP] Regular Punch");
      host.LogEventQuiet("[EMP] <<< " + modeCaption(mode()));
      host.LogMainEvents("[REGULAR PUNCH       ]  W#" + entry.workerDigits);
      setMode(mode::Activity);
      ClockMode.invalidate();
      host.LogEventQuiet("[EMP] >>> " + modeCaption(mode()));
      DrawActivityElements();
    } else {
      host.LogMainEvents("[SUPERVISOR PUNCH    ]  W#" + entry.workerDigits);
    }
  }
}

// The worker's row, with the punched-in and biometrics rules in its lines; his name and what his
// PRESENTATION shows beside it on the status line. False when he is not found (handled).
bool TEmployee::findWorker(const std::string& n, std::int64_t punchedIn, bool rule) {
  TTHMain& host = *THMain;
  th::db::Query& worker = WorkerRow;
  if (punchedIn < 1) {
    host.LogEventQuiet("[EMP] Worker DOES NOT HAVE Punches Today");
    worker.setLine(WorkerRow_PunchedIn, "(SELECT EMPLOYEE FROM KWX2.EMPLOYEE WHERE EMPLOYEE=0)");
  } else {
    host.LogEventQuiet("[EMP] Worker HAS Punches Today");
    worker.setLine(WorkerRow_PunchedIn, "(SELECT EMPLOYEE FROM KWX2.EMPLOYEE WHERE EMPLOYEE=0" + n + ")");
  }
  // A worker the reader has just identified meets the rule: his number is not refused for it.
  if (rule && !entry.scanned) {
    host.LogEventQuiet("[EMP] Biometrics ENABLED");
    worker.setLine(WorkerRow_Biometrics,
                   "(SELECT EMPLOYEE FROM KWX2.EMPLOYEE WHERE EMPLOYEE NOT IN (SELECT DISTINCT(EMPLOYEE) EMPLOYEE FROM "
                   "KWX2.FINGERPRINTS)");
  } else {
    host.LogEventQuiet("[EMP] Biometrics DISABLED");
    worker.setLine(WorkerRow_Biometrics, "(SELECT EMPLOYEE FROM KWX2.EMPLOYEE");
  }
  worker.setLine(WorkerRow_Worker, "0" + n);
  host.RunQuery("ERR-P04", worker, RunType::OpenFirst);
  if (worker.recordCount() == 0 || !worker.locate({"EMPLOYEE"}, {th::db::Value(entry.worker)})) {
    workerNotFound();
    return false;
  }

  // The worker's name and what his PRESENTATION shows beside it; the name is his thank-you's too.
  std::string status = worker.field("FIRSTNAME").asString() + " " + worker.field("LASTNAME").asString();
  screenState.workerName = th::text::trim(worker.field("FIRSTNAME").asString()) + " " +
                           th::text::trim(worker.field("LASTNAME").asString());
  switch (worker.field("PRESENTATION").asInteger()) {
    case 0: break;
    case 1: status += " / " + worker.field("TEAMNAME").asString(); break;
    case 2: status += " / " + worker.field("SHIFTNAME").asString(); break;
    case 3: status += " / " + worker.field("EMPCLASS").asString(); break;
    default: status += " / " + worker.field("POSNAME").asString(); break;
  }
  showStatusText(status);
  host.LogEventQuiet("[EMP] ***** " + entry.workerDigits + " / " + status + " *****");
  PlayGoodTone();
  ClearMemos();
  return true;
}

// The activities he is shown: up to the highest fingerprint requirement his identification meets.
void TEmployee::showActivitiesFor(const std::string& n, bool rule) {
  TTHMain& host = *THMain;
  th::db::Query& activities = ActivityList;
  if (rule && entry.scanned) {
    host.LogEventQuiet("[EMP] Fingerprint Scanned: Show All Activities");
    activities.setLine(ActivityList_Fingerprint, "1");
  } else if (rule) {
    th::db::Query& unenrolled = UnenrolledWorker;
    unenrolled.setLine(UnenrolledWorker_Worker, "AND EMPLOYEE=0" + n);
    host.RunQuery("ERR-P05", unenrolled, RunType::OpenFirst);
    if (unenrolled.recordCount() > 0 && unenrolled.locate({"EMPLOYEE"}, {th::db::Value(entry.worker)})) {
      host.LogEventQuiet("[EMP] Fingerprint Not Scanned+NoFingerprint: Show All Activities");
      activities.setLine(ActivityList_Fingerprint, "1");
    } else {
      host.LogEventQuiet("[EMP] Fingerprint Not Scanned+Fingerprint: Show Non-Fingerprint Activities");
      activities.setLine(ActivityList_Fingerprint, "0");
    }
    unenrolled.close();
  } else {
    host.LogEventQuiet("[EMP] Fingerprints Disabled: Show All Activities");
    activities.setLine(ActivityList_Fingerprint, "1");
  }
  activities.setLine(ActivityList_Worker, "0" + n);
  activities.setLine(ActivityList_Clock, host.clockSql());
}

// The first punch's activity and path from the worker's defaults (901 and 900 when he has none).
void TEmployee::takeWorkerDefaults(const std::string& n) {
  TTHMain& host = *THMain;
  th::db::Query& defaults = WorkerDefaults;
  defaults.setLine(WorkerDefaults_Worker, "0" + n);
  host.RunQuery("ERR-P09", defaults, RunType::OpenFirst);
  enterActivity(901, "901");
  enterPath("900");
  if (!defaults.eof()) {
    const std::int64_t activity = defaults.field("DEFAULTACTIVITY").asInteger();
    enterActivity(activity, "0" + th::sql::integer(activity));
    // The location is configuration text: only digits become a path.
    const std::string location = th::text::trim(defaults.field("DEFAULTLOCATION").asString());
    if (th::sql::isDigits(location))
      enterPath("0" + location);
    else
      host.LogEventQuiet("[EMP] Default Location Is Not A Path (" + location + ") - Defaulting to Path 900");
  }
  defaults.close();
}

// Whether the worker is punched in: 1 or more when his latest punch of the last 16 hours lies in the
// terminal's punch-in scope and is not of the out type. The scope and the punches of the worker n
// (validated digits) are left in SDQuery18 and SDQuery9.
std::int64_t TEmployee::punchedInToday(const std::string& n, const std::string& tag, th::SystemTime& heldAt,
                                       std::int64_t& heldType) {
  const int64_t punchesToday = punchesTodayOf(n, tag);
  // A punch of his that the journal still holds (the database has not taken it yet) is his latest:
  // it decides whether he is punched in and what punch follows, not the older rows the database has.
  heldType = 0;
  heldAt = heldPunchToday(*this, std::stoll(n), heldType);
  if (heldAt == th::SystemTime{}) return punchesToday;
  return heldType == 2 ? 0 : 1;
}

int64_t TEmployee::punchesTodayOf(const std::string& n, const std::string& tag) {
  TTHMain& host = *THMain;
  host.LogEventQuiet(tag + "Checking Tallyhorn Scope");
  th::db::Query& scope = PunchInScope;
  scope.setLine(PunchInScope_Clock, host.clockSql());
  host.RunQuery("ERR-P02", scope, RunType::OpenFirst);
  std::string scopeList;  // empty: no scope
  if (!scope.eof()) {
    const std::string response = scope.field("RESPONSE").asString();
    if (!th::text::trim(response).empty()) {
      std::vector<std::string> rejected;
      scopeList = th::sql::list(th::sql::intList(response, &rejected));
      for (const auto& r : rejected) host.LogEventQuiet(tag + "Punch-In Scope Entry Ignored: " + r);
    }
  }

  host.LogEventQuiet(tag + "Checking Punches Today");
  th::db::Query& today = PunchesToday;
  today.setLine(PunchesToday_Worker, "EMPLOYEE=0" + n);
  today.setLine(PunchesToday_LatestWorker, "EMPLOYEE=0" + n);
  today.setLine(PunchesToday_ScopeFilter, scopeList.empty() ? "" : "AND PHASE IN");
  today.setLine(PunchesToday_Scope, scopeList.empty() ? "" : "(" + scopeList + ")");
  host.RunQuery("ERR-P03", today, RunType::OpenFirst);

  return today.field("PUNCHESTODAY").asInteger();
}

// The first row of SDQuery7 is the latest punch of today, the last row the earliest.
void TEmployee::showLastActivity() {
  TTHMain& host = *THMain;
  th::db::Query& punches = RecentPunches;
  const th::SystemTime now = host.serverNow();  // the clock the row's STARTING was written by
  const th::SystemTime starting = punches.field("STARTING").asDateTime();
  const int64_t elapsedMs = msBetween(starting, now);

  FLastPunchKnown = true;
  // The lines are shown and logged from these texts.
  const std::string title1 = host.txt(Txt::LastActivityLocation) + ":  ";
  const std::string activity = punches.field("ACTIVITY").asString() + "-" + punches.field("NAME").asString() + " / " +
                               punches.field("PATH").asString();
  const std::string title2 = host.txt(Txt::StartedLastTime) + ":  ";
  LastActivity1.setCaption(title1);
  LastActivity1A.setCaption(activity);
  LastActivity2.setCaption(title2);
  std::string line = th::formatTime("hh:nn", starting) + " / " + clockText(elapsedMs);

  const double exactMinutes = static_cast<double>(elapsedMs) / 60000.0;
  const double minutes = std::round(exactMinutes);  // to the nearest whole minute
  const int64_t plants = punches.field("PLANTS").asInteger();
  const double minSpeed = punches.field("MMINSPEED").asFloat(), maxSpeed = punches.field("MMAXSPEED").asFloat();
  const double minTime = punches.field("MMINTIME").asFloat(), maxTime = punches.field("MMAXTIME").asFloat();
  std::string rating;
  int rate = 0;
  if (plants != 0 && minSpeed != 0 && maxSpeed != 0) {
    const double perHundred = exactMinutes * 100.0 / static_cast<double>(plants);  // minutes per 100 plants
    if (minSpeed > perHundred) rating = " / Fast", rate = 1;
    else if (maxSpeed >= perHundred) rating = " / Good", rate = 0;
    else rating = " / Slow", rate = 2;
  } else if (minTime != 0 && maxTime != 0) {
    if (minTime > minutes) rating = " / Fast", rate = 1;
    else if (minutes > 1.3 * maxTime) rating = " / Very Slow", rate = 2;
    else if (maxTime < minutes) rating = " / Slow", rate = 2;
    else rating = " / Good", rate = 0;
  }
  LastActivity1A.setTag(rate);

  punches.last();
  const std::string started =
      th::formatTime("hh:nn", punches.field("STARTING").asDateTime()) + " / " + line + rating;
  LastActivity2A.setCaption(started);
  host.LogEventQuiet("[EMP] Last Activity 1: " + th::text::trim(title1) + " " + th::text::trim(activity));
  host.LogEventQuiet("[EMP] Last Activity 2: " + th::text::trim(title2) + " " + th::text::trim(started));
}

// Not found by number: no worker row, a worker who must use the fingerprint reader, or one who is
// not active. The four digits stay until a cancel key or the inactivity time-out.
void TEmployee::workerNotFound() {
  TTHMain& host = *THMain;
  th::db::Query& status = WorkerStatus;
  status.setLine(WorkerStatus_Worker, "0" + th::sql::integer(entry.worker));
  host.RunQuery("ERR-P11", status, RunType::OpenFirst);
  if (status.eof()) {
    host.LogEvent(host.txt(Txt::WorkerNotFound));
    host.LogMainEvents("[WORKER NOT FOUND    ]  W#" + entry.workerDigits);
  } else if (status.field("EMPLOYEE").asInteger() == entry.worker) {
    if (status.field("STATUS").asInteger() == 1) {
      host.LogEvent(host.txt(Txt::WorkerNotScanned));
      host.LogMainEvents("[WORKER NOT SCANNED  ]  W#" + entry.workerDigits);
    } else {
      host.LogEvent(host.txt(Txt::WorkerNotActive));
      host.LogMainEvents("[WORKER NOT ACTIVE   ]  W#" + entry.workerDigits);
    }
  }
  PlayBadTone();
}

bool TEmployee::RegularPunch() {
  TTHMain& host = *THMain;
  th::db::Query& worker = WorkerRow;
  th::db::Query& access = SupervisorAccess;
  const int64_t number = worker.active() ? worker.field("EMPLOYEE").asInteger() : entry.worker;
  access.setLine(SupervisorAccess_Worker, "0" + th::sql::integer(number));
  host.RunQuery("ERR-P08", access, RunType::Reopen);
  const bool supervisor =
      access.recordCount() > 0 && worker.active() && th::text::trim(worker.field("PASSWORD").asString()).size() >= 2;
  access.close();
  if (!supervisor) return true;

  host.LogEventQuiet("[EMP] <<< " + modeCaption(mode()));
  setMode(mode::Password);
  ClockMode.invalidate();
  host.LogEventQuiet("[EMP] >>> " + modeCaption(mode()));
  entry.passwordDigits.clear();
  Password.setCaption("");
  KeyboardFlush();
  DrawPassElements();
  entry.passwordDigits.clear();
  Password.setCaption("");
  KeyboardFlush();
  return false;
}
