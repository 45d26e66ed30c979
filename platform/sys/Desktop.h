#pragma once
// The parts of the desktop a kiosk terminal changes: keyboard repeat (slowed in kiosk mode and put back
// on close), the pointer (moved off the screen) and monitor power (the screen saver). On X11 where
// DISPLAY names a reachable X server; anywhere else every call answers "not available".
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace th::sys {

struct KeyboardRepeat {
  int delayMs = 500;    // before the first repeat
  int intervalMs = 33;  // between repeats
  bool operator==(const KeyboardRepeat&) const = default;
  // From the system's scales: speed 0 (slowest, about 2.5 a second) to 31 (about 30 a second), delay
  // 0 (250 ms) to 3 (1 s); values outside are clamped.
  static KeyboardRepeat fromSystemScale(int speed, int delay);
};

enum class MonitorPower { On, LowPower, Off };

struct ScreenPoint {
  int x = 0, y = 0;
  bool operator==(const ScreenPoint&) const = default;
};

class Desktop {
 public:
  virtual ~Desktop() = default;
  virtual bool available() = 0;
  // "X11 :0" or "not available".
  virtual std::string status() = 0;
  virtual std::optional<KeyboardRepeat> keyboardRepeat() = 0;
  virtual bool setKeyboardRepeat(const KeyboardRepeat& r) = 0;
  // Size of the screen in pixels (x = width, y = height).
  virtual std::optional<ScreenPoint> screenSize() = 0;
  virtual std::optional<ScreenPoint> pointerPosition() = 0;
  // Moves the pointer to a point of the screen (points beyond the edge stop at it).
  virtual bool movePointer(int x, int y) = 0;
  // False where the display offers no power control.
  virtual bool setMonitorPower(MonitorPower p) = 0;
};

// The installed implementation (X11 on $DISPLAY unless a test installed another). Not owned.
Desktop& desktop();
void setDesktop(Desktop* d);  // nullptr restores the X11 one; forgets the kept keyboard repeat

// Changes keyboard repeat; the first change keeps the values read before it, so that
// restoreKeyboardRepeat() puts back what the user had, whatever was changed in between.
bool changeKeyboardRepeat(const KeyboardRepeat& r);
// Back to the kept values; false when nothing was kept or they cannot be set.
bool restoreKeyboardRepeat();
std::optional<KeyboardRepeat> keptKeyboardRepeat();

// X11 back-end on its own connection to the display (DISPLAY when the name is not given).
class X11Desktop : public Desktop {
 public:
  X11Desktop();
  explicit X11Desktop(const std::string& displayName);
  ~X11Desktop() override;
  bool available() override;
  std::string status() override;
  std::optional<KeyboardRepeat> keyboardRepeat() override;
  bool setKeyboardRepeat(const KeyboardRepeat& r) override;
  std::optional<ScreenPoint> screenSize() override;
  std::optional<ScreenPoint> pointerPosition() override;
  bool movePointer(int x, int y) override;
  bool setMonitorPower(MonitorPower p) override;

 private:
  struct Impl;
  std::mutex m_;
  std::unique_ptr<Impl> impl_;
};

// Test double: records every call ("setKeyboardRepeat 1000/400", "movePointer 1024,768",
// "setMonitorPower LowPower") and keeps what was set.
class RecordingDesktop : public Desktop {
 public:
  bool isAvailable = true;
  KeyboardRepeat repeat{250, 33};
  ScreenPoint screen{1024, 768}, pointer{};
  bool monitorPowerWorks = true;
  std::optional<MonitorPower> power;
  std::vector<std::string> calls;

  bool available() override { return isAvailable; }
  std::string status() override { return isAvailable ? "recording" : "not available"; }
  std::optional<KeyboardRepeat> keyboardRepeat() override;
  bool setKeyboardRepeat(const KeyboardRepeat& r) override;
  std::optional<ScreenPoint> screenSize() override;
  std::optional<ScreenPoint> pointerPosition() override;
  bool movePointer(int x, int y) override;
  bool setMonitorPower(MonitorPower p) override;
};

}  // namespace th::sys
