// What may run inside a wait, on the punch screen: an end asked for while a check-in waits for the
// database (Shift+Q, the daily restart, a restart inside the thank-you wait) ends the program once,
// at once and quietly; a worker's own keys never throw him out of his identification, and a
// check-in never paints over the dialogue a worker began while it waited; a warning found at the
// first show is a warning.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include <signal.h>

#include "platform/ui/Keys.h"
#include "punch/EmployeeInternal.h"
#include "tests/punch/PunchRows.h"
#include "tests/support/host/FailingDriver.h"

namespace th::test {
namespace {

// The check-in's rows so far.
std::string checkInRows(PunchTerminal& t) { return t.value("SELECT COUNT(*) FROM KWX2.TALLYHORN_LOG"); }

// A check-in that is due, as its timer starts it.
void startCheckIn(PunchTerminal& t) {
  t.host().FLastCheckIn = th::clock().now() - std::chrono::hours(24);
  TEmployee& e = t.e();
  th::app().post([&e] { e.TimerCheckinTimer(); });
}

TEST(PlannedEnd, ShiftQWhileACheckInWaitsForTheDatabaseEndsAtOnceWritingNothingMore) {
  for (const bool locked : {false, true}) {
    SCOPED_TRACE(locked ? "write lock" : "database gone");
    FailingDriver db;
    PunchTerminal t({"101", "DEMO", "DESKTOP", "SKIP"});
    t.start();
    const std::string rows = checkInRows(t);
    if (locked)
      db.failWhen("INSERT INTO KWX2.TALLYHORN_LOG", 0, "database is locked");
    else
      db.failAll();
    startCheckIn(t);
    Later quit(30000, [] { th::app().keyDown(th::vk::letter('Q'), th::ssShift); });
    const int64_t before = t.clock().monotonicMs();
    t.pass(600000);
    db.heal();
    EXPECT_TRUE(th::app().terminated());
    EXPECT_LT(t.clock().monotonicMs() - before, 60000) << "the end came at once";
    EXPECT_EQ(checkInRows(t), rows) << "nothing written after the end";
    EXPECT_FALSE(t.logHas("Excessive Failures"));
    EXPECT_TRUE(t.reports().empty());
    EXPECT_FALSE(t.terminationRequested());
    EXPECT_EQ(t.logSaidAfter("Tallyhorn Stopped"), std::vector<std::string>{});
  }
}

// A stop while a worker's own statement waits to retry an outage: his key gives its wait up, and a
// quit key typed behind his key does not wait for his countdown to be over.
TEST(PlannedEnd, AStopWhileAWorkersStatementRetriesEndsAtOnce) {
  struct Case {
    const char* name;
    std::function<void()> stop;
    const char* logged;
  };
  const std::vector<Case> cases = {
      {"SIGTERM", [] { ::raise(SIGTERM); }, "Signal SIGTERM to Close Tallyhorn"},
      {"Shift+Q", [] { th::app().keyDown(th::vk::letter('Q'), th::ssShift); }, "[KEY] Keyboard Q/Quit Tallyhorn"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FailingDriver db;
    PunchTerminal t;
    t.start();
    t.host().catchStopSignals();
    db.failWhen("WHERE GROUPTYPE=28 AND LOOKUP=0", 0, "database is locked");
    const int64_t before = t.clock().monotonicMs();
    Later stop(5000, c.stop);
    t.typeDigits("1001");
    t.pass(600000);
    db.heal();
    EXPECT_TRUE(th::app().terminated());
    EXPECT_LT(t.clock().monotonicMs() - before, 30000) << "the end came at once";
    EXPECT_TRUE(t.logHas(c.logged));
    EXPECT_FALSE(t.logHas("Excessive Failures"));
    EXPECT_TRUE(t.reports().empty());
    EXPECT_FALSE(t.terminationRequested());
    EXPECT_EQ(t.logSaidAfter("Tallyhorn Stopped"), std::vector<std::string>{});
  }
}

// A badge read during the countdown keeps its shifted letters: its Shift+Q is no quit key.
TEST(PlannedEnd, AShiftQInsideABadgeReadDuringACountdownIsPartOfTheBadge) {
  FailingDriver db;
  PunchTerminal t;
  t.start();
  db.failWhen("WHERE GROUPTYPE=28 AND LOOKUP=0", 0, "database is locked");
  Later badge(5000, [] {
    th::app().keyDown(th::vk::digit(1), th::ssShift);
    th::app().keyDown(th::vk::letter('W'), th::ssShift);
    for (char c : std::string("10Q25")) th::app().keyDown(th::vk::letter(c), c == 'Q' ? th::ssShift : 0);
    th::app().keyDown(th::vk::digit(2), th::ssShift);
  });
  Later heal(30000, [&db] { db.heal(); });
  t.typeDigits("1001");
  t.pass(120000);
  EXPECT_FALSE(th::app().terminated());
  EXPECT_FALSE(t.logHas("Quit Tallyhorn"));
  EXPECT_TRUE(t.logHas("[KEY] Badge Ignored: 1W10Q252")) << "the badge was read whole, in its turn";
}

// Shift+Q in the thank-you wait ends the program once the punch is done, as it did in its turn.
TEST(PlannedEnd, ShiftQInTheThankYouWaitEndsOnceThePunchIsDone) {
  PunchTerminal t({"101", "DEMO", "DESKTOP", "SKIP"});
  t.start();
  t.host().FDefaultGreenhouse = 1;
  t.host().FDefaultPhase = 12;
  addWorker(t, {.number = 2001, .defaultActivity = 170});
  WhenLogged quit(t, "[PUN] " + t.host().txt(Txt::InformationRecorded),
                  [] { th::app().keyDown(th::vk::letter('Q'), th::ssShift); });
  t.typeDigits("2001");
  t.pass(60000);
  EXPECT_TRUE(th::app().terminated());
  EXPECT_EQ(t.value("SELECT COUNT(*) FROM KWX2.WORKDATA WHERE EMPLOYEE=2001"), "1");
  EXPECT_TRUE(t.logHas("[KEY] Keyboard Q/Quit Tallyhorn"));
  EXPECT_TRUE(t.logHas("[PUN] Punch Processing Complete"));
  EXPECT_TRUE(t.reports().empty());
  EXPECT_EQ(t.logSaidAfter("Tallyhorn Stopped"), std::vector<std::string>{});
}

TEST(PlannedEnd, TheDailyRestartWhileACheckInWaitsEndsOnceAndQuietly) {
  FailingDriver db;
  PunchTerminal t({"101", "DEMO", "DESKTOP", "SKIP"});
  t.setNow("2026-12-16 12:59:20");
  StartTime = th::clock().now();
  t.start();
  t.host().setDailyTimes(t.host().FRebootTime, "13:00");
  db.failAll();
  startCheckIn(t);
  t.pass(600000);
  db.heal();
  EXPECT_TRUE(th::app().terminated());
  EXPECT_EQ(t.logCount("Initiating Quick Restart at 13:00"), 1);
  EXPECT_FALSE(t.logHas("Excessive Failures"));
  EXPECT_TRUE(t.reports().empty());
  EXPECT_FALSE(t.terminationRequested());
  EXPECT_EQ(t.logSaidAfter("Initiating Quick Restart at 13:00"), std::vector<std::string>{});
}

TEST(PlannedEnd, ARestartFallingInsideTheThankYouWaitIsAskedOnceAndEndsAtOnce) {
  PunchTerminal t({"101", "DEMO", "DESKTOP", "SKIP"});
  t.setNow("2026-12-16 12:59:58");
  StartTime = th::clock().now() - std::chrono::hours(1);
  t.start();
  t.host().FDefaultGreenhouse = 1;
  t.host().FDefaultPhase = 12;
  t.host().setDailyTimes(t.host().FRebootTime, "13:00");
  addWorker(t, {.number = 2001, .defaultActivity = 170});
  t.typeDigits("2001");
  int64_t endedAt = -1;
  for (int i = 0; i < 200 && endedAt < 0; ++i) {
    t.pass(50);
    if (th::app().terminated()) endedAt = t.clock().monotonicMs();
  }
  EXPECT_TRUE(th::app().terminated());
  EXPECT_EQ(t.logCount("Initiating Quick Restart at 13:00"), 1);
  EXPECT_EQ(t.value("SELECT COUNT(*) FROM KWX2.WORKDATA WHERE EMPLOYEE=2001"), "1");
  EXPECT_TRUE(t.reports().empty());
}

// The worker types while the statement of his identification retries: the inactivity time his key
// starts runs from the end of the statement, so the identification goes on on his screen.
TEST(WorkerKeys, AKeyTypedWhileTheIdentificationRetriesNeverResetsIt) {
  FailingDriver db;
  PunchTerminal t;
  t.start();
  TEmployee& e = t.e();
  db.failWhen("WHERE GROUPTYPE=28 AND LOOKUP=0", 2, "database is locked");
  Later typed(1000, [] { th::app().keyDown(th::vk::digit(5)); });
  t.typeDigits("1001");
  t.pass(60000);
  EXPECT_EQ(db.failures(), 2);
  EXPECT_EQ(t.logCount("ERR-P01: Retrying Connection.  Attempt #"), 2);
  EXPECT_NE(e.txtStatus.caption(), "Worker Not Found");
  for (const auto& l : t.mainLog()) EXPECT_EQ(l.find("[WORKER NOT FOUND"), std::string::npos) << l;
  EXPECT_TRUE(t.reports().empty());
}

// Worker 1001 types while a check-in waits for a locked database and reaches his activity list: the
// check-in's end leaves his screen as it is, his name line back once the countdown is over.
TEST(WorkerKeys, ACheckInNeverPaintsTheIdleScreenOverADialogueBegunWhileItWaited) {
  FailingDriver db;
  PunchTerminal t({"101", "DEMO", "DESKTOP", "SKIP"});
  t.start();
  TEmployee& e = t.e();
  db.failWhen("INSERT INTO KWX2.TALLYHORN_LOG", 1, "database is locked");
  startCheckIn(t);
  punch::Mode dialogue{};
  std::string nameLine;
  Later typed(2000, [&] {
    t.typeDigits("1001");
    dialogue = e.mode();
    nameLine = e.txtStatus.caption();
  });
  t.pass(30000);
  ASSERT_EQ(t.logCount("[CHK] TimerCheckIn Complete"), 2);
  ASSERT_NE(dialogue, mode::Employee);
  EXPECT_EQ(e.mode(), dialogue) << "the worker's dialogue stays";
  // The countdown and "Connection Re-established" covered his name line only while they were said.
  EXPECT_TRUE(t.logHas("Connection Re-established"));
  EXPECT_NE(nameLine, t.host().txt(Txt::SystemNormal));
  EXPECT_EQ(e.txtStatus.caption(), nameLine);
  EXPECT_TRUE(t.reports().empty());
}

// A report filed while a worker's statement retries (a fault of a call that runs inside his wait;
// keys typed meanwhile wait their turn): its reset waits for his wait to end, so his identification
// goes on with his own number, and the idle screen's lookups never run inside his wait.
TEST(Reports, AReportFiledWhileAWorkersStatementRetriesResetsOnceHisWaitIsOver) {
  FailingDriver db;
  PunchTerminal t;
  t.start();
  TEmployee& e = t.e();
  db.failWhen("WHERE GROUPTYPE=28 AND LOOKUP=0", 1, "database is locked");
  std::string during;
  Later report(5000, [&] {
    th::app().post([] { throw std::runtime_error("Test Exception Generated"); });
    t.pass(0);
    during = e.ClockMode.caption() + " " + std::to_string(KeyQueueLen);
  });
  t.typeDigits("1001");
  t.pass(1000);
  ASSERT_EQ(t.reports().size(), 1u);
  EXPECT_EQ(t.reports()[0].message, "Test Exception Generated");
  EXPECT_EQ(during, "MODE: Employee 4") << "no reset inside his wait: his four digits stay queued";
  // He was identified with his own number: his first punch of the day is recorded.
  const auto main = t.mainLog();
  EXPECT_EQ(std::count_if(main.begin(), main.end(),
                          [](const std::string& l) { return l.ends_with("[REGULAR PUNCH       ]  W#1001"); }),
            1);
  for (const auto& l : main) EXPECT_EQ(l.find("[WORKER NOT FOUND"), std::string::npos) << l;
  // The reset came once his statement was back, and put the screen to idle then.
  const auto log = t.dailyLog();
  const auto at = [&](const std::string& text) {
    return std::find_if(log.begin(), log.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; }) -
           log.begin();
  };
  EXPECT_LT(at("Connection Re-established"), at("[EMP] >>> MODE: Reset"));
  EXPECT_EQ(e.mode(), mode::Employee);
}

// A stop signal in the 5 s the first show waits for its warning to be filed: the first show ends
// there, and nothing follows "Tallyhorn Stopped".
TEST(PlannedEnd, ASignalWhileTheFirstShowWaitsForItsWarningEndsItThere) {
  PunchTerminal t;
  t.sql("DELETE FROM KWX2.PERIOD");
  t.host().catchStopSignals();
  Later signal(2000, [&] {
    // Its report is filed by then, as on a terminal (well within the 5 s).
    ASSERT_TRUE(t.waitForReports(1));
    ::raise(SIGTERM);
  });
  t.start();
  t.pass(10000);
  EXPECT_TRUE(th::app().terminated());
  EXPECT_TRUE(t.logHas("Signal SIGTERM to Close Tallyhorn"));
  EXPECT_FALSE(t.logHas("[EMP] Retrieving screensaver times..."));
  EXPECT_EQ(t.logSaidAfter("Tallyhorn Stopped"), std::vector<std::string>{});
}

// No week row: the first show warns; one error after it is one error, not the end.
TEST(Warnings, NoWeekIsAWarningThatNeverCountsTowardsTheEnd) {
  PunchTerminal t;
  // The errors of earlier tests in this process are out of the window that counts.
  t.pass(3600000);
  t.sql("DELETE FROM KWX2.PERIOD");
  t.start();
  ASSERT_TRUE(t.waitForReports(1));
  EXPECT_EQ(t.reports()[0].threadName, "No Week");
  EXPECT_FALSE(t.reports()[0].countsTowardsEnd);
  t.typeKey(th::vk::letter('E'), th::ssShift);
  t.pass(1000);
  EXPECT_EQ(t.reports().size(), 2u);
  EXPECT_FALSE(t.terminationRequested());
}

}  // namespace
}  // namespace th::test
