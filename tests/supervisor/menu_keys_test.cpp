// The typed menu code, key by key, on the demo supervisor's menu: digits offered by the painter,
// the shortening rules, the activity map's filled zeros, leaving, the help panel, and the checks a
// complete code passes before its command runs.
#include "tests/supervisor/SupervisorTerminal.h"

namespace th::test {
namespace {

TEST(MenuKeys, KeySequencesMoveTheCodeByItsRules) {
  struct Case {
    const char* keys;
    const char* code;
    const char* mode;
  } cases[] = {
      {"1", "1", "MODE: Supervisor"},
      {"1<", "", "MODE: Supervisor"},
      {"1<<", "", "MODE: Employee"},          // a cancel key on the empty code leaves
      {"0", "", "MODE: Supervisor"},          // no item 0: the digit is not offered
      {"79", "7", "MODE: Supervisor"},        // no item 79
      {"917<", "91", "MODE: Supervisor"},      // three digits lose one
      {"911", "9110", "MODE: Supervisor"},     // a status view loads and shows view 1
      {"9111", "9110", "MODE: Supervisor"},    // ... takes the digits of the views
      {"91112", "9120", "MODE: Supervisor"},   // ... and another view digit switches the view
      {"9111<", "91", "MODE: Supervisor"},     // a status view goes back to "91"
      {"6110", "611000", "MODE: Supervisor"},  // a first activity digit 0: every activity
      {"6110<", "611", "MODE: Supervisor"},    // ... and its zeros go as a whole
      {"6111100", "6111100000", "MODE: Supervisor"},  // a first worker digit 0: every worker
      {"6111100<", "611110", "MODE: Supervisor"},
      {"61111010011", "61111010011", "MODE: Supervisor"},  // complete: the activity map's code
      {"3112", "3112", "MODE: Supervisor"},
      {"39", "3", "MODE: Supervisor"},         // no item 39
      {"319", "31", "MODE: Supervisor"},       // a path never begins with 9
      {"12E", "", "MODE: Employee"},           // Enter leaves whatever was typed
      {"911*E", "9110", "MODE: Supervisor"},    // ... except that under help it only hides the panel
      {"911*E<", "91", "MODE: Supervisor"},
  };
  SupervisorTerminal t;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    t.login();
    ASSERT_EQ(t.e().mode(), mode::Supervisor);
    t.keys(c.keys);
    EXPECT_EQ(modeCaption(t.e().mode()), c.mode);
    if (t.e().mode() == mode::Supervisor) {
      EXPECT_EQ(t.code(), c.code);
      t.keys("E");
    }
    EXPECT_EQ(t.badTones(), 0);
  }
}

TEST(MenuKeys, ModifiedKeysAndTheHelpKey) {
  SupervisorTerminal t;
  t.login();
  t.typeKey(th::vk::numpad(1), th::ssShift);  // (Shift with the main-row 1 starts a badge)
  t.typeKey(th::vk::digit(1), th::ssCtrl);
  t.typeKey(th::vk::digit(1), th::ssAlt);
  EXPECT_EQ(t.code(), "");
  t.keys("12");
  t.typeKey(th::vk::Back, th::ssShift);  // a cancel key works whatever is held
  EXPECT_EQ(t.code(), "1");
  t.typeKey(th::vk::Multiply);  // help only in a status view
  EXPECT_FALSE(t.e().HelpPanel.visible());
  t.keys("<91");
  t.typeKey(th::vk::Help);
  EXPECT_FALSE(t.e().HelpPanel.visible());
  t.keys("1");
  t.typeKey(151);
  EXPECT_TRUE(t.e().HelpPanel.visible());
  t.keys("5");  // any key only hides the panel
  EXPECT_FALSE(t.e().HelpPanel.visible());
  EXPECT_EQ(t.code(), "9110");
  // The inactivity reset does not leave the panel over the idle screen.
  t.typeKey(th::vk::Multiply);
  t.pass(200001);
  EXPECT_EQ(t.e().mode(), mode::Employee);
  EXPECT_FALSE(t.e().HelpPanel.visible());
}

TEST(MenuKeys, TheCodeNeverPassesTwelveDigits) {
  using supervisor::extendCode;
  EXPECT_EQ(extendCode("1234567890", '1'), "12345678901");
  EXPECT_EQ(extendCode("12345678901", '2'), "123456789012");
  EXPECT_EQ(extendCode("123456789012", '3'), "123456789012");
  EXPECT_EQ(extendCode("611", '0'), "611000");
  EXPECT_EQ(extendCode("611110", '0'), "6111100000");
  EXPECT_EQ(extendCode("611110", '1'), "6111101");
  EXPECT_EQ(extendCode("3110", '0'), "31100");  // only the activity map fills
}

TEST(MenuKeys, ACompleteCodeRunsItsCommandOnceAndUnknownNumbersAreRefused) {
  SupervisorTerminal t;
  t.login();
  t.keys("11");
  EXPECT_EQ(t.logCount("[SUP] Menu Command [11] Attendance"), 1);
  t.keys("5");
  t.typeKey(th::vk::digit(1), th::ssAlt);
  EXPECT_EQ(t.logCount("[SUP] Menu Command [11] Attendance"), 1);
  EXPECT_EQ(t.code(), "11");

  struct Case {
    const char* keys;
    const char* code;  // after the refusal
  } refused[] = {
      {"429999", "42"},          // a worker the lookup does not find
      {"439999", "43"},
      {"611999", "611"},         // an activity the lookup does not find
      {"6111109999", "611110"},  // a worker of the activity map
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.keys);
    t.keys("E");
    t.login();
    const int before = t.badTones();
    t.keys(c.keys);
    EXPECT_EQ(t.code(), c.code);
    EXPECT_EQ(t.badTones(), before + 1);
  }
  t.keys("E");
  t.login();
  t.keys("421001");
  EXPECT_EQ(t.code(), "421001");
  EXPECT_TRUE(t.logHas("[SUP] Menu Command [421001] WorkerHistory"));
}

TEST(MenuKeys, AStatusViewTakesOnlyTheViewsTheSupervisorMayOpen) {
  SupervisorTerminal t;
  t.sql("DELETE FROM VANTRELL.MODULEACCESS WHERE MODULE = -10 AND SUBMODULE = 915");
  struct Case {
    const char* keys;
    const char* code;
  } cases[] = {
      {"915", "91"},      // not in the list
      {"9115", "9110"},   // nor taken as a view
      {"91152", "9120"},  // the others are
      {"911<5", "91"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    t.login();
    t.keys(c.keys);
    EXPECT_EQ(t.code(), c.code);
    EXPECT_EQ(t.valid().find('5'), std::string::npos);
    t.keys("E");
  }
}

TEST(MenuKeys, AnItemGoneOrWithoutItsParametersIsRefused) {
  SupervisorTerminal t;
  t.sql("UPDATE KWX2.LUTS SET RESPONSE = 'Harvest A' WHERE GROUPTYPE = 101 AND LOOKUP = 811");
  t.login();
  t.keys("811");
  EXPECT_EQ(t.code(), "81");
  EXPECT_EQ(t.badTones(), 1);
  EXPECT_TRUE(t.logHas("[SUP] Menu Item Has No Parameters: [811]"));

  // The item is taken from the rows read when the code completes, never from the row the query
  // happens to stand on.
  t.keys("<<71");
  t.sql("DELETE FROM VANTRELL.MODULEACCESS WHERE MODULE = -10 AND SUBMODULE = 711");
  t.host().ClockDatabase.disconnect();
  t.keys("1");
  EXPECT_EQ(t.code(), "71");
  EXPECT_EQ(t.badTones(), 2);
  EXPECT_FALSE(t.logHas("[SUP] Menu Command [711]"));
}

}  // namespace
}  // namespace th::test
