// TMap: the keypad on the map: cursor moves over paths and bays, day and week view, the punch grid,
// the help panel, the correction of a punch's path and the way back to the supervisor menu.
#include <cstdio>

#include "host/Host.h"
#include "platform/db/Sql.h"
#include "platform/sys/Text.h"
#include "platform/ui/Keys.h"
#include "punch/Employee.h"
#include "supervisor/Map.h"
#include "supervisor/ViewSupport.h"

namespace {

// True when key equals any of the codes; an empty list gives false.
bool isKey(uint16_t key, std::initializer_list<int> codes) {
  for (int c : codes)
    if (key == c) return true;
  return false;
}

// The correction accepts the paths of the houses, 010 to 849.
constexpr int FirstCorrectPath = 10, LastCorrectPath = 849;
// A punch older than this many days keeps its path.
constexpr int CorrectionDays = 3;

}  // namespace

// Each key first restarts the punch screen's inactivity, then the common view keys run. Closing
// the help reloads the period, and an open help swallows the key. Back and other keys fall
// through, so while the correction panel is up every remaining key, Back included, goes to
// correctionKey and none reaches the cursor or period keys.
void TMap::FormKeyDown(uint16_t& key, th::ShiftState shift) {
  supervisor::restartInactivity(punch());
  // The cancel keys are the map's own (its correction panel takes them first).
  switch (supervisor::commonViewKey(key, HelpPanel, width(), height())) {
    case supervisor::ViewKey::HelpHidden: return reloadPeriod();
    case supervisor::ViewKey::HelpShown: return;
    case supervisor::ViewKey::Back:
    case supervisor::ViewKey::Other: break;
  }
  if (CorrectionPanel.visible()) {
    correctionKey(key, shift);
    return;
  }
  // The element whose step offsets the arrow digits follow. Element 0 stands in when no path is
  // selected; step then does nothing, because it checks SelectedElement itself.
  const TMapElement& at = MapElements[static_cast<size_t>(isPath(SelectedElement) ? SelectedElement : 0)];
  const bool bay = FBayMoves;
  // The views take a keypad digit whatever shift is held.
  const int digit = keypadDigit(key, 0);
  if (digit == 0) {
    // Digit 0 centres the cursor: with 9 paths, 9 / 2 + 1 picks the 5th. With no paths,
    // cursorToNth finds nothing and the cursor stays.
    cursorToNth(pathCount() / 2 + 1);
  } else if (key == th::vk::Divide) {
    toggleView();
  } else if (digit == 7) {
    // 7 jumps to the first path and 1 to the last; the count check skips the search when the map
    // has no path.
    if (pathCount() > 0) cursorToNth(1);
  } else if (digit == 1) {
    if (pathCount() > 0) cursorToNth(pathCount());
  } else if (digit == 8) {
    step(at.StepUp);
  } else if (digit == 2) {
    step(at.StepDown);
  } else if (digit == 4) {
    step(bay ? at.BayStepLeft : at.StepLeft);
  } else if (digit == 6) {
    step(bay ? at.BayStepRight : at.StepRight);
  } else if (digit == 5) {
    // bay still holds the old mode, so the caption names the mode now in force: leaving bay mode
    // shows "Path" in green, entering it shows "Bay" in navy.
    FBayMoves = !bay;
    MoveMode.setCaption(bay ? "Path" : "Bay");
    MoveMode.setColor(bay ? th::clGreen : th::clNavy);
  } else if (digit == 3) {
    // 3 moves the punch grid's focus one row forward and 9 one row back. The focus handler runs
    // only when moveFocus reports that the focus moved.
    if (Punches.moveFocus(1)) cxGridDBTableView2FocusedRecordChanged();
  } else if (digit == 9) {
    if (Punches.moveFocus(-1)) cxGridDBTableView2FocusedRecordChanged();
  } else if (isKey(key, {th::vk::Add, th::vk::Execute})) {
    nextPeriod();
  } else if (isKey(key, {th::vk::Subtract, th::vk::OemMinus})) {
    priorPeriod();
  } else if (key == th::vk::Return) {
    openCorrection();
  } else if (isKey(key, {th::vk::Back, th::vk::Decimal, th::vk::Delete})) {
    returnToMenu();
  }
}

// ---- the cursor

void TMap::moveCursor(int target) {
  // A target that is no path is dropped, so offsets that lead off the paths leave the cursor where
  // it is. The old mark is cleared only for an index in range, since SelectedElement may still be
  // outside the slots.
  if (!isPath(target)) return;
  if (SelectedElement >= 0 && SelectedElement < mapslot::Count) MapElements[static_cast<size_t>(SelectedElement)].Selected = 0;
  MapElements[static_cast<size_t>(target)].Selected = 1;
  SelectedElement = target;
  MapUpdate();
}

void TMap::step(int offset) {
  // An offset of 0 means the path has no neighbour that way.
  if (offset == 0 || !isPath(SelectedElement)) return;
  moveCursor(SelectedElement + offset);
}

void TMap::cursorToNth(int n) {
  // Counts paths in slot order from 1 and moves to the nth. An n below 1 or above the path count
  // leaves the cursor unchanged.
  for (int i = 0, seen = 0; i <= mapslot::LastElement; ++i)
    if (isPath(i) && ++seen == n) return moveCursor(i);
}

// ---- day and week

bool TMap::weekView() const { return FWeekView; }

void TMap::dayCaption() {
  // The view flag is set only by the two caption writers, so the caption and weekView() always
  // agree.
  FWeekView = false;
  PeriodCaption.setCaption(th::formatTime(MapDayFormat, MapDate));
  PeriodCaption.setColor(th::clGreen);
}

void TMap::weekCaption() {
  FWeekView = true;
  PeriodCaption.setCaption(haveWeek() ? th::text::trim(Weeks.field("NAME").asString()) : "");
  PeriodCaption.setColor(th::clNavy);
}

// A week view or a week step with no week row to show: the key is refused, said once in the log.
void TMap::noWeekRows() {
  THMain->LogEventQuiet("[MAP] No Week Rows: KWX2.PERIOD Has No Week Begun");
  punch().PlayBadTone();
}

void TMap::toggleView() {
  // Leaving the week view puts the day view on the first day of the shown week. Entering it needs
  // a week row; without one the key is refused and nothing is reloaded.
  openWeeks();
  if (weekView()) {
    if (haveWeek()) MapDate = Weeks.field("STARTDATE").asDateTime();
    dayCaption();
  } else {
    if (!haveWeek()) return noWeekRows();
    weekCaption();
  }
  reloadPeriod();
}

// The days step on without a week row; only the weeks need them.
void TMap::nextPeriod() {
  openWeeks();
  if (weekView() && !haveWeek()) return noWeekRows();
  // The week rows run newest first: the next newer week is the prior row.
  const bool newest = !haveWeek() || Weeks.recNo() == 0;
  if (weekView()) {
    if (!newest) Weeks.prior();
    MapDate = Weeks.field("STARTING").asDateTime();
    weekCaption();
  } else {
    // When the next day passes the current week row's ENDDATE, the week cursor moves to the newer
    // row. A later switch to the week view then shows the week that holds the day.
    if (!newest && mapDay(MapDate, 1) > Weeks.field("ENDDATE").asDateTime()) Weeks.prior();
    MapDate = mapDay(MapDate, 1);
    dayCaption();
  }
  reloadPeriod();
}

void TMap::priorPeriod() {
  openWeeks();
  if (weekView() && !haveWeek()) return noWeekRows();
  // With no rows, or on the last row, there is no older week. The week view then returns without
  // reloading, unlike nextPeriod at the newest week.
  const bool oldest = !haveWeek() || Weeks.recNo() == Weeks.recordCount() - 1;
  if (weekView()) {
    if (oldest) return;
    Weeks.next();
    MapDate = Weeks.field("STARTING").asDateTime();
    weekCaption();
  } else {
    if (!oldest && mapDay(MapDate, -1) < Weeks.field("STARTDATE").asDateTime()) Weeks.next();
    MapDate = mapDay(MapDate, -1);
    dayCaption();
  }
  reloadPeriod();
}

void TMap::reloadPeriod() {
  openWeeks();
  // A week view with a row loads STARTDATE to ENDDATE. A day view, or a week view without rows,
  // loads MapDate alone.
  if (weekView() && haveWeek())
    writeDays(th::sql::date(Weeks.field("STARTDATE").asDateTime()), th::sql::date(Weeks.field("ENDDATE").asDateTime()));
  else
    writeDays(th::sql::date(MapDate), th::sql::date(MapDate));
  MapLoad();
}

// ---- the path correction

void TMap::openCorrection() {
  // A correction needs a focused punch and open path punches. The right to correct is read from
  // whether EditPathHelp is visible.
  const std::optional<int> row = focusedPunch();
  if (!row || !PathPunches.active()) return;
  TEmployee& e = punch();
  if (!EditPathHelp.visible()) {
    THMain->LogEventQuiet("[MAP] Path Correction Refused: No Right");
    e.PlayBadTone();
    return;
  }
  const int f = Punches.focusedRow();
  const th::GridValue started = Punches.value(f, "STARTING");
  // The punch day is compared with the server's day minus CorrectionDays. With the server on day
  // D, a punch on D-3 passes and one on D-4 is refused, as is a punch without a time value.
  if (started.kind != th::GridValue::Kind::Time ||
      mapDay(started.time) < mapDay(THMain->serverNow(), -CorrectionDays)) {
    THMain->LogEventQuiet("[MAP] Path Correction Refused: Punch Too Old");
    e.PlayBadTone();
    return;
  }
  // The greenhouse and phase come from the map element under the cursor, not from the punch row.
  const TMapElement& at = MapElements[static_cast<size_t>(SelectedElement)];
  FCorrecting = CorrectedPunch{started,
                               static_cast<std::int64_t>(Punches.value(f, "PATH").number()),
                               static_cast<std::int64_t>(Punches.value(f, "ACTIVITY").number()),
                               static_cast<std::int64_t>(Punches.value(f, "EMPLOYEE").number()),
                               at.Greenhouse,
                               at.Phase};
  char old[16];
  // The old path is shown with three digits: path 7 reads "007".
  std::snprintf(old, sizeof old, "%03lld", static_cast<long long>(FCorrecting->oldPath));
  CorrectionOldPath.setCaption(old);
  showNewPath("");
  CorrectionWorker.setCaption(th::text::trim(Punches.value(f, "FIRSTNAME").text) + " " +
                              th::text::trim(Punches.value(f, "LASTNAME").text));
  // Centres the panel on the 1024 by 768 screen.
  CorrectionPanel.setBounds((1024 - CorrectionPanel.width()) / 2, (768 - CorrectionPanel.height()) / 2,
                            CorrectionPanel.width(), CorrectionPanel.height());
  CorrectionPanel.setVisible(true);
}

void TMap::showNewPath(const std::string& text) {
  FNewPathText = text;
  CorrectionNewPath.setCaption(text);
}

// A cancel key clears the typed text, hides the panel and drops the snapshot taken by
// openCorrection.
void TMap::correctionKey(uint16_t key, th::ShiftState shift) {
  if (isKey(key, {th::vk::Back, th::vk::Decimal, th::vk::Delete})) {
    showNewPath("");
    CorrectionPanel.setVisible(false);
    FCorrecting.reset();
    return;
  }
  const int digit = keypadDigit(key, shift);
  // Keys that are no digit are ignored.
  if (digit < 0) return;
  showNewPath((FNewPathText + static_cast<char>('0' + digit)).substr(0, 12));
  const std::string typed = th::text::trim(FNewPathText);
  // The path is read only once the trimmed text holds three characters. Typing 0, 4, 5 gives
  // "045", which is 45 and is applied. Typing 0, 0, 5 gives 5, which is below 010, so it is
  // refused and the text is cleared for a new try.
  if (typed.size() != 3) return;
  const int path = std::stoi(typed);
  if (path < FirstCorrectPath || path > LastCorrectPath) {
    THMain->LogEventQuiet("[MAP] Path Correction Refused: Path " + typed);
    punch().PlayBadTone();
    showNewPath("");
    return;
  }
  applyCorrection(path);
  CorrectionPanel.setVisible(false);
  // The panel hides and the period reloads whether the update succeeded or failed.
  reloadPeriod();
}

void TMap::applyCorrection(int newPath) {
  TEmployee& e = punch();
  // The snapshot is taken and cleared before the update runs, so a failed update leaves nothing
  // behind. A new try needs Enter again.
  if (!FCorrecting) return;
  const CorrectedPunch corrected = *FCorrecting;
  FCorrecting.reset();
  const th::GridValue& started = corrected.started;
  const std::int64_t oldPath = corrected.oldPath, activity = corrected.activity, worker = corrected.worker;
  const std::string account = th::text::trim(e.screenState.supervisorAccount);
  CorrectPath.setLine(CorrectPath_NewPath, th::sql::integer(newPath));
  CorrectPath.setLine(CorrectPath_Modifier, th::sql::text(account));
  CorrectPath.setLine(CorrectPath_OldPath, th::sql::integer(oldPath));
  CorrectPath.setLine(CorrectPath_Activity, th::sql::integer(activity));
  CorrectPath.setLine(CorrectPath_Worker, th::sql::integer(worker));
  CorrectPath.setLine(CorrectPath_Day, th::sql::date(started.time));
  CorrectPath.setLine(CorrectPath_Greenhouse, th::sql::integer(corrected.greenhouse));
  // The punch as it was read: a fraction of a second (CURRENT TIMESTAMP, office edits) is part of it.
  CorrectPath.setLine(CorrectPath_Starting,
                      started.text.empty() ? th::sql::timestamp(started.time) : th::sql::text(started.text));
  CorrectPath.setLine(CorrectPath_Phase, th::sql::integer(corrected.phase));
  const std::string what = "Worker " + std::to_string(worker) + " Punch " + th::formatTime("yyyy-mm-dd hh:nn:ss", started.time) +
                           " Activity " + std::to_string(activity) + " Path " + std::to_string(oldPath) + " -> " +
                           std::to_string(newPath) + " By " + account;
  std::int64_t changed = 0;
  try {
    // execute returns the number of rows changed. A thrown error and a count of zero are both
    // reported as failures with the bad tone.
    changed = CorrectPath.execute();
  } catch (const std::exception& ex) {
    THMain->LogEventQuiet("[MAP] Path Correction Failed: " + what + ": " + ex.what());
    e.PlayBadTone();
    return;
  }
  if (changed == 0) {
    THMain->LogEventQuiet("[MAP] Path Correction Failed: " + what + ": No Punch Changed");
    e.PlayBadTone();
    return;
  }
  // The update changes every punch of that worker, activity, path and day: the log says how many.
  const std::string rows = " (" + std::to_string(changed) + (changed == 1 ? " Row" : " Rows") + ")";
  THMain->LogEventQuiet("[MAP] Path Corrected: " + what + rows);
  // The access log gets a shorter line with the punch time to the minute.
  supervisor::logAccess(e, "Path Correction: W#" + std::to_string(worker) + " Activity " + std::to_string(activity) + " " +
                               th::formatTime("yyyy-mm-dd hh:nn", started.time) + " " + std::to_string(oldPath) + "->" +
                               std::to_string(newPath) + rows);
}

// ---- the way back

void TMap::returnToMenu() {
  TEmployee& e = punch();
  // Goes back to the menu with the first two characters of the code that opened the map.
  supervisor::returnToMenu(*this, e, supervisor::openedCode(e).substr(0, 2));
}
