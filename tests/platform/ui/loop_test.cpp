// The message loop under the virtual clock: timers in due order, re-enabling, nesting, failures.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/ui/Application.h"
#include "platform/ui/Timer.h"
#include "tests/support/Terminal.h"

namespace th {
namespace {

class Loop : public ::testing::Test {
 protected:
  test::Terminal term;
  Form form{"LoopForm", nlohmann::json::object()};
  std::vector<std::string> fired;
  // Taken when the fixture is built, after term, so every fired entry is in milliseconds since the
  // test began.
  int64_t t0 = clock().monotonicMs();

  // Adds a timer to the form. Each firing records "name@elapsed" and then runs extra, if given.
  Timer& timer(const std::string& name, int interval, std::function<void()> extra = {}) {
    auto& t = static_cast<Timer&>(form.addComponent(std::make_unique<Timer>(name, &form)));
    t.setInterval(interval);
    t.onTimer = [this, name, extra] {
      fired.push_back(name + "@" + std::to_string(clock().monotonicMs() - t0));
      if (extra) extra();
    };
    return t;
  }
};

// Each timer fires at multiples of its interval up to 1000. In the shown ties, A before B at 600
// and B before C at 1000, timers fire in the order they were added.
TEST_F(Loop, WaitFiresEveryDueTimerInDueOrderAndReturnsAtTheDeadline) {
  timer("A", 300);
  timer("B", 200);
  timer("C", 500);
  app().wait(1000);
  EXPECT_EQ(fired, (std::vector<std::string>{"B@200", "A@300", "B@400", "C@500", "A@600", "B@600", "B@800",
                                             "A@900", "B@1000", "C@1000"}));
  EXPECT_EQ(clock().monotonicMs() - t0, 1000);
}

// Disabling and enabling at 600 makes the next firing due at 1600. wait(1500) ends at 2100, and
// the new 400 interval counts from there, so the next firing is at 2500.
TEST_F(Loop, ReEnablingOrNewIntervalRestartsTheCount) {
  Timer& t = timer("T", 1000);
  app().wait(600);
  t.setEnabled(false);
  t.setEnabled(true);  // counts from 600 again
  app().wait(1500);
  t.setInterval(400);  // at 2100: next at 2500
  app().wait(500);
  EXPECT_EQ(fired, (std::vector<std::string>{"T@1600", "T@2500"}));

  // A disabled timer stays silent however long the loop waits.
  t.setEnabled(false);
  app().wait(5000);
  EXPECT_EQ(fired.size(), 2u);
}

// The handler starts at 1000 and ends at 1300, so the restarted count gives 2300. The next, at
// 3300, lies past the 3000 wait.
TEST_F(Loop, HandlerThatStopsAndRestartsItselfCountsFromItsEnd) {
  Timer* self = nullptr;
  Timer& t = timer("T", 1000, [&] {
    self->setEnabled(false);
    app().wait(300);  // long work with messages running
    self->setEnabled(true);
  });
  self = &t;
  app().wait(3000);
  EXPECT_EQ(fired, (std::vector<std::string>{"T@1000", "T@2300"}));
}

// The first Outer handler waits from 1000 to 3500. Outer comes due at 2000 and 3000 meanwhile but
// is never run inside its own handler, so depth stays 1.
TEST_F(Loop, NestedWaitsFireInnerTimersButNeverReenterTheWaitingOne) {
  int depth = 0, deepest = 0;
  bool first = true;
  timer("Outer", 1000, [&] {
    ++depth;
    deepest = std::max(deepest, depth);
    if (first) {
      first = false;
      app().wait(2500);  // the outer timer comes due twice meanwhile
    }
    --depth;
  });
  timer("Inner", 100);
  app().wait(4000);
  std::vector<std::string> want;
  for (int t = 100; t <= 900; t += 100) want.push_back("Inner@" + std::to_string(t));
  want.push_back("Outer@1000");  // waits until 3500: inner timers run, the outer one waits its turn
  for (int t = 1000; t <= 3500; t += 100) want.push_back("Inner@" + std::to_string(t));
  want.push_back("Outer@3500");  // came due meanwhile: fires once, right after its handler ended
  for (int t = 3600; t <= 4000; t += 100) want.push_back("Inner@" + std::to_string(t));
  EXPECT_EQ(fired, want);
  EXPECT_EQ(deepest, 1);
}

// The hook receives "posted call" or "<timer name>.OnTimer" as where. The posted call runs before
// any timer, and Bad throws at 1000, 2000 and 3000.
TEST_F(Loop, ThrowingHandlerReachesTheHookAndKeepsItsTimerAndTheLoopGoing) {
  std::vector<std::string> caught;
  app().setExceptionHook([&](std::exception_ptr e, const std::string& where) {
    try {
      std::rethrow_exception(e);
    } catch (const std::exception& x) {
      caught.push_back(where + ": " + x.what());
    }
  });
  Timer& bad = timer("Bad", 1000, [] { throw std::runtime_error("boom"); });
  timer("Good", 700);
  app().post([] { throw std::logic_error("posted"); });
  app().wait(3000);
  EXPECT_TRUE(bad.enabled());
  // Bad stays enabled after each throw but is not left marked as running.
  EXPECT_FALSE(bad.running());
  EXPECT_EQ(caught, (std::vector<std::string>{"posted call: posted", "Bad.OnTimer: boom", "Bad.OnTimer: boom",
                                              "Bad.OnTimer: boom"}));
  EXPECT_EQ(std::count(fired.begin(), fired.end(), "Good@2800"), 1);
}

// sleep moves the clock 200 ms without running the posted call or the 50 ms timer.
TEST_F(Loop, SleepRunsNoMessagesAndTerminateEndsWaitAndRun) {
  bool ran = false;
  app().post([&] { ran = true; });
  timer("T", 50);
  app().sleep(200);
  EXPECT_FALSE(ran);
  EXPECT_TRUE(fired.empty());
  EXPECT_EQ(clock().monotonicMs() - t0, 200);
  // One pass runs the posted call and fires the late timer once, not once for each missed
  // interval.
  app().processMessages();
  EXPECT_TRUE(ran);
  EXPECT_EQ(fired.size(), 1u);  // one pass: a late timer fires once, no burst

  fired.clear();
  // Added at 200, Stop fires at 1200 and its terminate ends run(). T keeps firing meanwhile, so
  // only the last entry is checked.
  timer("Stop", 1000, [] { app().terminate(); });
  app().run();
  EXPECT_TRUE(app().terminated());
  EXPECT_EQ(fired.back(), "Stop@1200");
  // Once terminated, wait returns at once, and the clock stays at 1200.
  app().wait(10000);  // returns at once once terminated
  EXPECT_EQ(clock().monotonicMs() - t0, 1200);
  EXPECT_EQ(app().lastLoopActivityMs(), clock().monotonicMs());
}

}  // namespace
}  // namespace th
