/*
 * Runs setSystemTime against a virtual clock and a recording setter installed for each test, and
 * checks that only a JSON true in "setSystemTime" lets a request through. LinuxTimeSetter is
 * checked to refuse both without the setting and while the clock is virtual.
 */
#include <gtest/gtest.h>

#include "platform/sys/Settings.h"
#include "platform/sys/SystemTime.h"

using namespace th::sys;

namespace {

// A fixed day, so cases differ only in hour, minute and second.
th::SystemTime at(int hour, int minute, int second) {
  th::LocalTime lt;
  lt.year = 2026; lt.month = 12; lt.day = 16; lt.hour = hour; lt.minute = minute; lt.second = second;
  return th::fromLocal(lt);
}

class SystemTimeTest : public ::testing::Test {
 protected:
  void SetUp() override { th::setClock(&clock_); setTimeSetter(&setter_); }
  // Uninstalls in the reverse order of SetUp and empties the settings, so no later test inherits
  // them.
  void TearDown() override {
    setTimeSetter(nullptr);
    th::setClock(nullptr);
    th::SiteSettings::install(nlohmann::json::object());
  }
  th::VirtualClock clock_{at(7, 30, 0)};
  RecordingTimeSetter setter_;
};

}  // namespace

TEST_F(SystemTimeTest, NeverMovesTheClockUnlessTheSiteAllows) {
  // An absent key, false, and the text "true" are all refused; only the JSON boolean true allows a
  // change.
  for (const nlohmann::json& settings : {nlohmann::json::object(), nlohmann::json{{"setSystemTime", false}},
                                         nlohmann::json{{"setSystemTime", "true"}}}) {
    th::SiteSettings::install(settings);
    std::string error;
    EXPECT_FALSE(setSystemTime(at(7, 35, 0), error)) << settings.dump();
    EXPECT_EQ(error, "Setting the system time is not allowed by the site settings");
  }
  // Refusal happens before the setter: no request was recorded and the clock still reads 07:30:00.
  EXPECT_TRUE(setter_.requests.empty());
  EXPECT_EQ(clock_.now(), at(7, 30, 0));
}

TEST_F(SystemTimeTest, AllowedRequestReachesTheSetter) {
  th::SiteSettings::install({{"setSystemTime", true}});
  std::string error;
  EXPECT_TRUE(setSystemTime(at(7, 35, 0), error));
  ASSERT_EQ(setter_.requests.size(), 1u);
  EXPECT_EQ(setter_.requests[0], at(7, 35, 0));
  EXPECT_EQ(clock_.now(), at(7, 35, 0)) << "the virtual machine clock moved";

  // A failing setter passes its own error text through and leaves the clock at 07:35:00.
  setter_.result = false;
  EXPECT_FALSE(setSystemTime(at(7, 40, 0), error));
  EXPECT_EQ(error, "Operation not permitted");
  EXPECT_EQ(clock_.now(), at(7, 35, 0));
}

TEST_F(SystemTimeTest, LinuxSetterRefusesWithoutTheSettingAndOnAVirtualClock) {
  LinuxTimeSetter linux;
  std::string error;
  th::SiteSettings::install(nlohmann::json::object());
  EXPECT_FALSE(linux.set(at(7, 35, 0), error));
  EXPECT_EQ(error, "Setting the system time is not allowed by the site settings");
  th::SiteSettings::install({{"setSystemTime", true}});
  error.clear();
  EXPECT_FALSE(linux.set(at(7, 35, 0), error));
  EXPECT_NE(error.find("virtual clock"), std::string::npos) << error;
}
