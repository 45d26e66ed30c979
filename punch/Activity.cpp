// Mode Activity: the worker types the three-digit number of one of the activities listed for him. The
// activity's rules lead on to a location, a part of the path, a quantity, a bin, an SKU, a checklist
// or straight to the punch. The location rules and the path list prepared here serve the later steps.
#include <algorithm>
#include <optional>

#include "platform/db/Sql.h"
#include "platform/sys/Text.h"
#include "platform/ui/Application.h"
#include "punch/Dialog.h"
#include "punch/Employee.h"
#include "punch/EmployeeInternal.h"
#include "punch/paint/PaintSupport.h"

using namespace punch::lines;
using namespace punch::dialog;
using punch::paint::fieldInt;
using punch::paint::fieldText;

namespace {

// What the path list was prepared for: a list of another worker, activity or day is stale.
std::string listKey(const TEmployee& e) {
  return th::sql::integer(e.entry.worker) + "/" + th::sql::integer(e.entry.activity) + "/" +
         th::formatTime("yyyymmdd", THMain->serverNow());
}

}  // namespace

th::db::Query& TEmployee::activityRow() {
  th::db::Query& q = ActivityList;
  if (!q.active()) THMain->RunQuery("ERR-P07A", q, RunType::OpenFirst);
  const std::string number = th::text::trim(entry.activityDigits);
  if (th::sql::isDigits(number) && number.size() <= 9) q.locate({"ACTIVITY"}, {std::stoll(number)});
  return q;
}

void TEmployee::configurationProblem(const std::string& tag, const std::string& what) {
  THMain->LogEvent(tag + "Configuration Problem: " + what);
  PlayBadTone();
}

bool TEmployee::prepareLocationRules() {
  TTHMain& h = *THMain;
  th::db::Query& rules = LocationRules;
  const std::string worker = "0" + th::sql::integer(entry.worker);
  const std::string activity = "0" + th::sql::integer(entry.activity);
  const std::string clock = "0" + h.clockSql();
  rules.setLine(LocationRules_Clock, clock);
  rules.setLine(LocationRules_ClockGroup, clock);
  rules.setLine(LocationRules_Worker, worker);
  rules.setLine(LocationRules_WorkerActivity, activity);
  rules.setLine(LocationRules_GroupClock, clock);
  rules.setLine(LocationRules_GroupActivity, activity);
  rules.setLine(LocationRules_KeyClock, clock);
  rules.setLine(LocationRules_KeyActivity, activity);
  rules.setLine(LocationRules_Activity, activity);
  rules.setLine(LocationRules_RangeClock, clock);
  h.RunQuery("ERR-LOCNS", rules, RunType::OpenFirst);
  // A group that is not a number names no rows of the group's rules (the query leaves it out):
  // said, and the activity goes on with the other rules.
  const std::string group = th::text::trim(fieldText(rules, "CLOCKGROUP"));
  if (!group.empty() && !configNumber(group)) h.LogEventQuiet("[ACT] Clock Group Entry Ignored: " + group);
  return true;
}

bool TEmployee::prepareLocationList() {
  TTHMain& h = *THMain;
  th::db::Query& rules = LocationRules;
  th::db::Query& paths = LocationPaths;

  // Configuration texts become numbers before they reach a line; a malformed one refuses the entry.
  const std::string phase = th::text::trim(fieldText(rules, "CLOCKPHASE"));
  if (!phase.empty() && !configNumber(phase)) {
    configurationProblem("[ACT] ", "greenhouse and phase of terminal " + h.FClockNumber +
                                       " (VANTRELL.LUTS group 34) is not a number: '" + phase + "'");
    return false;
  }
  // Of the activity's further paths and the terminal's path range, a malformed entry is logged once
  // and left out, and the entry goes on with what is well formed (no further path, no bound).
  const std::string valid = th::text::trim(fieldText(rules, "VALIDLOCATIONS"));
  std::vector<int64_t> validPaths;
  if (!valid.empty()) {
    std::vector<std::string> rejected;
    validPaths = th::sql::intList(valid, &rejected);
    for (const std::string& r : rejected) h.LogEventQuiet("[ACT] Valid Location Entry Ignored: " + r);
  }
  std::optional<int64_t> lo, hi;
  const std::string rangeText = th::text::trim(fieldText(rules, "VALIDRANGE"));
  if (fieldInt(activityRow(), "RESTRICTCLOCK", 0) == 1 && !rangeText.empty()) {
    // Its first and last three characters; a range too short for two is one text, said once.
    const std::string first = rangeText.substr(0, 3), last = rangeText.substr(rangeText.size() - std::min<size_t>(3, rangeText.size()));
    const auto bound = [&](const std::string& text, std::optional<int64_t>& into, bool say) {
      if (th::sql::isDigits(text, 3))
        into = std::stoll(text);
      else if (say)
        h.LogEventQuiet("[ACT] Path Range Entry Ignored: " + text);
    };
    bound(first, lo, true);
    bound(last, hi, rangeText.size() > 3);
  }

  paths.setLine(LocationPaths_Clock, "0" + h.clockSql());
  for (int line : {LocationPaths_Sub900, LocationPaths_Valid, LocationPaths_Range}) paths.setLine(line, "");
  if (fieldInt(rules, "SUB900", 0) == 0) paths.setLine(LocationPaths_Sub900, "AND (PATH >= 850)");
  if (!valid.empty())
    paths.setLine(LocationPaths_Valid, "AND ((PATH < 850) OR (PATH IN (0" +
                                           (validPaths.empty() ? "" : "," + th::sql::list(validPaths)) + ")))");
  if (lo && hi)
    paths.setLine(LocationPaths_Range, "AND ((PATH >= 850) OR ((PATH >= " + th::sql::integer(*lo) + ") and (PATH <= " +
                          th::sql::integer(*hi) + ")))");
  else if (lo || hi)
    paths.setLine(LocationPaths_Range, "AND ((PATH >= 850) OR ((PATH " + std::string(lo ? ">= " : "<= ") + th::sql::integer(lo ? *lo : *hi) +
                          ")))");
  h.RunQuery("ERR-LOCLIST", paths, RunType::OpenFirst);
  FLocationListFor = listKey(*this);
  return true;
}

void TEmployee::backToLocation(const std::string& tag) {
  THMain->LogEventQuiet(tag + "<<< " + modeCaption(mode()));
  clear(Location);
  entry.forgetPath();
  clear(LocationDescription);
  setMode(mode::Location);
  ClockMode.invalidate();
  THMain->LogEventQuiet(tag + ">>> " + modeCaption(mode()));
  ensureLocationList();
  DrawLocationElements();
}

void TEmployee::ensureLocationList() {
  if (LocationPaths.active() && FLocationListFor == listKey(*this)) return;
  THMain->LogEventQuiet("[LOC] Preparing The Path List Of Activity " + th::text::trim(entry.activityDigits));
  if (prepareLocationRules()) prepareLocationList();
}

void TEmployee::sectionActivity(uint16_t& key, th::ShiftState shift) {
  TTHMain& h = *THMain;
  if (ignoredKey(key)) return;
  if (isCancelKey(key)) {
    if (th::text::trim(entry.activityDigits).empty()) {
      h.LogEventQuiet("[ACT] Activity Number Entry Cancelled");
      h.LogEventQuiet("[ACT] ----------------------------------------");
      h.LogEventQuiet("");
      ResetTallyhorn();
    } else {
      clear(ActivityNumber);
      entry.forgetActivity();
      clear(ActivityDescription);
    }
    return;
  }
  if (const int d = typedDigit(key, shift); d >= 0) appendDigit(entry.activityDigits, ActivityNumber, d, 3);
  TransactionStart = th::clock().now();

  const std::string number = th::text::trim(entry.activityDigits);
  if (number.size() != 3) return;
  h.LogEventQuiet("[ACT] Activity Number Entered: [" + number + "]");
  h.RunQuery("ERR-P04A", WorkerRow, RunType::OpenFirst);
  th::db::Query& activities = ActivityList;
  h.RunQuery("ERR-P07A", activities, RunType::OpenFirst);
  const bool found = th::sql::isDigits(number) && activities.locate({"ACTIVITY"}, {std::stoll(number)});
  if (!found) {
    h.LogEventQuiet("[ACT] Activity Number Not Found [" + number + "]");
    PlayBadTone();
    ActivityDescription.setCaption(h.txt(Txt::ActivityNotFound));
    ActivityDescription.invalidate();
    return;
  }
  entry.activity = std::stoll(number);
  screenState.activityName = th::text::trim(fieldText(activities, "NAME"));
  h.LogEventQuiet("[ACT] Activity Number Found [" + number + " / " + fieldText(activities, "NAME") + "]");
  PlayGoodTone();
  static const char* alternatives[] = {"ALTLONGNAME", "ALTLONGNAME2", "ALTLONGNAME3"};
  const int64_t language = fieldInt(WorkerRow, "CLOCKLANG", 0);
  std::string name;
  if (language >= 1 && language <= 3) name = fieldText(activities, alternatives[language - 1]);
  if (th::text::trim(name).empty()) name = fieldText(activities, "NAME");
  entry.activityShown = name;
  ActivityDescription.setCaption(name);
  ActivityDescription.invalidate();

  if (!prepareLocationRules()) return;
  stepAfterActivity(activities);
}

// The activity found and its location rules read: the location's default, then the step the
// activity and its rules ask for next (a checklist, the location, the partial, the quantity, the
// bin, the SKU) or the punch.
void TEmployee::stepAfterActivity(th::db::Query& activities) {
  th::db::Query& rules = LocationRules;
  if (fieldInt(rules, "QUERYLOCATION", 0) == 0) {
    enterPath(fieldText(rules, "DEFAULTLOCATION"));
    Location.invalidate();
  }

  const auto asks = [&](const char* column) { return fieldInt(activities, column, 0) == 1; };
  const auto eitherAsks = [&](const char* column) { return asks(column) || fieldInt(rules, column, 0) == 1; };
  if (fieldInt(activities, "QUALITY_ROLE", 0) == 3) {
    checklistRoute();
  } else if (fieldInt(rules, "QUERYLOCATION", 0) == 1) {
    if (!prepareLocationList()) return;
    setMode("[ACT] ", mode::Location);
    DrawLocationElements();
  } else if (asks("QUERYPARTIAL")) {
    showLabel(Partial);
    setMode("[ACT] ", mode::Partial);
    DrawPartialElements();
  } else if (asks("QUERYQUANTITY")) {
    showLabel(Quantity);
    setMode("[ACT] ", mode::Quantity);
    DrawQuantityElements();
  } else if (eitherAsks("QUERYBIN")) {
    setMode("[ACT] ", mode::Bin);
    DrawBinElements();
  } else if (eitherAsks("QUERYSKU")) {
    setMode("[ACT] ", mode::SKU);
    DrawSKUElements();
  } else {
    ProcessPunch();
  }
}

void TEmployee::checklistRoute() {
  TTHMain& h = *THMain;
  h.LogEventQuiet("[ACT] <<< " + modeCaption(mode()));
  entry.checklistDigits.clear();
  ChooseChecklist.setCaption("");
  entry.checklist.reset();
  ChooseChecklistText.setCaption(h.txt(Txt::Checklist));
  ChooseChecklistDescription.setCaption("");

  th::db::Query& lists = WorkerChecklists;
  // The worker's language picks the name column TEXTLANG1 .. TEXTLANG10; any other language reads
  // the first, instead of naming a column that does not exist.
  int64_t language = fieldInt(WorkerRow, "CLOCKLANG", 0);
  if (language < 0 || language > 9) language = 0;
  lists.setLine(WorkerChecklists_Text, "    TEXTLANG" + th::sql::integer(language + 1) + " TEXTLANG,");
  lists.setLine(WorkerChecklists_Worker, "0" + th::sql::integer(entry.worker));
  h.RunQuery("ERR-CL", lists, RunType::OpenFirst);

  const int count = lists.recordCount();
  const auto enter = [&](punch::Mode next) {
    setMode(next);
    ClockMode.invalidate();
  };
  if (count == 0) {
    ChooseChecklistDescription.setCaption("No Checklists Available");
    h.LogEventQuiet("[ACT] Checklist activity selected but no checklists assigned to this worker?");
    enter(mode::ChooseChecklist);
    h.LogEventQuiet("[ACT] >>> " + modeCaption(mode()));
    DrawChooseChecklistElements();
    return;
  }
  if (count > 1) {
    enter(mode::ChooseChecklist);
    h.LogEventQuiet("[ACT] " + std::to_string(count) + " Checklists Available");
    h.LogEventQuiet("[ACT] >>> " + modeCaption(mode()));
    DrawChooseChecklistElements();
    return;
  }
  lists.first();
  entry.checklistDigits = fieldText(lists, "SORTORDER");
  ChooseChecklist.setCaption(entry.checklistDigits);
  entry.checklist = fieldInt(lists, "SORTORDER", 0);
  entry.checklistName = fieldText(lists, "TEXTLANG");
  ChooseChecklistDescription.setCaption(entry.checklistName);
  const std::string refnum = th::text::trim(fieldText(lists, "REFNUM"));
  if (refnum.empty() || refnum == "SIMPLE") {
    hideForChecklist(*this);
    enter(mode::Checklist);
    h.LogEventQuiet("[ACT] Only One Checklist Available, Bin Not Required");
    h.LogEventQuiet("[ACT] >>> " + modeCaption(mode()));
    loadChecklist();
    DrawChecklistElements();
    return;
  }
  if (!prepareChecklistBins()) return;
  ClearLabels(1);
  th::app().processMessages();
  enter(mode::Bin);
  h.LogEventQuiet("[ACT] Only One Checklist Available, Bin Required");
  h.LogEventQuiet("[ACT] >>> " + modeCaption(mode()));
  DrawBinElements();
}
