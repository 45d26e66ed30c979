#pragma once
// The host form TTHMain: the start-up screen and, for the whole run, the shared host object that owns
// the database connection, the query runner, the logs, the configuration and the translated texts.
#include <array>
#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "host/Texts.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/sys/Clock.h"
#include "platform/ui/Form.h"
#include "platform/ui/Timer.h"

class TTHMain;

// Every caller of the query runner names its run type so.
using RunType = th::db::RunType;

// The form globals, as every subsystem reaches the others (set when each form is created).
extern TTHMain* THMain;
// Held by code on another thread (the crash reporter's hooks) for as long as it uses THMain; the host
// form takes it before it goes, so it never disappears under such a caller.
std::recursive_mutex& hostLifetime();
extern th::Form* Employee;

// The forms that stand in front of the punch screen. Each enters its row when it is made (a
// supervisor view in its set-up), so the rows come in the program's start order and this layer
// names none of them; it sets its slot then and empties it when it goes. Whatever shows, hides or
// stands in for them goes through this one table.
struct FrontForm {
  th::Form** slot;
  std::string name;    // its design
  bool hiddenAtReset;  // the way back to idle hides it
  bool scoopLine;      // a screen of the scoop line, which gives way to the idle screen
};
// A row entered again under its name keeps its place and takes the slot given (a test's stand-in
// gives way to the form itself).
void enterFrontForm(const FrontForm& row);
const std::vector<FrontForm>& frontForms();
// The form in front of the punch screen made under that design name; nullptr for none.
th::Form* frontForm(const std::string& name);
// The front-most of these forms that shows in front of the punch screen; nullptr when none does.
th::Form* frontFormShowing();

// What the host needs of the punch screen, set by the punch screen when it is created.
struct PunchScreenLink {
  th::Timer* inactivityTimer = nullptr;         // paused while a query runs
  std::function<void(const std::string&)> showStatus;  // a text on the status line (txtStatus)
  // The status line as a value: a call that shows it again as it stands now, and a count that moves
  // at every change of it (the runner puts back what its notices covered, unless another wrote since).
  std::function<std::function<void()>()> keepStatus;
  std::function<unsigned()> statusChanges;
  th::Memo* debugMemo = nullptr;                // Memo1
  std::function<void()> resetTallyhorn;         // back to idle
};
extern PunchScreenLink PunchScreen;

// A view in front of the punch screen shows the query runner's countdown while it sets this: the
// runner calls it with 5 down to 1 as it counts before a retry, and with 0 once the statement has
// run after a retry (the view puts back what the countdown covered).
extern std::function<void(int left)> FrontRetryNotice;
// A view that loads sets this to tell the runner it has been left: asked after every second of a
// retry's wait with the message-loop depth the call began at (so a call that other handlers make
// inside the view's wait is never taken for the view's own), true gives the call up at once
// (th::WaitGivenUp).
extern std::function<bool(int depth)> FrontLoadLeft;

// Start-up moment (StartTime), for the elapsed times of the start-up memo.
extern th::SystemTime StartTime;

class TTHMain : public th::Form {
 public:
  // args[0] is the program's path, args[1..] the command line.
  explicit TTHMain(std::vector<std::string> args);
  ~TTHMain() override;

  // --- logs
  void LogEvent(const std::string& text);
  void LogEventQuiet(const std::string& text);
  void LogEventDebug(const std::string& text);
  void LogMainEvents(const std::string& text);

  // --- database
  // Runs the query as runType says, retrying an outage with the countdown and ending the program
  // after ten failures ("Excessive Failures: " + errorTxt). A statement the database refuses for
  // itself fails at once (a DbError of kind Refused naming errorTxt); once the end is asked for, or
  // the front view that made the call was left, the call gives up (th::WaitGivenUp).
  void RunQuery(const std::string& errorTxt, th::db::Query& query, RunType runType);
  // Statements that take effect together or not at all: every try executes them in order in one
  // transaction, retried, refused and given up as RunQuery does, each failure named by the tag of
  // the statement that failed. Each runs the lines it had when it was named here, so one template
  // may stand for two statements.
  struct Statement {
    std::string errorTxt;
    th::db::Query& query;
    std::vector<std::string> lines;
  };
  static Statement statement(const std::string& errorTxt, th::db::Query& query);
  void RunTogether(const std::vector<Statement>& statements);
  // Runs the query once, for what must not wait on the database (the thank-you of a punch the
  // journal holds): no retry, no countdown, no report; false when it failed (logged quietly, the
  // query closed).
  bool TryQuery(const std::string& errorTxt, th::db::Query& query, RunType runType);
  void LogAccess(const std::string& userName, const std::string& action, long long number);
  // Keeps the access row of something done at `at` on the terminal's clock (an alert delivered on
  // the relay's thread) in the held access rows of `databaseName`, for WriteHeldAccessRows; from any
  // thread; throws when it cannot be kept.
  static void HoldAccessRow(const std::string& databaseName, th::SystemTime at, const std::string& userName,
                            const std::string& action, long long number);
  // Writes the held access rows, oldest first, each once, once the punch screen has taken over; what
  // the database cannot take yet is tried again 10 s on.
  void WriteHeldAccessRows();
  // Points ClockDatabase at FDatabaseName with the site's credentials for it (disconnected first).
  void ConfigureConnection();
  // The clock number as it stands on a query line; a clock number that is not digits never reaches
  // a statement (it throws).
  std::string clockSql() const;

  // --- warnings
  void ExceptionWarning(const std::string& title, const std::string& text);
  // Files a report of a device that does not answer (a bell card, say): logged and sent like any
  // report, yet the punch screen goes on and it never counts towards the program's end.
  void ReportDeviceProblem(const std::string& text);

  // --- the command line
  std::string param(int n) const;  // "" when missing; parameter 0 is the program's path
  int paramCount() const { return static_cast<int>(FArgs.size()) - 1; }
  bool insufficientParameters() const { return FInsufficientParameters; }

  // --- configuration (initial values as the form's creation sets them)
  std::string FVersion = "7.15";
  std::string FReleaseDate = "2020-Nov-27";
  std::string FVantrellVersion = "0000";
  std::string FClockState = "INIT";
  std::atomic<long long> FLogLineCount{0};
  bool FDebugMode = false;
  bool FKioskMode = true;
  bool FSkipNetwork = false;
  bool FFingerprintExpected = false;
  bool FAutoProcessing = false;
  // What the start-up screen's labels show, as values: the check-in rows, the logs and the daily
  // events are written from these, and the labels only render them (showValue sets both).
  void showValue(std::string& value, th::Label& label, const std::string& text) {
    value = text;
    label.setCaption(text);
  }
  // The special-features text: "Processing " on an autoprocessing clock, then the clock's features
  // row; SpecialFeaturesLabel shows it.
  std::string FSpecialFeatures;
  void setSpecialFeatures(const std::string& text) { showValue(FSpecialFeatures, SpecialFeaturesLabel, text); }
  std::string FClockMode;       // ClockModeLabel: the kiosk's mode word as given, or "Desktop"
  std::string FStartKind;       // StartKindLabel: "STARTUP" or "RESTART"
  std::string FVersions;        // VersionLabel: "<version> / <the sibling program's version>"
  std::string FInterface;       // InterfaceLabel: the terminal's adapter as the panel names it
  std::string FWorkgroup;       // WorkgroupLabel: the domain or workgroup
  std::string FComputerName;    // ComputerLabel
  std::string FUserName;        // UserNameLabel
  std::string FProcessor;       // ProcessorLabel
  std::string FMemoryText;      // MemoryLabel: "<MB> MB / <processes>"
  std::string FLanguageName;    // LanguageLabel
  // The daily events, "hh:nn" ("00:00": none); RebootTime and RestartTime show them.
  std::string FRebootTime, FRestartTime;
  void setDailyTimes(const std::string& reboot, const std::string& restart) {
    showValue(FRebootTime, RebootTime, reboot);
    showValue(FRestartTime, RestartTime, restart);
  }
  // FingerprintLabel's word and the check-in rows' fingerprint column.
  std::string fingerprintMode() const { return FFingerprintExpected ? "FINGERPRINT" : "NOFINGERPRINT"; }
  int FCheckInMinutes = 10;
  th::SystemTime FLastCheckIn{};
  std::string FClockNumber;
  std::string FClockName;
  std::string FDatabaseName;
  std::string FSiteCode;
  std::string FQueryDatabaseName;
  std::string FImageSet = "SET0";
  int FDefaultPhase = 0;
  int FDefaultGreenhouse = 0;
  std::string FDefaultPhaseName = "Undefined";
  std::string FDefaultPaths;
  int FAttendanceMode = 0;
  long long FServerSkewMs = 0;  // signed adjustment added to the server time
  // The database server's time as read at the start-up and at every check-in, carried on by the
  // clock's elapsed count (th::Clock::elapsedMs): a step of the terminal's own clock (an NTP step,
  // an operator) moves no row. The terminal's clock until the first reading. Every moment the
  // terminal writes into a row is serverNow().
  void measuredServerTime(th::SystemTime server);
  th::SystemTime serverNow() const;
  th::LocalTime FNewLocalTime{};
  std::string FWarningText;
  std::string FClockFont = "Tahoma";
  std::string FCurrentFont = "Tahoma";
  std::array<std::string, 10> FLanguageFonts{"Tahoma", "Tahoma", "Tahoma", "Tahoma", "Tahoma",
                                             "Tahoma", "Tahoma", "Tahoma", "Tahoma", "Tahoma"};

  // The 75 translated texts by their numbers 1..75 (0 unused); defaults at start-up, replaced by the
  // language. Code reads them by name (host/Texts.h).
  std::array<std::string, 76> FTxt{};
  static const std::array<const char*, 76>& defaultTexts();
  void setDefaultTexts();
  const std::string& txt(Txt t) const { return FTxt.at(static_cast<size_t>(t)); }

  // Held by the start-up's time synchronisation.
  std::recursive_mutex TimeSyncLock;

  // --- components
  th::Panel& PanelZero = component<th::Panel>("PanelZero");
  th::Image& Image321 = component<th::Image>("Image321");
  th::Image& Image326 = component<th::Image>("Image326");
  th::Image& Image327 = component<th::Image>("Image327");
  th::Image& Image328 = component<th::Image>("Image328");
  th::Image& Image329 = component<th::Image>("Image329");
  th::Image& CorporateBG = component<th::Image>("CorporateBG");
  th::Label& fcLabel1 = component<th::Label>("fcLabel1");
  th::Memo& cxMemo1 = component<th::Memo>("cxMemo1");
  th::db::Database& ClockDatabase = component<th::db::Database>("ClockDatabase");
  th::Timer& MainTimer = component<th::Timer>("MainTimer");
  th::Timer& Timer4 = component<th::Timer>("Timer4");
  th::Label& label(const std::string& name) const { return component<th::Label>(name); }
  th::db::Query& query(int n) const { return component<th::db::Query>("SDQuery" + std::to_string(n)); }

  // The start-up screen's queries and labels by role (design names in forms/THMain.json). A clock
  // lookup takes the terminal's number on ClockLookup_Clock (openClockLookup).
  static constexpr int ClockLookup_Clock = 3;
  th::db::Query& StartupAlert = component<th::db::Query>("SDQuery1");
  static constexpr int StartupAlert_Clock = 3, StartupAlert_NameClock = 5;
  th::db::Query& ServerTime = component<th::db::Query>("SDQuery2");
  th::db::Query& ServerClock = component<th::db::Query>("ServerClock");  // the server's time alone
  th::db::Query& RestartTimes = component<th::db::Query>("SDQuery10");
  th::db::Query& AccessLog = component<th::db::Query>("SDQuery11");
  static constexpr int AccessLog_User = 3, AccessLog_Stamp = 5, AccessLog_Module = 7, AccessLog_Action = 9,
                       AccessLog_Version = 11, AccessLog_Number = 13;
  th::db::Query& SpecialFeatures = component<th::db::Query>("SDQuery12");
  th::db::Query& Logo = component<th::db::Query>("SDQuery13");
  static constexpr int Logo_Number = 3;  // a worker's number reads his photograph, 4 the logo
  th::db::Query& ClockNameLookup = component<th::db::Query>("SDQuery14");
  th::db::Query& DefaultPhase = component<th::db::Query>("SDQuery15");
  static constexpr int DefaultPhase_Clock = 55;
  th::db::Query& PunchInScope = component<th::db::Query>("SDQuery16");
  th::db::Query& ActivitiesOfClock = component<th::db::Query>("SDQuery17");
  th::db::Query& AttendanceOption = component<th::db::Query>("SDQuery18");
  th::db::Query& ClockLanguage = component<th::db::Query>("SDQuery19");
  th::db::Query& TranslatedTexts = component<th::db::Query>("SDQuery20");
  th::db::Query& Autoprocessing = component<th::db::Query>("SDQuery21");
  th::db::Query& DefaultPaths = component<th::db::Query>("SDQuery22");
  static constexpr int DefaultPaths_Clock = 3;
  th::Label& ProgramNameLabel = component<th::Label>("cxLabel1");
  th::Label& ReleaseDateLabel = component<th::Label>("cxLabel2");
  th::Label& ClockNumberLabel = component<th::Label>("cxLabel3");
  th::Label& VersionLabel = component<th::Label>("cxLabel4");
  th::Label& LocalTimeLabel = component<th::Label>("cxLabel13");
  th::Label& LocalDateLabel = component<th::Label>("cxLabel14");
  th::Label& ServerTimeLabel = component<th::Label>("cxLabel15");
  th::Label& ServerDateLabel = component<th::Label>("cxLabel16");
  th::Label& ImageSetLabel = component<th::Label>("cxLabel24");
  th::Label& SiteCodeLabel = component<th::Label>("cxLabel25");
  th::Label& ClockModeLabel = component<th::Label>("cxLabel26");
  th::Label& FingerprintLabel = component<th::Label>("cxLabel27");
  th::Label& StartKindLabel = component<th::Label>("cxLabel28");
  th::Label& CheckInMinutesLabel = component<th::Label>("cxLabel29");
  th::Label& RunModeLabel = component<th::Label>("cxLabel30");
  th::Label& ServerResponseLabel = component<th::Label>("cxLabel34");
  th::Label& SkewLabel = component<th::Label>("cxLabel35");
  th::Label& CalculatedTimeLabel = component<th::Label>("cxLabel36");
  th::Label& SpecialFeaturesLabel = component<th::Label>("cxLabel39");
  th::Label& AdapterLabel = component<th::Label>("cxLabel41");
  th::Label& InterfaceLabel = component<th::Label>("cxLabel43");
  th::Label& GatewayLabel = component<th::Label>("cxLabel45");
  th::Label& WorkgroupLabel = component<th::Label>("cxLabel47");
  th::Label& ComputerLabel = component<th::Label>("cxLabel49");
  th::Label& UserNameLabel = component<th::Label>("cxLabel51");
  th::Label& ProcessorLabel = component<th::Label>("cxLabel53");
  th::Label& MemoryLabel = component<th::Label>("cxLabel55");
  th::Label& ClockNameLabel = component<th::Label>("cxLabel57");
  th::Label& DefaultPhaseLabel = component<th::Label>("cxLabel59");
  th::Label& PunchInScopeLabel = component<th::Label>("cxLabel60");
  th::Label& ActivitiesCount = component<th::Label>("cxLabel63");
  th::Label& AttendanceLabel = component<th::Label>("cxLabel65");
  th::Label& LanguageLabel = component<th::Label>("cxLabel67");
  th::Label& RebootTime = component<th::Label>("RebootTime");
  th::Label& RestartTime = component<th::Label>("RestartTime");

  // The start-up screen's stages (one call runs them all and shows the punch screen).
  void MainTimerTimer();
  // One numbered stage of the start-up (nothing for a number without a stage).
  void runStage(int step);
  void runStageSteps(int step);
  // After the last stage: the start-up time, then the punch screen.
  void finishStartup();
  // The scoop-line screen's test feed (set by that screen) and the trim and closer readings it makes up.
  std::function<void()> onTimer4;
  int Scale1Value = 0, Scale2Value = 0, Scale6Value = 0;

  // Whether the debug SQL trace runs (debug mode), and its file.
  bool sqlTraceActive() const { return FSqlTraceActive; }
  // Ends the debug SQL trace and writes the DB2 workload file from it (nothing outside debug mode).
  void WriteSqlAdvice();
  // SIGTERM and SIGINT end the program as Shift+Q does, once the key being handled is done.
  void catchStopSignals();
  // The stop's own steps, for either form's close: the end is asked for first, so nothing starts
  // after "Tallyhorn Stopped"; then that line, the debug trace's workload, the screen repainted and
  // the database let go.
  void stopTheProgram();

 private:
  void FormCreate();
  // The steps of FormCreate.
  void startLogs();
  bool checkParameters();
  void readParameters();
  void loadBackground();
  void FormShow();
  void FormKeyDown(uint16_t& key, th::ShiftState shift);
  bool endKey(uint16_t key, th::ShiftState shift);  // Esc, Shift+Q
  void FormClose(th::CloseAction& action);
  void drawPanelPictures();
  void numberedLine(const std::string& text, bool debug);
  void startSqlTrace();

  std::vector<std::string> FArgs;
  bool FInsufficientParameters = false;
  bool FSqlTraceActive = false;
  bool FClosing = false;
  // The last reading of the server's time and the elapsed count it was read at.
  bool FServerTimeRead = false;
  th::SystemTime FServerTimeAt{};
  int64_t FServerTimeElapsedMs = 0;
};

// The program body's end: stops the loop; the process ends with exitCode when main returns.
void endProgram(int exitCode);
