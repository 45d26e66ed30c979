// The start-up's server time synchronisation on the embedded database, whose server clock keeps its
// own time once connected: moving the terminal's wall clock afterwards makes the two differ.
#include <gtest/gtest.h>

#include "tests/host/stages_fixture.h"

using stages_test::StageHost;
using namespace std::chrono_literals;

namespace {
th::SystemTime at(const std::string& local) {
  th::LocalTime lt;
  EXPECT_TRUE(th::parseLocal(local, lt)) << local;
  return th::fromLocal(lt);
}

struct SyncHost : StageHost {
  // The clock's time-sync row (none when response is null), then connect, then move the local clock.
  SyncHost(const char* response, std::chrono::milliseconds localAhead = 0ms, bool siteAllowsSetting = true) {
    if (siteAllowsSetting) t.mergeSettings({{"setSystemTime", true}});
    if (response) lut("VANTRELL", 112, 101, 0, response);
    connect();
    t.clock().setNow(t.clock().now() + localAhead);
    h().runStage(290);
  }
};
}  // namespace

TEST(StageTimeSync, OffsetsAndWhatTheyDo) {
  // The server reads 07:30:00 throughout; the local clock is moved ahead of it by `ahead`.
  struct Case {
    const char* response;
    std::chrono::milliseconds ahead;
    const char* calculated;
    const char* skew;
    const char* setTo;  // nullptr: the clock is left alone
  } cases[] = {
      {"+00:05:00 SYNC", 0ms, "07:35:00", "Clock Adjustment Needed", "2026-12-16 07:35:00"},
      {"-00:05:00 SYNC", 0ms, "07:25:00", "Clock Adjustment Needed", "2026-12-16 07:25:00"},
      {"x00:05:00 SYNC", 0ms, "07:25:00", "Clock Adjustment Needed", "2026-12-16 07:25:00"},  // any other sign subtracts
      {"+00:05:00 ONLY SHOW", 0ms, "07:35:00", "Server Time Synchronization Not Requested", nullptr},
      {"+00:00:00 SYNC", 600ms, "07:30:00", "Tallyhorn Time Matches Server Time", nullptr},
      {"+00:00:00 SYNC", 1600ms, "07:30:00", "Clock Adjustment Needed", "2026-12-16 07:30:00"},
      {"+00:05:00 SYNC", 48h, "07:35:00", "Clock Adjustment Needed", nullptr},  // a day or more away
  };
  for (const auto& c : cases) {
    SyncHost s(c.response, c.ahead);
    const std::string what = std::string(c.response) + " ahead " + std::to_string(c.ahead.count());
    EXPECT_EQ(s.h().ServerResponseLabel.caption(), c.response) << what;
    EXPECT_EQ(s.h().ServerDateLabel.caption(), "2026-Dec-16") << what;
    EXPECT_EQ(s.h().ServerTimeLabel.caption(), "07:30:00") << what;
    EXPECT_EQ(s.h().CalculatedTimeLabel.caption(), c.calculated) << what;
    EXPECT_EQ(s.h().SkewLabel.caption(), c.skew) << what;
    EXPECT_TRUE(s.t.logHas("Recommended: " + std::string(c.calculated))) << what;
    EXPECT_TRUE(s.t.logHas(c.skew)) << what;
    if (c.setTo) {
      ASSERT_EQ(s.doubles.timeSetter.requests.size(), 1u) << what;
      EXPECT_EQ(s.doubles.timeSetter.requests[0], at(c.setTo)) << what;
      EXPECT_TRUE(s.t.logHas("<Old Time: ")) << what;
      EXPECT_TRUE(s.t.logHas("<New Time: " + std::string(c.setTo).substr(11) + ">")) << what;
    } else {
      EXPECT_TRUE(s.doubles.timeSetter.requests.empty()) << what;
      EXPECT_FALSE(s.t.logHas("<Old Time: ")) << what;
    }
    EXPECT_FALSE(s.h().ServerTime.active()) << what;
  }
}

TEST(StageTimeSync, SignedSkewIsKept) {
  EXPECT_EQ(SyncHost("-01:02:03 SYNC").h().FServerSkewMs, -(3723 * 1000LL));
  EXPECT_EQ(SyncHost("+00:05:00").h().FServerSkewMs, 300 * 1000LL);
}

TEST(StageTimeSync, NothingUsableShowsNotAvailable) {
  struct Case {
    const char* response;
    std::chrono::milliseconds ahead;
    bool unusable;  // logged as a text that is not a time-sync text
  } cases[] = {
      {nullptr, 0ms, false},                   // no row
      {"+00:05:00 SYNC", 8 * 24h, false},      // the server time is more than seven days old
      {"+5:00 SYNC", 0ms, true},               // shorter than nine characters
      {"+0:05:00 SYNC", 0ms, true},            // not hh:nn:ss
      {"+00:5:00SYNC", 0ms, true},
      {"+00:05:75 SYNC", 0ms, true},
      {"", 0ms, true},
  };
  for (const auto& c : cases) {
    SyncHost s(c.response, c.ahead);
    const std::string what = c.response ? c.response : "no row";
    EXPECT_TRUE(s.t.logHas("Time Options Not Available")) << what;
    for (th::Label* l : {&s.h().ServerDateLabel, &s.h().ServerTimeLabel, &s.h().ServerResponseLabel, &s.h().SkewLabel,
                         &s.h().CalculatedTimeLabel})
      EXPECT_EQ(l->caption(), "N/A") << what << " " << l->name();
    EXPECT_EQ(s.t.logHas("Time Sync Response Not Usable"), c.unusable) << what;
    EXPECT_TRUE(s.doubles.timeSetter.requests.empty()) << what;
    EXPECT_EQ(s.h().FServerSkewMs, 0) << what;
  }
}

TEST(StageTimeSync, WithoutTheSiteSettingTheClockStaysAndALineSaysSo) {
  SyncHost s("+00:05:00 SYNC", 0ms, /*siteAllowsSetting=*/false);
  EXPECT_EQ(s.h().SkewLabel.caption(), "Clock Adjustment Needed");
  EXPECT_TRUE(s.doubles.timeSetter.requests.empty());
  EXPECT_TRUE(s.t.logHas("...System Time Not Set: "));
  EXPECT_TRUE(s.t.logHas("<New Time: 07:30:00>"));
  EXPECT_EQ(s.t.clock().now(), at("2026-12-16 07:30:00"));
}

// The server's time is read whatever the time-sync row says, and without one: the terminal ten
// minutes ahead of it writes the server's 07:30 (also after setting its own clock to 07:35).
TEST(StageTimeSync, TheServersTimeIsReadWithOrWithoutATimeSyncRow) {
  for (const char* response : {static_cast<const char*>(nullptr), "+00:00:00 SERVER TIME", "+00:05:00 SYNC", "+5:00"}) {
    const std::string what = response ? response : "no row";
    SyncHost s(response, 10min);
    EXPECT_LT(std::chrono::abs(s.h().serverNow() - at("2026-12-16 07:30:00")), 1s) << what;
    s.t.clock().setNow(s.t.clock().now() - 1h);  // a step of the terminal's own clock moves nothing
    EXPECT_LT(std::chrono::abs(s.h().serverNow() - at("2026-12-16 07:30:00")), 1s) << what;
    EXPECT_FALSE(s.h().ServerClock.active()) << what;
  }
}
