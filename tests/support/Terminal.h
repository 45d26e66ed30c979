#pragma once
// The terminal fixture: what a test needs to run forms headless as a terminal would, and to show a
// person what the screen looked like.
//
//   th::test::Terminal t;                 // temporary drive root, virtual clock at 2026-12-16 07:30,
//                                         // the program's forms registered as design source
//   TDemo demo; demo.show();
//   t.typeDigits("1234"); t.pass(22000);
//   EXPECT_EQ(t.caption("Keys"), "...");
//   t.snapshot("after-keys");             // PNG of the front form; its path is printed
//
// Parts that need more (an embedded database, say) derive from it or hold one, and add their
// settings with mergeSettings().
#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/sys/Clock.h"
#include "platform/ui/Application.h"

namespace th {
class Form;
}

namespace th::test {

// Runs `act` once, `ms` into the message loop: a key typed or a signal arriving while a wait runs.
class Later {
 public:
  Later(int ms, std::function<void()> act);
  ~Later();

 private:
  struct Parts;
  std::unique_ptr<Parts> parts_;
};

struct TerminalOptions {
  std::string start = "2026-12-16 07:30:00";  // local date and time the virtual clock starts at
  nlohmann::json settings = nlohmann::json::object();  // further site settings ("root" is the fixture's)
  int screenWidth = 1024, screenHeight = 768;
};

class Terminal {
 public:
  explicit Terminal(TerminalOptions options = {});
  virtual ~Terminal();
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  // The temporary folder "C:\" stands for; removed with the fixture.
  const std::string& root() const { return root_; }
  // A Windows path of the system mapped into the root.
  std::string path(const std::string& windowsPath) const;

  VirtualClock& clock() { return clock_; }
  // Sets the wall time to a local "yyyy-mm-dd hh:nn:ss" (monotonic time goes on).
  void setNow(const std::string& local);

  const nlohmann::json& settings() const { return settings_; }
  // Merges keys into the site settings and installs them again ("root" stays the fixture's).
  void mergeSettings(const nlohmann::json& patch);

  // Keys into the front form (as from the keyboard), then one pass of the loop.
  void typeKey(uint16_t vk, ShiftState shift = 0);
  // Main-row digit keys (48-57), or keypad ones (96-105); throws on anything but digits.
  void typeDigits(const std::string& digits, bool keypad = false);
  // Lets ms of virtual time pass with messages running.
  void pass(int64_t ms);
  // Keys typed as a person types them, `gapMs` apart by the clock whatever the terminal is doing.
  // Every pass of the message loop costs the terminal `passMs` (painting, writing), as on a real
  // one, and ends with the keys whose moment has come arriving, as the window system hands them in:
  // a key comes also while an earlier one is still being handled. Returns `afterMs` after the last.
  void typeAtPace(const std::vector<uint16_t>& keys, int gapMs, int passMs = 10, int afterMs = 1000);

  Form* frontOrNull() const;
  Form& front() const;  // throws when no form shows
  // Caption of a label (or panel, or form) of the front form / of the given form.
  std::string caption(const std::string& component) const;
  static std::string caption(const Form& form, const std::string& component);

  // Renders the front form as the screen shows it to <snapshotDir>/<Suite>.<Test>-<name>.png, prints the path and returns it.
  std::string snapshot(const std::string& name) const;
  std::string snapshot(const Form& form, const std::string& name) const;
  // TH_SNAPSHOT_DIR, else "snapshots" in the current folder.
  static std::string snapshotDir();

 private:
  std::string root_;
  VirtualClock clock_;
  nlohmann::json settings_;
};

}  // namespace th::test
