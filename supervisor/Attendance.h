#pragma once
// TAttendance: the day's attendance in six views: a team board (with or without worker numbers,
// or only the absentees), a certification grid, a 35-day hours grid and the daily summary of the
// day's five largest activities. The opener writes the view kind into the punch screen's txtStatus
// tag and shows the form; the load runs from a one-shot timer once the form has appeared.
#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/db/Query.h"
#include "platform/ui/Form.h"
#include "platform/ui/Grid.h"
#include "platform/ui/Timer.h"

class TEmployee;

// The date the caption bar shows; with three-letter names it is 17 characters long.
inline constexpr const char* AttendanceDateFormat = "yyyy-mmm-dd (ddd)";
// Seconds and milliseconds since a moment, "s.zzz", as the load and draw log lines write them.
std::string elapsedSeconds(std::chrono::steady_clock::time_point since);

enum AttendanceKind { akBoard = 0, akBoardWithId = 1, akCertifications = 2, akAbsentees = 3, akFourWeeks = 4, akDailySummary = 5 };

// One attendance screen of the configuration: "team list:caption".
struct AttendanceScreen {
  std::string teams;    // the layout program of the board, as configured ("-1" when empty)
  std::string caption;  // at most 100 characters, trimmed
};
AttendanceScreen parseAttendanceScreen(const std::string& response);
// The team numbers of a team list as they may stand in the roster's IN list: each element read as a
// decimal number and truncated; an element that is no number is left out (and named in *rejected).
// "-1" when nothing is left.
std::string teamListSql(const std::string& teams, std::vector<std::string>* rejected = nullptr);

// --- the team board's layout, from the roster rows

struct RosterRow {
  int employee = 0, team = 0;
  std::string fullName, name, teamName, ghName, modifier, leaveReason;
  std::string path;        // as text, "" when the worker has no path
  bool started = false;    // a punch today
  std::string startText;   // STARTING as "HH:nn"
  bool onLeave = false;    // today lies within the leave
};

struct BoardRow {
  bool heading = false;
  bool hidden = false;
  int x = 0, y = 0;
  std::string name, activity, path, time;
  int back = 0;  // colour of the row (ARGB)
  bool leave = false;
};

struct BoardLayout {
  std::vector<BoardRow> rows;  // at most 200
  int colW = 0, m = 0;
  int expected = 0, present = 0;
  std::string totals;  // the totals line
};

// The open roster's rows (the query stays open, on its first row).
std::vector<RosterRow> rosterRows(th::db::Query& roster, th::SystemTime now);

// Lays a team board out as the roster's screen says: `teams` the screen's team list, kind 0, 1 or 3,
// the panel's client width and the form's client height.
BoardLayout layoutBoard(const std::vector<RosterRow>& roster, const std::string& teams, int kind, int panelWidth,
                        int clientHeight);

// The text a day cell of the 35-day grid shows for its "0.00" text; a certification cell for its value.
std::string dayCellText(const std::string& text);
std::string certificationCellText(const std::string& text);

// The form while it is made: its slot among the forms in front of the punch screen (host/Host.h).
extern th::Form* Attendance;

class TAttendance : public th::Form {
 public:
  TAttendance();
  ~TAttendance() override;

  // The supervisor menu's way in, after its access row, repaint, command box and tone: kinds 0 to 4
  // for the codes "11" to "16", kind 5 for a daily-summary item with that item's RESPONSE
  // ("caption;Xphases").
  void OpenFromMenu(int kind, const std::string& itemResponse = "");
  // The idle punch screen's "/" key, once it has checked the terminal's attendance option and set
  // the menu code (empty) and whether the screens may be cycled.
  void OpenAnonymous();

  // --- form events
  void FormCreate();
  void FormShow();
  void FormShow2();
  void Timer1Timer();
  void FormKeyDown(uint16_t& key, th::ShiftState shift);
  void Button1Click();
  void FormResize();
  void DrawAttendance();
  void SDQuery2CalcFields();
  void SDQuery6CalcFields();
  void SDQuery8CalcFields();

  int viewKind() const;
  bool loading() const { return FLoading; }
  th::SystemTime boardDate() const { return FBoardDate; }
  int screenShown() const { return FScreen; }
  // The label pools of the board: index i of each forms row i.
  static constexpr int PoolSize = 200;
  std::array<th::Label*, PoolSize> BoardNameLabels{}, BoardActivityLabels{}, BoardPathLabels{}, BoardTimeLabels{},
      BoardFrameLabels{};

  // --- components
  th::Label& CaptionBar = component<th::Label>("cxLabel1");
  th::Label& Legend = component<th::Label>("cxLabel2");      // legend or totals
  th::Panel& BoardPanel = component<th::Panel>("Panel1");    // team board
  th::Panel& SummaryHeadings = component<th::Panel>("Panel2");  // activity headings of the daily summary
  std::array<th::Label*, 5> ActivityHeadings{&component<th::Label>("cxLabel8"), &component<th::Label>("cxLabel9"),
                                              &component<th::Label>("cxLabel10"), &component<th::Label>("cxLabel12"),
                                              &component<th::Label>("cxLabel13")};
  th::Grid& CertificationGrid = component<th::Grid>("cxGrid1");
  th::Grid& FourWeeksGrid = component<th::Grid>("cxGrid2");
  th::Grid& DailySummaryGrid = component<th::Grid>("cxGrid3");
  th::Panel& HelpPanel = component<th::Panel>("HelpPanel");
  th::Label& HelpUp = component<th::Label>("cxLabel52");
  th::Label& HelpScrollUp = component<th::Label>("cxLabel53");
  th::Label& HelpNext = component<th::Label>("cxLabel56");
  th::Label& HelpPrior = component<th::Label>("cxLabel58");
  th::Label& HelpDown = component<th::Label>("cxLabel60");
  th::Label& HelpScrollDown = component<th::Label>("cxLabel61");
  th::Panel& DEBUGPanel = component<th::Panel>("DEBUGPanel");
  th::Memo& KeyLog = component<th::Memo>("Memo1");        // the keys, while DEBUGPanel shows
  th::Timer& LoadTimer = component<th::Timer>("Timer1");  // one shot: the load once the form has appeared

  th::db::Query& Screens = component<th::db::Query>("SDQuery1");
  th::db::Query& Roster = component<th::db::Query>("SDQuery2");
  th::db::Query& StationRow = component<th::db::Query>("SDQuery3");
  th::db::Query& CertificationNames = component<th::db::Query>("SDQuery4");
  th::db::Query& CertificationStates = component<th::db::Query>("SDQuery5");
  th::db::Query& DailyHours = component<th::db::Query>("SDQuery6");
  th::db::Query& DayActivities = component<th::db::Query>("SDQuery7");
  th::db::Query& DayWorkers = component<th::db::Query>("SDQuery8");

  // Lines the code writes.
  static constexpr int StationRow_Station = 3;
  static constexpr int Roster_TeamList = 9;
  static constexpr int DayActivities_Date = 4, DayActivities_Phases = 6;
  static constexpr int DayWorkers_Date = 50, DayWorkers_Phases = 52;
  // The k-th activity (1 to 5) of the daily summary stands on three lines of DayWorkers.
  static int DayWorkers_Hours(int k) { return 3 * k - 1; }
  static int DayWorkers_Paths(int k) { return 3 * k + 15; }
  static int DayWorkers_Plants(int k) { return 3 * k + 30; }

 private:
  TEmployee& punch() const;
  // The punch screen's inactivity timer started again at the boards' 90 seconds.
  void restartBoardInactivity();
  // The screen SDQuery1 stands on, its team list and caption.
  AttendanceScreen currentScreen() const;
  // Roster lines 0 to 17 for the screen on show (team or shift form by the caption bar).
  void writeRoster(const AttendanceScreen& s);
  // The station whose attendance screen opens: the supervisor's own when he has one, else this terminal's.
  std::string attendanceStation() const;
  // The loads of FormShow2, one per kind of view.
  void loadBoard(const AttendanceScreen& s);
  void loadCertifications(const AttendanceScreen& s);
  void loadFourWeeks(const AttendanceScreen& s);
  void loadDailySummary();
  void searchingCaption(const AttendanceScreen& s);
  void datedCaption(const std::string& caption, th::SystemTime when);
  // The caption bar's text, kept as a value: what a retry's countdown covers and puts back.
  void showCaptionBar(const std::string& text);
  void fillDailySummary();
  // DrawAttendance's rows, each in its slot of the label pools.
  void placeHeadingRow(size_t i, const BoardRow& r, int m, const std::string& caption);
  void placeWorkerRow(size_t i, const BoardRow& r, int m);
  void showGrid(th::Grid& g, int top, int heightLess);
  void stepScreen(bool next);
  void stepDate(bool next);
  void returnToPunchScreen(bool repaintStatus);
  bool moveGridFocus(int delta);

  // Marks a load running; keys and resizes that come meanwhile start no other. A load that runs
  // inside another one's wait (the form opened again) leaves the mark as it found it.
  struct LoadGuard {
    bool& flag;
    bool was;
    explicit LoadGuard(bool& f) : flag(f), was(f) { flag = true; }
    ~LoadGuard() { flag = was; }
  };
  // A step that waited for the database, or the load its timer brings, is void when the form was
  // hidden or shown again meanwhile, or its way back has begun.
  bool superseded(uint64_t showing) const { return !visible() || FShowings != showing; }
  // While a load of this showing waits for the database, the runner's countdown stands in the
  // caption bar, and what it covered comes back once the statement has run; a load whose showing is
  // over gives its wait up.
  struct RetryNotice {
    std::function<void(int)> was;
    std::function<bool(int)> wasLeft;
    std::shared_ptr<std::optional<std::string>> covered = std::make_shared<std::optional<std::string>>();
    RetryNotice(TAttendance& a, uint64_t showing);
    ~RetryNotice();
  };

  th::SystemTime FBoardDate{};
  bool FBoardKeyPressed = false;
  bool FLoading = false;
  int FScreen = 0;                 // the LOOKUP of the screen on show
  std::string FBoardTeams = "-1";  // the layout program of the screen on show
  std::string FBoardCaption;       // and its caption
  std::string FCaptionBarText;     // what the caption bar shows (unless a countdown covers it)
  std::string FSummaryTitle;       // the daily summary's caption before its day
  uint64_t FShowings = 0;          // counts the form's showings and ways back
  uint64_t FLoadFor = 0;           // the showing the load timer was started for
};

// The phase list of a daily-summary item: the RESPONSE after its first ";" (all of it without one)
// less its first character, as numbers; the elements that are no number go to *rejected.
std::vector<std::int64_t> dailySummaryPhases(const std::string& response, std::vector<std::string>* rejected = nullptr);

extern TAttendance* attendanceForm();
