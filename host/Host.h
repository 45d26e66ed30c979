#pragma once
// The host form TTHMain: the start-up screen and, for the whole run, the shared host object that owns
// the database connection, the query runner, the logs, the configuration and the translated texts.
#include <array>
#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/sys/Clock.h"
#include "platform/ui/Form.h"
#include "platform/ui/Timer.h"

class TTHMain;

// The form globals, as every subsystem reaches the others (set when each form is created).
extern TTHMain* THMain;
// Held by code on another thread (the crash reporter's hooks) for as long as it uses THMain; the host
// form takes it before it goes, so it never disappears under such a caller.
std::recursive_mutex& hostLifetime();
extern th::Form* Employee;
extern th::Form* Attendance;
extern th::Form* SuperMenu;
extern th::Form* PathActivity;
extern th::Form* EmpDetail;
extern th::Form* Map;
extern th::Form* THMediaPlayer;
extern th::Form* Pack;
extern th::Form* ScaleStatus;
extern th::Form* TOV;

// What the host needs of the punch screen, set by the punch screen when it is created.
struct PunchScreenLink {
  th::Timer* inactivityTimer = nullptr;         // paused while a query runs
  th::Label* statusLabel = nullptr;             // txtStatus
  th::Memo* debugMemo = nullptr;                // Memo1
  std::function<void()> resetTallyhorn;         // back to idle
};
extern PunchScreenLink PunchScreen;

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
  void RunQuery(const std::string& errorTxt, th::db::Query& query, int runType);
  void LogAccess(const std::string& userName, const std::string& action, long long number);
  // Points ClockDatabase at FDatabaseName with the site's credentials for it (disconnected first).
  void ConfigureConnection();
  // The clock number as it stands on a query line; a clock number that is not digits never reaches
  // a statement (it throws).
  std::string clockSql() const;

  // --- warnings
  void ExceptionWarning(const std::string& title, const std::string& text);

  // --- the command line
  std::string param(int n) const;  // "" when missing; parameter 0 is the program's path
  int paramCount() const { return static_cast<int>(args_.size()) - 1; }
  bool insufficientParameters() const { return insufficient_; }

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
  th::LocalTime FNewLocalTime{};
  std::string FWarningText;
  std::string FClockFont = "Tahoma";
  std::string FCurrentFont = "Tahoma";
  std::array<std::string, 10> FLanguageFonts{"Tahoma", "Tahoma", "Tahoma", "Tahoma", "Tahoma",
                                             "Tahoma", "Tahoma", "Tahoma", "Tahoma", "Tahoma"};

  // The 75 translated texts, index 1..75 (0 unused); defaults at start-up, replaced by the language.
  std::array<std::string, 76> FTxt{};
  static const std::array<const char*, 76>& defaultTexts();
  void setDefaultTexts();
  const std::string& txt(int k) const { return FTxt.at(static_cast<size_t>(k)); }
  // Named texts used often.
  const std::string& FTxtSystemNormal() const { return txt(1); }
  const std::string& FTxtTallyhornStopped() const { return txt(59); }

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

  // The start-up screen's stages (one call runs them all and shows the punch screen).
  void MainTimerTimer();
  // One numbered stage of the start-up (nothing for a number without a stage).
  void runStage(int step);
  // After the last stage: the start-up time, then the punch screen.
  void finishStartup();
  // The scoop-line screen's test feed (set by that screen) and the trim and closer readings it makes up.
  std::function<void()> onTimer4;
  int Scale1Value = 0, Scale2Value = 0, Scale6Value = 0;

  // Whether the debug SQL trace runs (debug mode), and its file.
  bool sqlTraceActive() const { return traceActive_; }
  // Ends the debug SQL trace and writes the DB2 workload file from it (nothing outside debug mode).
  void WriteSqlAdvice();
  // SIGTERM and SIGINT end the program as Shift+Q does, once the key being handled is done.
  void catchStopSignals();

 private:
  void FormCreate();
  void FormShow();
  void FormKeyDown(uint16_t& key, th::ShiftState shift);
  void FormClose(th::CloseAction& action);
  void drawPanelPictures();
  void numberedLine(const std::string& text, bool debug);
  void startSqlTrace();

  std::vector<std::string> args_;
  bool insufficient_ = false;
  bool traceActive_ = false;
  bool closing_ = false;
};

// The program body's end: stops the loop; the process ends when main returns.
void endProgram(int exitCode);
