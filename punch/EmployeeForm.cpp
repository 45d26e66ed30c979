// The punch screen's form object: its handlers bound by name, the unit variables, and the small
// helpers every section shares (keypad digits, mode changes, numbered components).
#include <cstdio>
#include <stdexcept>

#include "platform/ui/Keys.h"
#include "punch/Employee.h"
#include "punch/EmployeeInternal.h"
#include "punch/paint/PaintTiles.h"

// Times of day held as "hh:mm:ss" text.
std::string ScreenOnTime = "05:00:00";
std::string ScreenOffTime = "18:00:00";
// KeyQueue and ShiftQueue are parallel: the key and the shift state it arrived with share one
// index.
std::array<uint16_t, KeyQueueSize> KeyQueue{};
std::array<th::ShiftState, KeyQueueSize> ShiftQueue{};
int KeyQueuePos = 0;
int KeyQueueLen = 0;
std::string BarcodeBuffer;
punch::Mode BarcodeSavedMode = punch::Mode::Startup;
th::SystemTime TransactionStart{};
std::recursive_mutex DrawLock;
int BellZoneCount = 0;
std::array<int, 32> BellZoneState{};
std::array<int, 32> BellZoneDelay{};

// Null when Employee is null or is not a TEmployee.
TEmployee* punchScreen() { return dynamic_cast<TEmployee*>(Employee); }

// Throws std::runtime_error naming the view that asked, so a caller without the punch screen fails
// loudly instead of getting a null.
TEmployee& punchScreenFor(const std::string& view) {
  TEmployee* e = punchScreen();
  if (!e) throw std::runtime_error("the " + view + " needs the punch screen");
  return *e;
}

int keypadDigit(uint16_t key, th::ShiftState shift) {
  // Any Shift, Alt or Ctrl held means no digit, so Shift+3 is never read as 3.
  if (shift & (th::ssShift | th::ssAlt | th::ssCtrl)) return -1;
  // The offset from the first digit key is the digit: Digit7 gives 7.
  if (key >= th::vk::Digit0 && key <= th::vk::Digit9) return key - th::vk::Digit0;
  if (key >= th::vk::Numpad0 && key <= th::vk::Numpad9) return key - th::vk::Numpad0;
  // The keypad with NumLock off: Insert, End, Down, Page Down, Left, Clear, Right, Home, Up, Page Up.
  static constexpr uint16_t numLockOff[10] = {th::vk::Insert, th::vk::End,  th::vk::Down,  th::vk::Next, th::vk::Left,
                                             th::vk::Clear,  th::vk::Right, th::vk::Home, th::vk::Up,   th::vk::Prior};
  // The table index is the digit: Left sits at index 4, so Left gives 4.
  for (int d = 0; d < 10; ++d)
    if (key == numLockOff[d]) return d;
  // -1 marks every other key, which callers treat as not a digit.
  return -1;
}

// Decimal counts as a cancel key, like Back, Delete and Escape.
bool isCancelKey(uint16_t key) { return key == th::vk::Back || key == th::vk::Delete || key == th::vk::Escape || key == th::vk::Decimal; }

TEmployee::TEmployee()
    : th::Form("Employee"),
      punch::ScreenQueries(static_cast<th::Form&>(*this)),
      punch::ScreenLabels(static_cast<th::Form&>(*this)) {
  // Set before any handler is bound, so punchScreen() already finds this form when bindEvents runs
  // FormCreate.
  Employee = this;
  // Each handler is registered under its event name and captures this.
  on("FormCreate", th::NotifyHandler([this] { FormCreate(); }));
  on("FormShow", th::NotifyHandler([this] { FormShow(); }));
  on("FormClose", th::CloseHandler([this](th::CloseAction& a) { FormClose(a); }));
  on("FormDestroy", th::NotifyHandler([this] { FormDestroy(); }));
  on("FormActivate", th::NotifyHandler([this] { FormActivate(); }));
  on("FormResize", th::NotifyHandler([this] { FormResize(); }));
  on("FormKeyDown", th::KeyHandler([this](uint16_t& k, th::ShiftState s) { FormKeyDown(k, s); }));
  // The end-key hook is a direct callback and is not bound by name.
  onEndKey = [this](uint16_t k, th::ShiftState s) { return endKey(k, s); };
  on("TimerSecondsTimer", th::NotifyHandler([this] { TimerSecondsTimer(); }));
  on("TimerInactivityTimer", th::NotifyHandler([this] { TimerInactivityTimer(); }));
  on("TimerScreenSaverTimer", th::NotifyHandler([this] { TimerScreenSaverTimer(); }));
  on("TimerLaunchTimer", th::NotifyHandler([this] { TimerLaunchTimer(); }));
  on("TimerCheckinTimer", th::NotifyHandler([this] { TimerCheckinTimer(); }));
  on("PaintBox1Paint", th::PaintHandler([this](th::Bitmap32&) { PaintBox1Paint(); }));

  // What the host reaches of the punch screen without depending on it.
  PunchScreen.inactivityTimer = &TimerInactivity;
  PunchScreen.showStatus = [this](const std::string& text) { showStatusText(text); };
  PunchScreen.keepStatus = [this]() -> std::function<void()> {
    // Captures the status and text current at the time of the call; the returned closure later
    // puts them back through showStatus.
    return [this, status = screenState.status, text = screenState.statusText] { showStatus(status, text); };
  };
  // Exposes the counter that showStatus increments, so the host can tell whether the status
  // changed in the meantime.
  PunchScreen.statusChanges = [this] { return FStatusChanges; };
  PunchScreen.debugMemo = &Memo1;
  PunchScreen.resetTallyhorn = [this] { ResetTallyhorn(); };
  // The tiles are design data of the form: there before its first paint, which need not make them.
  punch::installTiles(*this);

  // Runs last, so FormCreate sees the link and the tiles already in place.
  bindEvents();  // runs FormCreate
}

TEmployee::~TEmployee() {
  // Destroy handlers run while Employee and the link still point at this form.
  fireDestroy();
  // Clears the link only if it is still this form's, so a link installed by a newer form is kept.
  if (PunchScreen.inactivityTimer == &TimerInactivity) PunchScreen = PunchScreenLink{};
  if (Employee == this) Employee = nullptr;
}

void TEmployee::setMode(punch::Mode m) {
  FMode = m;
  ClockMode.setCaption(modeCaption(m));
}

void TEmployee::setMode(const std::string& tag, punch::Mode newMode) {
  // Logs the mode caption before the change with "<<<" and after it with ">>>".
  THMain->LogEventQuiet(tag + "<<< " + modeCaption(mode()));
  setMode(newMode);
  THMain->LogEventQuiet(tag + ">>> " + modeCaption(mode()));
}

void TEmployee::showStatus(punch::Status status, const std::string& text) {
  screenState.status = status;
  // Only Status::Text keeps its text; any other status clears it, so an old text cannot show again
  // later.
  screenState.statusText = status == punch::Status::Text ? text : "";
  ++FStatusChanges;
  showScreenState();
}

void TEmployee::setFingerprintBypassed(bool bypassed) {
  screenState.fingerprintBypassed = bypassed;
  showScreenState();
}

void TEmployee::showScreenState() {
  // Every caption the state shows, from the state alone, in one step.
  const TTHMain* host = THMain;
  const punch::ScreenState& s = screenState;
  // Normal and Sleeping show the host's text, or an empty caption without a host; any other status
  // shows statusText.
  const std::string status = s.status == punch::Status::Normal     ? (host ? host->txt(Txt::SystemNormal) : "")
                             : s.status == punch::Status::Sleeping ? (host ? host->txt(Txt::SystemSleeping) : "")
                                                                   : s.statusText;
  txtStatus.setCaption(status);
  txtStatus.invalidate();
  // Clearing the bypass leaves LastActivity1 as it was.
  if (s.fingerprintBypassed) {
    LastActivity1.setCaption("Fingerprint Bypassed");
    LastActivity1.invalidate();
  }
}

void TEmployee::restartInactivity(int intervalMs) {
  // Disabling first makes the timer count the whole new interval from now, even if it was already
  // running.
  TimerInactivity.setEnabled(false);
  TimerInactivity.setInterval(intervalMs);
  TimerInactivity.setEnabled(true);
}

th::Label& TEmployee::slotNumber(int n) const {
  char name[16];
  // For example, n = 7 gives "Label07N".
  std::snprintf(name, sizeof name, "Label%02dN", n);
  return component<th::Label>(name);
}

th::Label& TEmployee::slotText(int n) const {
  char name[16];
  std::snprintf(name, sizeof name, "Label%02dT", n);
  return component<th::Label>(name);
}

std::vector<th::db::Query*> TEmployee::queries() const {
  std::vector<th::db::Query*> out;
  // Tries SDQuery1 to SDQuery48 in order; a missing name or a component that is not a query is
  // skipped.
  for (int n = 1; n <= 48; ++n)
    if (auto* q = dynamic_cast<th::db::Query*>(findComponent("SDQuery" + std::to_string(n)))) out.push_back(q);
  return out;
}
