// The keys of the boards: screens forward and back with and without a -1 screen, the help panel,
// the return to the punch screen by the menu code, inactivity, and keys that come during a load.
#include <gtest/gtest.h>

#include "host/Host.h"
#include "platform/ui/Keys.h"
#include "platform/ui/Timer.h"
#include "tests/supervisor/AttendanceTerminal.h"

namespace th::test {
namespace {

TEST(AttendanceKeys, ScreensStepBothWaysAndWrapOnlyOverAMinusOneScreen) {
  AttendanceTerminal t;
  t.openAnonymous();
  auto screen = [&] { return t.a().screenShown(); };
  std::vector<int> seen;
  for (int i = 0; i < 4; ++i) {
    t.typeKey(th::vk::Right);
    seen.push_back(screen());
  }
  EXPECT_EQ(seen, (std::vector<int>{2, 3, 4, 1}));  // past the last, the first
  EXPECT_EQ(t.a().CaptionBar.caption(), "Harvest teams     2026-Dec-16 (Wed)");
  t.typeKey(th::vk::Left);
  EXPECT_EQ(screen(), 1);  // the first stays on itself
  t.typeKey(th::vk::Numpad0 + 6);
  t.typeKey(th::vk::Numpad0 + 4);
  EXPECT_EQ(screen(), 1);
  EXPECT_TRUE(t.logHas("ERR-A34.5") == false);  // no failure: the tags only reach the log on one

  // A screen numbered -1 is never shown but lets both directions wrap; it is read at the next key.
  t.sql("INSERT INTO VANTRELL.LUTS (GROUPTYPE, LOOKUP, SORTORDER, RESPONSE) VALUES (27, -1, 0, '1,2,3,4:Everyone')");
  const std::string shiftRows = "SELECT COUNT(*) FROM VANTRELL.MODLOG WHERE ACTION = 'Attendance: Day and late shift'";
  const int shiftRowsBefore = std::stoi(t.value(shiftRows));
  t.typeKey(th::vk::Left);
  EXPECT_EQ(screen(), 4);
  // The last screen is the one loaded and drawn, not an empty board.
  EXPECT_EQ(t.a().CaptionBar.caption(), "Day and late shift     2026-Dec-16 (Wed)");
  EXPECT_FALSE(t.boardRows().empty());
  EXPECT_EQ(t.a().Legend.caption().find("Total Workers Expected: 0 "), std::string::npos) << t.a().Legend.caption();
  EXPECT_EQ(std::stoi(t.value(shiftRows)), shiftRowsBefore + 1);
  EXPECT_EQ(t.value("SELECT COUNT(*) FROM VANTRELL.MODLOG WHERE ACTION = 'Attendance: '"), "0");
  t.typeKey(th::vk::Right);
  EXPECT_EQ(screen(), 1);
  EXPECT_EQ(t.boardRows().at(0), " Harvest A     10 / 10");
  // Keys 3 and 9 do nothing on a board.
  t.typeKey(th::vk::Next);
  t.typeKey(th::vk::Prior);
  EXPECT_EQ(screen(), 1);
  EXPECT_TRUE(t.a().visible());
}

TEST(AttendanceKeys, AGridViewStepsScreensTooAndKeepsItsGrid) {
  AttendanceTerminal t;
  t.e().FMayBrowseAttendance = 1;
  t.openFromMenu("13", akCertifications);
  t.typeKey(th::vk::Right);
  EXPECT_EQ(t.a().screenShown(), 2);
  EXPECT_TRUE(t.a().CertificationGrid.visible());
  EXPECT_EQ(t.a().CertificationGrid.top(), 32);
  EXPECT_EQ(t.a().CaptionBar.caption(), "Crop care");  // as the view opens: no date of another view
  // Back over a -1 screen to the last: its roster fills the grid.
  t.sql("INSERT INTO VANTRELL.LUTS (GROUPTYPE, LOOKUP, SORTORDER, RESPONSE) VALUES (27, -1, 0, '1,2,3,4:Everyone')");
  t.typeKey(th::vk::Left);
  t.typeKey(th::vk::Left);
  EXPECT_EQ(t.a().screenShown(), 4);
  EXPECT_EQ(t.a().CaptionBar.caption(), "Day and late shift");
  EXPECT_FALSE(t.a().CertificationGrid.rows().empty());
  t.typeKey(th::vk::Right);
  // Without the right to cycle, the screen keys do nothing.
  t.e().FMayBrowseAttendance = 0;
  t.typeKey(th::vk::Right);
  EXPECT_EQ(t.a().screenShown(), 1);
}

TEST(AttendanceKeys, TheReturnShortensTheMenuCodeOrGoesBackToIdle) {
  struct Case {
    const char* code;
    int kind;
    const char* item;
    const char* after;
    int repaints;
    bool normalText;
  } cases[] = {{"11", akBoard, "", "1", 1, true},           {"14", akAbsentees, "", "1", 1, true},
               {"16", akFourWeeks, "", "1", 1, true},       {"512", akDailySummary, "Harvest;X13", "51", 2, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    AttendanceTerminal t;
    int repaints = 0;
    t.e().Supervisor.draw = [&] { ++repaints; };
    t.openFromMenu(c.code, c.kind, c.item);
    if (std::string(c.code) == "11") {
      EXPECT_TRUE(t.logHas("[LOG] CLOCK/Attendance Summary/"));  // the crew board counts as a terminal action
    }
    t.e().showStatusText("Processing");
    t.typeKey(th::vk::Decimal);
    EXPECT_FALSE(t.a().visible());
    EXPECT_TRUE(t.e().visible());
    EXPECT_EQ(t.e().MenuChoice.caption(), c.after);
    EXPECT_EQ(repaints, c.repaints);
    EXPECT_EQ(t.e().txtStatus.caption(), c.normalText ? "System Normal" : "Processing");
    EXPECT_EQ(t.e().mode(), mode::Supervisor);
  }
  // Opened from the idle screen: back to idle, the status text normal again.
  AttendanceTerminal t;
  t.openAnonymous();
  t.typeKey(th::vk::Back);
  EXPECT_FALSE(t.a().visible());
  EXPECT_EQ(t.e().mode(), mode::Employee);
  EXPECT_EQ(t.e().txtStatus.caption(), "System Normal");
  EXPECT_EQ(t.e().MenuChoice.caption(), "");
}

TEST(AttendanceKeys, HelpPanelAnyKeyOnlyHidesItAndInactivityEndsTheView) {
  AttendanceTerminal t;
  t.e().DEBUGPanel.setVisible(true);
  t.openAnonymous();
  t.typeKey(th::vk::Multiply);
  ASSERT_TRUE(t.a().HelpPanel.visible());
  EXPECT_EQ(t.a().HelpPanel.left(), (1024 - 396) / 2);
  EXPECT_EQ(t.a().HelpPanel.top(), (768 - 492) / 2);
  t.snapshot("help");
  t.typeKey(th::vk::Escape);
  EXPECT_FALSE(t.a().HelpPanel.visible());
  EXPECT_TRUE(t.a().visible());
  EXPECT_EQ(t.a().KeyLog.lines().back(), " 27");
  t.typeKey(th::vk::letter('q'), th::ssCtrl);
  EXPECT_EQ(t.a().KeyLog.lines().back(), "[Ctrl] 81");
  EXPECT_FALSE(t.logHas("[ATTENDANCE-KEY] Keyboard Q/Quit Tallyhorn"));
  t.typeKey(th::vk::letter('q'), th::ssShift);  // quits: the board and the punch screen close
  EXPECT_TRUE(t.logHas("[ATTENDANCE-KEY] Keyboard Q/Quit Tallyhorn"));
  EXPECT_FALSE(t.a().visible());
  EXPECT_FALSE(t.e().visible());
}

TEST(AttendanceKeys, NinetySecondsWithoutAKeyReturnToIdle) {
  AttendanceTerminal t;
  t.openAnonymous();
  t.pass(80000);
  t.typeKey(th::vk::F7);  // any key counts afresh
  t.pass(80000);
  EXPECT_TRUE(t.a().visible());
  t.pass(11000);
  EXPECT_FALSE(t.a().visible());
  EXPECT_EQ(t.e().mode(), mode::Employee);
  EXPECT_TRUE(t.e().visible());
}

TEST(AttendanceKeys, AScreenKeyDuringALoadDoesNotStartAnother) {
  AttendanceTerminal t;
  t.breakDatabase(1);  // the first query of the load waits for the database, messages running
  th::Timer poke("Poke", &t.a());
  poke.setInterval(1000);
  poke.onTimer = [&] {
    poke.setEnabled(false);
    th::app().postKey(th::vk::Right);
  };
  poke.setEnabled(true);
  t.openAnonymous();
  t.pass(60000);
  EXPECT_TRUE(t.logHas("ERR-A32"));
  EXPECT_EQ(t.a().screenShown(), 1);  // still the station's own screen, loaded once
  EXPECT_EQ(t.logCount("[ATTENDANCE] FormShow Started"), 1);
  EXPECT_EQ(t.logCount("[ATTENDANCE] Attendance Data Loading"), 0);
  EXPECT_EQ(t.boardRows().at(0), " Harvest A     10 / 10");
}

// A screen step that waits for the database shows the runner's countdown in the caption bar; the
// way back typed meanwhile takes its turn after the step, and a board opened then loads its own screen.
TEST(AttendanceKeys, AStepWaitingForTheDatabaseShowsTheCountdownAndTheKeysTypedMeanwhileFollowIt) {
  AttendanceTerminal t;
  t.e().FMayBrowseAttendance = 1;
  t.openFromMenu("11", akBoard);
  ASSERT_EQ(t.a().screenShown(), 1);
  // The caption bar as the countdown goes; at "3" the supervisor types the way back.
  std::vector<std::string> countdown;
  bool backWhileStepping = false;
  th::Timer poke("Poke", &t.a());
  poke.setInterval(250);
  poke.onTimer = [&] {
    const std::string shown = t.a().CaptionBar.caption();
    if (shown.rfind("ERR-01", 0) != 0 || (!countdown.empty() && countdown.back() == shown)) return;
    countdown.push_back(shown);
    if (shown.back() != '3') return;
    poke.setEnabled(false);
    t.typeKey(th::vk::Back);
    backWhileStepping = t.a().visible();
  };
  t.breakDatabase(1);
  poke.setEnabled(true);
  t.typeKey(th::vk::Right);
  t.pass(60000);
  EXPECT_EQ(countdown, (std::vector<std::string>{"ERR-01: Retrying Connection... 5", "ERR-01: Retrying Connection... 4",
                                                 "ERR-01: Retrying Connection... 3"}));
  EXPECT_TRUE(backWhileStepping) << "the step is not cut into";
  EXPECT_FALSE(t.a().visible());
  EXPECT_EQ(t.e().MenuChoice.caption(), "1");
  EXPECT_EQ(t.logCount("[ATTENDANCE] Attendance Data Loaded"), 1) << "the step ran to its end, once";
  t.e().setMenuCode("12");
  supervisor::menuOf(t.e())->keep({.code = "12"});
  t.a().OpenFromMenu(akBoardWithId);
  t.pass(300);
  EXPECT_TRUE(t.a().visible());
  EXPECT_EQ(t.e().txtStatus.tag(), akBoardWithId);
  EXPECT_EQ(t.a().screenShown(), 1);  // the new opening's screen, not the step's
  EXPECT_EQ(t.a().CaptionBar.caption(), "Harvest teams     2026-Dec-16 (Wed)");
  EXPECT_EQ(t.boardRows().at(0), " Harvest A     10 / 10");
}

// A resize after a key reloads the board even when the connection was closed meanwhile (the hidden
// punch screen's idle summary closes it as it repaints, and the screen query with it).
TEST(AttendanceKeys, TheResizeRefreshRedrawsAfterTheConnectionClosed) {
  AttendanceTerminal t;
  t.openAnonymous();
  t.typeKey(th::vk::Next);
  THMain->ClockDatabase.disconnect();
  const int draws = t.logCount("[ATTENDANCE] DrawAttendance Started");
  t.a().setBounds(0, 0, 1280, 1024);
  t.pass(10);
  EXPECT_EQ(t.logCount("[ATTENDANCE] DrawAttendance Started"), draws + 1);
  EXPECT_EQ(t.a().CaptionBar.caption(), "Harvest teams     2026-Dec-16 (Wed)");
  EXPECT_EQ(t.boardRows().at(0), " Harvest A     10 / 10");
}

}  // namespace
}  // namespace th::test
