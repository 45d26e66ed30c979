// Start-up stages 300 to 380: the terminal's site configuration (special features, name, default
// phase and paths, punch-in scope, activities, attendance option) and the scoop-line start lines.
#include <algorithm>
#include <set>

#include "host/Host.h"
#include "host/Stages.h"
#include "platform/db/Sql.h"
#include "platform/sys/Text.h"

namespace host {

// Reads the clock's special-features row and adds its RESPONSE to the end of FSpecialFeatures, so
// features set before this stage stay; stageScoopLine later searches the result for "PACK1".
// ClosesQuery closes the query on every way out, including the early return and an exception.
void stageSpecialFeatures(TTHMain& h) {
  h.LogEvent(std::string(40, '-'));
  h.LogEvent("Checking for Special Features...");
  th::db::Query& q = h.SpecialFeatures;
  ClosesQuery closes(q);
  openClockLookup(h, q, "ERR-S05");
  if (q.eof()) {
    h.LogEvent("...No Special Features Found");
    return;
  }
  const std::string features = q.field("RESPONSE").asString();
  h.LogEvent("...Special Features Found: " + th::text::forLog(features));
  // The texts are joined with no separator, so "AB" already held and a row of "PACK1" give
  // "ABPACK1".
  h.setSpecialFeatures(h.FSpecialFeatures + features);
}

// With a row, the clock's name becomes RESPONSE trimmed and with every blank removed; without one,
// the name built from the parameters stays. The label and the window caption are set in both
// cases.
void stageClockName(TTHMain& h) {
  h.LogEvent("Determining Tallyhorn Name...");
  th::db::Query& q = h.ClockNameLookup;
  ClosesQuery closes(q);
  openClockLookup(h, q, "ERR-S07");
  if (q.eof()) {
    h.ClockNameLabel.setCaption(h.FClockName);
  } else {
    h.LogEvent("...Old Tallyhorn Name [" + th::text::forLog(h.FClockName) + "]");
    std::string name = th::text::trim(q.field("RESPONSE").asString());
    // Inner spaces go too: " North  Bay " becomes "NorthBay".
    name.erase(std::remove(name.begin(), name.end(), ' '), name.end());
    h.FClockName = name;
    h.ClockNameLabel.setCaption(h.FClockName);
    h.LogEvent("...New Tallyhorn Name [" + th::text::forLog(h.FClockName) + "]");
  }
  h.setCaption("Tallyhorn " + h.FClockNumber + " " + h.FClockName);
}

// Unlike the other lookups, this one writes its own clock condition into line DefaultPhase_Clock,
// with the clock's SQL digits directly after the 0. Only the first row is read.
void stageDefaultPhase(TTHMain& h) {
  const std::string gh = h.txt(Txt::Gh), ph = h.txt(Txt::Ph);
  h.LogEvent("Determining Default " + gh + "/" + ph + "...");
  th::db::Query& q = h.DefaultPhase;
  ClosesQuery closes(q);
  q.close();
  q.setLine(TTHMain::DefaultPhase_Clock, "    and VANTRELL.LUTS.LOOKUP=0" + h.clockSql());
  h.RunQuery("ERR-S08", q, RunType::OpenFirst);
  // With no row, phase and greenhouse become 0 and the name "Unassigned". The query is closed
  // before the "No PH" warning is raised.
  if (q.eof()) {
    h.FDefaultPhase = 0;
    h.FDefaultGreenhouse = 0;
    h.FDefaultPhaseName = "Unassigned";
    h.DefaultPhaseLabel.setCaption("Unassigned");
    h.LogEvent("...Default " + gh + "/" + ph + " NOT CONFIGURED");
    q.close();
    h.ExceptionWarning("No PH", h.FClockState + ": Default " + gh + "/" + ph + " NOT CONFIGURED");
    return;
  }
  h.FDefaultPhase = static_cast<int>(q.field("THPH").asInteger());
  h.FDefaultGreenhouse = static_cast<int>(q.field("THGH").asInteger());
  h.FDefaultPhaseName = q.field("THPHNAME").asString();
  h.DefaultPhaseLabel.setCaption(h.FDefaultPhaseName);
  h.LogEvent("...Default " + gh + ": " + std::to_string(h.FDefaultGreenhouse) + "/" + th::text::forLog(q.field("THGHNAME").asString()));
  h.LogEvent("...Default " + ph + ": " + std::to_string(h.FDefaultPhase) + "/" + th::text::forLog(h.FDefaultPhaseName));
}

// Shared with the check-in. FDefaultPaths is emptied before the lookup, so when no row is found a
// repeated run leaves it empty instead of keeping the earlier value. The heading goes through
// event(), which is shown in both; the results are ordinary lines, which the check-in keeps quiet.
void readDefaultPaths(const StageLog& log) {
  TTHMain& h = log.h;
  log.event("Determining Default Tallyhorn Paths...");
  h.FDefaultPaths.clear();
  th::db::Query& q = h.DefaultPaths;
  ClosesQuery closes(q);
  q.close();
  // As with the default phase, the clock's SQL digits are appended straight after "0".
  q.setLine(TTHMain::DefaultPaths_Clock, "0" + h.clockSql());
  h.RunQuery("ERR-STP", q, RunType::OpenFirst);
  if (q.eof()) {
    log("...Default Tallyhorn Paths Not Found - No Summary");
    return;
  }
  h.FDefaultPaths = q.field("RESPONSE").asString();
  log("...Default TallyHorn Paths: " + th::text::forLog(h.FDefaultPaths));
}

void stageDefaultPaths(TTHMain& h) { readDefaultPaths(StageLog{h}); }

// Each row pairs a RESPONSE list with a PHASE; the phase's short name is added when its own row's
// list names it. The caption is cleared first and rewritten after each hit, so it grows "A ", then
// "A B ".
void stagePunchInScope(TTHMain& h) {
  h.LogEvent("Determining Tallyhorn Punch-In Scope...");
  th::db::Query& q = h.PunchInScope;
  ClosesQuery closes(q);
  openClockLookup(h, q, "ERR-S09");
  th::Label& scope = h.PunchInScopeLabel;
  std::string shown;  // the phases in scope, as the label shows them
  scope.setCaption(shown);
  // The scope text is a list of phase numbers: a phase is in scope when the list names it (12 does not
  // name 1 or 2). Entries that are not numbers are logged once and left out, as the punch screen does.
  std::set<std::string> logged;
  for (; !q.eof(); q.next()) {
    const std::string text = q.field("RESPONSE").asString();
    std::vector<std::string> rejected;
    const std::vector<int64_t> phases = th::sql::intList(text, &rejected);
    // Rejected entries are logged only the first time a given RESPONSE text is seen, so rows
    // sharing one list log its bad entries once.
    if (logged.insert(text).second)
      for (const auto& r : rejected) h.LogEvent("...Tallyhorn Punch-In Scope Entry Ignored: [" + th::text::forLog(r) + "]");
    const int64_t phase = q.field("PHASE").asInteger();
    // The match is on the exact number: a list naming only 1 and 2 does not hold phase 12. A row
    // whose list is empty or entirely rejected is skipped.
    if (std::find(phases.begin(), phases.end(), phase) == phases.end()) continue;
    const std::string shortName = q.field("SHORTNAME").asString();
    shown += shortName + " ";
    scope.setCaption(shown);
    h.LogEvent("...Tallyhorn Punch-In Scope: " + std::to_string(phase) + "/" + th::text::forLog(shortName) + "/" +
               th::text::forLog(q.field("longname").asString()));
  }
  // This branch covers nothing matching, including no rows at all.
  if (shown.empty()) {
    scope.setCaption("Unassigned");
    h.LogEvent("...Tallyhorn Punch-In Scope NOT CONFIGURED");
    q.close();
    h.ExceptionWarning("No Scope", h.FClockState + ": Tallyhorn Punch-In Scope NOT CONFIGURED");
  }
}

// Reads the activity count from the first row. No row, a count of 0 or a negative count all show
// "Unassigned" and raise the "No Activities" warning.
void stageActivities(TTHMain& h) {
  h.LogEvent("Determining Tallyhorn Activities...");
  th::db::Query& q = h.ActivitiesOfClock;
  ClosesQuery closes(q);
  openClockLookup(h, q, "ERR-S10");
  const int64_t count = q.eof() ? 0 : q.field("ACTIVITIES").asInteger();
  th::Label& activities = h.ActivitiesCount;
  if (count > 0) {
    activities.setCaption(std::to_string(count));
    h.LogEvent("..." + std::to_string(count) + " Activities Found");
    return;
  }
  activities.setCaption("Unassigned");
  h.LogEvent("...Tallyhorn Activities NOT CONFIGURED");
  q.close();
  h.ExceptionWarning("No Activities", h.FClockState + ": Tallyhorn Activities NOT CONFIGURED");
}

// The caller passes the query and the error tag, so the check-in can run this on its own query.
// FAttendanceMode is set to 2 before the row is checked, so with no row the mode stays 2.
void readAttendanceOption(const StageLog& log, th::db::Query& q, const std::string& errorTag) {
  TTHMain& h = log.h;
  log("Determining Default Attendance Options...");
  ClosesQuery closes(q);
  openClockLookup(h, q, errorTag);
  h.FAttendanceMode = 2;
  th::Label& attendance = h.AttendanceLabel;
  if (q.eof()) {
    attendance.setCaption("Unassigned");
    log.event("...Default Attendence Options NOT CONFIGURED");
    log.event("...Attendence Functions ENABLED BY DEFAULT");
    return;
  }
  const std::string text = q.field("RESPONSE").asString();
  const auto colon = text.find(':');
  // The name is what follows the first colon, trimmed: "4: Kiosk " gives "Kiosk". A text without a
  // colon is trimmed whole.
  const std::string name = th::text::trim(colon == std::string::npos ? text : text.substr(colon + 1));
  h.FAttendanceMode = static_cast<int>(q.field("SORTORDER").asInteger());
  // Every SORTORDER other than 0 and 1, negatives included, shows as "(Browse All) ".
  const char* prefix = h.FAttendanceMode == 0 ? "(Login Only) " : h.FAttendanceMode == 1 ? "(One Screen) " : "(Browse All) ";
  const std::string shown = prefix + name;
  attendance.setCaption(shown);
  log("..." + shown);
}

void stageAttendanceOption(TTHMain& h) { readAttendanceOption(StageLog{h}, h.AttendanceOption, "ERR-S11"); }

// Runs only when FSpecialFeatures contains "PACK1" anywhere. The pauses add up to 5 × 250 + 10 ×
// 500 = 6250 ms. Each goes through waitOrGiveUp, where an end asked for meanwhile may be taken.
void stageScoopLine(TTHMain& h) {
  if (h.FSpecialFeatures.find("PACK1") == std::string::npos) return;
  auto pause = [](int ms) { th::app().waitOrGiveUp(ms); };
  h.LogEventQuiet("");
  h.LogEvent("Loading Tallyhorn Special Functions.");
  h.LogEventQuiet("");
  h.LogEvent("Initializing Packing (Scoop Line) Communications.");
  for (const char* line : {"...Initializing Communications to Main Scales.", "...Initializing Communications to Trim Scale 1.",
                           "...Initializing Communications to Trim Scale 2.", "...Initializing Communications to Cleanup Scale.",
                           "...Initializing Communications to Lights."}) {
    h.LogEvent(line);
    pause(250);
  }
  // The light test is written to the log only; no device is addressed.
  for (const char* lights : {"Y--R-R-R.", "Y--G-G-G.", "Y--G-R-R.", "Y--R-G-R.", "Y--R-R-G.", "Y--R-G-R.", "Y--G-R-R.",
                             "Y--G-G-G.", "Y--R-R-R.", "ALL OFF."}) {
    h.LogEvent(std::string("...Initializing Communications to Lights  ") + lights);
    pause(500);
  }
  for (const char* line : {"...Initializing Scoop Status Matrix.", "...Initializing Scoop Calibration Matrix.",
                           "...Determining Scale Orientation.", "...Initializing Scale Values.",
                           "...Initializing Product Matrix."})
    h.LogEvent(line);
  h.LogEvent("...Packing (Scoop Line) Initialization complete.");
}

}  // namespace host
