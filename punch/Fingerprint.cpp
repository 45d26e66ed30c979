// Fingerprint identification on the idle screen. A capture runs while the screen is idle; a good
// sample is searched one by one against the candidate templates (by the typed prefix, all active
// workers after a miss, else those matched lately at this or a nearby clock). A match is counted on
// its template and leads to the punch: in, out at the shift's end, or on by the number path.
#include <chrono>
#include <cstdio>

#include "platform/db/Database.h"
#include "platform/db/Sql.h"
#include "platform/sys/Clock.h"
#include "platform/sys/Text.h"
#include "platform/ui/Application.h"
#include "punch/Employee.h"
#include "punch/EmployeeInternal.h"

using namespace punch::lines;

namespace {

// FingerprintMatchUpdate, the count and place of a match.
constexpr std::size_t MatchUpdate_LastScan = 2, MatchUpdate_Clock = 3, MatchUpdate_Row = 4;

const char* const Progress[] = {">....", ".>...", "..>..", "...>.", "....>", "....<", "...<.", "..<..", ".<...", "<...."};

const std::string ActiveWorkers = "WHERE (EMPLOYEE IN (SELECT EMPLOYEE FROM KWX2.EMPLOYEE WHERE STATUS=1))";

constexpr int SearchInactivityMs = 90000;

int64_t msSince(th::SystemTime from) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(th::clock().now() - from).count();
}

// "<tested-seconds>", the seconds with three decimals.
std::string searchResult(int tested, int64_t ms) {
  char buf[48];
  std::snprintf(buf, sizeof buf, "<%d-%.3f>", tested, static_cast<double>(ms) / 1000.0);
  return buf;
}

// A location as configuration gives it: only digits become a path (else ProcessPunch takes 900).
std::string pathOrEmpty(const std::string& text) {
  const std::string t = th::text::trim(text);
  return th::sql::isDigits(t) ? t : "";
}

// The candidate templates by the filter, nearest clocks first; the number cleared and the search's
// progress shown.
void openCandidates(TEmployee& e, const std::string& filter) {
  TTHMain& host = *THMain;
  th::db::Query& Candidates = e.FingerprintCandidates;
  Candidates.setLine(TEmployee::FingerprintCandidates_Filter, filter);
  Candidates.setLine(FingerprintCandidates_Order,
                     "ORDER BY ABS(CLOCK - " + host.clockSql() + "),LASTSCAN DESC");
  host.RunQuery("ERR-FP01", Candidates, RunType::Reopen);
  e.showWorkerDigits("");
  e.entry.worker = 0;
  e.EmployeeNumber.invalidate();
  e.LastActivity2.setCaption(Progress[0]);
  e.LastActivity2.setVisible(true);
  e.LastActivity2.invalidate();
  host.LogEventQuiet("[SCN] Searching for Match");
}

// The candidates one by one against the live template; true with the candidates standing on the
// match. `tested` counts the templates compared.
bool matchCandidate(TEmployee& e, const th::dev::FingerprintTemplate& live, int& tested) {
  th::db::Query& Candidates = e.FingerprintCandidates;
  for (; Candidates.active() && !Candidates.eof(); Candidates.next()) {
    ++tested;
    // The whole search runs in this handler: the step is painted here or not before the end.
    e.LastActivity2.setCaption(Progress[tested % 10]);
    e.LastActivity2.repaint();
    const th::db::Blob blob = Candidates.field("FINGERTEMPLATE").asBlob();
    if (blob.size() > th::dev::MaxStoredTemplateBytes) {
      THMain->LogEventQuiet("[SCN] Fingerprint Template Too Large, Skipped: W#" +
                            Candidates.field("EMPLOYEE").asString() + "-F#" + Candidates.field("FINGER").asString() +
                            " (" + std::to_string(blob.size()) + " bytes)");
      continue;
    }
    th::dev::FingerprintTemplate stored(th::dev::MaxStoredTemplateBytes, 0);
    std::copy(blob.begin(), blob.end(), stored.begin());
    if (e.FVerifier->verify(stored, live)) return true;
  }
  return false;
}

void showNoMatch(TEmployee& e, int tested, th::SystemTime searchStart) {
  TTHMain& host = *THMain;
  host.LogMainEvents("[NO MATCH FOUND      ]");
  host.LogEventQuiet("[SCN]  No Fingerprint Match Found");
  e.showWorkerDigits("?");
  e.entry.worker = 0;
  e.EmployeeNumber.setVisible(true);
  e.EmployeeNumber.invalidate();
  e.showStatus(punch::Status::Normal);
  e.LastActivity1.setCaption(host.txt(Txt::MatchNotFound));
  e.LastActivity1.invalidate();
  e.LastActivity2.setCaption(searchResult(tested, msSince(searchStart)));
  e.LastActivity2.invalidate();
  e.entry.scanned = false;
}

void showMatch(TEmployee& e, int64_t worker, int tested, th::SystemTime searchStart) {
  TTHMain& host = *THMain;
  const std::string w = th::sql::integer(worker);
  char count[8];
  std::snprintf(count, sizeof count, "%04d", tested % 10000);
  host.LogMainEvents(std::string("[MATCHED: ") + count + " TESTED]  W#" + w);
  host.LogEventQuiet(std::string("[SCN] Found Match: [") + count + " TESTED]  W#" + w);
  e.entry.scanned = true;
  e.enterWorker(worker);
  e.EmployeeNumber.setFontColor(th::clWhite);
  e.EmployeeNumber.setVisible(true);
  e.EmployeeNumber.invalidate();
  e.LastActivity2.setCaption(searchResult(tested, msSince(searchStart)));
  e.LastActivity2.invalidate();
}

// The matched template's last scan and clock, so the next search tries it early.
void countMatch(TEmployee& e, const std::string& w, const std::string& f, th::SystemTime at) {
  TTHMain& host = *THMain;
  host.LogEventQuiet("[SCN] Updating Fingerprint LastScan Data for W#" + w + "-F#" + f);
  th::db::Query& MatchUpdate = e.component<th::db::Query>("FingerprintMatchUpdate");
  MatchUpdate.setDatabaseName(host.FDatabaseName);
  MatchUpdate.setLine(MatchUpdate_LastScan, "LASTSCAN=" + th::sql::timestamp(at) + ",");
  MatchUpdate.setLine(MatchUpdate_Clock, "CLOCK=" + host.clockSql());
  MatchUpdate.setLine(MatchUpdate_Row, "WHERE EMPLOYEE=0" + w + " AND FINGER=" + f);
  try {
    MatchUpdate.execute();
  } catch (const std::exception& ex) {
    host.LogEventQuiet(std::string("[SCN] Fingerprint LastScan Update Failed: ") + ex.what());
  }
}

// A worker with no punch today: back from a break within eight hours (the return punch), in
// already (on by the number path), or the first punch in with his defaults. `caption` is the
// number the screen showed at the match.
void firstScanOfTheDay(TEmployee& e, const std::string& n, const std::string& caption, th::SystemTime heldAt,
                       std::int64_t heldType) {
  TTHMain& host = *THMain;
  th::db::Query& Punches = e.RecentPunches;
  const th::SystemTime now = host.serverNow();  // the clock of his rows
  // His latest punch of today: the one the journal holds when it is later than the database's.
  const bool stored = Punches.active() && !Punches.eof();
  const bool held = heldAt != th::SystemTime{} && (!stored || heldAt > Punches.field("STARTING").asDateTime());
  const th::SystemTime latest = held ? heldAt : stored ? Punches.field("STARTING").asDateTime() : th::SystemTime{};
  const bool recent = (held || stored) && latest > now - std::chrono::hours(8);
  const int64_t activityType = !recent ? 0 : held ? heldType : Punches.field("ACTIVITYTYPE").asInteger();
  if (recent && activityType == 2) {
    Punches.close();
    host.LogMainEvents("[RETURN PUNCH        ]  W#" + caption);
    host.LogEventQuiet("[SCN] Processing Return Punch Protocol");
    e.entry.autoActivity = true;
    e.enterActivity(901, "901");
    e.enterPath("900");
    e.enterQuantity(0);
    e.enterPart(0);
    e.ActivityList.setLine(TEmployee::ActivityList_Worker, "0" + n);
    e.ProcessPunch();
  } else if (recent && activityType == 1) {
    host.LogMainEvents("[REPEAT PUNCHIN      ]  W#" + caption);
    host.LogEventQuiet("[SCN] Processing Repeat Punch Protocol");
    uint16_t handOver = 0;  // the number path's key
    e.FormKeyDown2(handOver, 0);
  } else {
    Punches.close();
    host.LogEventQuiet("[SCN] First Punch Protocol");
    host.LogMainEvents("[AUTO PUNCHIN SCAN   ]  W#" + n);
    th::db::Query& Defaults = e.WorkerDefaults;
    Defaults.setLine(WorkerDefaults_Worker, "0" + n);
    host.RunQuery("ERR-APIS", Defaults, RunType::OpenFirst);
    e.enterQuantity(0);
    const std::int64_t activity = Defaults.field("DEFAULTACTIVITY").asInteger();
    e.enterActivity(activity, th::sql::integer(activity));
    e.enterPath(pathOrEmpty(Defaults.field("DEFAULTLOCATION").asString()));
    Defaults.close();
    e.entry.autoActivity = true;
    e.enterPart(0);
    e.ActivityList.setLine(TEmployee::ActivityList_Worker, "0" + n);
    e.ProcessPunch();
  }
}

// The worker's current shift has ended by the time of day (an overnight shift until 4:00); false
// without a current shift.
bool shiftHasEnded(TEmployee& e, const std::string& n) {
  TTHMain& host = *THMain;
  th::db::Query& Shift = e.WorkerShift;
  Shift.setLine(WorkerShift_Worker, "0" + n);
  host.RunQuery("ERR-SLUP", Shift, RunType::OpenFirst);
  const th::SystemTime now = th::clock().now();
  if (!Shift.active() || Shift.eof()) {
    // Without a current shift there is no end to pass: he goes on as by number.
    host.LogEventQuiet("[SCN] Shift Decision: No Current Shift");
    return false;
  }
  // The end as a time of day, read from its text: no date or time zone comes into it.
  const std::string finish = Shift.field("FINISH").asString();
  const int64_t overnight = Shift.field("FINISH24").asInteger();
  host.LogEventQuiet("[SCN] Shift Decision (Now -> Shift End): " + th::formatTime("hh:nn:ss", now) + " -> " + finish +
                     " [24hr: " + std::to_string(overnight) + "]");
  const th::LocalTime local = th::toLocal(now);
  const int at = local.hour * 3600 + local.minute * 60 + local.second;
  int h = 0, m = 0, sec = 0;
  std::sscanf(finish.c_str(), "%d:%d:%d", &h, &m, &sec);
  const int end = h * 3600 + m * 60 + sec;
  return overnight == 1 ? (at < 4 * 3600 && at > end) : at > end;
}

}  // namespace

// Every activation: the verifier is made again; without it the reader counts as missing.
void TEmployee::FormActivate() {
  if (!FPGetTemplate1.events.onDone) {
    FPGetTemplate1.events.onSampleQuality = [this](int q) { FPGetTemplate1SampleQuality(q); };
    FPGetTemplate1.events.onSampleReady = [this](const th::dev::FingerprintSample& s) { FPGetTemplate1SampleReady(s); };
    FPGetTemplate1.events.onDone = [this](const th::dev::FingerprintTemplate& t) { FPGetTemplate1Done(t); };
    FPGetTemplate1.events.onError = [this](int code) { FPGetTemplate1Error(code); };
    // A new capture waits for a good quality report before its scan counts.
    startFingerprintCapture = [this] {
      FPGetTemplate1.run();
      FCaptureQuality = 1;
    };
  }
  FVerifier.reset();
  try {
    FVerifier = th::dev::fingerprintReader().createVerifier();
  } catch (const std::exception&) {
    FVerifier.reset();
  }
  FFingerprintDriverMissing = !FVerifier;
}

void TEmployee::FPGetTemplate1SampleQuality(int quality) {
  TTHMain& host = *THMain;
  if (screenState.status != punch::Status::Normal) return;
  if (quality >= th::dev::QualityGood && quality <= th::dev::QualityNoCentralRegion) {
    LastActivity1.setCaption(host.txt(Txt::FingerprintQualityGood + quality));
    LastActivity1.invalidate();
  }
  FCaptureQuality = quality;
}

void TEmployee::FPGetTemplate1SampleReady(const th::dev::FingerprintSample& sample) {
  const th::dev::FingerprintPicture p = sample.picture(cxImage1.width(), cxImage1.height());
  if (p.width <= 0 || p.height <= 0) return;
  th::Bitmap32 picture(p.width, p.height);
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      const uint8_t g = p.grey[static_cast<size_t>(y * p.width + x)];
      picture.setPixel(x, y, th::argb(g, g, g));
    }
  cxImage1.setPicture(picture);
  cxImage1.invalidate();
}

void TEmployee::FPGetTemplate1Error(int code) {
  TTHMain& host = *THMain;
  host.LogMainEvents("[SCAN ERROR          ]");
  host.LogEventQuiet("[SCN] Fingerprint Scan Error");
  LastActivity1.setCaption(host.txt(Txt::FingerprintScannerError));
  LastActivity1.setVisible(true);
  LastActivity1.invalidate();
}

void TEmployee::FPGetTemplate1Done(const th::dev::FingerprintTemplate& live) {
  restartInactivity(SearchInactivityMs);
  // Keys that arrive while the search and its punch run are held and handed on after it, in order.
  const th::KeyHold hold;
  fingerprintScan(live);
  // The next scan counts only after a good quality report.
  if (THMain->FFingerprintExpected && !FFingerprintDriverMissing && startFingerprintCapture) startFingerprintCapture();
}

void TEmployee::fingerprintScan(const th::dev::FingerprintTemplate& live) {
  TTHMain& host = *THMain;
  if (FCaptureQuality != 0 || screenState.status != punch::Status::Normal || !FVerifier) return;

  host.LogMainEvents("[                    ]");
  host.LogMainEvents("[FINGERPRINT SCANNED ]");
  host.LogEventQuiet("[SCN] Fingerprint Scanned");
  const th::SystemTime searchStart = th::clock().now();
  int tested = 0;
  host.LogEventQuiet("[SCN] " + host.txt(Txt::SearchingFingerprints));
  showStatusText(host.txt(Txt::SearchingFingerprints));
  openCandidates(*this, fingerprintCandidates());
  if (!matchCandidate(*this, live, tested)) {
    showNoMatch(*this, tested, searchStart);
    logFingerprintSearch("0000", "-1", tested, msSince(searchStart), false);
    return;
  }

  th::db::Query& Candidates = FingerprintCandidates;
  const int64_t worker = Candidates.field("EMPLOYEE").asInteger();
  const int64_t finger = Candidates.field("FINGER").asInteger();
  const std::string w = th::sql::integer(worker), f = th::sql::integer(finger);
  showMatch(*this, worker, tested, searchStart);
  const th::SystemTime matchedAt = th::clock().now();
  const int64_t searchMs = msSince(searchStart);
  // The punch first: decided, held and the worker thanked before any statistics row is asked for.
  fingerprintPunch(worker);
  // Then the statistics, as of the match: a database too busy to take them at once drops them
  // (logged) rather than keep the terminal waiting.
  const th::db::BusyWaitLimit briefly(kBriefBusyWaitMs);
  countMatch(*this, w, f, matchedAt);
  host.LogEventQuiet("[SCN] Logging Fingerprint Statistics");
  logFingerprintSearch("0" + w, f, tested, searchMs, true);
}

// The filter of the candidate templates, by what EmployeeNumber shows at the scan.
std::string TEmployee::fingerprintCandidates() {
  TTHMain& host = *THMain;
  const std::string typed = th::text::trim(entry.workerDigits);
  if (typed == "?") return ActiveWorkers;
  if (!typed.empty()) {
    // The numbers that begin with the typed digits: "12" gives 1200 to 1299.
    const std::string prefix = typed.substr(0, 4);
    if (th::sql::isDigits(prefix)) {
      int64_t scale = 1;
      for (size_t i = prefix.size(); i < 4; ++i) scale *= 10;
      const int64_t lo = std::stoll(prefix) * scale;
      return ActiveWorkers + " AND ((EMPLOYEE >= " + th::sql::integer(lo) + ") AND (EMPLOYEE <= " +
             th::sql::integer(lo + scale - 1) + "))";
    }
    host.LogEventQuiet("[SCN] Typed Number Not Used: " + typed);
  }
  return ActiveWorkers + " AND (DATE(LASTSCAN) > CURRENT DATE - 30 DAYS) AND (ABS(CLOCK - " + host.clockSql() +
         ") < 50)";
}

void TEmployee::logFingerprintSearch(const std::string& worker, const std::string& finger, int tested,
                                     int64_t elapsedMs, bool matched) {
  TTHMain& host = *THMain;
  th::db::Query& SearchLog = FingerprintSearchLog;
  SearchLog.setLine(FingerprintSearchLog_Employee, worker);
  SearchLog.setLine(FingerprintSearchLog_Finger, finger);
  SearchLog.setLine(FingerprintSearchLog_Tested, th::sql::integer(tested));
  SearchLog.setLine(FingerprintSearchLog_Elapsed, th::sql::integer(elapsedMs));
  SearchLog.setLine(FingerprintSearchLog_Status, matched ? "1" : "0");
  SearchLog.setLine(FingerprintSearchLog_Modifier, th::sql::text(host.FClockNumber));
  SearchLog.setLine(FingerprintSearchLog_Version, th::sql::text(th::text::trim(host.FVersion.substr(0, 5))));
  try {
    SearchLog.execute();
  } catch (const std::exception& e) {
    host.LogEventQuiet(std::string("[SCN] Fingerprint Statistics Not Logged: ") + e.what());
  }
}

// The punch a match leads to: in when he is not punched in, out once his shift has ended, else on
// through the number path as if he had typed his number.
void TEmployee::fingerprintPunch(int64_t worker) {
  TTHMain& host = *THMain;
  const std::string n = th::sql::integer(worker);
  const std::string caption = entry.workerDigits;

  // The thank-you screen of a scan's punch is as clean as the number's: no idle summary under it.
  ClearMemos();
  th::SystemTime heldAt{};
  std::int64_t heldType = 0;
  const int64_t punchedIn = punchedInToday(n, "[SCN] ", heldAt, heldType);
  th::db::Query& Punches = RecentPunches;
  Punches.setLine(RecentPunches_Worker, "EMPLOYEE = 0" + n);
  host.RunQuery("ERR-P06", Punches, RunType::OpenFirst);
  if (punchedIn < 1) {
    firstScanOfTheDay(*this, n, caption, heldAt, heldType);
    return;
  }

  Punches.close();
  host.LogMainEvents("[REGULAR SCAN        ]  W#" + n);
  host.LogEventQuiet("[SCN] Worker Previously Punched");
  if (!shiftHasEnded(*this, n)) {
    host.LogMainEvents("[REG SCAN CONTINUES  ]  W#" + n);
    uint16_t handOver = 0;  // the number path's key
    FormKeyDown2(handOver, 0);
    return;
  }
  host.LogMainEvents("[AUTO PUNCHOUT SCAN  ]  W#" + n);
  enterQuantity(0);
  OutActivity.close();
  host.RunQuery("ERR-APOS", OutActivity, RunType::OpenFirst);
  // A site without an out-type activity has none to record: refused as the number road refuses an
  // activity that does not exist, never recorded as activity 0.
  if (OutActivity.eof() || OutActivity.field("ACTIVITY").isNull()) {
    OutActivity.close();
    host.LogEventQuiet("[SCN] No Out-Type Activity (ACTIVITYTYPE 2) - Auto Punch-Out Refused");
    host.LogMainEvents("[AUTO PUNCHOUT REFUSE]  W#" + n + " / no out-type activity");
    // The reason stays on the status line, as a number's refusal does, until a key or the
    // inactivity timer takes the screen back to idle.
    host.LogEvent(host.txt(Txt::ActivityNotFound));
    PlayBadTone();
    restartInactivity(30000);
    return;
  }
  const std::int64_t activity = OutActivity.field("ACTIVITY").asInteger();
  enterActivity(activity, th::sql::integer(activity));
  enterPath(pathOrEmpty(OutActivity.field("DEFAULTLOCATION").asString()));
  entry.autoActivity = true;
  enterPart(0);
  ActivityList.setLine(TEmployee::ActivityList_Worker, "0" + n);
  ProcessPunch();
}
