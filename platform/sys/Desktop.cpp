/*
 * Chooses the Desktop back-end the free functions use and keeps the user's keyboard repeat from
 * before the first change so it can be put back. It also supplies a recording test double and an
 * X11 back-end. desktop() returns the installed Desktop or a lazily made X11Desktop; setDesktop
 * swaps it and forgets the kept repeat under g_keptMutex. The X11 back-end serialises calls on its
 * own mutex and runs each request inside an XErrorScope, which turns protocol errors into false or
 * nullopt. Built without X11, every X11Desktop call reports unavailable.
 */
#include "platform/sys/Desktop.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>

#ifdef TH_HAVE_X11
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/dpms.h>
#endif

namespace th::sys {

// Speed 0..31 maps linearly onto 2.5..30 repeats a second, delay 0..3 onto 250..1000 ms. Example:
// speed 31, delay 1 gives perSecond 30, interval round(1000/30) = 33 ms, delay 500 ms; speed 0
// gives a 400 ms interval.
KeyboardRepeat KeyboardRepeat::fromSystemScale(int speed, int delay) {
  speed = std::clamp(speed, 0, 31);
  delay = std::clamp(delay, 0, 3);
  const double perSecond = 2.5 + speed * (27.5 / 31.0);
  return KeyboardRepeat{(delay + 1) * 250, static_cast<int>(std::lround(1000.0 / perSecond))};
}

namespace {

// Made on first use, so the display is opened only if desktop() is called while no other Desktop
// is installed.
X11Desktop& x11Desktop() {
  static X11Desktop d;
  return d;
}
// Read without the mutex; nullptr means the X11 back-end.
std::atomic<Desktop*> g_desktop{nullptr};

std::mutex g_keptMutex;
// The repeat read before the first change since the last setDesktop; empty until then.
std::optional<KeyboardRepeat> g_kept;

const char* powerName(MonitorPower p) {
  switch (p) {
    case MonitorPower::On: return "On";
    case MonitorPower::LowPower: return "LowPower";
    case MonitorPower::Off: return "Off";
  }
  return "?";
}

}  // namespace

Desktop& desktop() {
  Desktop* d = g_desktop.load();
  return d ? *d : x11Desktop();
}

// Clearing the kept repeat stops values read from the old back-end being restored onto the new
// one.
void setDesktop(Desktop* d) {
  g_desktop.store(d);
  std::lock_guard<std::mutex> lock(g_keptMutex);
  g_kept.reset();
}

bool changeKeyboardRepeat(const KeyboardRepeat& r) {
  Desktop& d = desktop();
  {
    std::lock_guard<std::mutex> lock(g_keptMutex);
    // Only the first change reads the current values, so later changes cannot replace what a
    // restore puts back. If the read fails nothing is kept and nothing is set, so the next call
    // tries again.
    if (!g_kept) {
      g_kept = d.keyboardRepeat();
      if (!g_kept) return false;
    }
  }
  // Set outside the lock; the kept value stays even when this set fails.
  return d.setKeyboardRepeat(r);
}

bool restoreKeyboardRepeat() {
  std::optional<KeyboardRepeat> kept = keptKeyboardRepeat();
  // A restore does not clear the kept values, so restoring again sets them again.
  return kept && desktop().setKeyboardRepeat(*kept);
}

std::optional<KeyboardRepeat> keptKeyboardRepeat() {
  std::lock_guard<std::mutex> lock(g_keptMutex);
  return g_kept;
}

// ---- recording double

std::optional<KeyboardRepeat> RecordingDesktop::keyboardRepeat() {
  // Every call is recorded before the availability check, so tests also see attempts that failed.
  calls.push_back("keyboardRepeat");
  if (!isAvailable) return std::nullopt;
  return repeat;
}

bool RecordingDesktop::setKeyboardRepeat(const KeyboardRepeat& r) {
  calls.push_back("setKeyboardRepeat " + std::to_string(r.delayMs) + "/" + std::to_string(r.intervalMs));
  if (!isAvailable) return false;
  repeat = r;
  return true;
}

std::optional<ScreenPoint> RecordingDesktop::screenSize() {
  calls.push_back("screenSize");
  if (!isAvailable) return std::nullopt;
  return screen;
}

std::optional<ScreenPoint> RecordingDesktop::pointerPosition() {
  calls.push_back("pointerPosition");
  if (!isAvailable) return std::nullopt;
  return pointer;
}

bool RecordingDesktop::movePointer(int x, int y) {
  calls.push_back("movePointer " + std::to_string(x) + "," + std::to_string(y));
  if (!isAvailable) return false;
  // Clamped to the screen: on 1024x768, movePointer(2000, -5) leaves the pointer at 1023,0.
  pointer = {std::clamp(x, 0, screen.x - 1), std::clamp(y, 0, screen.y - 1)};
  return true;
}

bool RecordingDesktop::setMonitorPower(MonitorPower p) {
  // Appended, not summed from a temporary: GCC 12 takes that move for a copy past its buffer.
  calls.push_back(std::string("setMonitorPower ").append(powerName(p)));
  // Power can fail on its own through monitorPowerWorks while the desktop is available; power then
  // keeps its earlier value.
  if (!isAvailable || !monitorPowerWorks) return false;
  power = p;
  return true;
}

// ---- X11

#ifdef TH_HAVE_X11

namespace {

// Xlib's default error handler ends the process; our requests only fail.
thread_local int g_xError = 0;
// Keeps only the last error code, per thread; returning 0 lets Xlib carry on.
int recordXError(Display*, XErrorEvent* e) {
  g_xError = e->error_code;
  return 0;
}

class XErrorScope {
 public:
  // The error code is reset before the handler goes in, so errors from earlier scopes are not
  // counted.
  explicit XErrorScope(Display* d) : d_(d) {
    g_xError = 0;
    old_ = XSetErrorHandler(recordXError);
  }
  // Waits for the server's answer to everything sent; true when none of it failed.
  bool ok() {
    // XSync makes the server answer every queued request, so its errors reach recordXError before
    // g_xError is read.
    XSync(d_, False);
    return g_xError == 0;
  }
  ~XErrorScope() {
    // Syncs again so that errors of requests sent after ok() still reach this handler, then puts
    // the previous handler back.
    XSync(d_, False);
    XSetErrorHandler(old_);
  }

 private:
  Display* d_;
  int (*old_)(Display*, XErrorEvent*);
};

}  // namespace

struct X11Desktop::Impl {
  Display* dpy = nullptr;
  std::string name;
  bool xkb = false, dpms = false;
};

// An unset DISPLAY becomes the empty name, which leaves the back-end unavailable without any
// attempt to connect.
X11Desktop::X11Desktop() : X11Desktop(std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "") {}

X11Desktop::X11Desktop(const std::string& displayName) : impl_(std::make_unique<Impl>()) {
  impl_->name = displayName;
  if (displayName.empty()) return;
  impl_->dpy = XOpenDisplay(displayName.c_str());
  if (!impl_->dpy) return;
  int opcode = 0, event = 0, error = 0, major = XkbMajorVersion, minor = XkbMinorVersion;
  // Checked once per connection: Xkb is needed to read or set repeat rates, and DPMS must be both
  // present and capable for monitor power.
  impl_->xkb = XkbQueryExtension(impl_->dpy, &opcode, &event, &error, &major, &minor);
  int dpmsEvent = 0, dpmsError = 0;
  impl_->dpms = DPMSQueryExtension(impl_->dpy, &dpmsEvent, &dpmsError) && DPMSCapable(impl_->dpy);
}

X11Desktop::~X11Desktop() {
  if (impl_ && impl_->dpy) XCloseDisplay(impl_->dpy);
}

bool X11Desktop::available() { return impl_->dpy != nullptr; }

std::string X11Desktop::status() { return impl_->dpy ? "X11 " + impl_->name : "not available"; }

std::optional<KeyboardRepeat> X11Desktop::keyboardRepeat() {
  // m_ serialises the threads' use of the single Display connection.
  std::lock_guard<std::mutex> lock(m_);
  Display* d = impl_->dpy;
  if (!d) return std::nullopt;
  XErrorScope errors(d);
  if (impl_->xkb) {
    unsigned delay = 0, interval = 0;
    // Both the call's result and the synced error state must be good.
    if (XkbGetAutoRepeatRate(d, XkbUseCoreKbd, &delay, &interval) && errors.ok())
      return KeyboardRepeat{int(delay), int(interval)};
    return std::nullopt;
  }
  return std::nullopt;  // the core protocol cannot tell the rate
}

bool X11Desktop::setKeyboardRepeat(const KeyboardRepeat& r) {
  std::lock_guard<std::mutex> lock(m_);
  Display* d = impl_->dpy;
  // Non-positive times are refused before anything is sent to the server.
  if (!d || !impl_->xkb || r.delayMs <= 0 || r.intervalMs <= 0) return false;
  XErrorScope errors(d);
  return XkbSetAutoRepeatRate(d, XkbUseCoreKbd, unsigned(r.delayMs), unsigned(r.intervalMs)) && errors.ok();
}

std::optional<ScreenPoint> X11Desktop::screenSize() {
  std::lock_guard<std::mutex> lock(m_);
  Display* d = impl_->dpy;
  if (!d) return std::nullopt;
  // DisplayWidth and DisplayHeight read values the connection got when it opened, so no request is
  // sent and no error scope is needed.
  const int s = DefaultScreen(d);
  return ScreenPoint{DisplayWidth(d, s), DisplayHeight(d, s)};
}

std::optional<ScreenPoint> X11Desktop::pointerPosition() {
  std::lock_guard<std::mutex> lock(m_);
  Display* d = impl_->dpy;
  if (!d) return std::nullopt;
  XErrorScope errors(d);
  Window root = 0, child = 0;
  int rx = 0, ry = 0, wx = 0, wy = 0;
  unsigned mask = 0;
  if (!XQueryPointer(d, DefaultRootWindow(d), &root, &child, &rx, &ry, &wx, &wy, &mask) || !errors.ok())
    return std::nullopt;
  return ScreenPoint{rx, ry};
}

bool X11Desktop::movePointer(int x, int y) {
  std::lock_guard<std::mutex> lock(m_);
  Display* d = impl_->dpy;
  if (!d) return false;
  XErrorScope errors(d);
  // The destination is relative to the root window, so x and y are screen coordinates; only the
  // synced error state decides the result.
  XWarpPointer(d, None, DefaultRootWindow(d), 0, 0, 0, 0, x, y);
  return errors.ok();
}

bool X11Desktop::setMonitorPower(MonitorPower p) {
  std::lock_guard<std::mutex> lock(m_);
  Display* d = impl_->dpy;
  if (!d || !impl_->dpms) return false;
  XErrorScope errors(d);
  CARD16 level = 0;
  BOOL enabled = False;
  // Reads whether DPMS is enabled, so the forced level below can take effect.
  DPMSInfo(d, &level, &enabled);
  if (!enabled) {
    // Forcing a level needs DPMS on; its own time-outs stay off so only the screen saver's times act.
    DPMSSetTimeouts(d, 0, 0, 0);
    DPMSEnable(d);
  }
  // LowPower is sent as standby.
  const CARD16 want = p == MonitorPower::On ? DPMSModeOn : p == MonitorPower::LowPower ? DPMSModeStandby : DPMSModeOff;
  DPMSForceLevel(d, want);
  return errors.ok();
}

#else  // built without X11: the desktop is never available

// Without X11 there is nothing to hold.
struct X11Desktop::Impl {};
X11Desktop::X11Desktop() : impl_(std::make_unique<Impl>()) {}
X11Desktop::X11Desktop(const std::string&) : impl_(std::make_unique<Impl>()) {}
X11Desktop::~X11Desktop() = default;
bool X11Desktop::available() { return false; }
std::string X11Desktop::status() { return "not available"; }
std::optional<KeyboardRepeat> X11Desktop::keyboardRepeat() { return std::nullopt; }
bool X11Desktop::setKeyboardRepeat(const KeyboardRepeat&) { return false; }
std::optional<ScreenPoint> X11Desktop::screenSize() { return std::nullopt; }
std::optional<ScreenPoint> X11Desktop::pointerPosition() { return std::nullopt; }
bool X11Desktop::movePointer(int, int) { return false; }
bool X11Desktop::setMonitorPower(MonitorPower) { return false; }

#endif

}  // namespace th::sys
