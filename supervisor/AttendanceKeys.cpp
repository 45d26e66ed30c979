// TAttendance: the board's drawing onto its label pools, the keys, the screen and date steps and the
// way back to the punch screen.
#include <chrono>

#include "host/Host.h"
#include "platform/db/Sql.h"
#include "platform/sys/Text.h"
#include "platform/ui/Keys.h"
#include "punch/Employee.h"
#include "supervisor/Attendance.h"
#include "supervisor/ViewSupport.h"

namespace {

void place(th::Label& l, int x, int y, int w, int h) { l.setBounds(x, y, w, h); }

}  // namespace

void TAttendance::DrawAttendance() {
  TTHMain& host = *THMain;
  const auto started = std::chrono::steady_clock::now();
  host.LogEventQuiet("[ATTENDANCE] DrawAttendance Started");
  for (th::Grid* g : {&CertificationGrid, &FourWeeksGrid, &DailySummaryGrid})
    if (g->visible()) g->setVisible(false);
  BoardPanel.setBounds(0, 0, width(), height());
  BoardPanel.setVisible(false);

  const int kind = viewKind();
  const BoardLayout b = layoutBoard(rosterRows(Roster, THMain->serverNow()), FBoardTeams, kind, BoardPanel.width(), height());
  const int m = b.m;
  // The screen whose roster was loaded: the screen query may have been closed by a reconnect since.
  const std::string caption = FBoardCaption;
  size_t i = 0;
  for (; i < b.rows.size() && i < PoolSize; ++i) {
    if (b.rows[i].heading) placeHeadingRow(i, b.rows[i], m, caption);
    else placeWorkerRow(i, b.rows[i], m);
  }
  for (; i < PoolSize; ++i)
    for (th::Label* l : {BoardNameLabels[i], BoardActivityLabels[i], BoardPathLabels[i], BoardTimeLabels[i],
                         BoardFrameLabels[i]})
      l->setVisible(false);
  Legend.setCaption(b.totals);
  // The frames lie behind the texts: the pools were made frames first.
  BoardPanel.setVisible(true);
  th::app().processMessages();
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count();
  host.LogEventQuiet("[ATTENDANCE] DrawAttendance Finished: " + elapsedSeconds(started));
  host.LogAccess(punch().screenState.supervisorAccount, "Attendance: " + caption, ms);
}

// A team's heading row in pool slot i: the caption bar says which team is loading.
void TAttendance::placeHeadingRow(size_t i, const BoardRow& r, int m, const std::string& caption) {
  th::Label &name = *BoardNameLabels[i], &act = *BoardActivityLabels[i], &path = *BoardPathLabels[i],
            &time = *BoardTimeLabels[i], &frame = *BoardFrameLabels[i];
  const std::string team = th::text::trim(r.name.substr(0, r.name.find("     ")));
  showCaptionBar(th::text::trim(caption + "     (Loading " + team + ")") + "     " +
                 th::formatTime(AttendanceDateFormat, THMain->serverNow()));
  name.setCaption(r.name);
  place(name, r.x + 1, r.y + 1, 5 * m + 98, 17);
  name.setColor(th::clMaroon);
  name.setFontStyle(th::fsBold);
  name.setFontColor(th::clWhite);
  name.setVisible(true);
  place(frame, r.x, r.y, 5 * m + 100, 19);
  frame.setVisible(true);
  for (th::Label* l : {&act, &path, &time}) l->setVisible(false);
}

// A worker's row in pool slot i: name, activity, path and start time; a worker on leave shows the
// reason across the activity, path and time columns.
void TAttendance::placeWorkerRow(size_t i, const BoardRow& r, int m) {
  th::Label &name = *BoardNameLabels[i], &act = *BoardActivityLabels[i], &path = *BoardPathLabels[i],
            &time = *BoardTimeLabels[i], &frame = *BoardFrameLabels[i];
  name.setCaption(r.name);
  place(name, r.x + 1, r.y + 1, 3 * m - 1, 15);
  name.setFontStyle(0);
  name.setFontColor(th::clWhite);
  place(frame, r.x, r.y, 5 * m + 100, 17);
  act.setCaption(r.activity);
  place(act, r.x + 3 * m + 1, r.y + 1, 2 * m - 1, 15);
  act.setFontColor(th::clYellow);
  path.setCaption(r.path);
  place(path, r.x + 5 * m + 1, r.y + 1, 64, 15);
  path.setFontColor(th::clWhite);
  time.setCaption(r.time);
  place(time, r.x + 5 * m + 66, r.y + 1, 33, 15);
  time.setFontColor(th::clWhite);
  for (th::Label* l : {&name, &act, &path, &time}) l->setColor(static_cast<th::Argb>(r.back));
  const bool shown = !r.hidden;
  for (th::Label* l : {&name, &frame, &act, &path, &time}) l->setVisible(shown);
  if (r.leave) {
    act.setFontColor(th::clWhite);
    act.setWidth((2 * m - 1) + 64 + 33 + 2);
    path.setVisible(false);
    time.setVisible(false);
  }
}

// ---- keys

void TAttendance::FormKeyDown(uint16_t& key, th::ShiftState shift) {
  TTHMain& host = *THMain;
  FBoardKeyPressed = true;
  restartBoardInactivity();
  if (DEBUGPanel.visible()) {
    std::string line;
    if (shift & th::ssAlt) line += "[Alt]";
    if (shift & th::ssCtrl) line += "[Ctrl]";
    if (shift & th::ssShift) line += "[Shift]";
    KeyLog.addLine(line + " " + std::to_string(key));
  }
  if (key == th::vk::letter('q') && (shift & th::ssShift)) {
    host.LogEventQuiet("[ATTENDANCE-KEY] Keyboard Q/Quit Tallyhorn");
    hide();
    punch().close();
  }
  const supervisor::ViewKey common = supervisor::commonViewKey(key, HelpPanel, width(), height());
  if (common == supervisor::ViewKey::HelpHidden || common == supervisor::ViewKey::HelpShown) return;
  const int kind = viewKind();
  const bool grid = kind == akCertifications || kind == akFourWeeks || kind == akDailySummary;
  // The views take a keypad digit whatever shift is held.
  const int digit = keypadDigit(key, 0);
  if (digit == 3) {
    if (grid) moveGridFocus(1);
  } else if (digit == 9) {
    if (grid) moveGridFocus(-1);
  } else if (digit == 4) {
    if (kind == akDailySummary) stepDate(false);
    else if (punch().FMayBrowseAttendance == 1) stepScreen(false);
  } else if (digit == 6) {
    if (kind == akDailySummary) stepDate(true);
    else if (punch().FMayBrowseAttendance == 1) stepScreen(true);
  } else if (common == supervisor::ViewKey::Back) {
    returnToPunchScreen(true);
  }
}

bool TAttendance::moveGridFocus(int delta) {
  const int kind = viewKind();
  th::Grid& g = kind == akCertifications ? CertificationGrid : kind == akFourWeeks ? FourWeeksGrid : DailySummaryGrid;
  return g.moveFocus(delta);
}

void TAttendance::stepDate(bool next) {
  // One load at a time: a key that comes while the view loads does not start another.
  if (FLoading) return;
  LoadGuard loading(FLoading);
  TTHMain& host = *THMain;
  const th::SystemTime now = THMain->serverNow();
  th::LocalTime d = th::toLocal(FBoardDate);
  d.day += next ? 1 : -1;
  FBoardDate = th::fromLocal(d);
  if (next && th::formatTime("yyyy-mm-dd", FBoardDate) > th::formatTime("yyyy-mm-dd", now)) {
    th::LocalTime today = th::toLocal(now);
    today.hour = today.minute = today.second = today.msec = 0;
    FBoardDate = th::fromLocal(today);
    punch().PlayBadTone();
  }
  const std::string date = th::sql::date(FBoardDate);
  DayActivities.setLine(DayActivities_Date, date);
  DayWorkers.setLine(DayWorkers_Date, date);
  Legend.setCaption("");
  showCaptionBar(FSummaryTitle + th::formatTime(AttendanceDateFormat, FBoardDate));
  // The query runner retries a failing database, a bounded number of times.
  const uint64_t showing = FShowings;
  const RetryNotice notice(*this, showing);
  host.RunQuery("ERR-A40", DayActivities, RunType::Reopen);
  if (superseded(showing)) return;
  fillDailySummary();
  host.RunQuery("ERR-A41", DayWorkers, RunType::Reopen);
  if (superseded(showing)) return;
  showGrid(DailySummaryGrid, 59, 89);
  SummaryHeadings.setVisible(true);
}

void TAttendance::stepScreen(bool next) {
  if (FLoading) return;
  LoadGuard loading(FLoading);
  TTHMain& host = *THMain;
  const uint64_t showing = FShowings;
  const RetryNotice notice(*this, showing);
  host.RunQuery("ERR-A32", Screens, RunType::Reopen);
  if (superseded(showing)) return;
  Roster.setLine(Roster_TeamList, "-1");
  if (!Screens.locate({"LOOKUP"}, {th::db::Value(FScreen)})) return;
  if (next) {
    Screens.next();
    if (Screens.eof()) Screens.first();
    if (Screens.field("LOOKUP").asInteger() == -1) {
      Screens.next();
      if (Screens.eof()) Screens.first();
    }
  } else {
    Screens.prior();
    if (Screens.field("LOOKUP").asInteger() == -1) Screens.last();
  }
  const AttendanceScreen s = currentScreen();
  searchingCaption(s);
  writeRoster(s);
  host.LogEventQuiet("[ATTENDANCE] Attendance Data Loading");
  host.RunQuery(next ? "ERR-A34.5" : "ERR-A34.4", Roster, RunType::OpenFirst);
  if (superseded(showing)) return;
  host.LogEventQuiet("[ATTENDANCE] Attendance Data Loaded");
  switch (viewKind()) {
    case akBoard:
    case akBoardWithId:
    case akAbsentees:
      DrawAttendance();
      datedCaption(s.caption, THMain->serverNow());
      break;
    case akCertifications:
      showGrid(CertificationGrid, 32, 62);
      showCaptionBar(s.caption);  // as the view opens: the states are today's, no day of its own
      break;
    case akFourWeeks:
      showGrid(FourWeeksGrid, 32, 62);
      datedCaption(s.caption, FBoardDate);
      break;
    default:
      break;
  }
}

void TAttendance::FormResize() {
  if (!FBoardKeyPressed || FLoading) return;
  TTHMain& host = *THMain;
  TEmployee& e = punch();
  host.LogEventQuiet("[ATTENDANCE] Resize Refresh");
  e.setBounds(left(), top(), width(), height());
  const int kind = viewKind();
  if (kind != akBoard && kind != akBoardWithId && kind != akAbsentees) return;
  LoadGuard loading(FLoading);
  const uint64_t showing = FShowings;
  const RetryNotice notice(*this, showing);
  // Repainting the punch screen may have closed the connection, and the screen query with it.
  if (!Screens.active()) host.RunQuery("ERR-A32", Screens, RunType::Reopen);
  if (superseded(showing) || !Screens.locate({"LOOKUP"}, {th::db::Value(FScreen)})) return;
  const AttendanceScreen s = currentScreen();
  searchingCaption(s);
  writeRoster(s);
  host.LogEventQuiet("[ATTENDANCE] Attendance Data Loading");
  host.RunQuery("ERR-A34.6", Roster, RunType::OpenFirst);
  if (superseded(showing)) return;
  host.LogEventQuiet("[ATTENDANCE] Attendance Data Loaded");
  DrawAttendance();
  datedCaption(s.caption, THMain->serverNow());
}

// ---- the way back

// The menu code one level above the view: a code of the attendance tier becomes "1", a daily
// summary keeps its two digits; the board opened without a supervisor sets the status text back.
void TAttendance::returnToPunchScreen(bool hideForm) {
  TEmployee& e = punch();
  // The showing is over from here: a load whose time comes while the menu repaints loads nothing.
  if (hideForm) {
    ++FShowings;
    LoadTimer.setEnabled(false);
  }
  const std::string code = supervisor::openedCode(e);
  if (code.size() >= 2) {
    std::string shorter = code;
    if (code[0] == '1') shorter = "1";
    else if (code[0] == '5') shorter = code.substr(0, 2);
    supervisor::menuTakesBack(e, shorter);
  } else {
    e.showStatus(punch::Status::Normal);
  }
  if (!hideForm) return;
  e.show();
  e.bringToFront();
  th::app().processMessages();
  hide();
}

void TAttendance::Button1Click() {
  if (!punchScreen()) return;  // the program is ending
  TEmployee& e = punch();
  supervisor::restartInactivity(e);
  returnToPunchScreen(false);
  e.bringToFront();
}
