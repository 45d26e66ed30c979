// Opening the boards: the idle screen's "/" key by the attendance option, the station's first
// screen, the empty team list, the shift form, and a form hidden before its load.
#include <gtest/gtest.h>

#include "platform/ui/Keys.h"
#include "supervisor/Menu.h"
#include "tests/punch/PunchRows.h"
#include "tests/supervisor/AttendanceTerminal.h"

namespace th::test {
namespace {

TEST(AttendanceOpen, SlashOpensTheStationsBoardWithoutASupervisor) {
  AttendanceTerminal t;
  t.openAnonymous();
  ASSERT_TRUE(t.a().visible());
  EXPECT_FALSE(t.e().visible());
  EXPECT_EQ(t.e().txtStatus.tag(), akBoard);
  EXPECT_EQ(t.e().TimerInactivity.interval(), 90000);
  EXPECT_EQ(t.a().CaptionBar.caption(), "Harvest teams     2026-Dec-16 (Wed)");
  EXPECT_EQ(t.a().screenShown(), 1);
  const auto rows = t.boardRows();
  ASSERT_EQ(rows.size(), 22u);
  EXPECT_EQ(rows[0], " Harvest A     10 / 10");
  EXPECT_EQ(rows[1], " Cruz,Javier| Harvest| HARV-131| 07:04");  // names without worker numbers
  EXPECT_EQ(rows[7], " Martinez,Lucia| Harvest| HARV-139+| 07:05");    // by fingerprint
  EXPECT_EQ(rows[9], " Rivera,Carmen| Harvest| HARV-128***| 07:05");   // edited in the office
  EXPECT_EQ(rows[10], " Torres,Sofia| Punch Out| HARV-126| 07:03");    // gone home, still present
  EXPECT_EQ(rows[11], " Harvest B     9 / 10");
  EXPECT_EQ(rows[21], " Vargas,Isabel|Annual leave");
  EXPECT_EQ(t.a().Legend.caption(),
            "Total Workers Expected: 20     Total Workers Present: 19     Total Workers Absent: 1     "
            "Attendance Ratio: 95.0 %");
  EXPECT_TRUE(t.logHas("[EMP] Loading Anonymous Attendance"));
  EXPECT_TRUE(t.logHas("/Attendance: Harvest teams/"));
  EXPECT_EQ(t.played(), (std::vector<std::string>{"GoodTone.wav"}));
  t.snapshot("board");
}

TEST(AttendanceOpen, TheAttendanceOptionDecidesWhetherAndHowTheBoardOpens) {
  struct Case {
    int option;
    bool opens;
    int cycle;
  } cases[] = {{0, false, 0}, {1, true, 0}, {2, true, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.option);
    AttendanceTerminal t(c.option);
    t.openAnonymous();
    EXPECT_EQ(t.a().visible(), c.opens);
    if (!c.opens) {
      EXPECT_EQ(t.e().txtStatus.caption(), "Login to View Attendance");
      EXPECT_EQ(t.played(), (std::vector<std::string>{"BadTone.wav"}));
      continue;
    }
    EXPECT_EQ(t.e().FMayBrowseAttendance, c.cycle);
    // Both screen captions show on the help panel whatever the option; the scroll keys' do not.
    EXPECT_TRUE(t.a().HelpPrior.visible());
    EXPECT_EQ(t.a().HelpNext.caption(), "View Next Attendance Screen");
    EXPECT_FALSE(t.a().HelpScrollDown.visible());
    t.typeKey(th::vk::Right);
    EXPECT_EQ(t.a().screenShown(), c.cycle ? 2 : 1);
  }
}

TEST(AttendanceOpen, ASupervisorsThreeCharacterStationChoosesTheFirstScreen) {
  struct Case {
    const char* station;
    const char* code;
    const char* caption;
  } cases[] = {{"205", "12", "Crop care"}, {"2050", "12", "Harvest teams"}, {"205", "", "Harvest teams"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.station) + " " + c.code);
    AttendanceTerminal t;
    t.sql("INSERT INTO VANTRELL.LUTS (GROUPTYPE, LOOKUP, SORTORDER, RESPONSE) VALUES (33, 205, 0, '2')");
    t.sql(std::string("UPDATE KWX2.EMPLOYEE SET DEFAULTSTATION = '") + c.station + "' WHERE EMPLOYEE = 1100");
    // The supervisor's row as his identification left it on the punch screen.
    th::db::Query& worker = t.e().WorkerRow;
    worker.setLine(worker.lines().size() - 2, "01100");
    t.host().RunQuery("ERR-TEST", worker, RunType::OpenFirst);
    t.openFromMenu(c.code, akBoardWithId);
    EXPECT_EQ(t.a().CaptionBar.caption().substr(0, std::string(c.caption).size()), c.caption);
    const std::string first = t.boardRows().at(1);  // names with worker numbers: " 1030 Bauer,Jan"
    EXPECT_TRUE(first.size() > 6 && first[0] == ' ' && std::isdigit(static_cast<unsigned char>(first[1])) && first[5] == ' ')
        << first;
  }
}

TEST(AttendanceOpen, AnEmptyTeamListOrAMissingScreenShowsNobody) {
  AttendanceTerminal t;
  t.sql("UPDATE VANTRELL.LUTS SET RESPONSE = ':Nobody yet' WHERE GROUPTYPE = 27 AND LOOKUP = 1");
  t.openAnonymous();
  EXPECT_TRUE(t.boardRows().empty());
  EXPECT_EQ(t.a().Roster.lines()[TAttendance::Roster_TeamList], "-1");
  EXPECT_EQ(t.a().Legend.caption(),
            "Total Workers Expected: 0     Total Workers Present: 0     Total Workers Absent: 0     "
            "Attendance Ratio: 0.0 %");
  t.typeKey(th::vk::Escape);

  // The station's row names no screen: the bars stay empty, whatever the kind.
  t.sql("UPDATE VANTRELL.LUTS SET RESPONSE = '77' WHERE GROUPTYPE = 33 AND LOOKUP = 101");
  t.a().Screens.close();
  t.openFromMenu("511", akDailySummary, "Harvest;X13");
  EXPECT_EQ(t.a().CaptionBar.caption(), "Daily Summary     Harvest     2026-Dec-16 (Wed)");
  EXPECT_FALSE(t.a().DailySummaryGrid.visible());
  EXPECT_FALSE(t.a().SummaryHeadings.visible());
}

TEST(AttendanceOpen, AShiftScreenReadsShiftsAndTheNextTeamScreenTeamsAgain) {
  AttendanceTerminal t;
  t.sql("UPDATE VANTRELL.LUTS SET RESPONSE = '4' WHERE GROUPTYPE = 33 AND LOOKUP = 101");
  t.openAnonymous();
  EXPECT_EQ(t.a().CaptionBar.caption(), "Day and late shift     2026-Dec-16 (Wed)");
  EXPECT_NE(t.a().Roster.lines()[8].find("EMPLOYEESHIFT_V_CURRENT.SHIFT IN ("), std::string::npos);
  const auto rows = t.boardRows();
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(rows[0].substr(0, 10), " Day shift");
  // "-2,1,+2": two columns, the late shift starting the second.
  EXPECT_EQ(t.a().BoardNameLabels[0]->left(), 3);
  t.typeKey(th::vk::Right);  // wraps to screen 1, a team screen
  EXPECT_EQ(t.a().screenShown(), 1);
  EXPECT_NE(t.a().Roster.lines()[8].find("EMPLOYEETEAM_V_CURRENT.TEAM IN ("), std::string::npos);
}

TEST(AttendanceOpen, AFormHiddenBeforeItsLoadTimerLoadsNothing) {
  AttendanceTerminal t;
  t.typeKey(th::vk::Divide);
  ASSERT_TRUE(t.a().visible());
  t.typeKey(th::vk::Escape);  // before the 250 ms have passed
  t.pass(1000);
  EXPECT_FALSE(t.a().visible());
  EXPECT_TRUE(t.e().visible());
  EXPECT_FALSE(t.logHas("[ATTENDANCE] FormShow Started"));
  EXPECT_EQ(t.e().txtStatus.caption(), "System Normal");
}

}  // namespace
}  // namespace th::test

// The whole road from the menu: the supervisor's number and password, then the code's digits.
TEST(AttendanceFromTheMenu, TheCodesOpenTheirBoardsWithTheirAccessRows) {
  struct Case {
    std::string code;
    int kind;
    std::string action;
  };
  for (const Case& c : {Case{"11", akBoard, "Attendance Summary"}, Case{"13", akCertifications, "Show Certifications"},
                        Case{"16", akFourWeeks, "Show Prior Four Weeks (All)"},
                        Case{"511", akDailySummary, "Daily Summary: Harvest"}}) {
    SCOPED_TRACE(c.code);
    th::test::AttendanceTerminal t;
    supervisor::attachMenu(t.e());
    th::test::addPunch(t, {.worker = 1100, .starting = "2026-12-16 07:00:00", .activity = 110});
    t.typeDigits("1100");
    t.typeDigits("4321");
    ASSERT_EQ(t.e().mode(), mode::Supervisor);
    t.typeDigits(c.code);
    t.pass(300);
    EXPECT_TRUE(t.a().visible());
    EXPECT_EQ(t.e().txtStatus.tag(), c.kind);
    EXPECT_EQ(t.value("SELECT COUNT(*) FROM VANTRELL.MODLOG WHERE USERNAME = 'MGARCIA' AND ACTION = '" + c.action + "'"),
              "1");
  }
}

// A daily-summary item without ";" has no caption and all of its RESPONSE but the first character
// as its phases; only an item whose phases hold no number is refused.
TEST(AttendanceFromTheMenu, ADailySummaryItemWithoutASemicolon) {
  struct Case {
    std::string response;
    bool opens;
    std::string phases;
  };
  for (const Case& c : {Case{"X12,13", true, "(12,13)"}, Case{"Growing", false, ""}}) {
    SCOPED_TRACE(c.response);
    th::test::AttendanceTerminal t;
    supervisor::attachMenu(t.e());
    th::test::addPunch(t, {.worker = 1100, .starting = "2026-12-16 07:00:00", .activity = 110});
    t.sql("UPDATE KWX2.LUTS SET RESPONSE = '" + c.response + "' WHERE GROUPTYPE = 101 AND LOOKUP = 511");
    t.typeDigits("1100");
    t.typeDigits("4321");
    t.typeDigits("511");
    t.pass(300);
    EXPECT_EQ(t.a().visible(), c.opens);
    if (c.opens) {
      EXPECT_EQ(t.a().DayActivities.lines()[TAttendance::DayActivities_Phases], c.phases);
      EXPECT_EQ(t.a().CaptionBar.caption(), "Daily Summary          2026-Dec-16 (Wed)");
      EXPECT_EQ(t.value("SELECT COUNT(*) FROM VANTRELL.MODLOG WHERE ACTION = 'Daily Summary: '"), "1");
    } else {
      EXPECT_EQ(t.e().MenuChoice.caption(), "51");
      EXPECT_TRUE(t.logHas("[SUP] Menu Item Has No Parameters: [511]"));
    }
  }
}
