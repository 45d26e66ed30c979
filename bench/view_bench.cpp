// The supervisor's views at 1920 x 1080 through the real window path: from the last key of a view's
// code on the menu to its first frame (the front form rendered into the window's picture, as the
// window's paint does). A view's own load timer (the boards' 250 ms) runs on a virtual clock: its
// wait is not in the figure, the load it starts and the frame after it are. Each iteration goes back
// to the menu's empty code afterwards, outside the figure. The counter cpu_ms is the GUI thread's
// processor time of the same span: on a machine shared with other work it is the steadier figure.
#include <benchmark/benchmark.h>

#include <time.h>

#include <chrono>
#include <cstdio>
#include <iterator>
#include <string>

#include "bench/BenchTerminal.h"
#include "bench/BigSite.h"
#include "host/Host.h"
#include "packing/TOV.h"
#include "platform/sys/MachineInfo.h"
#include "platform/ui/Keys.h"
#include "platform/ui/Render.h"
#include "punch/Employee.h"
#include "supervisor/Attendance.h"
#include "supervisor/EmpDetail.h"
#include "supervisor/Map.h"
#include "supervisor/Menu.h"
#include "supervisor/PathActivity.h"
#include "supervisor/SplitSummary.h"

namespace {

// The views of the terminal, made once in the order of the program's start, and the demo supervisor
// logged in on the menu.
struct Views {
  th::VirtualClock clock{th::clock().now()};
  th::Bitmap32 window;

  Views() {
    TEmployee& e = *benchTerminal().screen;
    th::setClock(&clock);
    supervisor::attachMenu(e);
    new TAttendance();
    new TSuperMenu();
    new TPathActivity();
    new TEmpDetail();
    new TMap();
    e.Packing.createGradingStation = packing::makeGradingStation;
  }
  ~Views() { th::setClock(nullptr); }

  TEmployee& e() { return *benchTerminal().screen; }
  void key(uint16_t k) { th::app().keyDown(k, 0); }
  void digits(const std::string& ds) {
    for (char c : ds) key(static_cast<uint16_t>(th::vk::digit(c - '0')));
  }
  // The idle screen, then the supervisor's number (a first one of the day is her punch) and password.
  bool toMenu() {
    if (e().mode() == mode::Supervisor) return true;
    for (int tries = 0; tries < 3 && e().mode() != mode::Supervisor; ++tries) {
      th::app().wait(5000);
      e().setMode(mode::Employee);
      e().showWorkerDigits("");
      digits("1100");
      if (e().mode() == mode::Password) digits("4321");
    }
    return e().mode() == mode::Supervisor;
  }
  // Back from a view to the menu, and the code cleared.
  void back() {
    for (int i = 0; i < 3 && th::app().activeForm() != &e(); ++i) key(th::vk::Back);
    for (int i = 0; i < 12 && !e().MenuChoice.caption().empty(); ++i) key(th::vk::Back);
  }
  void frame() {
    if (th::Form* f = th::app().activeForm()) th::renderForm(*f, window);
  }
};

Views& views() {
  static Views* v = new Views;  // the forms stay to the end of the program, as the terminal's do
  return *v;
}

void viewOpen(benchmark::State& state, const std::string& code) {
  Views& v = views();
  if (!v.toMenu()) {
    state.SkipWithError("the supervisor menu did not open");
    return;
  }
  v.back();
  double cpu = 0;
  for (auto _ : state) {
    v.digits(code.substr(0, code.size() - 1));
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = threadCpuMs();
    v.digits(code.substr(code.size() - 1));
    v.frame();
    th::app().wait(300);  // the view's load timer, on the virtual clock
    v.frame();
    cpu += threadCpuMs() - cpuStart;
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    if (th::app().activeForm() == &v.e() && code.rfind("91", 0) != 0 && code[0] != '6') {
      state.SkipWithError("no view opened");
      break;
    }
    v.back();
  }
  state.SetLabel(std::to_string(v.window.width()) + "x" + std::to_string(v.window.height()));
  state.counters["cpu_ms"] = benchmark::Counter(cpu, benchmark::Counter::kAvgIterations);
  state.counters["resident_MB"] = th::sys::residentMegabytes();
}

// The same on the site with 100 times the demo's workers and history.
void viewOpenBig(benchmark::State& state, const std::string& code) {
  bigsite::useSite(true);
  viewOpen(state, code);
  bigsite::useSite(false);
}

// The map's navigation keys: one move to the next path and its frame.
void BM_MapKey(benchmark::State& state) {
  Views& v = views();
  if (!v.toMenu()) {
    state.SkipWithError("the supervisor menu did not open");
    return;
  }
  v.back();
  v.digits("611001");
  th::app().wait(300);
  v.frame();
  int n = 0;
  double cpu = 0;
  for (auto _ : state) {
    const double cpuStart = threadCpuMs();
    v.key(static_cast<uint16_t>(th::vk::digit((n++ % 2) ? 4 : 6)));
    v.frame();
    cpu += threadCpuMs() - cpuStart;
  }
  state.counters["cpu_ms"] = benchmark::Counter(cpu, benchmark::Counter::kAvgIterations);
  v.back();
}

// The floor of a frame on this machine, measured beside the views: a full-frame fill and a copy of
// it into another full-frame picture.
void BM_FloorFullFrameFillAndCopy(benchmark::State& state) {
  th::Bitmap32 a(1920, 1080), b(1920, 1080);
  uint8_t shade = 0;
  for (auto _ : state) {
    a.fillRect(th::Rect{0, 0, 1920, 1080}, th::argb(shade++, 80, 40));
    b.draw(0, 0, a);
  }
}

// The grading station from the idle screen's "*" on a terminal whose special features name it: the
// station made, shown and drawn; false when it did not open.
bool openGradingStation(Views& v) {
  v.e().setMode(mode::Employee);
  v.e().showWorkerDigits("");
  v.key(th::vk::Multiply);
  v.frame();
  return TOV != nullptr;
}

// Lets the station go again and starts the punch screen's timers it stopped.
void closeGradingStation(Views& v) {
  if (TOV) {
    TOV->hide();
    th::app().release(TOV);
    TOV = nullptr;
    th::app().processMessages();
  }
  for (th::Timer* t : {&v.e().TimerInactivity, &v.e().TimerSeconds, &v.e().TimerCheckin, &v.e().TimerScreenSaver})
    t->setEnabled(true);
}

// The grading station opened from the idle screen; each iteration lets it go again (outside the
// figure).
void BM_ViewOpenGradingStation(benchmark::State& state) {
  Views& v = views();
  v.back();
  v.key(th::vk::Return);  // out of the menu
  const std::string features = THMain->FSpecialFeatures;
  THMain->setSpecialFeatures("Velmacot TOV");
  double cpu = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = threadCpuMs();
    const bool opened = openGradingStation(v);
    cpu += threadCpuMs() - cpuStart;
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    if (!opened) {
      state.SkipWithError("the grading station did not open");
      break;
    }
    closeGradingStation(v);
  }
  THMain->setSpecialFeatures(features);
  state.counters["cpu_ms"] = benchmark::Counter(cpu, benchmark::Counter::kAvgIterations);
  state.counters["resident_MB"] = th::sys::residentMegabytes();
}

void BM_ViewOpenBigGradingStation(benchmark::State& state) {
  bigsite::useSite(true);
  BM_ViewOpenGradingStation(state);
  bigsite::useSite(false);
}

// Resident memory of the terminal while a supervisor opens the views in turn, each kind six times
// (54 views). After the first round every kind has been made once; what a view keeps after that is
// growth. The label has the figure before, after each view of the first round (the grading station's
// with the round), and after each round. Counters: after the first round, after the last, and the growth per view between them.
void BM_ViewsResidentMemory(benchmark::State& state) {
  Views& v = views();
  if (!v.toMenu()) {
    state.SkipWithError("the supervisor menu did not open");
    return;
  }
  v.back();
  v.frame();  // the window's own picture, made once (the kiosk's window has its pixels before any view)
  const char* codes[] = {"11", "16", "511", "211", "31111", "421001", "611001", "914"};
  constexpr int kRounds = 6;
  const int kinds = static_cast<int>(std::size(codes)) + 1;
  th::sys::releaseFreeMemory();
  const double before = th::sys::residentMegabytes();
  double afterFirst = 0, last = 0;
  std::string trace, firstRound;
  for (auto _ : state) {
    for (int round = 0; round < kRounds; ++round) {
      for (const char* code : codes) {
        v.digits(code);
        v.frame();
        th::app().wait(300);
        v.frame();
        v.back();
        if (round == 0) {
          th::sys::releaseFreeMemory();
          char mb[48];
          std::snprintf(mb, sizeof mb, " %s:%.1f", code, th::sys::residentMegabytes());
          firstRound += mb;
        }
      }
      v.key(th::vk::Return);  // out of the menu, to the idle screen's "*"
      const std::string features = THMain->FSpecialFeatures;
      THMain->setSpecialFeatures("Velmacot TOV");
      openGradingStation(v);
      closeGradingStation(v);
      THMain->setSpecialFeatures(features);
      if (!v.toMenu()) {
        state.SkipWithError("the supervisor menu did not open again");
        return;
      }
      v.back();
      th::sys::releaseFreeMemory();  // as the terminal's check-in does
      last = th::sys::residentMegabytes();
      if (round == 0) afterFirst = last;
      char mb[32];
      std::snprintf(mb, sizeof mb, "%s%.1f", trace.empty() ? "" : " ", last);
      trace += mb;
    }
  }
  char start[32];
  std::snprintf(start, sizeof start, "MB before %.1f,", before);
  state.SetLabel(start + firstRound + ", after each round: " + trace);
  state.counters["first_round_MB"] = afterFirst;
  state.counters["last_round_MB"] = last;
  state.counters["growth_kB_per_view"] = (last - afterFirst) * 1024.0 / ((kRounds - 1) * kinds);
}

}  // namespace

BENCHMARK_CAPTURE(viewOpen, 11, std::string("11"))->Name("BM_ViewOpen/11")->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(viewOpen, 16, std::string("16"))->Name("BM_ViewOpen/16")->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(viewOpen, 511, std::string("511"))->Name("BM_ViewOpen/511")->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(viewOpen, 211, std::string("211"))->Name("BM_ViewOpen/211")->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(viewOpen, 31111, std::string("31111"))->Name("BM_ViewOpen/31111")->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(viewOpen, 421001, std::string("421001"))->Name("BM_ViewOpen/421001")->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(viewOpen, 611001, std::string("611001"))->Name("BM_ViewOpen/611001")->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(viewOpen, 914, std::string("914"))->Name("BM_ViewOpen/914")->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ViewOpenGradingStation)->Name("BM_ViewOpen/grading")->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MapKey)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FloorFullFrameFillAndCopy)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(viewOpenBig, 11, std::string("11"))->Name("BM_ViewOpenBig/11")->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(viewOpenBig, 16, std::string("16"))->Name("BM_ViewOpenBig/16")->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(viewOpenBig, 511, std::string("511"))->Name("BM_ViewOpenBig/511")->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(viewOpenBig, 211, std::string("211"))->Name("BM_ViewOpenBig/211")->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(viewOpenBig, 31111, std::string("31111"))->Name("BM_ViewOpenBig/31111")->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(viewOpenBig, 421001, std::string("421001"))->Name("BM_ViewOpenBig/421001")->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(viewOpenBig, 611001, std::string("611001"))->Name("BM_ViewOpenBig/611001")->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(viewOpenBig, 914, std::string("914"))->Name("BM_ViewOpenBig/914")->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ViewOpenBigGradingStation)->Name("BM_ViewOpenBig/grading")->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ViewsResidentMemory)->Iterations(1)->Unit(benchmark::kMillisecond);
