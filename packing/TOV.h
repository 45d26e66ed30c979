#pragma once
// TTOV, the grading station: shown instead of the punch screen on a terminal whose special features
// name it. Cases are weighed on the right scale (the left one shows a second weight); a stable,
// in-limit weighing after an empty pan pulses the conveyor through the output controller and
// becomes a row of kwx2.grading. The station never returns to the punch screen: its exit keys and
// its idle exit end the program. All of it runs on the GUI thread.
#include <array>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "packing/CaseJournal.h"
#include "packing/ScaleMessage.h"
#include "platform/db/Query.h"
#include "platform/devices/SerialPort.h"
#include "platform/sys/Clock.h"
#include "platform/ui/Form.h"
#include "platform/ui/Timer.h"

namespace packing {

// Output-controller commands, written as they are, without a terminator.
inline const std::string ConveyorFirstPulse = "!0SOCC", ConveyorSecondPulse = "!0SOAA", ConveyorEnd = "!0SODD";

// The SKU being graded, as read from the current row of the SKU list (zeros when there is none).
// MIN_ACCEPT and MAX_ACCEPT as the list holds them: the row writes them in grams; the station rates
// against them as shown, with three decimals.
struct GradedSku {
  long long number = 0;
  std::string name;
  long long itemNumber = 0;
  long long unitsPerPallet = 0;
  double minAccept = 0, maxAccept = 0, weightThreshold = 0, targetWeight = 0;
  long long minTime = 0, maxTime = 0;
};

// The worker at the station: the newest open row of today at this clock (none: not logged in, and
// the cases name worker and activity 0).
struct WorkerAtStation {
  bool loggedIn = false;
  long long number = 0;
  long long activity = 0;
  std::string firstName, lastName, activityName;
};

// A new grading-station form (the serial-port kind registered first), for the global TOV.
th::Form* makeGradingStation();

}  // namespace packing

// The form while it is made: its slot among the forms in front of the punch screen (host/Host.h).
extern th::Form* TOV;

class TTOV : public th::Form {
 public:
  TTOV();
  ~TTOV() override;

  // --- form events
  void FormCreate();
  void FormShow();
  void FormResize();
  void FormKeyDown(uint16_t& key, th::ShiftState shift);
  void FormClose(th::CloseAction& action);
  void FormDestroy();
  // The demonstration feed: both scales fed made-up moving weights (never a case).
  void Scale1Click();

  // --- scales and check-in
  // Receive events of the left and the right scale; count is the bytes waiting, a negative count
  // builds a demonstration message instead of reading.
  void ComPort2RxChar(int count);
  void ComPort3RxChar(int count);
  void TimerCheckinTimer();

  static bool IsFloat(const std::string& text);

  // --- state of the scales and the case recording
  // A scale's weight against the limits (the background's blue, red and green panel).
  enum class ScaleState { BelowOrNegative = 0, Above = 1, Within = 2 };
  ScaleState LeftScaleState = ScaleState::BelowOrNegative, RightScaleState = ScaleState::BelowOrNegative;
  // The pair the background was composed with.
  ScaleState PaintedLeftState = ScaleState::BelowOrNegative, PaintedRightState = ScaleState::BelowOrNegative;
  bool LeftScaleMoving = false, RightScaleMoving = false;  // the last valid reading was in motion
  int CaseArmed = 1;                                // the pan was seen empty since the last case
  int StableReadings = 0;                           // at-rest messages in a row, not counted while the conveyor runs
  std::array<int, 5> IntervalRing{};                // last five accepted intervals (ms), oldest first
  std::array<double, 5> WeightRing{};               // their weights (kg)
  th::SystemTime LastCaseTime{};
  int IdleTicks = 0;
  std::recursive_mutex ConveyorLock;

  // --- components
  th::Image& StationBackground = component<th::Image>("StationBackground");
  th::Label& Worker = component<th::Label>("Worker");
  th::Label& SKUName = component<th::Label>("SKUName");
  th::Label& SKUDetails = component<th::Label>("SKUDetails");
  th::Label& LowerLimit = component<th::Label>("LowerLimit");
  th::Label& UpperLimit = component<th::Label>("UpperLimit");
  th::Label& Conveyor = component<th::Label>("Conveyor");
  th::Label& Conveyor2 = component<th::Label>("Conveyor2");
  th::Label& IdleCountdown = component<th::Label>("CountCaption");
  th::Label& Counter = component<th::Label>("Counter");
  th::Label& Scale1 = component<th::Label>("Scale1");
  th::Label& Scale2 = component<th::Label>("Scale2");
  th::Label& Scale1d = component<th::Label>("Scale1d");
  th::Label& Scale2d = component<th::Label>("Scale2d");
  th::Label& ProgressLeft = component<th::Label>("ProgressLeft");
  th::Label& ProgressRight = component<th::Label>("ProgressRight");
  th::Label& CurrentTime = component<th::Label>("CurrentTime");
  th::Label& CurrentCasesPerHour = component<th::Label>("CurrentCasesPerHour");
  th::Label& CurrentKgPerHour = component<th::Label>("CurrentKgPerHour");
  th::Label& CurrentMinPerPallet = component<th::Label>("CurrentMinPerPallet");
  th::Label& CurrentAvgKg = component<th::Label>("CurrentAvgKg");
  th::Label& PastHourCasesPerHour = component<th::Label>("cxLabel12");
  th::Label& PastHourKgPerHour = component<th::Label>("cxLabel13");
  th::Label& PastHourMinPerPallet = component<th::Label>("cxLabel29");
  th::Label& PastHourAvgKg = component<th::Label>("cxLabel30");
  th::Label& TodayCasesPerHour = component<th::Label>("cxLabel16");
  th::Label& TodayKgPerHour = component<th::Label>("cxLabel17");
  th::Label& TodayMinPerPallet = component<th::Label>("cxLabel34");
  th::Label& TodayAvgKg = component<th::Label>("cxLabel35");
  th::Label& TotalCases = component<th::Label>("cxLabel20");
  th::Label& TotalPallets = component<th::Label>("cxLabel21");
  th::Label& TotalHours = component<th::Label>("cxLabel39");
  th::Label& TotalKg = component<th::Label>("cxLabel40");

  th::Timer& TimerCheckin = component<th::Timer>("TimerCheckin");
  th::SerialPort& ConveyorPort = component<th::SerialPort>("ComPort1");
  th::SerialPort& LeftScalePort = component<th::SerialPort>("ComPort2");
  th::SerialPort& RightScalePort = component<th::SerialPort>("ComPort3");

  th::db::Query& SkuList = component<th::db::Query>("SDQuery1");
  th::db::Query& CaseRow = component<th::db::Query>("SDQuery2");
  static constexpr int CaseRow_Moment = 2, CaseRow_Worker = 4, CaseRow_Scale = 6, CaseRow_Sku = 8, CaseRow_Weight = 10,
                       CaseRow_Minimum = 12, CaseRow_Maximum = 14, CaseRow_Activity = 20, CaseRow_Elapsed = 22,
                       CaseRow_Target = 24;
  th::db::Query& Statistics = component<th::db::Query>("SDQuery5");
  static constexpr int Statistics_Scale = 3, Statistics_Sku = 5, Statistics_Since = 7;
  th::db::Query& StationWorker = component<th::db::Query>("SDQuery6");
  static constexpr int StationWorker_Station = 5;

  // The SKU being graded: the one the SKU list stands on.
  const packing::GradedSku& currentSku() const { return FSku; }
  bool pulseRunning() const { return FPulsing; }

 private:
  void scaleMessage(bool right, int count);
  // One framed message (or a demonstration one) of a scale.
  void handleMessage(bool right, const std::string& text);
  // The steps of a scale's message.
  static std::string demonstrationMessage(bool right, int count);
  double rateWeight(const packing::ScaleMessage& m, bool right);
  void watchForCase(const packing::ScaleMessage& m, double weight);
  void recordCase(const std::string& weightText, double weight);
  void countInterval(long long interval, double weight, const packing::GradedSku& sku);
  // The case's values as its row writes them; false (logged) for a value no statement can hold.
  bool caseValues(packing::GradedCase& graded, double weight, const packing::GradedSku& sku);
  // The case written at once, without the journal (the disk would not hold it).
  void storeUnheld(const packing::GradedCase& graded);
  // Runs the conveyor's pulses; the case's own (locked, scale counting paused) or the manual one.
  void runConveyor(bool forCase);
  // "!0SODD" once, when the conveyor runs.
  void stopConveyor();
  // A check-in tick that fell inside a pulse, run once the pulse (and its case's row) is done.
  void runDueCheckIn();
  void pulseFor(int lengthMs, bool blink, bool both);
  void sendToController(const std::string& command);
  void exitStation();
  void stepSku(bool forward);
  // The SKU of the list's current row (zeros when there is none).
  packing::GradedSku skuOfRow() const;
  void showSku(bool afterPrevious);
  void showSkuFigures(bool afterPrevious);
  // Opens the SKU list; false (logged) when it cannot be read.
  bool openSkuList();
  void readWorker();
  void showWorker();
  void showPulseLengths();
  void readStatistics(bool pastHour, bool swallowFailure);
  void composeBackground(bool fromScales, bool rightScale);
  void layOut();
  void copyPunchScreenFrame();
  void spin(th::Label& spinner, int& position);
  void writeCheckInRows();
  // The check-in names the cases still held and those set aside as refused.
  void reportHeldCases();
  // The journals' cases written oldest first; justWeighed is the case the scale just completed
  // (reported as held, not as replayed, when it fails).
  void writeHeldCases(const packing::GradedCase* justWeighed);
  // One held case: written, counted as refused or set aside, taken out; false when the rest must
  // wait. `in`: its row is in the database.
  bool writeHeldCase(packing::CaseJournal& journal, packing::GradedCase& c, bool live, bool& in);
  void putBackCases();
  enum class CaseOutcome { Recorded, AlreadyIn, Refused, Held };
  CaseOutcome writeCase(const packing::GradedCase& c, bool live, std::string& why);
  void fillCaseRow(const packing::GradedCase& c);
  static constexpr int kCaseBusyMs = 200;  // a moment's wait for another program's write lock

  // What the station grades with; the labels are rendered from these, never read back.
  packing::GradedSku FSku;
  // The limits a weight is rated against: the SKU's, as shown with three decimals; the form's
  // until a SKU is shown.
  double FLowerLimit = 5.0, FUpperLimit = 6.0;
  packing::WorkerAtStation FWorker;
  int FFirstPulseMs = 1500, FSecondPulseMs = 0;  // conveyor pulse lengths, 0 to 10,000
  int FCaseCount = 0;                            // cases since the station was shown
  int FCheckInIntervalMs = 0;                    // program parameter 6; 0: check in once
  // Spinner positions 0 to 7; negative while the position of "K" of an invalid message stays.
  int FLeftSpinner = 0, FRightSpinner = 0;

  bool FPulsing = false;          // a pulse is under way (its wait lets messages run)
  bool FConveyorRunning = false;  // the controller was told to run and not yet to stop
  bool FCheckingIn = false;       // the check-in is writing its rows (its retries let messages run)
  bool FCheckInRefusalReported = false;  // its rows refused for themselves: reported once while it lasts
  bool FCheckInDue = false;       // a tick came during a pulse
  bool FRecording = false;  // a case is in the journal and on the belt, its row not yet written
  std::vector<packing::GradedCase> FCasesOfSecond;  // the cases weighed in the second of the last one
  std::string FLeftPending, FRightPending;  // a scale's bytes after its last carriage return
};
