// The way back to idle: inactivity from every mode, the reset's clearing, forms that fail to hide,
// and the screen saver's window.
#include <gtest/gtest.h>

#include "platform/sys/Clock.h"
#include "platform/ui/Keys.h"
#include "punch/EmployeeInternal.h"
#include "tests/punch/PunchTerminal.h"

namespace th::test {
namespace {

TEST(PunchReset, InactivityReturnsEveryModeToIdleWithTheQueueAndRightsCleared) {
  PunchTerminal t({"101", "DEMO"});  // kiosk: the reset also slows the keyboard and parks the pointer
  t.start();
  TEmployee& e = t.e();
  for (const punch::Mode m :
       {mode::Employee, mode::Password, mode::Activity, mode::Location, mode::Partial, mode::Quantity, mode::Bin,
        mode::SKU, mode::ChooseChecklist, mode::Checklist, mode::Supervisor, mode::Punch, mode::Transition,
        mode::BarcodeStart}) {
    SCOPED_TRACE(m);
    t.setMode(m);
    e.FMayCorrectPaths = e.FMayBrowseAttendance = e.FMaySeeCosts = 1;
    e.entry.scanned = true;
    e.LastActivity1A.setTag(2);
    e.ActivityNumber.setCaption("101");
    e.ActivityNumber.setVisible(true);
    t.typeKey(th::vk::F7);  // restarts the inactivity timer (200 s in the supervisor menu)
    ASSERT_EQ(e.mode(), m);
    t.desktop.calls.clear();
    t.pass(m == mode::Supervisor ? 199000 : 29000);
    EXPECT_EQ(e.mode(), m);
    t.pass(m == mode::Supervisor ? 1000 : 1000);
    EXPECT_EQ(e.mode(), mode::Employee);
    EXPECT_EQ(KeyQueuePos, 0);
    EXPECT_EQ(KeyQueueLen, 0);
    EXPECT_EQ(e.FMayCorrectPaths + e.FMayBrowseAttendance + e.FMaySeeCosts, 0);
    EXPECT_FALSE(e.entry.scanned);
    EXPECT_EQ(e.LastActivity1A.tag(), 0);
    EXPECT_EQ(e.ActivityNumber.caption(), "");
    EXPECT_FALSE(e.ActivityNumber.visible());
    EXPECT_EQ(e.TimerInactivity.interval(), 125000);
    EXPECT_EQ(e.txtStatus.caption(), "System Normal");
    EXPECT_EQ(t.desktop.pointer, (th::sys::ScreenPoint{1023, 767}));
  }
  EXPECT_TRUE(t.logHas("[EMP] TimerInactivity Triggered"));
  EXPECT_TRUE(t.logHas("[EMP] >>> MODE: Reset"));
  // Idle is reset again every 125 s, counted from the check-in due at 07:40, whose queries hold the count.
  t.pass(15000);
  ASSERT_EQ(t.logCount("[CHK] TimerCheckIn Complete"), 2);  // the launch's and this one
  const int before = t.logCount("[EMP] TimerInactivity Triggered");
  t.pass(125000);
  EXPECT_EQ(t.logCount("[EMP] TimerInactivity Triggered"), before + 1);
}

// A view that cannot be hidden.
class StuckForm : public th::Form {
 public:
  StuckForm() : Form("SuperMenu", nlohmann::json{{"visible", false}}) { bindEvents(); }
  bool setVisible(bool v) override {
    if (!v && visible()) throw std::runtime_error("cannot hide");
    return Form::setVisible(v);
  }
};

TEST(PunchReset, TheIdleScreenIsPaintedOnceAtEachReturnAndAgainOnlyWhenTheSizeChanges) {
  PunchTerminal t;
  TEmployee& e = t.e();
  int before = 0;
  const auto painted = [&] {
    const int n = t.logCount("[DRW] DrawMainElements Started") - before;
    before += n;
    return n;
  };
  t.start();
  // The launch paints, then its check-in repaints the summary; showing the panel is no change of size.
  EXPECT_EQ(painted(), 2);
  size_t open = 0;
  for (const std::string& l : t.dailyLog()) {
    if (l.find("[DRW] DrawMainElements Started") != std::string::npos) {
      EXPECT_EQ(open++, 0u) << "nested: " << l;
    }
    if (l.find("[DRW] DrawMainElements Finished") != std::string::npos) open = 0;
  }
  t.typeDigits("1001");
  t.typeDigits("110");
  t.typeDigits("126" "3" "007");  // path, part, quantity: the punch, its thank-you screen, and back to idle
  t.pass(4000);
  ASSERT_EQ(e.mode(), mode::Employee);
  EXPECT_EQ(painted(), 1);
  e.ResetTallyhorn();
  t.pass(10);
  EXPECT_EQ(painted(), 1);
  e.setBounds(e.left(), e.top(), e.width() - 40, e.height() - 30);
  t.pass(10);
  EXPECT_EQ(painted(), 1);
}

TEST(PunchReset, AFormThatFailsToHideDoesNotStopTheReset) {
  StuckForm* stuck = nullptr;
  PunchTerminal t({"101", "DEMO", "DESKTOP"}, [&] {
    stuck = new StuckForm();
    standInFor("SuperMenu", stuck);
  });
  t.adopt(stuck);
  t.start();
  t.setMode(mode::Supervisor);
  stuck->show();
  t.standIn("Map")->show();
  t.standIn("Pack")->show();
  t.e().ResetTallyhorn();
  EXPECT_EQ(t.e().mode(), mode::Employee);
  EXPECT_FALSE(t.standIn("Map")->visible());
  EXPECT_FALSE(t.standIn("Pack")->visible());
  EXPECT_TRUE(t.e().visible());
}

struct SaverCase {
  const char* time;
  const char* status;  // "normal", "sleeping" or another text
  const char* power;   // the call expected, "" for none
  const char* after;   // the status line afterwards
};

TEST(PunchScreenSaver, SleepsOutsideTheWakingHoursOnlyInKioskModeAndOnlyOverTheSystemTexts) {
  const SaverCase cases[] = {
      {"2026-12-16 03:00:00", "normal", "setMonitorPower LowPower", "sleeping"},
      {"2026-12-16 00:00:00", "normal", "setMonitorPower LowPower", "sleeping"},
      {"2026-12-16 04:59:59", "sleeping", "setMonitorPower LowPower", "sleeping"},
      {"2026-12-16 05:00:00", "sleeping", "setMonitorPower On", "normal"},
      {"2026-12-16 12:00:00", "normal", "setMonitorPower On", "normal"},
      {"2026-12-16 17:59:59", "sleeping", "setMonitorPower On", "normal"},
      {"2026-12-16 18:00:00", "normal", "setMonitorPower LowPower", "sleeping"},
      {"2026-12-16 23:59:58", "normal", "setMonitorPower LowPower", "sleeping"},
      {"2026-12-16 23:59:59", "normal", "", "normal"},  // the last second of the day does nothing
      {"2026-12-16 03:00:00", "Jane Doe / Team 1", "", "Jane Doe / Team 1"},
      {"2026-12-16 12:00:00", "Connected to DEMO", "", "Connected to DEMO"},
  };
  PunchTerminal t({"101", "DEMO"});
  t.sql("DELETE FROM VANTRELL.LUTS WHERE GROUPTYPE=18");  // the defaults 05:00:00 and 18:00:00
  t.start();
  TEmployee& e = t.e();
  auto text = [&](const std::string& s) {
    return s == "normal" ? t.host().txt(Txt::SystemNormal) : s == "sleeping" ? t.host().txt(Txt::SystemSleeping) : s;
  };
  for (const SaverCase& c : cases) {
    SCOPED_TRACE(std::string(c.time) + " " + c.status);
    t.setNow(c.time);
    const std::string status = c.status;
    if (status == "normal") e.showStatus(punch::Status::Normal);
    else if (status == "sleeping") e.showStatus(punch::Status::Sleeping);
    else e.showStatusText(status);
    t.desktop.calls.clear();
    e.TimerScreenSaverTimer();
    EXPECT_EQ(t.desktop.calls, std::string(c.power).empty() ? std::vector<std::string>{}
                                                             : std::vector<std::string>{c.power});
    EXPECT_EQ(e.txtStatus.caption(), text(c.after));
  }
  // Half a second before midnight is still the last second.
  t.setNow("2026-12-16 23:59:59");
  t.clock().advance(500);
  e.showStatus(punch::Status::Normal);
  t.desktop.calls.clear();
  e.TimerScreenSaverTimer();
  EXPECT_TRUE(t.desktop.calls.empty());
  EXPECT_TRUE(t.logHas("[EMP] ScreenSaver Sleep: System Sleeping"));
  EXPECT_TRUE(t.logHas("[EMP] ScreenSaver Arise: System Normal"));
  EXPECT_TRUE(t.logHas("[EMP] ScreenSaver Snooze: System Sleeping"));
}

TEST(PunchScreenSaver, DoesNothingOnTheDesktopAndRunsFiveMinutesAfterTheLastKey) {
  {
    PunchTerminal desk;
    desk.start();
    desk.setNow("2026-12-16 03:00:00");
    desk.desktop.calls.clear();
    desk.e().TimerScreenSaverTimer();
    EXPECT_TRUE(desk.desktop.calls.empty());
    EXPECT_EQ(desk.e().txtStatus.caption(), "System Normal");
  }

  PunchTerminal kiosk({"101", "DEMO"});
  kiosk.sql("DELETE FROM VANTRELL.LUTS WHERE GROUPTYPE=18");
  kiosk.start();
  kiosk.setNow("2026-12-16 20:00:00");
  kiosk.typeKey(th::vk::F7);
  kiosk.pass(299000);
  EXPECT_EQ(kiosk.e().txtStatus.caption(), "System Normal");
  kiosk.typeKey(th::vk::F7);  // each key starts the five minutes again
  kiosk.pass(299000);
  EXPECT_EQ(kiosk.e().txtStatus.caption(), "System Normal");
  kiosk.pass(1000);
  EXPECT_EQ(kiosk.e().txtStatus.caption(), "System Sleeping");
  EXPECT_EQ(kiosk.desktop.power, th::sys::MonitorPower::LowPower);
}

// A kiosk on a frame buffer has no X: the screen saver still follows the hours on the status line and
// says, at each change, that the monitor stays as it is.
TEST(PunchScreenSaver, WithoutXTheStatusLineFollowsTheHoursAndTheLogSaysTheMonitorStaysOn) {
  PunchTerminal t({"101", "DEMO"});
  t.sql("DELETE FROM VANTRELL.LUTS WHERE GROUPTYPE=18");  // the defaults 05:00:00 and 18:00:00
  t.start();
  t.desktop.isAvailable = false;
  TEmployee& e = t.e();
  e.showStatus(punch::Status::Normal);
  for (const char* time : {"2026-12-16 03:00:00", "2026-12-16 12:00:00"}) {
    SCOPED_TRACE(time);
    t.setNow(time);
    e.TimerScreenSaverTimer();
  }
  EXPECT_TRUE(t.logHas("[EMP] ScreenSaver Snooze: System Sleeping"));
  EXPECT_TRUE(t.logHas("[EMP] ScreenSaver Arise: System Normal"));
  EXPECT_TRUE(t.logHas("[EMP] ScreenSaver: Monitor Power Left As It Is: desktop not available"));
  EXPECT_EQ(e.txtStatus.caption(), t.host().txt(Txt::SystemNormal));
}

}  // namespace
}  // namespace th::test
