#pragma once
// A scoop-line terminal: the punch-screen fixture on a packing line's command line, with the real
// scoop-line screen and calibration overlay in place of their stand-ins, and the window opacities the
// overlay asks for recorded in order.
#include <vector>

#include "packing/Pack.h"
#include "packing/ScaleStatus.h"
#include "platform/ui/Keys.h"
#include "tests/punch/PunchTerminal.h"

namespace th::test {

// Records every opacity the overlay's window is asked to take (consecutive repeats once).
class OpacityRecorder : public th::WindowSystem {
 public:
  std::vector<int> values;
  void formShown(th::Form& f) override { formChanged(f); }
  void formHidden(th::Form&) override {}
  void formRaised(th::Form&) override {}
  void formChanged(th::Form& f) override {
    if (&f != ScaleStatus) return;
    if (values.empty() || values.back() != f.alphaBlendValue()) values.push_back(f.alphaBlendValue());
  }
  // How long painting the overlay's blended screen takes (virtual ms; a large kiosk screen).
  int64_t paintMs = 0;
  void formRepaintNow(th::Form& f) override {
    formChanged(f);
    if (&f == ScaleStatus && paintMs > 0) th::clock().sleepUntil(th::clock().monotonicMs() + paintMs);
  }
  void formDestroyed(th::Form&) override {}
  void processEvents() override {}
  void waitForEvents(int64_t) override {}
  void wake() override {}
};

class ScoopLineTerminal : public PunchTerminal {
 public:
  // kiosk: no "DESKTOP" keyword, as a line's terminal runs (the punch screen keeps the front).
  explicit ScoopLineTerminal(const std::string& line = "27", bool kiosk = false)
      : PunchTerminal(kiosk ? std::vector<std::string>{line, "DEMO"} : std::vector<std::string>{line, "DEMO", "DESKTOP"},
                      [this] {
          adopt(new TPack());
          adopt(new TScaleStatus());
        }) {
    start();
    th::app().setWindowSystem(&opacity);
  }
  ~ScoopLineTerminal() override { th::app().setWindowSystem(nullptr); }

  TPack& pack() { return *packScreen(); }
  TScaleStatus& overlay() { return *scaleStatus(); }
  // The road in: the idle screen's "*" on a scoop-line terminal, then the screen's 40 ms set-up.
  void openScoopLine() {
    ShowScoopLine();
    pass(50);
  }
  void keys(std::initializer_list<uint16_t> codes) {
    for (uint16_t k : codes) typeKey(k);
  }
  // Today's punch of a worker on an activity, `minutes` before now.
  void punch(int worker, int activity, int minutes) {
    sql("INSERT INTO KWX2.WORKDATA (EMPLOYEE, STARTING, STARTDATE, ACTIVITY, TIMETYPE, STATION) VALUES (" +
        std::to_string(worker) + ", CURRENT TIMESTAMP - " + std::to_string(minutes) + " MINUTES, CURRENT DATE, " +
        std::to_string(activity) + ", 0, 27)");
  }

  OpacityRecorder opacity;
};

}  // namespace th::test
