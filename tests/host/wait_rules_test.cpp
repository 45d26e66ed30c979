// What may run inside a wait, on the host's side: an end asked for while the start-up retries its
// connection ends the program at once and quietly; a statement the database refuses for itself is
// not retried as an outage; a configuration row that cannot be read is a warning.
#include <gtest/gtest.h>

#include <signal.h>

#include "platform/ui/Keys.h"
#include "platform/ui/Timer.h"
#include "tests/host/stages_fixture.h"
#include "tests/support/host/FailingDriver.h"

using stages_test::StageHost;
using th::test::Later;
using th::test::WhenLogged;

TEST(PlannedEnd, AnEndAskedForWhileTheStartUpRetriesItsConnectionEndsAtOnce) {
  enum class How { ShiftQ, Escape, Sigterm };
  for (How how : {How::ShiftQ, How::Escape, How::Sigterm}) {
    SCOPED_TRACE(static_cast<int>(how));
    StageHost s(th::test::HostOptions{});
    s.h().catchStopSignals();
    s.t.breakDatabase();
    // 30 s in: the first try has failed and its countdown is running.
    Later during(30000, [how] {
      if (how == How::ShiftQ) th::app().keyDown('Q', th::ssShift);
      if (how == How::Escape) th::app().keyDown(th::vk::Escape);
      if (how == How::Sigterm) ::raise(SIGTERM);
    });
    s.h().show();
    const int64_t before = s.t.clock().monotonicMs();
    s.t.pass(600000);
    EXPECT_TRUE(th::app().terminated());
    EXPECT_LT(s.t.clock().monotonicMs() - before, 60000) << "the end came at once";
    EXPECT_TRUE(s.t.logHas("Tallyhorn Stopped"));
    EXPECT_EQ(s.t.logCount("NETWORK-FAILED-A: Retrying Connection.  Attempt #"), 1);
    EXPECT_FALSE(s.t.logHas("Excessive Failures"));
    EXPECT_FALSE(s.t.logHas("Connection Unavailable"));
    EXPECT_TRUE(s.t.reports().empty());
    EXPECT_FALSE(s.t.terminationRequested());
    EXPECT_EQ(s.t.logSaidAfter("Tallyhorn Stopped"), std::vector<std::string>{});
  }
}

// An end asked for at any moment of the start-up is taken where the start-up can give up, and
// nothing runs, paints or logs after "Tallyhorn Stopped": not the rest of the start-up, not the
// punch screen, not a retry the statement will never make.
TEST(PlannedEnd, AnEndAtAnyMomentOfTheStartUpIsTheLastThingItDoes) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::function<void(StageHost&, th::test::FailingDriver&, std::vector<std::unique_ptr<WhenLogged>>&)> arrange;
  };
  const std::vector<Case> cases{
      {"Esc in the debug pause", {"101", "DEMO", "DESKTOP", "SKIP", "DEBUG"},
       [](StageHost& s, th::test::FailingDriver&, std::vector<std::unique_ptr<WhenLogged>>& at) {
         at.push_back(std::make_unique<WhenLogged>(s.t, "DEBUG MODE ENABLED.", [] { th::app().keyDown(th::vk::Escape); }));
       }},
      {"SIGTERM in the debug pause", {"101", "DEMO", "DESKTOP", "SKIP", "DEBUG"},
       [](StageHost& s, th::test::FailingDriver&, std::vector<std::unique_ptr<WhenLogged>>& at) {
         at.push_back(std::make_unique<WhenLogged>(s.t, "DEBUG MODE ENABLED.", [] { ::raise(SIGTERM); }));
       }},
      {"SIGTERM while the start-up row waits for another program's write lock", {"101", "DEMO", "DESKTOP", "SKIP"},
       [](StageHost&, th::test::FailingDriver& db, std::vector<std::unique_ptr<WhenLogged>>&) {
         db.failWhen("INSERT INTO KWX2.ALERTS", 1, "database is locked");
         // The signal comes during SQLite's own wait for the lock (5 s, on the process clock).
         db.whileFailing([] {
           ::raise(SIGTERM);
           th::clock().sleepUntil(th::clock().monotonicMs() + 5000);
         });
       }},
      {"Shift+Q while a stage logs", {"101", "DEMO", "DESKTOP", "SKIP", "DEBUG"},
       [](StageHost& s, th::test::FailingDriver&, std::vector<std::unique_ptr<WhenLogged>>& at) {
         at.push_back(std::make_unique<WhenLogged>(s.t, "Beginning Network Discovery",
                                                   [] { th::app().keyDown(th::vk::letter('Q'), th::ssShift); }));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    th::test::FailingDriver db;
    th::test::HostOptions o;
    o.args = c.args;
    StageHost s(o);
    s.h().catchStopSignals();
    std::vector<std::unique_ptr<WhenLogged>> at;
    c.arrange(s, db, at);
    s.h().show();
    s.t.pass(600000);
    EXPECT_TRUE(th::app().terminated());
    EXPECT_TRUE(s.t.logHas("Tallyhorn Stopped"));
    // Only the stop's own step of debug mode follows it.
    std::vector<std::string> after = s.t.logSaidAfter("Tallyhorn Stopped");
    std::erase_if(after, [](const std::string& l) { return l.ends_with("  Generating Advice"); });
    EXPECT_EQ(after, std::vector<std::string>{});
    EXPECT_FALSE(s.t.logHas("TallyHorn Startup Complete")) << "the start-up was given up";
    EXPECT_FALSE(Employee->visible()) << "the punch screen never showed";
    EXPECT_TRUE(s.t.reports().empty());
    EXPECT_FALSE(s.t.terminationRequested());
  }
}

// The stop's own steps let the screen repaint, yet a timer due at that moment (or a key, a posted
// call) no longer runs.
TEST(PlannedEnd, WhatIsDueWhenTheStartUpScreenClosesNeverRuns) {
  th::test::HostTerminal t;
  t.host().FClockState = "STARTUP";
  int ran = 0;
  Later due(1, [&] {
    ++ran;
    t.host().LogEvent("a timer that was due");
  });
  th::clock().sleepUntil(th::clock().monotonicMs() + 1);
  th::app().post([&] {
    ++ran;
    t.host().LogEvent("a call that was posted");
  });
  t.host().close();
  t.pass(1000);
  EXPECT_TRUE(th::app().terminated());
  EXPECT_EQ(ran, 0);
  EXPECT_EQ(t.logSaidAfter("Tallyhorn Stopped"), std::vector<std::string>{});
}

TEST(RunQuery, AStatementTheDatabaseRefusesFailsAtOnceWithItsError) {
  th::test::HostTerminal t;
  TTHMain& h = t.host();
  th::db::Query& q = h.SpecialFeatures;
  const std::vector<std::string> designed = q.lines();
  q.setLines({"SELECT INTEGER('12x') N FROM SYSIBM.SYSDUMMY1"});
  const int64_t before = t.clock().monotonicMs();
  try {
    h.RunQuery("ERR-S05", q, RunType::OpenFirst);
    ADD_FAILURE() << "a refused statement returned";
  } catch (const th::db::DbError& e) {
    EXPECT_EQ(e.kind(), th::db::DbError::Kind::Refused);
    EXPECT_NE(std::string(e.what()).find("ERR-S05: "), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("not a valid number"), std::string::npos) << e.what();
  }
  EXPECT_EQ(t.clock().monotonicMs() - before, 0) << "no countdown";
  EXPECT_FALSE(t.logHas("Retrying Connection in... 5"));
  EXPECT_TRUE(t.logHas("ERR-S05: Statement Refused: "));
  q.setLines(designed);
}

// A non-number in the terminal's default-phase row: the start-up warns and the terminal starts.
TEST(StartUp, ADefaultPhaseRowHoldingANonNumberIsAWarningAndTheTerminalStarts) {
  StageHost s(th::test::HostOptions{});
  s.t.sql("UPDATE VANTRELL.LUTS SET RESPONSE='1x2' WHERE GROUPTYPE=34 AND LOOKUP=101");
  ASSERT_EQ(s.t.value("SELECT COUNT(*) FROM VANTRELL.LUTS WHERE GROUPTYPE=34 AND LOOKUP=101"), "1");
  s.h().show();
  s.t.pass(120000);
  EXPECT_FALSE(th::app().terminated());
  EXPECT_TRUE(s.t.logHas("TallyHorn Startup Complete: "));
  EXPECT_TRUE(Employee->visible());
  EXPECT_FALSE(s.t.logHas("ERR-S08: Retrying Connection in... 5"));
  EXPECT_TRUE(s.t.logHas("...Configuration Not Readable: ERR-S08: "));
  ASSERT_TRUE(s.t.waitForReports(1));
  EXPECT_EQ(s.t.reports()[0].message.rfind("STARTUP: Configuration NOT READABLE: ERR-S08: ", 0), 0u)
      << s.t.reports()[0].message;
  EXPECT_FALSE(s.t.terminationRequested());
}
