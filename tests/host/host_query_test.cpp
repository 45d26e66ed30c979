// The query runner: retries with a countdown, one reconnect, the final end; and the access log.
#include <gtest/gtest.h>

#include "tests/support/host/HostTerminal.h"

using th::test::HostTerminal;

namespace {
// A punch screen inactivity timer the runner must pause and give back as it was.
struct InactivityTimer {
  // Only gives the timer an owner; it is declared first, so it is built before the timer that
  // takes its address.
  th::Form form{"EmployeeTimers", nlohmann::json::object()};
  th::Timer timer{"TimerInactivity", &form};
  explicit InactivityTimer(bool on) {
    timer.setInterval(30000);
    // An empty handler, so the timer firing during a test has no effect of its own.
    timer.onTimer = [] {};
    timer.setEnabled(on);
    // Putting the timer on the global punch screen is what lets RunQuery find it; the destructor
    // clears the pointer so no later host reaches this timer after it is gone.
    PunchScreen.inactivityTimer = &timer;
  }
  ~InactivityTimer() { PunchScreen.inactivityTimer = nullptr; }
};
}  // namespace

TEST(RunQuery, FailuresCountDownReconnectOnceAndEndAfterTen) {
  struct Case {
    int failures;
    int countdowns, resets;
    bool reestablished, excessive;
  } cases[] = {{0, 0, 0, false, false}, {1, 1, 0, true, false}, {2, 2, 1, true, false}, {10, 10, 1, false, true}};
  for (const auto& c : cases) {
    HostTerminal t;
    TTHMain& h = t.host();
    InactivityTimer inactivity(true);
    th::db::Query& q = h.SpecialFeatures;
    q.setLine(TTHMain::ClockLookup_Clock, "101");
    // The first run connects and opens; the close after it matters, since OpenFirst leaves an
    // already open query alone and the second run would then never touch the database.
    h.RunQuery("ERR-S05", q, RunType::OpenFirst);  // connected and working
    q.close();
    // The ten-failure case passes 0 rather than 10, and the rows expect that break to end the run,
    // while 1 and 2 are followed by a recovery.
    if (c.failures) t.breakDatabase(c.failures == 10 ? 0 : c.failures);
    int64_t before = t.clock().monotonicMs();
    bool threw = false;
    std::string message;
    try {
      h.RunQuery("ERR-S05", q, RunType::OpenFirst);
    } catch (const std::exception& e) {
      threw = true;
      message = e.what();
    }
    // Measured on the test clock, so the countdowns cost no real time.
    int64_t waited = t.clock().monotonicMs() - before;
    const std::string what = std::to_string(c.failures) + " failures";
    EXPECT_EQ(t.logCount("ERR-S05: CONNECTION UNSUCCESSFUL: "), c.countdowns) << what;
    EXPECT_EQ(t.logCount("ERR-S05: Retrying Connection in... 1"), c.countdowns) << what;
    EXPECT_EQ(t.logCount(">>> Resetting Database Connection"), c.resets) << what;
    // The attempt line carries the failure count out of ten, e.g. "Attempt # 2/10." after two
    // failures; with no failures it must be absent.
    EXPECT_EQ(t.logHas("ERR-S05: Retrying Connection.  Attempt # " + std::to_string(c.failures) + "/10."),
              c.failures > 0)
        << what;
    EXPECT_EQ(t.logHas("Connection Re-established"), c.reestablished) << what;
    EXPECT_EQ(threw, c.excessive) << what;
    if (c.excessive) {
      EXPECT_EQ(message, "Excessive Failures: ERR-S05");
      EXPECT_TRUE(t.logHas("Connection Unavailable"));
      EXPECT_TRUE(t.logHas("Restarting Tallyhorn"));
      EXPECT_FALSE(inactivity.timer.enabled()) << "not restored on the final path";
    } else {
      EXPECT_TRUE(q.active()) << what;
      EXPECT_EQ(q.field("RESPONSE").asString().empty(), false) << what;
      EXPECT_TRUE(inactivity.timer.enabled()) << what;
      // 22 s per failed attempt, and 3 s after a recovery
      EXPECT_EQ(waited, c.failures * 22000 + (c.failures ? 3000 : 0)) << what;
    }
  }
}

TEST(RunQuery, ForcesTheDatabaseNameAndLeavesAStoppedTimerStopped) {
  HostTerminal t;
  TTHMain& h = t.host();
  InactivityTimer inactivity(false);
  th::db::Query& q = h.ClockNameLookup;
  // A query pointed at another database is moved back to DEMO, and the move is logged in three
  // lines.
  q.setDatabaseName("ELSEWHERE");
  q.setLine(TTHMain::ClockLookup_Clock, "101");
  h.RunQuery("ERR-S07", q, RunType::OpenFirst);
  EXPECT_EQ(q.databaseName(), "DEMO");
  EXPECT_TRUE(t.logHas("RunQuery() DatabaseName not set properly...."));
  EXPECT_TRUE(t.logHas("...Currently Set To: ELSEWHERE"));
  EXPECT_TRUE(t.logHas("...Changing To:DEMO"));
  EXPECT_FALSE(inactivity.timer.enabled());
  // The second run finds DEMO already set, so the warning count must not grow.
  int before = t.logCount("DatabaseName not set properly");
  h.RunQuery("ERR-S07", q, RunType::OpenFirst);
  EXPECT_EQ(t.logCount("DatabaseName not set properly"), before);
}

TEST(RunQuery, RunTypeTwoReadsAnOpenQueryAgainOnlyWithThree) {
  HostTerminal t;
  TTHMain& h = t.host();
  th::db::Query& q = h.ClockNameLookup;
  q.setLine(TTHMain::ClockLookup_Clock, "101");
  h.RunQuery("ERR-S07", q, RunType::OpenFirst);
  std::string first = q.field("RESPONSE").asString();
  // Changes the stored row behind the open query.
  t.sql("UPDATE KWX2.LUTS SET RESPONSE='Renamed' WHERE GROUPTYPE=2 AND LOOKUP=101");
  // OpenFirst on a query left open reads nothing new; only Reopen reads the changed row.
  h.RunQuery("ERR-S07", q, RunType::OpenFirst);
  EXPECT_EQ(q.field("RESPONSE").asString(), first);
  h.RunQuery("ERR-S07", q, RunType::Reopen);
  EXPECT_EQ(q.field("RESPONSE").asString(), "Renamed");
}

// Each run type does its action and the debug lines name it by the system's number.
TEST(RunQuery, EachRunTypeActsAndIsLoggedByItsNumber) {
  th::test::HostOptions o;
  // DEBUG among the start arguments turns on the "RunType: N" lines counted below.
  o.args = {"101", "DEMO", "DESKTOP", "DEBUG"};
  HostTerminal t(o);
  TTHMain& h = t.host();
  const std::string rename = "UPDATE KWX2.LUTS SET RESPONSE='Renamed' WHERE GROUPTYPE=2 AND LOOKUP=101";
  const std::string read = "SELECT RESPONSE FROM KWX2.LUTS WHERE GROUPTYPE=2 AND LOOKUP=101";
  // Order matters: Execute renames the row before OpenFirst and Reopen read it, so both see
  // "Renamed"; Connect and Execute leave the query closed.
  const struct {
    RunType type;
    const char* logged;
    std::string sql;
    bool open;
  } cases[] = {
      {RunType::Connect, "RunType: 0", read, false},
      {RunType::Execute, "RunType: 1", rename, false},
      {RunType::OpenFirst, "RunType: 2", read, true},
      {RunType::Reopen, "RunType: 3", read, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.logged);
    // Every case starts disconnected, so the connected check shows that each run type connects
    // first.
    h.ClockDatabase.disconnect();
    // A fresh query for every case, so none inherits an open result.
    th::db::Query q("RunTypeProbe");
    q.setDatabaseName("DEMO");
    q.setLines({c.sql});
    const int before = t.logCount(c.logged);
    h.RunQuery("ERR-TEST", q, c.type);
    EXPECT_EQ(t.logCount(c.logged), before + 1);
    EXPECT_TRUE(h.ClockDatabase.connected());
    EXPECT_EQ(q.active(), c.open);
    if (c.open) {
      EXPECT_EQ(q.field("RESPONSE").asString(), "Renamed");
    }
  }
}

// Messages run between the tries; whatever they do with the same template, each try runs the
// statement its caller wrote.
TEST(RunQuery, EveryTryRunsTheCallersStatement) {
  HostTerminal t;
  TTHMain& h = t.host();
  th::db::Query& q = h.ClockNameLookup;
  q.setLine(TTHMain::ClockLookup_Clock, "101");
  h.RunQuery("ERR-S07", q, RunType::OpenFirst);
  const std::string response = q.field("RESPONSE").asString();
  const std::vector<std::string> lines = q.lines();
  q.close();
  t.breakDatabase(1);
  // The posted task runs while the failing first try waits, rewriting the clock line on the same
  // query object the retry will use.
  th::app().post([&q] { q.setLine(TTHMain::ClockLookup_Clock, "999"); });  // another user of the template, while the first try waits
  h.RunQuery("ERR-S07", q, RunType::OpenFirst);
  // After the retry the statement is the one copied before the break, and the answer matches clock
  // 101's.
  EXPECT_EQ(q.lines(), lines);
  ASSERT_FALSE(q.eof());
  EXPECT_EQ(q.field("RESPONSE").asString(), response);
}

TEST(LogAccess, BlankUserIsTheClockAndQuotesStayIntact) {
  HostTerminal t;
  TTHMain& h = t.host();
  // A user of only blanks is logged and stored as CLOCK, and the apostrophes reach both the log
  // line and the stored row unchanged.
  h.LogAccess("   ", "Attendance: O'Brien's team", 42);
  EXPECT_TRUE(t.logHas("[LOG] CLOCK/Attendance: O'Brien's team/42"));
  auto rows = t.rows("SELECT * FROM VANTRELL.MODLOG");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0][0], "CLOCK");
  EXPECT_EQ(rows[0][3], "Attendance: O'Brien's team");
  EXPECT_EQ(rows[0][4], "QZ/7.15 TH/101");
  EXPECT_EQ(rows[0][5], "42");
}
