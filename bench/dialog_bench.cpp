// Key to repaint in the keypad dialogue at 1920 x 1080 over the embedded demo site: the third digit
// of an activity (looked up, its location rules and this week's paths read, the location list
// painted), and the cancel key on an empty location (the activity list painted again).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/BenchTerminal.h"
#include "platform/db/Query.h"
#include "platform/ui/Application.h"

namespace {

// The benchmark terminal's punch screen with worker 1001 in mode Activity.
struct Dialog {
  TEmployee* screen = nullptr;

  Dialog() {
    screen = benchTerminal().screen;
    TEmployee& e = *screen;
    e.enterWorker(1001);
    e.ActivityList.setLine(TEmployee::ActivityList_Clock, "101");
  }

  void key(uint16_t k) { th::app().keyDown(k, 0); }
  // Mode Activity with "11" typed: the next key completes harvest (110).
  void beforeThirdDigit() {
    screen->entry.activityDigits = "11";
    screen->ActivityNumber.setCaption("11");
    screen->setMode(mode::Activity);
  }
};

Dialog& dialog() {
  static Dialog d;
  return d;
}

void BM_KeyToLocationList(benchmark::State& state) {
  Dialog& d = dialog();
  for (auto _ : state) {
    state.PauseTiming();
    d.beforeThirdDigit();
    state.ResumeTiming();
    d.key('0');
  }
  if (d.screen->mode() != mode::Location) state.SkipWithError("the third digit did not reach the location step");
  state.SetLabel("1920x1080");
}

void BM_KeyToActivityList(benchmark::State& state) {
  Dialog& d = dialog();
  for (auto _ : state) {
    state.PauseTiming();
    d.beforeThirdDigit();
    d.key('0');  // to mode Location, the location list painted
    state.ResumeTiming();
    d.key(8);  // Backspace on the empty location: back to the activity list
  }
  if (d.screen->mode() != mode::Activity) state.SkipWithError("the cancel key did not go back to the activities");
  state.SetLabel("1920x1080");
}

}  // namespace

BENCHMARK(BM_KeyToLocationList)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KeyToActivityList)->Unit(benchmark::kMillisecond);
