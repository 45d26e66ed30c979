#pragma once
// The punch-screen fixture: a whole host on the embedded demo site with the real TEmployee created
// in its place of the start order, the other forms as stand-ins, and recording doubles for sound and
// desktop. start() shows the punch screen as the host's hand-over does and lets the launch timer run.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/sys/Desktop.h"
#include "platform/sys/Sound.h"
#include "punch/Employee.h"
#include "tests/support/host/HostTerminal.h"

namespace th::test {

// Installed before the host exists: its creation already moves the pointer in kiosk mode.
struct PunchDoubles {
  th::sys::RecordingSound sound;
  th::sys::RecordingDesktop desktop;
  PunchDoubles() {
    th::sys::setSound(&sound);
    th::sys::setDesktop(&desktop);
  }
  ~PunchDoubles() {
    th::sys::setSound(nullptr);
    th::sys::setDesktop(nullptr);
  }
};

// What the punch screen's window was made to paint at once (a repaint that lets no message run):
// `shown` of the punch screen at each.
class ImmediatePaints : public th::WindowSystem {
 public:
  explicit ImmediatePaints(std::function<std::string(TEmployee&)> shown) : shown_(std::move(shown)) {}
  std::vector<std::string> painted;
  void formRepaintNow(th::Form& f) override {
    if (&f == Employee) painted.push_back(shown_(static_cast<TEmployee&>(f)));
  }
  void formShown(th::Form&) override {}
  void formHidden(th::Form&) override {}
  void formRaised(th::Form&) override {}
  void formChanged(th::Form&) override {}
  void formDestroyed(th::Form&) override {}
  void processEvents() override {}
  void waitForEvents(int64_t) override {}
  void wake() override {}

 private:
  std::function<std::string(TEmployee&)> shown_;
};

class PunchTerminal : public PunchDoubles, public HostTerminal {
 public:
  // args: the command line after the program's path; `replace` makes a stand-in of that name by the
  // given factory (a form that fails to hide, say); `start` the local time the clocks (terminal and
  // server) and the demo's days start from, when not the fixture's default.
  explicit PunchTerminal(std::vector<std::string> args = {"101", "DEMO", "DESKTOP"},
                         std::function<void()> beforeEmployee = nullptr, const std::string& start = "");

  TEmployee& e() { return *employee_; }
  // Shows the punch screen (first show) and lets the launch timer take it to mode Employee.
  void start();
  // The program ends (its forms go), ten minutes pass, and it starts again on its punch screen.
  TEmployee& restart();
  // A stand-in form global by name ("Map", "SuperMenu" ...).
  th::Form* standIn(const std::string& name) const;
  // Sets the mode caption directly, as a mode section would.
  void setMode(punch::Mode m) { e().setMode(m); }
  // The entry as the keypad steps leave it for the punch: the worker, the activity and location as
  // typed, the quantity and the part of the path.
  void enterPunch(int worker, const std::string& activity, const std::string& location, std::int64_t quantity = 0,
                  std::int64_t part = 0) {
    TEmployee& s = e();
    s.enterWorker(worker);
    s.enterActivity(std::stoll(activity), activity);
    s.enterPath(location);
    s.enterQuantity(quantity);
    s.enterPart(part);
  }
  // A badge scan: Shift+1, the text's characters as key codes, Shift+2.
  void scan(const std::string& text);
  std::vector<std::string> played() const;  // sound files played, as mapped paths' file names

 private:
  TEmployee* employee_ = nullptr;
};

HostOptions punchHostOptions(std::vector<std::string> args, const std::string& start = "");

}  // namespace th::test
