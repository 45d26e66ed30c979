// The grading station as a screen: creation and show, the SKU graded against, the worker at the
// station, the 1024 x 768 layout and background, the keys and the statistics read back.
#include <algorithm>
#include <cmath>

#include "host/Host.h"
#include "packing/ScaleMessage.h"
#include "packing/TOV.h"
#include "platform/db/Sql.h"
#include "platform/sys/Text.h"
#include "platform/ui/Application.h"
#include "platform/ui/Keys.h"

using packing::groupedNumber;

namespace {

// "+" and "-" as some keypads send them: their character codes, which are the codes of Execute and Insert.
constexpr int kPlusCode = th::vk::Execute;
constexpr int kMinusCode = th::vk::Insert;

// Design units: layOut maps each one to the window by integer arithmetic, so at a width of 1280
// the right scale's x of 516 becomes 516 * 1280 / 1024 = 645, and the composed background bitmap
// is always this size.
constexpr int kDesignW = 1024, kDesignH = 768;
// Each pulse-length key moves a length by 50 ms, and FormKeyDown clamps the result to 0..10000, so
// 9980 plus one step gives 10000.
constexpr int kPulseStep = 50, kPulseMax = 10000;

// One label's rectangle in design units, found by its component name when laid out.
struct Place {
  const char* name;
  int x, y, w, h;
};
// Every label of the station in units of the 1024 x 768 design.
constexpr Place kLayout[] = {
    {"Worker", 8, 12, 1008, 40},
    {"SKUName", 20, 48, 488, 40},
    {"SKUDetails", 20, 88, 488, 40},
    {"MinWeightCaption", 495, 48, 130, 40},
    {"MaxWeightCaption", 495, 88, 130, 40},
    {"LowerLimit", 635, 48, 100, 40},
    {"UpperLimit", 635, 88, 100, 40},
    {"ConveyorCaption", 720, 48, 98, 40},
    {"Conveyor", 720, 88, 98, 40},
    {"ContinueCaption", 824, 48, 98, 40},
    {"Conveyor2", 824, 88, 98, 40},
    {"CountCaption", 910, 48, 98, 40},
    {"Counter", 910, 88, 98, 40},
    {"Scale1", 8, 136, 450, 220},
    {"Scale2", 516, 136, 450, 220},
    {"Scale1d", 8, 326, 496, 32},
    {"ProgressLeft", 16, 326, 496, 32},
    {"Scale2d", 520, 326, 496, 32},
    {"ProgressRight", 520, 326, 480, 32},
    {"CurrentTitle", 8, 400, 130, 32},
    {"PastHourTitle", 264, 400, 130, 32},
    {"TodayTitle", 520, 400, 130, 32},
    {"TotalsTitle", 754, 400, 150, 32},
    {"CurrentTime", 146, 400, 90, 32},
};
// The four blocks of figures: caption column, value column, value labels top to bottom.
struct Block {
  // The four row captions of a block are named from this prefix, e.g. "CurrentRow1" to
  // "CurrentRow4", and share captionX; values[row] sits beside each at valueX.
  const char* rowPrefix;
  int captionX, valueX;
  const char* values[4];
};
constexpr Block kBlocks[] = {
    {"Current", 8, 146, {"CurrentCasesPerHour", "CurrentKgPerHour", "CurrentMinPerPallet", "CurrentAvgKg"}},
    {"PastHour", 264, 402, {"cxLabel12", "cxLabel13", "cxLabel29", "cxLabel30"}},
    {"Today", 520, 658, {"cxLabel16", "cxLabel17", "cxLabel34", "cxLabel35"}},
    {"Totals", 774, 912, {"cxLabel20", "cxLabel21", "cxLabel39", "cxLabel40"}},
};

// All borrowing from the punch screen (its frame and pictures) goes through this; when it is null,
// copyPunchScreenFrame and punchPicture do nothing.
th::Form* punchScreenForm() { return Employee; }

// Null when there is no punch screen, the named component is not an Image, or its picture is
// empty; composeBackground then skips that tile.
const th::Bitmap32* punchPicture(const char* name) {
  th::Form* p = punchScreenForm();
  if (!p) return nullptr;
  auto* img = dynamic_cast<th::Image*>(p->findComponent(name));
  return img && !img->picture().empty() ? &img->picture() : nullptr;
}

}  // namespace

// Points at the live station; FormDestroy clears it only if it still points at the form being
// destroyed.
th::Form* TOV = nullptr;

// The serial-port and database component kinds are registered before the form is built, since its
// ports and queries are created with it.
th::Form* packing::makeGradingStation() {
  th::registerSerialPorts();
  th::db::registerComponents();
  return new TTOV();
}

TTOV::TTOV() : Form("TOV") {
  // The station ends the program rather than give way to the idle screen.
  enterFrontForm({&TOV, name(), false, false});
  TOV = this;
  on("FormCreate", [this] { FormCreate(); });
  on("FormShow", [this] { FormShow(); });
  on("FormResize", [this] { FormResize(); });
  on("FormKeyDown", th::KeyHandler([this](uint16_t& k, th::ShiftState s) { FormKeyDown(k, s); }));
  on("FormClose", th::CloseHandler([this](th::CloseAction& a) { FormClose(a); }));
  on("FormDestroy", [this] { FormDestroy(); });
  on("TimerCheckinTimer", [this] { TimerCheckinTimer(); });
  on("Scale1Click", [this] { Scale1Click(); });
  // Both ports feed the same framing code; ComPort2 carries the left scale and ComPort3 the right,
  // the only one whose weighings become cases.
  LeftScalePort.onRxChar = [this](int count) { ComPort2RxChar(count); };
  RightScalePort.onRxChar = [this](int count) { ComPort3RxChar(count); };
  bindEvents();
}

// Firing destroy runs FormDestroy, which stops a running conveyor before the form goes.
TTOV::~TTOV() { fireDestroy(); }

void TTOV::FormCreate() {
  setKeyPreview(true);
  copyPunchScreenFrame();
  StableReadings = 0;
  // Armed from the start, so the first stable in-limit weighing is recorded without an empty pan
  // first.
  CaseArmed = 1;
  for (th::db::Query* q : {&SkuList, &CaseRow, &Statistics, &StationWorker}) {
    q->close();
    if (THMain) q->setDatabaseName(THMain->FQueryDatabaseName);
  }
  // Check-in interval: program parameter 6 in minutes; anything but a whole number counts as none.
  long long minutes = 0;
  const std::string p6 = THMain ? THMain->param(6) : "";
  // A blank parameter gives 0 silently; "15" gives 15 minutes = 900000 ms; "abc", a negative or
  // anything above 35000 is logged and gives 0. The cap keeps the product in an int: 35000 * 60000
  // = 2,100,000,000.
  if (!th::text::trim(p6).empty() && (!th::text::toWholeNumber(p6, minutes) || minutes < 0 || minutes > 35000)) {
    if (THMain) THMain->LogEventQuiet("[TOV] Check-In Interval Not Understood (Parameter 6): " + p6);
    minutes = 0;
  }
  FCheckInIntervalMs = static_cast<int>(minutes * 60000);
  // Left off here; FormShow sets the timer to 2000 ms and enables it.
  TimerCheckin.setEnabled(false);
  TimerCheckin.setInterval(FCheckInIntervalMs);
  LowerLimit.setCaption(groupedNumber(FLowerLimit, 3));
  UpperLimit.setCaption(groupedNumber(FUpperLimit, 3));
  showPulseLengths();
}

void TTOV::copyPunchScreenFrame() {
  th::Form* p = punchScreenForm();
  if (!p) return;
  setBounds(p->left(), p->top(), p->width(), p->height());
  setWindowState(p->windowState());
  setBorderStyle(p->borderStyle());
  setCaption(p->caption());
}

void TTOV::FormShow() {
  TimerCheckin.setEnabled(false);
  IdleTicks = 0;
  IdleCountdown.setCaption("Count");
  for (th::Label* l : {&Scale1, &Scale2, &Scale1d, &Scale2d}) l->setCaption("00.000");
  ProgressLeft.setCaption("..|..");
  ProgressRight.setCaption("..|..");

  // The ports are opened again by the first check-in; give the devices a moment to let go.
  for (th::SerialPort* port : {&ConveyorPort, &LeftScalePort, &RightScalePort}) port->close();
  // Four turns of 250 ms, about a second, with messages still processed so the screen stays live.
  for (int i = 0; i < 4; ++i) {
    th::app().processMessages();
    th::app().sleep(250);
  }

  SkuList.close();
  // Cleared first so that, if the list cannot be read, no earlier SKU's limits or number stay in
  // use; openSkuList sets it from the first row on success.
  FSku = {};
  openSkuList();
  if (SkuList.active() && !SkuList.eof()) showSkuFigures(false);

  copyPunchScreenFrame();
  composeBackground(false, false);
  layOut();
  invalidate();

  // All states start as BelowOrNegative, so the first rated weighing that differs triggers a
  // repaint of the panels.
  LeftScaleState = RightScaleState = PaintedLeftState = PaintedRightState = ScaleState::BelowOrNegative;
  // Zeroed rings make countInterval wait for five fresh accepted intervals before showing current
  // rates.
  IntervalRing.fill(0);
  WeightRing.fill(0);
  // The first case's interval is measured from the moment the screen is shown.
  LastCaseTime = th::clock().now();
  FCaseCount = 0;
  Counter.setCaption("0");
  CaseArmed = 1;
  TimerCheckin.setInterval(2000);
  TimerCheckin.setEnabled(true);
}

void TTOV::FormResize() {
  composeBackground(false, false);
  layOut();
  invalidate();
  th::app().processMessages();
}

// Labels missing from the form are skipped, since the cast of an unfound name gives null.
void TTOV::layOut() {
  const int W = width(), H = height();
  auto place = [&](const std::string& name, int x, int y, int w, int h) {
    if (auto* c = dynamic_cast<th::Control*>(findComponent(name)))
      c->setBounds(x * W / kDesignW, y * H / kDesignH, w * W / kDesignW, h * H / kDesignH);
  };
  for (const Place& p : kLayout) place(p.name, p.x, p.y, p.w, p.h);
  for (const Block& b : kBlocks)
    for (int row = 0; row < 4; ++row) {
      // The block rows sit at y = 432, 464, 496 and 528 in design units.
      const int y = 432 + 32 * row;
      place(std::string(b.rowPrefix) + "Row" + std::to_string(row + 1), b.captionX, y, 130, 32);
      place(b.values[row], b.valueX, y, 90, 32);
    }
}

// The host's background picture with the punch screen's tiles over it: green bands, the scale
// panels coloured by their states, blue boxes below.
void TTOV::composeBackground(bool fromScales, bool rightScale) {
  th::Bitmap32 out(kDesignW, kDesignH);
  if (const th::Bitmap32* pic = punchPicture("ImageBG")) {
    th::Bitmap32 p = *pic;
    p.drawMode = th::DrawMode::Blend;
    p.masterAlpha = 255;
    // The picture's 800 x 600 region is stretched over the whole 1024 x 768 bitmap.
    out.draw(th::Rect{0, 0, kDesignW, kDesignH}, th::Rect{0, 0, 800, 600}, p);
  }
  const th::Bitmap32* green = punchPicture("GreenBG");
  const th::Bitmap32* blue = punchPicture("BlueBG");
  const th::Bitmap32* red = punchPicture("RedBG");
  // The source rectangles depend on the caller: a repaint from the right scale takes 511-square
  // band and box sources, otherwise bands are 199 square and boxes 823 x 399; the panels use a 512
  // square whenever the scales asked.
  const int bandSide = fromScales && rightScale ? 511 : 199;
  const th::Rect bandSrc{0, 0, bandSide, bandSide};
  const th::Rect boxSrc = fromScales && rightScale ? th::Rect{0, 0, 511, 511} : th::Rect{0, 0, 823, 399};
  const th::Rect panelSrc = fromScales ? th::Rect{0, 0, 512, 512} : th::Rect{0, 0, 823, 399};
  auto tile = [&](const th::Bitmap32* t, const th::Rect& to, const th::Rect& from) {
    if (t) out.draw(to, th::squareTileRect(*t, from), *t);
  };
  auto byState = [&](ScaleState state) {
    // Above is red, Within green, and any other state blue.
    return state == ScaleState::Above ? red : state == ScaleState::Within ? green : blue;
  };
  tile(green, {8, 8, 1016, 136}, bandSrc);
  tile(byState(fromScales ? PaintedLeftState : ScaleState::BelowOrNegative), {8, 144, 508, 380}, panelSrc);
  tile(byState(fromScales ? PaintedRightState : ScaleState::BelowOrNegative), {516, 144, 1016, 380}, panelSrc);
  tile(green, {8, 388, 1016, 572}, bandSrc);
  for (const th::Rect& r : {th::Rect{8, 578, 338, 760}, th::Rect{346, 578, 678, 760}, th::Rect{686, 578, 1016, 760}})
    tile(blue, r, boxSrc);
  StationBackground.setPicture(out);
  StationBackground.invalidate();
}

// An inactive or empty list gives a default SKU; a null numeric field reads as 0.
packing::GradedSku TTOV::skuOfRow() const {
  packing::GradedSku s;
  // A move past either end sets the list's end mark but leaves it on the row shown.
  if (!SkuList.active() || SkuList.recordCount() == 0) return s;
  auto num = [&](const char* f) { return SkuList.field(f).isNull() ? 0.0 : SkuList.field(f).asFloat(); };
  auto whole = [&](const char* f) { return SkuList.field(f).isNull() ? 0LL : static_cast<long long>(SkuList.field(f).asInteger()); };
  s.number = whole("SKUNUM");
  s.name = SkuList.field("SKU_NAME").asString();
  s.itemNumber = whole("ITEMNUMBER");
  s.unitsPerPallet = whole("UNITSPERPALLET");
  s.minAccept = num("MIN_ACCEPT");
  s.maxAccept = num("MAX_ACCEPT");
  s.weightThreshold = num("WEIGHT_THRESHOLD");
  s.minTime = whole("MIN_TIME");
  s.maxTime = whole("MAX_TIME");
  s.targetWeight = num("TARGET_WEIGHT2");
  return s;
}

// Sets the limits rateWeight compares each weighing against; stepping back differs from stepping
// forward only by one extra space before "(Ref:".
void TTOV::showSku(bool afterPrevious) {
  const packing::GradedSku& s = FSku;
  FLowerLimit = packing::shownNumber(s.minAccept, 3);
  FUpperLimit = packing::shownNumber(s.maxAccept, 3);
  SKUName.setCaption(s.name + (afterPrevious ? "    (Ref: " : "   (Ref: ") + std::to_string(s.number) + ")");
  SKUDetails.setCaption("Item Number " + std::to_string(s.itemNumber) + ".  " + std::to_string(s.unitsPerPallet) +
                        " cases per pallet.");
  LowerLimit.setCaption(groupedNumber(s.minAccept, 3));
  UpperLimit.setCaption(groupedNumber(s.maxAccept, 3));
  for (th::Label* l : {&SKUName, &SKUDetails, &LowerLimit, &UpperLimit}) l->invalidate();
}

// Opening the list here puts it on its first row, so a forward step then lands on the second. At
// either end the step returns before FSku changes, leaving the SKU graded as it was.
void TTOV::stepSku(bool forward) {
  if (!SkuList.active() && !openSkuList()) return;
  if (forward) {
    SkuList.next();
    if (SkuList.eof()) return;
  } else {
    SkuList.prior();
    if (SkuList.bof()) return;
  }
  FSku = skuOfRow();
  showSkuFigures(!forward);
}

// The list opened stands on its first row, which is then the SKU graded, shown or not.
bool TTOV::openSkuList() {
  try {
    SkuList.open();
    FSku = skuOfRow();
    return true;
  } catch (const std::exception& e) {
    if (THMain) THMain->LogEventQuiet(std::string("[TOV] SKU List Not Read: ") + e.what());
    return false;
  }
}

// The SKU the list stands on, the worker at the station and the figures of the past hour and today.
void TTOV::showSkuFigures(bool afterPrevious) {
  showSku(afterPrevious);
  readWorker();
  readStatistics(true, true);
  readStatistics(false, true);
}

// If RunQuery throws, it does so before FWorker is cleared, so the previous worker stays; a query
// with no row shows "Worker Not Logged In".
void TTOV::readWorker() {
  TTHMain& host = *THMain;
  StationWorker.setLine(StationWorker_Station, host.clockSql());
  host.RunQuery("ERR-TOVWORKER", StationWorker, RunType::OpenFirst);
  FWorker = {};
  if (!StationWorker.eof()) {
    FWorker.loggedIn = true;
    FWorker.number = StationWorker.field("EMPLOYEE").asInteger();
    FWorker.activity = StationWorker.field("ACTIVITY").isNull() ? 0 : StationWorker.field("ACTIVITY").asInteger();
    FWorker.firstName = StationWorker.field("FIRSTNAME").asString();
    FWorker.lastName = StationWorker.field("LASTNAME").asString();
    FWorker.activityName = StationWorker.field("NAME").asString();
  }
  showWorker();
}

void TTOV::showWorker() {
  const packing::WorkerAtStation& w = FWorker;
  Worker.setCaption(!w.loggedIn ? "Worker Not Logged In"
                                : w.firstName + " " + w.lastName + "   (W#" + std::to_string(w.number) + ")   " +
                                      w.activityName + "   (A#" + std::to_string(w.activity) + ")");
  Worker.invalidate();
}

// With swallowFailure false, a failed query is rethrown to the caller. Worked example: HOURSUSED
// 2, CASES 120, SUMWEIGHT 1500, 60 units per pallet give 60.0 cases/h, 750.0 kg/h, 2 * 60 / (120 /
// 60) = 60.00 min per pallet and 2.0 pallets. A zero divisor or missing row shows the zero text
// instead.
void TTOV::readStatistics(bool pastHour, bool swallowFailure) {
  TTHMain& host = *THMain;
  const packing::GradedSku& sku = FSku;
  Statistics.setLine(Statistics_Scale, host.clockSql());
  Statistics.setLine(Statistics_Sku, th::sql::integer(sku.number));
  // A moment, not a time of day: the past hour reaches back over midnight.
  Statistics.setLine(Statistics_Since, pastHour ? "CURRENT TIMESTAMP - 1 HOUR" : "timestamp(current date, '00:00:00')");
  try {
    host.RunQuery(pastHour ? "ERR-TOVSTATS1" : "ERR-TOVSTATS2", Statistics, RunType::OpenFirst);
  } catch (const std::exception& e) {
    if (!swallowFailure) throw;
    host.LogEventQuiet(std::string("[TOV] Statistics Not Read: ") + e.what());
    return;
  }
  th::Label& perHour = pastHour ? PastHourCasesPerHour : TodayCasesPerHour;
  th::Label& kgPerHour = pastHour ? PastHourKgPerHour : TodayKgPerHour;
  th::Label& minPerPallet = pastHour ? PastHourMinPerPallet : TodayMinPerPallet;
  th::Label& avgKg = pastHour ? PastHourAvgKg : TodayAvgKg;
  const bool row = Statistics.active() && !Statistics.eof();
  auto value = [&](const char* f) { return row && !Statistics.field(f).isNull() ? Statistics.field(f).asFloat() : 0.0; };
  const double H = value("HOURSUSED"), C = value("CASES"), K = value("SUMWEIGHT"), A = value("AVGWEIGHT");
  const double P = static_cast<double>(sku.unitsPerPallet);
  perHour.setCaption(row && H != 0 ? groupedNumber(C / H, 1) : "00.0");
  kgPerHour.setCaption(row && H != 0 ? groupedNumber(K / H, 1) : "00.0");
  minPerPallet.setCaption(row && C != 0 && P != 0 ? groupedNumber(H * 60 / (C / P), 2) : "00.00");
  avgKg.setCaption(row && A != 0 ? groupedNumber(A, 3) : "00.000");
  if (!pastHour) {
    TotalCases.setCaption(row ? groupedNumber(C, 0) : "00");
    TotalPallets.setCaption(row && P != 0 ? groupedNumber(C / P, 1) : "00.0");
    TotalHours.setCaption(row ? groupedNumber(H, 2) : "00.00");
    TotalKg.setCaption(row ? groupedNumber(K, 0) : "00");
  }
}

// Minus and plus change the first pulse, 9 or Page Up and 3 or Page Down the second; Alt with
// numpad 6 runs the conveyor like Return, followed by any due check-in.
void TTOV::FormKeyDown(uint16_t& key, th::ShiftState shift) {
  using namespace th::vk;
  auto step = [this](int& length, int by) {
    length = std::clamp(length + by, 0, kPulseMax);
    showPulseLengths();
  };
  switch (key) {
    case Back: case Decimal: case Escape: case Delete:
      exitStation();
      return;
    case digit(2): case numpad(2): case Down:
      stepSku(true);
      return;
    case digit(8): case numpad(8): case Up:
      stepSku(false);
      return;
    case kMinusCode: case Subtract:
      step(FFirstPulseMs, -kPulseStep);
      return;
    case kPlusCode: case Add:
      step(FFirstPulseMs, kPulseStep);
      return;
    case digit(9): case numpad(9): case Prior:
      step(FSecondPulseMs, kPulseStep);
      return;
    case digit(3): case numpad(3): case Next:
      step(FSecondPulseMs, -kPulseStep);
      return;
    case Return: case Equals: case Separator: case LineFeed:
      runConveyor(false);
      runDueCheckIn();
      return;
    default:
      if (key == numpad(6) && (shift & th::ssAlt)) {
        runConveyor(false);
        runDueCheckIn();
      }
      return;
  }
}

void TTOV::showPulseLengths() {
  Conveyor.setCaption(std::to_string(FFirstPulseMs));
  Conveyor2.setCaption(std::to_string(FSecondPulseMs));
  Conveyor.invalidate();
  Conveyor2.invalidate();
}

// The timer is stopped first so no check-in can reopen the ports while they are being closed.
void TTOV::exitStation() {
  TimerCheckin.setEnabled(false);
  // Never leave the conveyor running: a pulse under way is ended first.
  stopConveyor();
  for (th::SerialPort* port : {&ConveyorPort, &LeftScalePort, &RightScalePort}) port->close();
  if (THMain) THMain->LogEventQuiet("[TOV] Grading Station Ended");
  endProgram(0);
  close();
}

// Freeing on close destroys the form, which runs FormDestroy.
void TTOV::FormClose(th::CloseAction& action) { action = th::CloseAction::Free; }

void TTOV::FormDestroy() {
  stopConveyor();
  if (TOV == this) TOV = nullptr;
}

// A demonstration: the form is set to design size and n runs 0, 3, ..., 198, i.e. 67 steps. The
// left scale gets count -(n + 20), starting at 20 / 20 - 3 = -2.000 kg; the right gets -n, ending
// at 9.9 - 3 = 6.900 kg. Its first call has count 0, which drains the port instead of making a
// message.
void TTOV::Scale1Click() {
  setBounds(left(), top(), kDesignW, kDesignH);
  FormResize();
  for (int n = 0; n <= 198; n += 3) {
    ComPort2RxChar(-(n + 20));
    ComPort3RxChar(-n);
    // About 50 ms per step, with messages processed, lets each reading be painted before the next.
    for (int i = 0; i < 2; ++i) {
      th::app().processMessages();
      th::app().sleep(25);
    }
  }
}
