// TAttendance: opening, loading, the grids' settings and the computed fields of its queries.
#include "supervisor/Attendance.h"

#include <chrono>
#include <cstdio>

#include "host/Host.h"
#include "platform/db/Sql.h"
#include "platform/sys/Text.h"
#include "punch/Employee.h"
#include "supervisor/MenuModel.h"
#include "supervisor/ViewSupport.h"

namespace {

constexpr th::Argb DarkNavy = th::argb(0, 0, 64);

// Works on the local calendar date rather than in 24-hour steps, so the time of day is kept; a
// negative count steps back across months and years once the date is normalised.
th::SystemTime addDays(th::SystemTime t, int days) {
  th::LocalTime lt = th::toLocal(t);
  lt.day += days;
  // fromLocal normalises the day of the month (mktime does).
  return th::fromLocal(lt);
}

}  // namespace

// Returns an empty vector for an inactive query; otherwise makes one RosterRow for each row in
// query order and rewinds to the first row, so later readers of the query start from the top.
std::vector<RosterRow> rosterRows(th::db::Query& q, th::SystemTime now) {
  std::vector<RosterRow> rows;
  if (!q.active()) return rows;
  // "yyyy-mm-dd" text sorts in date order, so the leave check below can compare plain strings.
  const std::string today = th::formatTime("yyyy-mm-dd", now);
  for (q.first(); !q.eof(); q.next()) {
    RosterRow r;
    r.employee = static_cast<int>(q.field("EMPLOYEE").asInteger());
    r.team = static_cast<int>(q.field("TEAM").asInteger());
    r.fullName = q.field("FullName").asString();
    r.name = th::text::trim(q.field("NAME").asString());
    r.teamName = th::text::trim(q.field("TEAMNAME").asString());
    r.ghName = th::text::trim(q.field("GHNAME").asString());
    r.modifier = q.field("MODIFIER").asString();
    r.leaveReason = th::text::trim(q.field("LEAVEREASON").asString());
    // An empty string, not "0", marks a worker without a path, so a path numbered 0 stays
    // distinguishable.
    r.path = q.field("PATH").isNull() ? "" : std::to_string(q.field("PATH").asInteger());
    r.started = !q.field("STARTING").isNull();
    r.startText = r.started ? th::formatTime("hh:nn", q.field("STARTING").asDateTime()) : "";
    // Both leave ends must be present; with either one null, onLeave stays false.
    if (!q.field("LEAVESTART").isNull() && !q.field("LEAVEEND").isNull()) {
      // Only the first 10 characters (the date part) take part, and both ends are inclusive: a
      // leave ending today still counts.
      const std::string from = q.field("LEAVESTART").asString().substr(0, 10);
      const std::string to = q.field("LEAVEEND").asString().substr(0, 10);
      r.onLeave = from <= today && today <= to;
    }
    rows.push_back(std::move(r));
  }
  q.first();
  return rows;
}

th::Form* Attendance = nullptr;

TAttendance* attendanceForm() { return supervisor::viewIn<TAttendance>(Attendance); }

// Example: "Caption;X21,22" gives the parameter "X21,22", the leading letter is dropped and
// "21,22" parses to {21, 22}; an empty remainder passes "" to intList.
std::vector<std::int64_t> dailySummaryPhases(const std::string& response, std::vector<std::string>* rejected) {
  const std::string rest = supervisor::splitResponse(response).parameter.value_or(response);
  return th::sql::intList(rest.empty() ? "" : rest.substr(1), rejected);
}

// Splits whole milliseconds into seconds and a zero-padded fraction: 1234 ms gives "1.234", 5 ms
// gives "0.005".
std::string elapsedSeconds(std::chrono::steady_clock::time_point since) {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - since).count();
  char buf[32];
  std::snprintf(buf, sizeof buf, "%lld.%03lld", static_cast<long long>(ms / 1000), static_cast<long long>(ms % 1000));
  return buf;
}

// Binds the form's named events to this object's methods, then hands the punch screen a hook that
// opens the board anonymously; the destructor undoes both.
TAttendance::TAttendance() : Form("Attendance") {
  supervisor::setUpView(*this, Attendance,
                        {{"Button1Click", th::NotifyHandler([this] { Button1Click(); })},
                         {"FormResize", th::NotifyHandler([this] { FormResize(); })},
                         {"Timer1Timer", th::NotifyHandler([this] { Timer1Timer(); })},
                         {"SDQuery2CalcFields", th::NotifyHandler([this] { SDQuery2CalcFields(); })},
                         {"SDQuery6CalcFields", th::NotifyHandler([this] { SDQuery6CalcFields(); })},
                         {"SDQuery8CalcFields", th::NotifyHandler([this] { SDQuery8CalcFields(); })}});
  if (TEmployee* e = punchScreen()) e->Supervisor.openAttendanceBoard = [this] { OpenAnonymous(); };

}

TAttendance::~TAttendance() {
  // The hook is cleared before the view ends, so the punch screen cannot call into a form being
  // destroyed.
  if (TEmployee* e = punchScreen()) e->Supervisor.openAttendanceBoard = nullptr;
  supervisor::endView(*this, Attendance);
}

TEmployee& TAttendance::punch() const { return punchScreenFor("attendance board"); }

// Saves the current global FrontRetryNotice and FrontLoadLeft and installs this load's own; the
// destructor puts the saved ones back, so nested notices stack and unwind in order.
TAttendance::RetryNotice::RetryNotice(TAttendance& a, uint64_t showing)
    : was(FrontRetryNotice), wasLeft(FrontLoadLeft) {
  // Capturing a copy of the shared pointer keeps the saved caption alive in the lambda,
  // independent of where the RetryNotice object lives.
  FrontRetryNotice = [&a, showing, covered = covered](int left) {
    if (a.superseded(showing)) return;
    // A count of 0 means the statement has run. The covered text comes back through
    // showCaptionBar, so FCaptionBarText stays in step; without an earlier countdown there is
    // nothing to restore.
    if (left == 0) {
      if (*covered) a.showCaptionBar(**covered);
      covered->reset();
    } else {
      // Only the first countdown tick saves the caption; later ticks would otherwise save the
      // countdown text itself. Example: left 3 shows "ERR-01: Retrying Connection... 3".
      if (!*covered) *covered = a.FCaptionBarText;
      a.CaptionBar.setCaption("ERR-01: Retrying Connection... " + std::to_string(left));
    }
    a.CaptionBar.invalidate();
  };
  // Tells the runner to give up waiting only when asked from the same message-loop depth as at
  // construction and the showing is over; a wait in a nested loop is not cut short.
  FrontLoadLeft = [&a, showing, depth = th::app().loopDepth()](int callDepth) {
    return callDepth == depth && a.superseded(showing);
  };
}

// Runs on every exit, including the early returns after superseded, so the globals never keep a
// lambda that refers to this load.
TAttendance::RetryNotice::~RetryNotice() {
  FrontRetryNotice = was;
  FrontLoadLeft = wasLeft;
}

// The kind lives in the punch screen's txtStatus tag, written by OpenFromMenu and OpenAnonymous
// before show.
int TAttendance::viewKind() const { return punch().txtStatus.tag(); }

void TAttendance::restartBoardInactivity() {
  th::Timer& t = punch().TimerInactivity;
  // Disabling before setting the interval and enabling again is how this code restarts a timer, as
  // with TimerCheckin and LoadTimer below.
  t.setEnabled(false);
  t.setInterval(90000);
  t.setEnabled(true);
}

// ---- opening

void TAttendance::OpenFromMenu(int kind, const std::string& itemResponse) {
  TEmployee& e = punch();
  HelpUp.setVisible(false);
  HelpDown.setVisible(false);
  // The scroll hints only matter for the three grid views.
  const bool scrolls = kind == akCertifications || kind == akFourWeeks || kind == akDailySummary;
  HelpScrollUp.setVisible(scrolls);
  HelpScrollDown.setVisible(scrolls);
  if (kind == akDailySummary) {
    const supervisor::ItemText text = supervisor::splitResponse(itemResponse);
    // An item without ";" has no caption: all of it is the phase list.
    const std::string item = text.parameter ? text.caption : std::string();
    // Kept so the caption can be rebuilt for another day while the summary is on show.
    FSummaryTitle = "Daily Summary     " + item + "     ";
    showCaptionBar(FSummaryTitle + th::formatTime(AttendanceDateFormat, THMain->serverNow()));
    // The server's clock, not the terminal's, decides which day both summary queries read.
    const std::string today = th::sql::date(THMain->serverNow());
    DayActivities.setLine(DayActivities_Date, today);
    DayWorkers.setLine(DayWorkers_Date, today);
    // The item's phase list ("X21,22") reaches the statement only as numbers.
    std::vector<std::string> rejected;
    const std::vector<std::int64_t> phases = dailySummaryPhases(itemResponse, &rejected);
    for (const auto& bad : rejected) THMain->LogEventQuiet("[ATTENDANCE] Phase Left Out: " + bad);
    // Only parsed numbers are joined into the parenthesised IN list, the same text for both
    // queries.
    const std::string list = "(" + th::sql::list(phases) + ")";
    DayActivities.setLine(DayActivities_Phases, list);
    DayWorkers.setLine(DayWorkers_Phases, list);
    HelpPrior.setCaption("View Prior Date");
    HelpNext.setCaption("View Next Date");
    HelpPrior.setVisible(true);
    HelpNext.setVisible(true);
  } else if (e.FMayBrowseAttendance == 0) {
    HelpPrior.setVisible(false);
    HelpNext.setVisible(false);
  } else {
    HelpPrior.setCaption(THMain->txt(Txt::ViewPriorAttendanceScreen));
    HelpNext.setCaption(THMain->txt(Txt::ViewNextAttendanceScreen));
    HelpPrior.setVisible(true);
    HelpNext.setVisible(true);
  }
  e.txtStatus.setTag(kind);
  if (kind == akBoard) {
    // The crew board is counted as a terminal action too, and the check-in waits its full interval.
    const th::SystemTime now = th::clock().now();
    // Logs the seconds since TransactionStart, then starts the next interval from now.
    THMain->LogAccess("CLOCK", "Attendance Summary",
                      std::chrono::duration_cast<std::chrono::seconds>(now - TransactionStart).count());
    TransactionStart = now;
    e.TimerCheckin.setEnabled(false);
    e.TimerCheckin.setEnabled(true);
  }
  show();
}

void TAttendance::OpenAnonymous() {
  TEmployee& e = punch();
  // Unlike the menu path, prior/next are always offered here, whatever FMayBrowseAttendance holds.
  for (th::Label* l : {&HelpUp, &HelpScrollUp, &HelpDown, &HelpScrollDown}) l->setVisible(false);
  HelpPrior.setCaption(THMain->txt(Txt::ViewPriorAttendanceScreen));
  HelpNext.setCaption(THMain->txt(Txt::ViewNextAttendanceScreen));
  HelpPrior.setVisible(true);
  HelpNext.setVisible(true);
  e.txtStatus.setTag(akBoard);
  show();
}

// ---- creation and show

void TAttendance::FormCreate() {
  // Lets the form see keys before its controls do.
  setKeyPreview(true);
  FBoardKeyPressed = false;
  th::Grid* grids[] = {&CertificationGrid, &FourWeeksGrid, &DailySummaryGrid};
  for (int i = 0; i < 3; ++i) {
    // Parks each grid off-screen at y 1024, 2048 and 3072; showGrid parks the unused ones the same
    // way.
    grids[i]->setBounds(4, 1024 * (i + 1), grids[i]->width(), grids[i]->height());
    grids[i]->setVisible(false);
  }
  // Creates PoolSize labels named prefix plus index. The form owns each one through addComponent,
  // with BoardPanel as parent; the arrays keep raw pointers.
  auto makePool = [this](std::array<th::Label*, PoolSize>& pool, const char* prefix, th::Argb color) {
    for (int i = 0; i < PoolSize; ++i) {
      auto l = std::make_unique<th::Label>(std::string(prefix) + std::to_string(i), this);
      l->setVisible(false);
      th::Font f;
      f.name = "Arial Narrow";
      f.size = 9;
      f.color = th::clWhite;
      l->setFont(f);
      l->setColor(color);
      l->setLayout(th::VAlign::Center);
      // The pointer is taken before the move, since l is empty afterwards.
      pool[static_cast<size_t>(i)] = l.get();
      addComponent(std::move(l), &BoardPanel);
    }
  };
  makePool(BoardFrameLabels, "BoardFrame", th::clGray);
  makePool(BoardNameLabels, "BoardName", th::clBlack);
  makePool(BoardActivityLabels, "BoardActivity", th::clBlack);
  makePool(BoardPathLabels, "BoardPath", th::clBlack);
  makePool(BoardTimeLabels, "BoardTime", th::clBlack);

  // Cells and rows the grids show through the form's own rules.
  for (int n = 1; n <= 50; ++n)
    CertificationGrid.column("cxGrid1DBTableView1Column" + std::to_string(n)).displayText = certificationCellText;
  // 35 day columns match the Date01 to Date35 fields of SDQuery6CalcFields.
  for (int k = 1; k <= 35; ++k)
    FourWeeksGrid.column("cxGridDBTableView1Column" + std::to_string(k)).displayText = dayCellText;
  // The summary blanks exact "0.00" texts in every numeric column except hours worked; name
  // columns and separators keep their text.
  auto blankZero = [](const std::string& t) { return t == "0.00" ? std::string() : t; };
  for (auto& c : DailySummaryGrid.columns())
    if (!c.separator && c.field != "HOURSWORKED" && c.field != "FULLNAME" && c.field != "TEAMNAME")
      c.displayText = blankZero;
  // Colours a row by its trimmed activity NAME; "Not Present" is the roster SQL's COALESCE default
  // for workers without a punch today.
  auto brush = [](const th::Grid& g, int row) -> std::optional<th::Argb> {
    const th::GridValue v = g.value(row, "NAME");
    const std::string name = th::text::trim(v.text);
    if (name == "Punch Out" || name == "Out Punch") return DarkNavy;
    if (name == "Not Present") return th::clBlack;
    return std::nullopt;
  };
  CertificationGrid.rowBrush = brush;
  FourWeeksGrid.rowBrush = brush;

  // All eight queries are pointed at the host's database.
  supervisor::useDatabase({&Screens, &Roster, &StationRow, &CertificationNames, &CertificationStates, &DailyHours,
                           &DayActivities, &DayWorkers},
                          THMain->FDatabaseName);
}

void TAttendance::FormShow() {
  TEmployee& e = punch();
  // Bumping FShowings voids every wait begun for an earlier showing (see superseded).
  ++FShowings;
  FBoardKeyPressed = false;
  DEBUGPanel.setVisible(e.DEBUGPanel.visible());
  supervisor::coverPunchScreen(*this, e);
  for (th::Control* c : std::initializer_list<th::Control*>{&BoardPanel, &SummaryHeadings, &CertificationGrid, &FourWeeksGrid,
                                                            &DailySummaryGrid, &HelpPanel})
    c->setVisible(false);
  // The daily summary keeps the caption OpenFromMenu already set.
  if (viewKind() != akDailySummary) showCaptionBar("");
  // The caption bar and legend take 25 px at the top and bottom; showGrid sizes the grids to fit
  // between them.
  CaptionBar.setBounds(0, 0, width(), 25);
  CaptionBar.setVisible(true);
  Legend.setCaption("");
  Legend.setBounds(0, height() - 25, width(), 25);
  Legend.setVisible(true);
  // The load comes 250 ms after this showing, never at the time an earlier one asked for.
  FLoadFor = FShowings;
  LoadTimer.setEnabled(false);
  LoadTimer.setEnabled(true);
  // Lets the form paint before the timer's load begins.
  th::app().processMessages();
}

void TAttendance::Timer1Timer() {
  // One shot: disabled first so it cannot fire again during the load.
  LoadTimer.setEnabled(false);
  th::app().processMessages();
  // Left before its time came (a return key, the punch screen's reset), or shown again since:
  // nothing to load for.
  if (superseded(FLoadFor)) return;
  FormShow2();
}

// The screen query's current row: after a step to the last row the query stands at its end, still
// on that row.
AttendanceScreen TAttendance::currentScreen() const {
  return parseAttendanceScreen(Screens.active() && Screens.recordCount() > 0 ? Screens.field("RESPONSE").asString() : "");
}

void TAttendance::showCaptionBar(const std::string& text) {
  // Kept as a value so RetryNotice can save what the countdown covers.
  FCaptionBarText = text;
  CaptionBar.setCaption(text);
}

void TAttendance::datedCaption(const std::string& caption, th::SystemTime when) {
  showCaptionBar(caption + "     " + th::formatTime(AttendanceDateFormat, when));
}

void TAttendance::searchingCaption(const AttendanceScreen& s) {
  // Trimming keeps an empty caption from leading with spaces.
  showCaptionBar(th::text::trim(s.caption + "     (Searching...)") + "     " +
                 th::formatTime(AttendanceDateFormat, THMain->serverNow()));
  // Reads LOOKUP from Screens' current row, so this must run while Screens stands on the located
  // screen.
  FScreen = static_cast<int>(Screens.field("LOOKUP").asInteger());
}

void TAttendance::writeRoster(const AttendanceScreen& s) {
  std::vector<std::string> rejected;
  // Only whole numbers reach the IN list; anything else is logged and left out.
  const std::string teams = teamListSql(s.teams, &rejected);
  for (const auto& bad : rejected) THMain->LogEventQuiet("[ATTENDANCE] Team Left Out: " + bad);
  FBoardTeams = s.teams;
  FBoardCaption = s.caption;
  // The screen's own caption names what it groups by.
  const bool shift = th::text::upper(s.caption).find("SHIFT") != std::string::npos;
  const std::string groupColumn = shift ? "KWX2.EMPLOYEESHIFT_V_CURRENT.SHIFT" : "KWX2.EMPLOYEETEAM_V_CURRENT.TEAM";
  const std::string longName = shift ? "KWX2.SHIFT.LONGNAME" : "KWX2.TEAM.LONGNAME";
  // 18 lines, 0 to 17, with the team list at index 9 (Roster_TeamList). The inner query keeps a
  // worker's rows with no start today, or with today's latest STARTING; the outer query folds them
  // to one row per worker.
  const std::vector<std::string> lines = {
      std::string("SELECT EMPLOYEE,FIRSTNAME,LASTNAME,MAX(ACTIVITY) ACTIVITY,COALESCE(MAX(NAME),'Not Present') NAME,"
                  "MAX(PATH) PATH,MAX(STARTING) STARTING,") +
          (shift ? "MAX(SHIFT) TEAM" : "MAX(TEAM) TEAM") +
          ",MAX(TEAMNAME) TEAMNAME, GHNAME,MODIFIER,leavestart,leaveend,leavereason",
      "FROM ( SELECT KWX2.EMPLOYEE.EMPLOYEE,FIRSTNAME,LASTNAME,KWX2.ACTIVITY.ACTIVITY,KWX2.ACTIVITY.NAME,PATH,STARTING,",
      groupColumn + "," + longName +
          " TEAMNAME, MAX(KWX2.PHASE.SHORTNAME) GHNAME, KWX2.WORKDATA.MODIFIER,leavestart,leaveend,leavereason",
      "FROM (((((KWX2.EMPLOYEE LEFT OUTER JOIN KWX2.WORKDATA ON (KWX2.EMPLOYEE.EMPLOYEE=KWX2.WORKDATA.EMPLOYEE AND "
      "STARTDATE=CURRENT DATE))",
      "LEFT OUTER JOIN KWX2.ACTIVITY ON (KWX2.WORKDATA.ACTIVITY=KWX2.ACTIVITY.ACTIVITY)))",
      shift ? "LEFT OUTER JOIN KWX2.EMPLOYEESHIFT_V_CURRENT ON KWX2.EMPLOYEE.EMPLOYEE=KWX2.EMPLOYEESHIFT_V_CURRENT.EMPLOYEE)"
            : "LEFT OUTER JOIN KWX2.EMPLOYEETEAM_V_CURRENT ON KWX2.EMPLOYEE.EMPLOYEE=KWX2.EMPLOYEETEAM_V_CURRENT.EMPLOYEE)",
      shift ? "LEFT OUTER JOIN KWX2.SHIFT ON KWX2.EMPLOYEESHIFT_V_CURRENT.SHIFT = KWX2.SHIFT.SHIFT)"
            : "LEFT OUTER JOIN KWX2.TEAM ON KWX2.EMPLOYEETEAM_V_CURRENT.TEAM = KWX2.TEAM.TEAM)",
      "LEFT OUTER JOIN KWX2.PHASE ON KWX2.WORKDATA.PHASE = KWX2.PHASE.PHASE",
      "WHERE KWX2.EMPLOYEE.STATUS=1 AND " + groupColumn + " IN (",
      teams,
      ") GROUP BY KWX2.EMPLOYEE.EMPLOYEE,FIRSTNAME,LASTNAME,KWX2.ACTIVITY.ACTIVITY,KWX2.ACTIVITY.NAME,PATH,STARTING," +
          groupColumn + "," + longName + ",kwx2.workdata.modifier,leavestart,leaveend,leavereason",
      "HAVING (STARTING IS NULL) OR STARTING=(SELECT MAX(STARTING)",
      "FROM KWX2.WORKDATA WD",
      "WHERE STARTDATE=CURRENT DATE",
      "AND WD.EMPLOYEE= KWX2.EMPLOYEE.EMPLOYEE)",
      ") AS DATA",
      "GROUP BY LASTNAME,FIRSTNAME,EMPLOYEE,GHNAME,modifier,leavestart,leaveend,leavereason",
      "ORDER BY TEAMNAME,LASTNAME,FIRSTNAME"};
  for (size_t i = 0; i < lines.size(); ++i) Roster.setLine(i, lines[i]);
}

void TAttendance::showGrid(th::Grid& g, int top, int heightLess) {
  th::Grid* all[] = {&CertificationGrid, &FourWeeksGrid, &DailySummaryGrid};
  for (int i = 0; i < 3; ++i)
    if (all[i] != &g) {
      all[i]->setBounds(4, 1024 * (i + 1), all[i]->width(), all[i]->height());
      all[i]->setVisible(false);
    }
  // Both callers leave 30 px below the grid: top 32 with 62 less, or top 59 with 89 less, ends at
  // height-30, just above the 25-px legend.
  g.setBounds(0, top, width(), height() - heightLess);
  g.setVisible(true);
  g.invalidate();
}

void TAttendance::FormShow2() {
  TTHMain& host = *THMain;
  TEmployee& e = punch();
  // Restored on every return, including the early ones.
  LoadGuard loading(FLoading);
  host.LogEventQuiet("[ATTENDANCE] FormShow Started");
  const auto started = std::chrono::steady_clock::now();
  FBoardKeyPressed = false;
  e.hide();

  // Written into StationRow before it runs, so the lookup uses that station.
  const std::string station = attendanceStation();
  StationRow.setLine(StationRow_Station, station);
  const uint64_t showing = FShowings;
  // Created before the first statement, so retries of both queries show the countdown.
  const RetryNotice notice(*this, showing);
  host.RunQuery("ERR-A32", Screens, RunType::OpenFirst);
  host.RunQuery("ERR-A33", StationRow, RunType::OpenFirst);
  if (superseded(showing)) return;
  // Resets the team list, so a roster left from an earlier screen does not carry over when no
  // screen is found.
  Roster.setLine(Roster_TeamList, "-1");

  long long first = 0;
  // False when StationRow has no row or its RESPONSE is not a whole number; that number is the
  // LOOKUP of the screen to show.
  const bool haveStation = !StationRow.eof() && th::text::toWholeNumber(StationRow.field("RESPONSE").asString(), first);
  if (!haveStation) host.LogEventQuiet("[ATTENDANCE] No Attendance Screen For Station " + station);
  // Every kind, the daily summary too, loads only when the station's screen is found.
  if (haveStation && Screens.locate({"LOOKUP"}, {th::db::Value(first)})) {
    const AttendanceScreen s = currentScreen();
    switch (viewKind()) {
      case akBoard:
      case akBoardWithId:
      case akAbsentees: loadBoard(s); break;
      case akCertifications: loadCertifications(s); break;
      case akFourWeeks: loadFourWeeks(s); break;
      case akDailySummary: loadDailySummary(); break;
      default: break;
    }
  }
  th::app().processMessages();
  host.LogEventQuiet("[ATTENDANCE] FormShow Finished: " + elapsedSeconds(started));
}

// The supervisor's own station when he has one, else this terminal's.
std::string TAttendance::attendanceStation() const {
  TEmployee& e = punch();
  std::string station = THMain->clockSql();
  // Menu codes such as "11" are longer than one character; the anonymous path has no code and
  // keeps the terminal's station.
  if (supervisor::openedCode(e).size() > 1) {
    th::db::Query& worker = e.WorkerRow;
    if (auto f = worker.findField("DEFAULTSTATION"); f && !worker.eof()) {
      const std::string s = th::text::trim(f->asString());
      // Example: " 042 " trims to "042" and becomes the integer 42; any other length or a
      // non-digit keeps the default.
      if (s.size() == 3 && th::sql::isDigits(s)) station = th::sql::integer(std::stoll(s));
    }
  }
  return station;
}

void TAttendance::loadBoard(const AttendanceScreen& s) {
  TTHMain& host = *THMain;
  searchingCaption(s);
  writeRoster(s);
  host.LogEventQuiet("[ATTENDANCE] Attendance Screen Data Loading");
  const auto query = std::chrono::steady_clock::now();
  const uint64_t showing = FShowings;
  const RetryNotice notice(*this, showing);
  // Runs after writeRoster so the statement carries this screen's team list.
  host.RunQuery("ERR-A34.1", Roster, RunType::OpenFirst);
  if (superseded(showing)) return;
  host.LogEventQuiet("[ATTENDANCE] Attendance Screen Data Loaded: " + elapsedSeconds(query));
  DrawAttendance();
  datedCaption(s.caption, THMain->serverNow());
  BoardPanel.setVisible(true);
  th::app().processMessages();
}

void TAttendance::loadCertifications(const AttendanceScreen& s) {
  TTHMain& host = *THMain;
  const uint64_t showing = FShowings;
  const RetryNotice notice(*this, showing);
  searchingCaption(s);
  Legend.setCaption(
      "Y = Certification Is Current         N = Certification Has Lapsed         E = Certification Expires Within "
      "30 Days          Blank = Certification Never Held");
  writeRoster(s);
  host.LogEventQuiet("[ATTENDANCE] Attendance Data Loading");
  host.RunQuery("ERR-A34.2", Roster, RunType::OpenFirst);
  if (superseded(showing)) return;
  host.LogEventQuiet("[ATTENDANCE] Attendance Data Loaded");
  host.RunQuery("ERR-A35", CertificationStates, RunType::OpenFirst);
  if (superseded(showing)) return;
  host.RunQuery("ERR-A36", CertificationNames, RunType::OpenFirst);
  if (superseded(showing)) return;
  // SORTORDER values outside 1 to 50 name no column and are skipped.
  for (CertificationNames.first(); !CertificationNames.eof(); CertificationNames.next()) {
    const auto n = CertificationNames.field("SORTORDER").asInteger();
    if (n >= 1 && n <= 50)
      CertificationGrid.setCaption("cxGrid1DBTableView1Column" + std::to_string(n),
                                   CertificationNames.field("RESPONSE").asString());
  }
  showGrid(CertificationGrid, 32, 62);
  showCaptionBar(s.caption);
}

void TAttendance::loadFourWeeks(const AttendanceScreen& s) {
  TTHMain& host = *THMain;
  const uint64_t showing = FShowings;
  const RetryNotice notice(*this, showing);
  searchingCaption(s);
  Legend.setCaption("Y = Non-Tracked Worker Present");
  writeRoster(s);
  host.LogEventQuiet("[ATTENDANCE] Attendance Data Loading");
  host.RunQuery("ERR-A34.3", Roster, RunType::OpenFirst);
  if (superseded(showing)) return;
  host.LogEventQuiet("[ATTENDANCE] Attendance Data Loaded");
  // Read afresh on every load: the day columns count back from today.
  DailyHours.close();
  host.RunQuery("ERR-A38", DailyHours, RunType::OpenFirst);
  if (superseded(showing)) return;
  const th::SystemTime now = THMain->serverNow();
  // With dayOfWeek 0 for Sunday, this steps back 28 + dayOfWeek days: from a Wednesday (3), 31
  // days back to a Sunday. Column 1 is that Sunday, today is column 32 and the 35 columns end on
  // this week's Saturday.
  FBoardDate = addDays(now, -(27 + th::toLocal(now).dayOfWeek + 1));
  for (int k = 1; k <= 35; ++k)
    FourWeeksGrid.setCaption("cxGridDBTableView1Column" + std::to_string(k),
                             th::formatTime("mmm-dd (ddd)", addDays(FBoardDate, k - 1)));
  showGrid(FourWeeksGrid, 32, 62);
  showCaptionBar(s.caption);
}

void TAttendance::loadDailySummary() {
  TTHMain& host = *THMain;
  FBoardDate = THMain->serverNow();
  Legend.setCaption("");
  Legend.setVisible(false);
  const uint64_t showing = FShowings;
  const RetryNotice notice(*this, showing);
  // DayActivities must run first: fillDailySummary writes its activities into DayWorkers before
  // DayWorkers runs.
  host.RunQuery("ERR-A40", DayActivities, RunType::OpenFirst);
  if (superseded(showing)) return;
  fillDailySummary();
  host.RunQuery("ERR-A41", DayWorkers, RunType::OpenFirst);
  if (superseded(showing)) return;
  showGrid(DailySummaryGrid, 59, 89);
  SummaryHeadings.setVisible(true);
}

void TAttendance::fillDailySummary() {
  for (int k = 1; k <= 5; ++k) {
    long long activity = -1;
    std::string heading = "N/A";
    if (!DayActivities.eof()) {
      activity = DayActivities.field("ACTIVITY").asInteger();
      heading = std::to_string(activity) + "-" + th::text::trim(DayActivities.field("NAME").asString());
      DayActivities.next();
    }
    const std::string n = th::sql::integer(activity);
    DayWorkers.setLine(DayWorkers_Hours(k), n);
    DayWorkers.setLine(DayWorkers_Paths(k), n);
    DayWorkers.setLine(DayWorkers_Plants(k), n);
    ActivityHeadings[static_cast<size_t>(k - 1)]->setCaption(heading);
  }
}

// ---- computed fields

void TAttendance::SDQuery2CalcFields() {
  const std::string last = Roster.field("LASTNAME").asString(), first = Roster.field("FIRSTNAME").asString();
  // Any kind but the plain board (0) shows the worker number: " <EMPLOYEE> LAST,FIRST", while kind
  // 0 gives " LAST,FIRST".
  const std::string id = viewKind() > 0 ? " " + std::to_string(Roster.field("EMPLOYEE").asInteger()) : std::string();
  Roster.setCalculated("FullName", id + " " + last + "," + first);
}

void TAttendance::SDQuery6CalcFields() {
  // Untracked workers' hours are negated, and become 0 under the menu code "15".
  double f = DailyHours.field("WORKERTRACKED").asInteger() != 0 ? 1 : -1;
  if (f < 0 && supervisor::openedCode(punch()) == "15") f = 0;
  const int d = th::toLocal(THMain->serverNow()).dayOfWeek + 1;  // 1 Sunday .. 7 Saturday
  for (int k = 1; k <= 35; ++k) {
    // j counts days before today: on a Wednesday d is 4, column 32 reads HOURS00 (today) and
    // column 1 reads HOURS31. Later columns (j < 0) show 0.
    const int j = 27 + d - (k - 1);
    char hours[16], date[16];
    std::snprintf(hours, sizeof hours, "HOURS%02d", j < 0 ? 0 : j);
    std::snprintf(date, sizeof date, "Date%02d", k);
    const double v = j >= 0 && j <= 35 ? f * DailyHours.field(hours).asFloat() : 0.0;
    // Turns a -0.0 from a negated zero into 0.0, so the cell text is exactly "0.00", the text
    // dayCellText handles.
    DailyHours.setCalculated(date, v == 0 ? 0.0 : v);
  }
}

void TAttendance::SDQuery8CalcFields() {
  th::db::Query& q = DayWorkers;
  q.setCalculated("FULLNAME", std::to_string(q.field("EMPLOYEE").asInteger()) + " " + q.field("LASTNAME").asString() +
                                  "," + q.field("FIRSTNAME").asString());
  double parts = 0;
  // ACTIVITY1 to ACTIVITY6 are summed; whatever of HOURSWORKED they leave goes to ACTIVITYOTHER.
  for (int k = 1; k <= 6; ++k) parts += q.field("ACTIVITY" + std::to_string(k)).asFloat();
  q.setCalculated("ACTIVITYOTHER", q.field("HOURSWORKED").asFloat() - parts);
  for (int k = 1; k <= 5; ++k) {
    const double plants = q.field("PLANTS" + std::to_string(k)).asFloat();
    const double hours = q.field("ACTIVITY" + std::to_string(k)).asFloat();
    // Minutes per 100 plants: 2 hours over 400 plants gives 2*60*100/400 = 30. Zero plants gives 0
    // instead of dividing.
    q.setCalculated("mp100p" + std::to_string(k), plants != 0 ? hours * 60 * 100 / plants : 0.0);
  }
}
