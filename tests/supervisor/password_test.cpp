// The supervisor's password: digits shown as asterisks, compared after every digit and refused only
// when the entry is full, the menu with her rights on a match, skip and cancel keys, the lock after
// repeated failures, and no digit of it in any log.
#include "tests/supervisor/SupervisorTerminal.h"

namespace th::test {
namespace {

TEST(Password, TheEntryOpensOnAMatchAndIsRefusedWhenFullWhateverTheStoredLength) {
  struct Case {
    const char* name;
    const char* stored;
    const char* typed;
    bool menu;        // reached mode Supervisor
    int badTones;
    const char* stars;  // PasswordStars after the keys
  } cases[] = {
      {"seven digits open on the seventh", "1234567", "1234567", true, 0, ""},
      {"seven wrong digits are refused on the seventh", "1234567", "1234560", false, 1, ""},
      {"six of seven digits wait", "1234567", "123456", false, 0, "******"},
      {"a wrong entry of a four-digit password waits as a long one does", "4321", "4322", false, 0, "****"},
      {"seven wrong digits of a four-digit password are refused on the seventh", "4321", "43224321", false, 1, "*"},
      {"the right password opens at its last digit", "4321", "4321", true, 0, ""},
      {"a password padded with blanks as a CHAR column stores it", "4321   ", "4321", true, 0, ""},
      {"a stored password of eight digits is never matched", "12345678", "12345678", false, 1, "*"},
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
      EXPECT_EQ(t.e().PasswordStars.caption(), c.stars);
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
  EXPECT_EQ(e.FMayCorrectPaths, 1);
  EXPECT_EQ(e.FMayBrowseAttendance, 0);
  EXPECT_EQ(e.FMaySeeCosts, 1);
  EXPECT_FALSE(e.PasswordStars.visible());
  EXPECT_FALSE(e.PasswordPrompt.visible());
  EXPECT_EQ(t.value("SELECT USERNAME || '/' || ACTION FROM VANTRELL.MODLOG WHERE ACTION = 'Supervisor Functions'"),
            "MGARCIA/Supervisor Functions");
  EXPECT_EQ(t.played().back(), "GoodTone.wav");
  EXPECT_EQ(t.valid(), "123456789");  // the first tier of the demo menu
  e.ResetTallyhorn();
  EXPECT_EQ(e.FMayCorrectPaths + e.FMayBrowseAttendance + e.FMaySeeCosts, 0);
}

TEST(Password, AnAccountWithoutRowsStillReachesTheMenu) {
  SupervisorTerminal t;
  addWorker(t, {.number = 2401, .account = "NOROWS", .password = "5555"});
  t.sql("INSERT INTO VANTRELL.ACCESS (MODULE, USERNAME) VALUES (57, 'NOROWS')");
  addPunch(t, {.worker = 2401, .starting = "2026-12-16 07:00:00", .activity = 110});
  t.login("5555", 2401);
  ASSERT_EQ(t.e().mode(), mode::Supervisor);
  EXPECT_EQ(t.e().FMayCorrectPaths + t.e().FMayBrowseAttendance + t.e().FMaySeeCosts, 0);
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
  EXPECT_EQ(e.PasswordStars.caption(), "**");
  EXPECT_TRUE(t.played().empty() || t.played().back() != "BadTone.wav");
  t.typeKey(th::vk::Back);
  EXPECT_EQ(e.PasswordStars.caption(), "");
  EXPECT_EQ(e.mode(), mode::Password);
  t.typeKey(th::vk::Escape);
  EXPECT_EQ(e.mode(), mode::Employee);

  // Keypad 6 is a digit; with Alt held it skips the password and the supervisor punches as a worker.
  t.setPassword("6");
  t.sql("UPDATE KWX2.EMPLOYEE SET PASSWORD = '66' WHERE EMPLOYEE = 1100");
  t.typeDigits("1100");
  t.typeKey(th::vk::numpad(6));
  EXPECT_EQ(e.PasswordStars.caption(), "*");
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

// Every way of giving up a wrong entry counts: the fifth failure within ten minutes locks her entry
// for ten minutes, even for the right password, and the main-event log names her, never the digits.
TEST(Password, FiveFailuresWithinTenMinutesLockTheWorkersEntryForTenMinutes) {
  SupervisorTerminal t;
  TEmployee& e = t.e();
  const std::string refused = "[PASSWORD REFUSED    ]  W#1100", locked = "[PASSWORD LOCKED     ]  W#1100";
  const auto events = [&](const std::string& event) {
    int n = 0;
    for (const std::string& line : t.mainLog()) n += line.size() > 21 && line.substr(21) == event;
    return n;
  };
  t.login("1111111");  // refused when full
  t.keys("12<");       // cleared
  t.keys("3E");        // skipped: she punches as a worker
  ASSERT_EQ(e.mode(), mode::Activity);
  e.ResetTallyhorn();
  t.login("56");
  t.pass(31'000);  // left to time out
  ASSERT_EQ(e.mode(), mode::Employee);
  EXPECT_EQ(events(refused), 4);
  EXPECT_EQ(events(locked), 0);
  t.login("7777777");
  EXPECT_EQ(events(refused), 5);
  EXPECT_EQ(events(locked), 1);
  // The screen says so at once.
  EXPECT_EQ(e.PasswordPrompt.caption(), "Password Locked");
  EXPECT_TRUE(e.PasswordPrompt.visible());

  // Back later: her first digit turns the prompt, every digit is refused with the bad tone, and
  // the lock is neither logged again nor written again to the main-event log.
  e.ResetTallyhorn();
  const int tones = t.badTones(), lines = t.logCount("[PWD] Password Entry Locked");
  t.login("4321");
  EXPECT_EQ(e.mode(), mode::Password);
  EXPECT_EQ(e.PasswordStars.caption(), "");
  EXPECT_EQ(e.PasswordPrompt.caption(), "Password Locked");
  EXPECT_TRUE(e.PasswordPrompt.visible());
  EXPECT_EQ(t.badTones() - tones, 4);
  EXPECT_EQ(t.logCount("[PWD] Password Entry Locked") - lines, 1);
  EXPECT_EQ(events(locked), 1);
  // Her number and nothing else: no digit typed reaches the main-event log.
  for (const std::string& line : t.mainLog())
    if (line.find("[PASSWORD") != std::string::npos) {
      EXPECT_TRUE(line.substr(21) == refused || line.substr(21) == locked) << line;
    }

  // Another supervisor is not locked; she is again after ten minutes.
  addWorker(t, {.number = 2401, .account = "MGARCIA", .password = "5555"});
  addPunch(t, {.worker = 2401, .starting = "2026-12-16 07:00:00", .activity = 110});
  e.ResetTallyhorn();
  t.login("5555", 2401);
  EXPECT_EQ(e.mode(), mode::Supervisor);
  e.ResetTallyhorn();
  t.pass(10 * 60 * 1000);
  t.login("4321");
  EXPECT_EQ(e.mode(), mode::Supervisor);
}

// The key that opens the menu came in the password's 30 s; from then on the menu's 200 s hold.
TEST(Password, OnceTheMenuShowsItsOwnTimeHolds) {
  SupervisorTerminal t;
  TEmployee& e = t.e();
  t.login("4321");
  ASSERT_EQ(e.mode(), mode::Supervisor);
  EXPECT_EQ(e.TimerInactivity.interval(), 200000);
  t.pass(60'000);
  EXPECT_EQ(e.mode(), mode::Supervisor);
  t.pass(141'000);
  EXPECT_EQ(e.mode(), mode::Employee);
}

TEST(Password, FailuresOlderThanTenMinutesDoNotCount) {
  SupervisorTerminal t;
  TEmployee& e = t.e();
  for (int i = 0; i < 4; ++i) {
    t.login("1111111");
    e.ResetTallyhorn();
  }
  t.pass(10 * 60 * 1000);
  t.login("1111111");
  e.ResetTallyhorn();
  t.login("4321");
  EXPECT_EQ(e.mode(), mode::Supervisor);
  EXPECT_EQ(t.logCount("[PWD] Password Entry Locked"), 0);
}

TEST(Password, TheResetClearsTheTypedDigits) {
  SupervisorTerminal t;
  t.login("43");
  ASSERT_EQ(t.e().Password.caption(), "43");
  t.pass(31'000);
  EXPECT_EQ(t.e().mode(), mode::Employee);
  EXPECT_EQ(t.e().Password.caption(), "");
}

}  // namespace
}  // namespace th::test
