// Key to dispatch on the punch screen: a key delivered to the front form goes through the key queue
// (timers restarted, queued, handed on) to the mode dispatcher. Measured in a mode without a section
// (nothing but the queue and the dispatch) and in idle mode Employee with a key it only logs.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <stdlib.h>

#include "host/Host.h"
#include "host/Program.h"
#include "platform/db/Embedded.h"
#include "platform/db/Query.h"
#include "platform/sys/Clock.h"
#include "platform/sys/Settings.h"
#include "platform/ui/Application.h"
#include "punch/Employee.h"

namespace {

// One terminal for every benchmark: the host on a bare embedded database and the punch screen.
TEmployee& punchScreenForBench() {
  static TEmployee* e = [] {
    char tmpl[] = "/tmp/tallyhorn-bench-XXXXXX";
    std::string root = mkdtemp(tmpl);
    std::string db = root + "/db";
    std::filesystem::create_directories(db);
    th::db::createEmbeddedDatabase(db, false, th::clock().now());
    th::SiteSettings::install({{"root", root},
                               {"databases", {{"DEMO", {{"driver", "sqlite"}, {"path", db}}}}},
                               {"credentials", nlohmann::json::array({{{"key", "*"}, {"user", "u"}, {"password", "p"}}})}});
    th::db::registerComponents();
    std::vector<std::string> args{"tallyworks", "101", "DEMO", "DESKTOP"};
    host::setCommandLine(args);
    THMain = new TTHMain(args);
    THMain->FClockState = "NORMAL";
    auto* screen = new TEmployee();
    screen->MenuChoice.setCaption("");  // shown without the first show's lookups
    screen->show();
    return screen;
  }();
  return *e;
}

void dispatchKeys(benchmark::State& state, const std::string& mode, uint16_t key) {
  TEmployee& e = punchScreenForBench();
  e.ClockMode.setCaption(mode);
  int64_t handed = 0;
  e.keyObserver = [&](uint16_t, th::ShiftState) { ++handed; };
  for (auto _ : state) th::app().keyDown(key, 0);
  e.keyObserver = nullptr;
  if (handed != state.iterations()) state.SkipWithError("a key was not handed on exactly once");
  state.SetItemsProcessed(state.iterations());
}

void BM_KeyToDispatch(benchmark::State& s) { dispatchKeys(s, mode::Punch, 55); }
void BM_KeyToDispatchIdleIgnoredKey(benchmark::State& s) {
  punchScreenForBench().EmployeeNumber.setCaption("1234");  // a complete number: further digits are ignored
  dispatchKeys(s, mode::Employee, 55);
}

}  // namespace

BENCHMARK(BM_KeyToDispatch);
BENCHMARK(BM_KeyToDispatchIdleIgnoredKey);
