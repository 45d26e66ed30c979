// The grid views: certification classes, the 35 day columns by the day of the week and by tracking,
// the daily summary's phase list, activities and date keys.
#include <gtest/gtest.h>

#include "platform/ui/Keys.h"
#include "tests/supervisor/AttendanceTerminal.h"

namespace th::test {
namespace {

// The grid row of a worker (by the start of his full name) and the text of one of its columns.
std::string cell(th::Grid& g, const std::string& who, const std::string& column) {
  const std::string nameColumn = g.columns()[1].name;
  for (int r = 0; r < static_cast<int>(g.rows().size()); ++r)
    if (g.cellText(r, g.column(nameColumn)).rfind(who, 0) == 0) return g.cellText(r, g.column(column));
  return "(no row for " + who + ")";
}

TEST(AttendanceGrids, CertificationsAroundTodayAndThirtyDaysOn) {
  AttendanceTerminal t;
  t.sql("DELETE FROM KWX2.CERTIFICATIONS WHERE EMPLOYEE = 1001");
  t.sql("INSERT INTO KWX2.CERTIFICATIONS (EMPLOYEE, CERTIFICATION, EXPIRES) VALUES "
        "(1001, 1, '2026-12-15'), (1001, 3, '2026-12-16'), (1001, 4, '2027-01-14'), (1001, 5, '2027-01-15'), "
        "(1001, 5, '2026-01-01')");  // only the latest record of a certification counts
  t.openFromMenu("13", akCertifications);
  th::Grid& g = t.a().CertificationGrid;
  ASSERT_TRUE(g.visible());
  EXPECT_EQ(g.top(), 32);
  EXPECT_EQ(g.height(), 768 - 62);
  EXPECT_EQ(t.a().CaptionBar.caption(), "Harvest teams");
  EXPECT_EQ(g.column("cxGrid1DBTableView1Column1").caption, "Forklift");
  EXPECT_EQ(g.column("cxGrid1DBTableView1Column5").caption, "Ladder");
  const char* expected[] = {"N", "", "E", "E", "Y"};
  for (int n = 1; n <= 5; ++n)
    EXPECT_EQ(cell(g, " 1001 ", "cxGrid1DBTableView1Column" + std::to_string(n)), expected[n - 1]) << n;
  EXPECT_TRUE(t.a().HelpScrollDown.visible());
  // Keys 3 and 9 move the focused row; they never wrap.
  t.typeKey(th::vk::Next);
  t.typeKey(th::vk::Next);
  EXPECT_EQ(g.focusedRow(), 2);
  for (int i = 0; i < 5; ++i) t.typeKey(th::vk::Prior);
  EXPECT_EQ(g.focusedRow(), 0);
  t.snapshot("certifications");
}

// The hours of a worker on a day, as the day cells write them.
std::string hoursOn(AttendanceTerminal& t, int worker, const std::string& day) {
  const std::string secs = t.value("SELECT SUM(DURATION_SECS) FROM KWX2.WORKDATA WHERE TIMETYPE = 1 AND EMPLOYEE = " +
                                   std::to_string(worker) + " AND STARTDATE = '" + day + "'");
  return secs.empty() ? "" : dayCellText(th::formatNumber(std::stod(secs) / 3600.0, "0.00"));
}

TEST(AttendanceGrids, TheDayColumnsRunFromTheSundayFourWeeksBack) {
  struct Case {
    const char* start;
    int today;
    const char* first;
    const char* yesterday;
  } cases[] = {{"2026-12-13 07:30:00", 29, "Nov-15 (Sun)", "2026-12-12"},
               {"2026-12-12 07:30:00", 35, "Nov-08 (Sun)", "2026-12-11"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.start);
    AttendanceTerminal t(2, c.start);
    t.openFromMenu("16", akFourWeeks);
    th::Grid& g = t.a().FourWeeksGrid;
    EXPECT_EQ(g.column("cxGridDBTableView1Column1").caption, c.first);
    EXPECT_EQ(th::formatTime("mmm-dd (ddd)", t.a().boardDate()), c.first);
    auto column = [](int k) { return "cxGridDBTableView1Column" + std::to_string(k); };
    EXPECT_EQ(g.column(column(c.today)).caption, th::formatTime("mmm-dd (ddd)", th::clock().now()));
    const std::string hours = hoursOn(t, 1001, c.yesterday);
    ASSERT_FALSE(hours.empty());
    EXPECT_EQ(cell(g, " 1001 ", column(c.today - 1)), hours);
    EXPECT_EQ(cell(g, " 1018 ", column(c.today - 1)), "Y");  // not tracked, but there
    if (c.today < 35) {
      EXPECT_EQ(cell(g, " 1001 ", column(c.today + 1)), "");  // a day still to come
    }
  }
}

TEST(AttendanceGrids, NonTrackedHoursBlankUnderFifteenAndTheDaysReadAfreshAfterMidnight) {
  AttendanceTerminal t(2, "2026-12-12 23:59:00");  // a Saturday: Friday is column 34
  th::Grid& g = t.a().FourWeeksGrid;
  // An hour more on that Friday than on any other day, so no other day's hours can stand for it.
  t.sql("UPDATE KWX2.WORKDATA SET DURATION_SECS = DURATION_SECS + 3600 WHERE EMPLOYEE = 1001 AND TIMETYPE = 1 "
        "AND STARTDATE = '2026-12-11' AND STARTING = (SELECT MIN(STARTING) FROM KWX2.WORKDATA W WHERE "
        "W.EMPLOYEE = 1001 AND W.TIMETYPE = 1 AND W.STARTDATE = '2026-12-11')");
  const std::string friday = hoursOn(t, 1001, "2026-12-11");
  ASSERT_EQ(friday, "9\xC2\xBD");
  t.openFromMenu("15", akFourWeeks);
  EXPECT_EQ(cell(g, " 1001 ", "cxGridDBTableView1Column34"), friday);
  EXPECT_EQ(cell(g, " 1018 ", "cxGridDBTableView1Column34"), "");
  // The view stays open past midnight (a key now and then keeps it), then opens again: a Sunday,
  // Friday now column 27.
  t.pass(60000);
  t.typeKey(th::vk::Next);
  t.pass(60000);
  t.typeKey(th::vk::Escape);
  EXPECT_EQ(t.e().MenuChoice.caption(), "1");
  t.openFromMenu("16", akFourWeeks);
  EXPECT_EQ(g.column("cxGridDBTableView1Column29").caption, "Dec-13 (Sun)");
  EXPECT_EQ(cell(g, " 1001 ", "cxGridDBTableView1Column27"), friday);
  EXPECT_EQ(cell(g, " 1018 ", "cxGridDBTableView1Column27"), "Y");
  t.snapshot("four-weeks");
}

TEST(AttendanceGrids, DailySummaryOfTheItemsPhasesWithItsDateKeys) {
  AttendanceTerminal t;
  t.openFromMenu("512", akDailySummary, "Growing and harvest;X12,13,1);DROP TABLE KWX2.WORKDATA");
  TAttendance& a = t.a();
  EXPECT_EQ(a.DayActivities.lines()[TAttendance::DayActivities_Phases], "(12,13)");
  EXPECT_EQ(a.DayWorkers.lines()[TAttendance::DayWorkers_Phases], "(12,13)");
  EXPECT_TRUE(t.logHas("[ATTENDANCE] Phase Left Out: 1);DROP TABLE KWX2.WORKDATA"));
  EXPECT_EQ(a.DayActivities.lines()[TAttendance::DayActivities_Date], "'2026-12-16'");
  EXPECT_EQ(a.CaptionBar.caption(), "Daily Summary     Growing and harvest     2026-Dec-16 (Wed)");
  EXPECT_EQ(a.HelpPrior.caption(), "View Prior Date");
  // Today's punches are still open: no activity yet, every heading "N/A", every line -1.
  for (th::Label* h : a.ActivityHeadings) EXPECT_EQ(h->caption(), "N/A");
  for (int k = 1; k <= 5; ++k) EXPECT_EQ(a.DayWorkers.lines()[size_t(TAttendance::DayWorkers_Plants(k))], "-1");

  // Key 6 on today: bad tone, today again. Key 4: yesterday, the largest activities first.
  t.typeKey(th::vk::Numpad0 + 6);
  EXPECT_EQ(t.played().back(), "BadTone.wav");
  EXPECT_EQ(a.CaptionBar.caption(), "Daily Summary     Growing and harvest     2026-Dec-16 (Wed)");
  t.typeKey(th::vk::Numpad0 + 4);
  EXPECT_EQ(a.CaptionBar.caption(), "Daily Summary     Growing and harvest     2026-Dec-15 (Tue)");
  EXPECT_EQ(a.DayWorkers.lines()[TAttendance::DayWorkers_Date], "'2026-12-15'");
  EXPECT_EQ(a.ActivityHeadings[0]->caption(), "110-Harvest");
  EXPECT_EQ(a.DayWorkers.lines()[size_t(TAttendance::DayWorkers_Hours(1))], "110");
  EXPECT_NE(a.ActivityHeadings[1]->caption(), "N/A");
  EXPECT_EQ(a.ActivityHeadings[4]->caption(), "N/A");  // fewer than five activities
  th::Grid& g = a.DailySummaryGrid;
  ASSERT_TRUE(g.visible());
  EXPECT_EQ(g.top(), 59);
  const std::string total = t.value(
      "SELECT SUM(DURATION_SECS) / 3600.0 FROM KWX2.WORKDATA W JOIN KWX2.EMPLOYEE E ON E.EMPLOYEE = W.EMPLOYEE "
      "WHERE TIMETYPE = 1 AND STARTDATE = '2026-12-15' AND PHASE IN (12, 13) AND WORKERTRACKED = 1");
  EXPECT_EQ(g.footerText(g.column("cxGridDBTableView2HOURSWORKED")), th::formatNumber(std::stod(total), "###,##0.00"));
  // Hours outside the day's activities show blank, not 0.00; minutes per 100 plants of an activity
  // without plants are 0, not a division error.
  EXPECT_EQ(cell(g, "1001 ", "cxGridDBTableView2ACTIVITY5"), "");
  EXPECT_EQ(cell(g, "1001 ", "cxGridDBTableView2mp100p5"), "");
  t.snapshot("daily-summary");
  // Back to today: no bad tone this time; and no limit backwards.
  const size_t tones = t.played().size();
  t.typeKey(th::vk::Numpad0 + 6);
  EXPECT_EQ(t.played().size(), tones);
  EXPECT_EQ(a.DayWorkers.lines()[TAttendance::DayWorkers_Date], "'2026-12-16'");
  for (int i = 0; i < 40; ++i) t.typeKey(th::vk::Left);
  EXPECT_EQ(a.DayWorkers.lines()[TAttendance::DayWorkers_Date], "'2026-11-06'");
}

}  // namespace
}  // namespace th::test
