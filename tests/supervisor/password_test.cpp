// The supervisor's password: digits shown as asterisks, compared when the entry is as long as the
// stored password, the menu with her rights on a match, skip and cancel keys, and no digit of it in
// any log.
#include "tests/supervisor/SupervisorTerminal.h"

namespace th::test {
namespace {

TEST(Password, TheEntryIsComparedWhenItIsAsLongAsTheStoredPassword) {
  struct Case {
    const char* name;
    const char* stored;
    const char* typed;
    bool menu;        // reached mode Supervisor
    int badTones;
    const char* stars;  // PasswordDisplay after the keys
  } cases[] = {
      {"seven digits open on the seventh", "1234567", "1234567", true, 0, ""},
      {"seven wrong digits are refused on the seventh", "1234567", "1234560", false, 1, ""},
      {"six of seven digits wait", "1234567", "123456", false, 0, "******"},
      {"four digits compared after every digit", "4321", "4322", false, 1, ""},
      {"a wrong entry then the right one", "4321", "43224321", true, 1, ""},
      {"a password padded with blanks as a CHAR column stores it", "4321   ", "4321", true, 0, ""},
      {"a stored password of eight digits is never matched", "12345678", "12345678", false, 0, "*******"},
  };
  SupervisorTerminal t;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int tones = t.badTones(), refusals = t.logCount("[PWD] Password Not Accepted");
    t.setPassword(c.stored);
    t.login(c.typed);
    EXPECT_EQ(t.e().mode() == mode::Supervisor, c.menu);
    EXPECT_EQ(t.badTones() - tones, c.badTones);
    if (!c.menu) {
      EXPECT_EQ(t.e().PasswordDisplay.caption(), c.stars);
    }
    for (const std::string& line : t.dailyLog()) EXPECT_EQ(line.find(c.typed), std::string::npos) << line;
    EXPECT_EQ(t.logCount("[PWD] Password Not Accepted") - refusals, c.badTones);
    t.e().ResetTallyhorn();
  }
}

TEST(Password, TheRightPasswordGivesTheMenuWithTheAccountsRightsAndAnAccessRow) {
  SupervisorTerminal t;
  t.sql("DELETE FROM VANTRELL.MODULEACCESS WHERE MODULE = 1000 AND SUBMODULE = 100001");
  t.login("");
  t.host().ClockDatabase.disconnect();  // a check-in between the number and the password
  t.typeDigits("4321");
  TEmployee& e = t.e();
  ASSERT_EQ(e.mode(), mode::Supervisor);
  EXPECT_EQ(e.MenuUser.caption(), "MGARCIA");
  EXPECT_EQ(e.FSubmodule100000, 1);
  EXPECT_EQ(e.FSubmodule100001, 0);
  EXPECT_EQ(e.FSubmodule100002, 1);
  EXPECT_FALSE(e.PasswordDisplay.visible());
  EXPECT_FALSE(e.PasswordText.visible());
  EXPECT_EQ(t.value("SELECT USERNAME || '/' || ACTION FROM VANTRELL.MODLOG WHERE ACTION = 'Supervisor Functions'"),
            "MGARCIA/Supervisor Functions");
  EXPECT_EQ(t.played().back(), "GoodTone.wav");
  EXPECT_EQ(t.valid(), "123456789");  // the first tier of the demo menu
  e.ResetTallyhorn();
  EXPECT_EQ(e.FSubmodule100000 + e.FSubmodule100001 + e.FSubmodule100002, 0);
}

TEST(Password, AnAccountWithoutRowsStillReachesTheMenu) {
  SupervisorTerminal t;
  addWorker(t, {.number = 2401, .account = "NOROWS", .password = "5555"});
  t.sql("INSERT INTO VANTRELL.ACCESS (MODULE, USERNAME) VALUES (57, 'NOROWS')");
  addPunch(t, {.worker = 2401, .starting = "2026-12-16 07:00:00", .activity = 110});
  t.login("5555", 2401);
  ASSERT_EQ(t.e().mode(), mode::Supervisor);
  EXPECT_EQ(t.e().FSubmodule100000 + t.e().FSubmodule100001 + t.e().FSubmodule100002, 0);
  EXPECT_EQ(t.valid(), "");
  EXPECT_EQ(t.e().findComponent("Label01N") ? t.caption("Label01N") : "", "Please Make A Selection");
  EXPECT_FALSE(t.e().slotNumber(4).visible());
}

TEST(Password, KeysThatAreNoDigitsCancelAndSkip) {
  SupervisorTerminal t;
  TEmployee& e = t.e();
  t.typeDigits("1100");
  ASSERT_EQ(e.mode(), mode::Password);
  t.typeDigits("43");
  t.typeKey(th::vk::letter('A'));
  t.typeKey(th::vk::digit(2), th::ssShift);
  EXPECT_EQ(e.PasswordDisplay.caption(), "**");
  EXPECT_TRUE(t.played().empty() || t.played().back() != "BadTone.wav");
  t.typeKey(th::vk::Back);
  EXPECT_EQ(e.PasswordDisplay.caption(), "");
  EXPECT_EQ(e.mode(), mode::Password);
  t.typeKey(th::vk::Escape);
  EXPECT_EQ(e.mode(), mode::Employee);

  // Keypad 6 is a digit; with Alt held it skips the password and the supervisor punches as a worker.
  t.setPassword("6");
  t.sql("UPDATE KWX2.EMPLOYEE SET PASSWORD = '66' WHERE EMPLOYEE = 1100");
  t.typeDigits("1100");
  t.typeKey(th::vk::numpad(6));
  EXPECT_EQ(e.PasswordDisplay.caption(), "*");
  t.typeKey(th::vk::numpad(6), th::ssAlt);
  EXPECT_EQ(e.mode(), mode::Activity);
  EXPECT_TRUE(t.logHas("[PWD] Password Entry Skipped"));
  EXPECT_TRUE(e.slotNumber(1).visible());  // the activity list
  for (uint16_t skip : {uint16_t(th::vk::Return), uint16_t(10), uint16_t(61), uint16_t(th::vk::Separator)}) {
    SCOPED_TRACE(skip);
    e.ResetTallyhorn();
    t.typeDigits("1100");
    t.typeKey(skip);
    EXPECT_EQ(e.mode(), mode::Activity);
  }
}

}  // namespace
}  // namespace th::test
