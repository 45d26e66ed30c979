#pragma once
// TEmployee, the punch screen: the front form of the terminal for the whole run. The punch being
// made is one value (`entry`) that the mode sections fill and the recording takes; the labels show
// what is typed and what was taken. One class, one .cpp per concern (life cycle, key queue, dispatch
// and reset, sounds, screen saver, ...).
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "host/Host.h"
#include "platform/db/Query.h"
#include "platform/devices/Fingerprint.h"
#include "platform/ui/Form.h"
#include "platform/ui/Timer.h"
#include "punch/Entry.h"
#include "punch/Mode.h"
#include "punch/PunchJournal.h"
#include "punch/ScreenState.h"
#include "punch/paint/ScreenLabels.h"
#include "punch/paint/ScreenPainter.h"
#include "punch/paint/ScreenQueries.h"

class TEmployee;

// --- unit variables of the punch screen -------------------------------------------------------------

// Screen-saver wake and sleep times, "hh:nn:ss".
extern std::string ScreenOnTime;
extern std::string ScreenOffTime;

// Start of the current transaction; the access log gets the seconds since it.
extern th::SystemTime TransactionStart;
// Held while the idle, password, thank-you and pick-list screens and the supervisor menu are composed
// and while the check-in compares and sets the clock. Recursive, as a critical section is.
extern std::recursive_mutex DrawLock;

// The punch screen (the global Employee, typed); nullptr before it is created.
TEmployee* punchScreen();
// The punch screen for a view that cannot work without it; throws naming the view.
TEmployee& punchScreenFor(const std::string& view);

// Keypad input of every mode section: a digit in its three forms (main row, numeric keypad, keypad
// with NumLock off), and only with no Shift, Alt or Ctrl held; -1 for any other key.
int keypadDigit(uint16_t key, th::ShiftState shift);
// Backspace, Delete, Escape and the keypad point.
bool isCancelKey(uint16_t key);

// What the supervisor functions hang on the punch screen (set by their library when it is linked).
struct SupervisorLink {
  std::function<void(uint16_t& key, th::ShiftState shift)> keyDown;  // every key in mode Supervisor
  std::function<void()> draw;                                         // DrawSuperElements
  std::function<void()> openAttendanceBoard;  // the board without a supervisor (the idle "/" key)
  std::function<void()> fieldsCleared;        // ClearFields: the menu forgets its code with MenuChoice
  std::function<std::string()> code;          // the menu's typed code (MenuChoice shows it)
  std::function<void(const std::string& code)> setCode;
};

// The packing stations the idle screen's "*" key opens (set by the program when their library is
// linked). Empty: the station is not available on this build.
struct PackingLink {
  std::function<th::Form*()> createGradingStation;  // a new grading-station form, entered as "TOV"
  std::function<void()> showScoopLine;             // shows the scoop-line screen
};

class TEmployee : public th::Form, public punch::ScreenQueries, public punch::ScreenLabels {
 public:
  TEmployee();
  ~TEmployee() override;

  // --- life cycle
  void FormCreate();
  void FormShow();
  void FormShow2();
  void FormClose(th::CloseAction& action);
  void FormDestroy();
  void FormActivate();
  void TimerLaunchTimer();
  void TimerInactivityTimer();
  void TimerScreenSaverTimer();
  void EmployeeScreen();
  void PaintBox1Paint();
  // Brings the window to the front; only in kiosk mode (false at once on the desktop).
  bool ForceForegroundWindow(th::Form& wnd);

  // --- sound cues (asynchronous)
  void PlayGoodTone();
  void PlayBadTone();
  void PlaySuccessTone();
  // At start-up: the cues read and the sound device opened ahead of the first one played.
  void PrepareSounds();

  // --- keys
  void FormKeyDown(uint16_t& key, th::ShiftState shift);
  // Throws away keyboard messages still waiting in the GUI thread's queue.
  void KeyboardFlush();

  // --- dispatch and reset
  void FormKeyDown2(uint16_t& key, th::ShiftState shift);
  void ResetTallyhorn();
  void ClearFields();
  void HideFields();
  void ClearMemos();
  void FormResize();

  // --- the punch being made: a step takes its value into the entry and its label shows it (`shown`
  // as the step writes it, a default with a leading zero)
  punch::Entry entry;
  void enterWorker(std::int64_t worker);
  // The worker's number as typed so far (EmployeeNumber shows it); the worker is not taken.
  void showWorkerDigits(const std::string& digits);
  void enterActivity(std::int64_t activity, const std::string& shown);
  void enterPath(const std::string& text);
  void enterPart(std::int64_t part);
  void enterQuantity(std::int64_t quantity);

  // --- mode sections (identification, entry steps, password, supervisor menu)
  void CLOCK_MODE_EMPLOYEE(uint16_t& key, th::ShiftState shift);
  bool RegularPunch();
  void ProcessPunch();
  // Writes the punches held in the journal, oldest first, each taken out once its row (and its
  // checklist answers) are in; a row the database keeps refusing moves to the rejected journal, the
  // rows behind it go on; stops when the database does not answer. Cheap when none is held; does
  // nothing when called again from inside itself.
  void ReplayPunchJournal();
  // The punches still held and those set aside (refused rows, lines that are no punch), one line
  // each to `log` while there are any: what the check-in reports.
  void reportHeldPunches(const std::function<void(const std::string&)>& log);
  // The follow-ups of a recorded punch row (checklist answers, then alert e-mails) and, after the
  // last row, the launch of the production program.
  void SendPunchAlerts(const punch::Punch& punch);
  // The alerts' delivery reports go to the access and daily logs, also those of alerts a former run
  // left waiting on the disk (the program calls it first, so the relay never delivers unfollowed).
  static void FollowAlertMails();
  void LaunchProductionProgram();

  // --- check-in and the seconds timer
  void TimerCheckinTimer();
  void TimerSecondsTimer();
  // The queries of the check-in and their lines (the check-in row: one value per odd line).
  th::db::Query& BellSchedule = component<th::db::Query>("SDQuery4");
  th::db::Query& CheckInRow = component<th::db::Query>("SDQuery15");
  static constexpr int CheckInRow_Table = 0, CheckInRow_Clock = 3, CheckInRow_SiteCode = 5, CheckInRow_ClockMode = 7,
                       CheckInRow_Fingerprint = 9, CheckInRow_StartKind = 11, CheckInRow_Minutes = 13,
                       CheckInRow_Status = 15, CheckInRow_Interface = 17, CheckInRow_Fan1 = 19, CheckInRow_Fan2 = 21,
                       CheckInRow_CaseTemp = 23, CheckInRow_CpuTemp = 25, CheckInRow_Revision = 27, CheckInRow_Cpu = 29,
                       CheckInRow_Ram = 31, CheckInRow_RamFree = 33, CheckInRow_PageFile = 35,
                       CheckInRow_PageFileFree = 37, CheckInRow_Processes = 39, CheckInRow_NetName = 41,
                       CheckInRow_Workgroup = 43;
  th::db::Query& CheckInCurrentDelete = component<th::db::Query>("SDQuery20");
  static constexpr int CheckInCurrentDelete_Clock = 3;
  th::db::Query& UpdateCheck = component<th::db::Query>("SDQuery32");
  th::db::Query& AttendanceOption = component<th::db::Query>("SDQuery35");
  // Today's bells from the last check-in, earliest first; a bell leaves the list when it rings.
  struct Bell {
    std::string time;  // "hh:nn:ss"
    std::string comments;
    std::vector<std::pair<int, int>> zones;  // state, delay in ms
  };
  std::vector<Bell> BellsToday;

  // --- painters
  void DrawMainElements();
  void DrawPassElements();
  void DrawThankYouElements();
  void DrawActivityElements();
  void DrawLocationElements();
  void DrawBinElements();
  void DrawSKUElements();
  void DrawQuantityElements();
  void DrawPartialElements();
  void DrawChooseChecklistElements();
  void DrawChecklistElements();
  void DrawSuperElements();
  // A supervisor view hands control back: the menu code becomes the view's shortened code and the
  // menu is painted again (DrawSuperElements).
  void SupervisorViewReturned(const std::string& menuCode);
  // The supervisor menu's typed code, through the menu (empty, and kept nowhere, when none is hung).
  std::string menuCode() const;
  void setMenuCode(const std::string& code);
  void ClearLabels(int first);
  // What the screen shows beside the entry (the status line, the bypass, the thank-you's names), set
  // through these and rendered into the captions at once.
  punch::ScreenState screenState;
  unsigned FStatusChanges = 0;  // moves at every change of the status line
  void showStatus(punch::Status status, const std::string& text = "");
  void showStatusText(const std::string& text) { showStatus(punch::Status::Text, text); }
  void setFingerprintBypassed(bool bypassed);
  void showScreenState();
  // The painters of every screen, working on this form's components by name.
  punch::ScreenPainter Painter{*this, entry, screenState};

  // The supervisor functions' handlers (empty until their library sets them).
  SupervisorLink Supervisor;
  PackingLink Packing;
  // Starts a fingerprint capture on entering idle (set by the fingerprint identification).
  std::function<void()> startFingerprintCapture;
  // --- fingerprint identification: the reader's capture component, its events and the verifier
  void FPGetTemplate1SampleQuality(int quality);
  void FPGetTemplate1SampleReady(const th::dev::FingerprintSample& sample);
  void FPGetTemplate1Done(const th::dev::FingerprintTemplate& live);
  void FPGetTemplate1Error(int code);
  th::dev::FingerprintCapture FPGetTemplate1;
  std::unique_ptr<th::dev::FingerprintVerifier> FVerifier;

  // Sees every key the dispatcher receives, before the section of the mode (tests, diagnostics).
  std::function<void(uint16_t key, th::ShiftState shift)> keyObserver;

  // The mode and its caption on ClockMode; setMode(tag, m) logs the change as the mode sections do:
  // tag + "<<< " + old, tag + ">>> " + new.
  punch::Mode mode() const { return FMode; }
  void setMode(punch::Mode m);
  void setMode(const std::string& tag, punch::Mode newMode);
  bool debugVisible() const { return DEBUGPanel.visible(); }

  // --- private fields of the form
  std::string FCaseTemp, FCpuTemp, FFan1Speed, FFan2Speed;
  int FDesignWidth = 1024;
  int FDesignHeight = 768;
  int FTeamPunchTeam = -1;
  // The first show runs the screen's lookups once; a reset before it (or a bench's screen) skips them.
  bool FFirstShowPending = false;
  // The logged-in supervisor's rights, 1 when his account holds the submodule of module 1000:
  int FMayCorrectPaths = 0;      // 100000: correct a punch's path on the activity map
  int FMayBrowseAttendance = 0;  // 100001: step through the attendance screens
  int FMaySeeCosts = 0;          // 100002: the cost columns and metrics
  bool FFingerprintDriverMissing = false;  // no verifier could be made at the last activation
  // The capture's last quality report; 1 from the start of a capture until its first report, and a
  // scan counts only after a good one (0).
  int FCaptureQuality = 0;
  int FCheckInPostponements = 0;  // check-ins put off in a row for a worker at the keypad
  int FChecklistQuestions = 0;    // of the checklist loaded
  bool FLastPunchKnown = false;   // the identification found his last punch (stored or held today)

  // --- components
  th::Panel& Panel1 = component<th::Panel>("Panel1");
  th::Image& BackImageDisplay = component<th::Image>("BackImageDisplay");
  th::PaintBox& PaintBox1 = component<th::PaintBox>("PaintBox1");
  th::Panel& DEBUGPanel = component<th::Panel>("DEBUGPanel");
  th::Label& ClockMode = component<th::Label>("ClockMode");
  th::Memo& Memo1 = component<th::Memo>("Memo1");
  th::Image& cxImage1 = component<th::Image>("cxImage1");
  th::Panel& HelpPanel = component<th::Panel>("HelpPanel");
  // On the status views' help panel: the caption of each view on its key 1 to 9, the way back on "."
  // and "Help" on "*".
  const std::array<th::Label*, 9> StatusViewCaptions{
      &component<th::Label>("cxLabel59"), &component<th::Label>("cxLabel60"), &component<th::Label>("cxLabel61"),
      &component<th::Label>("cxLabel58"), &component<th::Label>("cxLabel57"), &component<th::Label>("cxLabel56"),
      &component<th::Label>("cxLabel51"), &component<th::Label>("cxLabel52"), &component<th::Label>("cxLabel53")};
  th::Label& StatusHelpReturn = component<th::Label>("cxLabel62");
  th::Label& StatusHelpHelp = component<th::Label>("cxLabel48");

  th::Label& txtStatus = component<th::Label>("txtStatus");
  th::Label& EmployeeNumber = component<th::Label>("EmployeeNumber");
  th::Label& ActivityNumber = component<th::Label>("ActivityNumber");
  th::Label& ActivityDescription = component<th::Label>("ActivityDescription");
  th::Label& ActivityText = component<th::Label>("ActivityText");
  th::Label& Location = component<th::Label>("Location");
  th::Label& LocationDescription = component<th::Label>("LocationDescription");
  th::Label& LocationText = component<th::Label>("LocationText");
  th::Label& Partial = component<th::Label>("Partial");
  th::Label& PartialDescription = component<th::Label>("PartialDescription");
  th::Label& Quantity = component<th::Label>("Quantity");
  th::Label& QuantityDescription = component<th::Label>("QuantityDescription");
  th::Label& Bin = component<th::Label>("Bin");
  th::Label& BinDescription = component<th::Label>("BinDescription");
  th::Label& BinText = component<th::Label>("BinText");
  th::Label& SKU = component<th::Label>("SKU");
  th::Label& SKUDescription = component<th::Label>("SKUDescription");
  th::Label& SKUText = component<th::Label>("SKUText");
  th::Label& ChooseChecklist = component<th::Label>("ChooseChecklist");
  th::Label& ChooseChecklistDescription = component<th::Label>("ChooseChecklistDescription");
  th::Label& ChooseChecklistText = component<th::Label>("ChooseChecklistText");
  th::Label& Checklist = component<th::Label>("Checklist");
  th::Label& ChecklistQuestion = component<th::Label>("ChecklistQuestion");
  th::Label& ChecklistAnswers = component<th::Label>("ChecklistAnswers");
  th::Label& ChecklistName = component<th::Label>("ChecklistName");
  th::Label& Password = component<th::Label>("Password");
  // PasswordPrompt, ThankYouTitle, PasswordStars, ThankYouName, ThankYouInfo: punch::ScreenLabels.
  th::Label& LastActivity1 = component<th::Label>("LastActivity1");
  th::Label& LastActivity1A = component<th::Label>("LastActivity1A");
  th::Label& LastActivity2 = component<th::Label>("LastActivity2");
  th::Label& LastActivity2A = component<th::Label>("LastActivity2A");
  th::Label& MenuChoice = component<th::Label>("MenuChoice");
  th::Label& MenuValid = component<th::Label>("MenuValid");
  th::Label& MenuUser = component<th::Label>("MenuUser");
  th::Label& MenuChosen = component<th::Label>("MenuChosen");
  th::Label& MenuActivity = component<th::Label>("MenuActivity");
  th::Label& MenuEmployee = component<th::Label>("MenuEmployee");
  th::Label& MenuPath = component<th::Label>("MenuPath");
  th::Label& txtDate = component<th::Label>("txtDate");
  th::Label& txtTime = component<th::Label>("txtTime");
  th::Label& txtWeek = component<th::Label>("txtWeek");
  th::Label& txtVersion = component<th::Label>("txtVersion");
  th::Label& txtTallyhorn = component<th::Label>("txtTallyhorn");
  th::Label& txtTallyworks = component<th::Label>("txtTallyworks");
  th::Label& BuzzerTime = component<th::Label>("BuzzerTime");

  th::Image& ImageBG = component<th::Image>("ImageBG");
  th::Image& GreenBG = component<th::Image>("GreenBG");
  th::Image& BlueBG = component<th::Image>("BlueBG");
  th::Image& RedBG = component<th::Image>("RedBG");
  th::Image& GreenWideBG = component<th::Image>("GreenWideBG");
  th::Image& BlueWideBG = component<th::Image>("BlueWideBG");
  th::Image& RedWideBG = component<th::Image>("RedWideBG");
  th::Image& WorkerImage = component<th::Image>("WorkerImage");
  th::Image& EmployeeImage = component<th::Image>("EmployeeImage");
  th::Image& DataEntry = component<th::Image>("DataEntry");
  th::Image& PasswordEntry = component<th::Image>("PasswordEntry");
  th::Image& PathText = component<th::Image>("PathText");
  th::Image& PathText2 = component<th::Image>("PathText2");
  th::Image& PathLabel = component<th::Image>("PathLabel");
  th::Image& ActivityImage = component<th::Image>("ActivityImage");
  th::Image& SupervisorCornerImage = component<th::Image>("SupervisorCornerImage");
  th::Image& BackImage = component<th::Image>("BackImage");

  // The supervisor's rights: SUBMODULE rows of module 1000 for his account.
  th::db::Query& SupervisorRights = component<th::db::Query>("SDQuery30");

  th::Timer& TimerSeconds = component<th::Timer>("TimerSeconds");
  th::Timer& TimerInactivity = component<th::Timer>("TimerInactivity");
  th::Timer& TimerScreenSaver = component<th::Timer>("TimerScreenSaver");
  th::Timer& TimerLaunch = component<th::Timer>("TimerLaunch");
  th::Timer& TimerCheckin = component<th::Timer>("TimerCheckin");

  // Numbered components found by name: MemoLine1..16, Menu1..10, Label01N..Label54N / Label01T..Label54T,
  // SDQuery1..SDQuery48 (not 3, 40, 41).
  th::Label& memoLine(int n) const { return component<th::Label>("MemoLine" + std::to_string(n)); }
  th::Label& menuLine(int n) const { return component<th::Label>("Menu" + std::to_string(n)); }
  th::Label& slotNumber(int n) const;  // LabelnnN
  th::Label& slotText(int n) const;    // LabelnnT
  th::db::Query& query(int n) const { return component<th::db::Query>("SDQuery" + std::to_string(n)); }
  // Every query template of the form, in number order.
  std::vector<th::db::Query*> queries() const;

  // The query templates of the keypad dialogue by role (design names in forms/Employee.json), each
  // with the lines other subsystems and the tests write (the rest: punch/EmployeeInternal.h); those
  // the painters read too are punch::ScreenQueries.
  th::db::Query& ScreenSaverTimes = component<th::db::Query>("SDQuery6");
  th::db::Query& RecentPunches = component<th::db::Query>("SDQuery7");
  th::db::Query& FingerprintCandidates = component<th::db::Query>("SDQuery8");
  static constexpr int FingerprintCandidates_Filter = 2;
  th::db::Query& PunchesToday = component<th::db::Query>("SDQuery9");
  th::db::Query& WorkerStatus = component<th::db::Query>("SDQuery10");
  th::db::Query& CurrentWeek = component<th::db::Query>("SDQuery11");
  th::db::Query& BiometricsRule = component<th::db::Query>("SDQuery12");
  th::db::Query& WorkerShift = component<th::db::Query>("SDQuery13");
  th::db::Query& FingerprintSearchLog = component<th::db::Query>("SDQuery14");
  th::db::Query& WorkerDefaults = component<th::db::Query>("SDQuery16");
  th::db::Query& UnenrolledWorker = component<th::db::Query>("SDQuery17");
  th::db::Query& PunchInScope = component<th::db::Query>("SDQuery18");
  th::db::Query& OutActivity = component<th::db::Query>("SDQuery19");
  th::db::Query& AlertRelay = component<th::db::Query>("SDQuery24");
  th::db::Query& SupervisorAccess = component<th::db::Query>("SDQuery27");
  th::db::Query& TeamList = component<th::db::Query>("SDQuery38");
  static constexpr int TeamList_Team = 4;

 private:
  punch::Mode FMode = punch::Mode::Startup;
  void restartInactivity(int intervalMs);
  void handKeysOn();
  void endBadge();
  bool takeBadgeNumber(const std::string& number);  // false: the badge no longer counts
  void serviceKey(uint16_t key);
  bool endKey(uint16_t key, th::ShiftState shift);  // Shift+Q, as it arrives
  void traceKey(uint16_t key, th::ShiftState shift);

  // --- what the steps of the keypad dialogue share
  // SDQuery2 on the row of the activity entered: painters and lookups move its current row.
  th::db::Query& activityRow();
  // The activity's location rules (SDQuery36) for this worker and terminal; false when the
  // terminal's clock group is malformed (logged, bad tone).
  bool prepareLocationRules();
  // The paths that may be chosen (SDQuery37) by the rules; false when a rule's text is malformed.
  bool prepareLocationList();
  // Before a step goes back to Location: the rules and paths again unless they are this
  // transaction's and open.
  void ensureLocationList();
  // A cancel key's way back to Location: the entry cleared, the path list of this activity shown.
  void backToLocation(const std::string& tag);
  // The lines of SDQuery42 for the machines or range of the checklist SDQuery47 stands on; false
  // when its reference does not end in a lookup group.
  bool prepareChecklistBins();
  // Questions of the checklist SDQuery47 stands on, for the checklist mode.
  void loadChecklist();
  // The last answer given (or a checklist without questions): main-event line, good tone, the punch.
  void completeChecklist();
  // Completes a checklist without questions once the step that loaded it has switched to it.
  // A checklist activity: the worker's checklists lead to the choice, the bin or the questions.
  void checklistRoute();
  // A configuration text that cannot be used: logged once, bad tone; the entry is refused.
  void configurationProblem(const std::string& tag, const std::string& what);
  // The items of the SKU's root in the slots; the number of items listed.
  int listSkuItems(const std::string& root, bool longList, int first);
  std::string FLocationListFor;  // worker, activity and day the path list was prepared for

  // The entry steps and menus the dispatcher hands keys to.
  void sectionActivity(uint16_t& key, th::ShiftState shift);
  void sectionLocation(uint16_t& key, th::ShiftState shift);
  void sectionBin(uint16_t& key, th::ShiftState shift);
  void sectionSKU(uint16_t& key, th::ShiftState shift);
  void sectionPartial(uint16_t& key, th::ShiftState shift);
  void sectionQuantity(uint16_t& key, th::ShiftState shift);
  void sectionChooseChecklist(uint16_t& key, th::ShiftState shift);
  void sectionChecklist(uint16_t& key, th::ShiftState shift);
  void sectionPassword(uint16_t& key, th::ShiftState shift);
  // Wrong password entries by worker: refused, cleared, skipped or left to time out with digits
  // typed. Five within PasswordFailureWindowMs lock the worker's entry for PasswordLockMs.
  void passwordEntryFailed(const char* how);
  bool passwordEntryLocked();
  static constexpr int PasswordFailuresToLock = 5;
  // The supervisor menu's time after its last key, from the moment it shows.
  static constexpr int SupervisorInactivityMs = 200000;
  static constexpr int64_t PasswordFailureWindowMs = 10 * 60 * 1000, PasswordLockMs = 10 * 60 * 1000;
  std::map<std::int64_t, std::vector<int64_t>> FPasswordFailures;  // moments (monotonic ms) within the window
  std::map<std::int64_t, int64_t> FPasswordLockedUntil;
  // The prompt says the entry is locked, until a screen sets the prompt again.
  bool FPasswordLockShown = false;
  void showPasswordLocked();
  void sectionSupervisor(uint16_t& key, th::ShiftState shift);
  void identifyWorker();
  // The steps of the identification.
  bool findWorker(const std::string& n, std::int64_t punchedIn, bool rule);
  void showActivitiesFor(const std::string& n, bool rule);
  void takeWorkerDefaults(const std::string& n);
  // The "*" key of the idle screen: the packing station the special-features text names.
  void openPackingStation();
  void openAttendanceBoard();
  void showLastActivity();
  void workerNotFound();
  // PUNCHESTODAY of the worker n (validated digits) in the terminal's punch-in scope; log tag.
  int64_t punchesTodayOf(const std::string& n, const std::string& tag);
  // Whether he is punched in, counting his latest punch of today the journal holds (its moment and
  // activity type in heldAt and heldType; heldAt the epoch when none): the number and the scan
  // decide by it alike.
  std::int64_t punchedInToday(const std::string& n, const std::string& tag, th::SystemTime& heldAt,
                              std::int64_t& heldType);
  // The fingerprint search and what a match leads to.
  void fingerprintScan(const th::dev::FingerprintTemplate& live);
  std::string fingerprintCandidates();
  void fingerprintPunch(int64_t worker);
  void logFingerprintSearch(const std::string& worker, const std::string& finger, int tested, int64_t elapsedMs,
                            bool matched);
  // Runs the idle screen's minute look (made on first use): held punches are tried again and rows
  // an operator put back are taken, so a renamed file is taken within a minute even with none held.
  void armJournalReplay();
  // A punch waits in a journal of this terminal.
  bool anyPunchHeld();
  bool FReplaying = false;


 public:
  // --- one punch as a value, written ahead to the journal
  // Busy: the database answers but cannot take a row now (another program holds its write lock).
  // Held: the database answers, the statement failed for no fault known to be the row's: kept,
  // uncounted, and the rows behind it go on.
  enum class RowOutcome { Recorded, AlreadyStored, Refused, Unreachable, Busy, Held };
  // What a failed write says of the row: refused only for a fault of its own.
  static RowOutcome failureOf(const std::exception& ex, th::db::Query& probe);
  // The punch of `worker` from the entries, at the moment `at`.
  punch::Punch makePunch(std::int64_t worker, th::SystemTime at);
  // The answers of a checklist punch out of SDQuery43/SDQuery44, before any reconnect closes them;
  // none when the punch asks no checklist or its answers are incomplete (logged).
  std::optional<punch::ChecklistAnswers> takeChecklistAnswers();
  // The value lines of the punch row and of the current row, from the punch alone; the row's phase
  // as they write it (a number or its lookup), which the punch's main-event lines name.
  std::string renderPunch(const punch::Punch& p);
  // The row unless it is in already (a row with this punch's own values), then the worker's current row (its delete
  // and insert as one) while the punch is his latest and the row is not there yet. *why: the
  // refusal; *rowIn: the punch row is in; *insertedNow: this call wrote it.
  RowOutcome writePunchRow(const punch::Punch& p, std::string* why, bool* rowIn = nullptr,
                           bool* insertedNow = nullptr);
  // The answers of held.checklist into kwx2.checklists_data with the punch's moment, unless the
  // header numbered held.answersAt is in already; a number chosen now is set there and `keep` called
  // before the insert.
  RowOutcome StoreChecklistAnswers(punch::HeldPunch& held, const std::function<void()>& keep, std::string* why);
  // Once the punch's row is in: its answers (when `answers`), then once only its main-event line
  // (`tell`) and its alerts, each noted in `held` and kept (`keep`) while its line stays. The
  // answers' outcome, Recorded when there are none.
  RowOutcome finishPunch(punch::HeldPunch& held, bool answers, const std::function<void()>& keep,
                         const std::function<void()>& tell, std::string* why);
  // The members' punches of a team entry, from the team list `team` (open).
  std::vector<punch::HeldPunch> membersOf(const punch::HeldPunch& entry, th::db::Query& team);
  // The latest punch of the worker the journal still holds, if any.
  std::optional<punch::Punch> heldPunchOf(std::int64_t worker);

  th::db::Query& PunchRow = component<th::db::Query>("SDQuery5");
  th::db::Query& DeleteCurrentRow = component<th::db::Query>("SDQuery22");
  th::db::Query& CurrentRow = component<th::db::Query>("SDQuery23");
  th::db::Query& LastChecklistRecord = component<th::db::Query>("SDQuery46");
  th::db::Query& ChecklistInsert = component<th::db::Query>("SDQuery45");

  bool FClosing = false;

  // The seconds timer's last tick ("yyyy-mm-dd" and "hh:nn:ss"): a bell rings when the clock passes
  // its time between two ticks, however long the tick before was held up.
  std::string FLastTickDay, FLastTickTime;
  // The date and time txtDate and txtTime show, as the seconds timer last rendered them.
  std::string FDateShown, FTimeShown;
  void ringBell(const Bell& bell);
  bool FBellFaultReported = false;  // a bell that cannot ring is reported once per start
  bool FCheckingIn = false;
  bool FUpgradeNotInstalledSaid = false;  // an upgrade the terminal already ended for is told once per start
  // The check-in's refused statements reported so far (by error tag), forgotten after a check-in
  // that none was refused in: a refusal that lasts is reported once.
  std::vector<std::string> FCheckInRefusalsReported;
  void showNextBell();

 private:
  // The steps of ProcessPunch (punch/Punch.cpp).
  friend struct PunchRecording;
  // The steps of modes Bin and SKU: a cancel key, the numbers a bin may have, the items of a root,
  // the step after the bin or the item.
  void cancelBin();
  bool binRange(bool checklist, const std::string& prefix, int64_t number, int64_t& lo, int64_t& hi);
  bool findSkuRoot(const std::string& root, int& first, int& count);
  void stepAfterBinOrSku(th::db::Query& activity, bool checklist);
  void stepAfterActivity(th::db::Query& activities);
  // The idle screen's keys that add no digit to the worker's number.
  void idleKeyNotTaken(uint16_t key, th::ShiftState shift, bool firstKey);
  // Digit keys ignored since the entry began: the trace counts them rather than naming them.
  int FIgnoredDigits = 0;
  // The last steps of the identification: his last punch, and the punch it leads to.
  void lastPunchOf(const std::string& n, bool heldToday, th::SystemTime heldAt, std::int64_t heldType,
                   th::SystemTime& starting, std::int64_t& activityType);
  void decidePunch(const std::string& n, th::SystemTime starting, std::int64_t activityType);
};
