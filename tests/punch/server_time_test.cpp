// Every moment the terminal writes is the database server's: read at the start-up and at every
// check-in, and carried on by the monotonic clock, whatever the terminal's own clock does meanwhile.
#include <gtest/gtest.h>

#include "tests/punch/PunchRows.h"

namespace th::test {
namespace {

using namespace std::chrono_literals;

// The punch screen on the demo site with worker 2001, whose number records his first punch.
struct ServerClockTerminal {
  PunchTerminal t;
  void prepare() {
    t.host().FDefaultGreenhouse = 1;
    t.host().FDefaultPhase = 12;
    addWorker(t, {.number = 2001, .defaultActivity = 170});
  }
  // The first punch's row (STARTING, then MODIFIED) and, a minute on, what his next number finds.
  std::string firstPunch() {
    t.typeDigits("2001");
    const std::string row = t.value("SELECT STARTING || ' ' || MODIFIED FROM KWX2.WORKDATA WHERE EMPLOYEE=2001");
    EXPECT_EQ(row.size(), 39u) << row;
    EXPECT_EQ(row.substr(0, 19), row.size() > 20 ? row.substr(20) : "") << row;
    EXPECT_EQ(row.substr(0, 19), t.value("SELECT STARTING FROM KWX2.WORKDATA_CURRENT WHERE EMPLOYEE=2001"));
    t.pass(60000);
    t.typeDigits("2001");
    EXPECT_EQ(t.e().mode(), mode::Activity) << "his next number did not find his punch of today";
    return row.substr(0, 19);
  }
};

// An NTP step of the terminal's clock after the check-in read the server's time (07:30): the rows
// keep the server's time until the next check-in and after it.
TEST(ServerTime, AStepOfTheTerminalsOwnClockMovesNoRow) {
  for (const std::chrono::minutes step : std::initializer_list<std::chrono::minutes>{10min, -10min, 26h}) {
    SCOPED_TRACE("the terminal's clock stepped by " + std::to_string(step.count()) + " min");
    ServerClockTerminal s;
    s.t.start();
    s.prepare();
    s.t.clock().setNow(s.t.clock().now() + step);  // the wall clock alone: monotonic time runs on
    EXPECT_EQ(s.firstPunch().substr(0, 15), "2026-12-16 07:3");
  }
}

// An NTP step of the terminal's clock between a worker's punches: the time since his last activity
// and whether his break still gets the return punch are measured on the server's clock his rows
// carry, not on the terminal's.
TEST(ServerTime, AStepOfTheTerminalsClockAfterAPunchLeavesHisTimesToTheServersClock) {
  for (const std::chrono::minutes step : std::initializer_list<std::chrono::minutes>{10min, -10min}) {
    SCOPED_TRACE("the terminal's clock stepped by " + std::to_string(step.count()) + " min");
    ServerClockTerminal s;
    s.t.start();
    s.prepare();
    s.t.typeDigits("2001");
    s.t.pass(60000);
    s.t.clock().setNow(s.t.clock().now() + step);
    s.t.typeDigits("2001");
    ASSERT_EQ(s.t.e().mode(), mode::Activity);
    const std::string line = s.t.e().LastActivity2A.caption();
    EXPECT_EQ(line.substr(line.size() - 8), " / 00:01") << line;
  }
  struct Case {
    std::chrono::minutes step;
    const char* server;  // the server's time he types at; his break began at 06:00
    bool returnPunch;
  };
  for (const Case& c : {Case{10min, "2026-12-16 13:59:00", true}, Case{-10min, "2026-12-16 14:00:30", false}}) {
    SCOPED_TRACE(std::string("at ") + c.server + ", the terminal's clock stepped by " +
                 std::to_string(c.step.count()) + " min");
    ServerClockTerminal s;
    s.t.start();
    s.prepare();
    addWorker(s.t, {.number = 3301});
    addPunch(s.t, {.worker = 3301, .starting = "2026-12-16 06:00:00", .activity = 200, .phase = 12});
    s.t.runOnToServerTime(c.server);
    s.t.clock().setNow(s.t.clock().now() + c.step);
    s.t.typeDigits("3301");
    EXPECT_EQ(s.t.value("SELECT COUNT(*) FROM KWX2.WORKDATA WHERE EMPLOYEE=3301 AND ACTIVITY=901"),
              c.returnPunch ? "1" : "0");
    EXPECT_EQ(s.t.e().mode(), c.returnPunch ? mode::Employee : mode::Activity);
  }
}

// A terminal ten minutes ahead of the server from its start: its check-in reads the server's time
// whether or not the site has the clock's time-sync row (which only says whether the terminal sets
// its own clock), and the rows carry the server's time.
TEST(ServerTime, ATerminalAheadFromItsStartWritesTheServersTimeWithOrWithoutATimeSyncRow) {
  for (const bool timeSyncRow : {true, false}) {
    SCOPED_TRACE(timeSyncRow ? "with the clock's time-sync row" : "without a time-sync row");
    ServerClockTerminal s;
    if (!timeSyncRow) s.t.sql("DELETE FROM VANTRELL.LUTS WHERE GROUPTYPE=112");
    s.t.host().ClockDatabase.connect();  // the server's clock reads 07:30:00 from here on
    s.t.setNow("2026-12-16 07:40:00");
    s.t.start();
    s.prepare();
    EXPECT_EQ(s.firstPunch().substr(0, 15), "2026-12-16 07:3");
    EXPECT_TRUE(s.t.logHas(timeSyncRow ? "Server Time Synchronization Not Requested" : "Time Options Not Available"));
  }
}

}  // namespace
}  // namespace th::test
