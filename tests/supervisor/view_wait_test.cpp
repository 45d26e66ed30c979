// Views that are left while they wait for the database: a load whose view was left gives up and
// paints nothing over the view opened after it, which loads at once; the countdown's caption gives
// way to the view's own once the statement has run.
#include <gtest/gtest.h>

#include "host/Host.h"
#include "platform/ui/Keys.h"
#include "tests/supervisor/AttendanceTerminal.h"
#include "tests/support/host/FailingDriver.h"

namespace th::test {
namespace {

// The daily summary's activities, which read KWX2.ACTIVITY by the work rows.
const char* const kDayActivities = "FROM KWX2.WORKDATA LEFT OUTER JOIN KWX2.ACTIVITY on";

// The supervisor leaves the view and opens code 11, the board.
void backToTheBoard(AttendanceTerminal& t) {
  t.typeKey(th::vk::Back);
  t.e().setMenuCode("11");
  t.a().OpenFromMenu(akBoard);
}

TEST(ViewWait, AViewLeftWhileItsLoadRetriesGivesWayToTheBoardOpenedAfterIt) {
  FailingDriver db;
  AttendanceTerminal t;
  db.failWhen(kDayActivities, 0, "database is locked");
  // Ten seconds into the daily summary's retry the supervisor goes back and opens code 11.
  const Later back(10000, [&t] { backToTheBoard(t); });
  t.openFromMenu("511", akDailySummary, "Harvest;X13");
  t.pass(12000);
  ASSERT_EQ(t.e().txtStatus.tag(), akBoard);
  // The board is loaded while the table still cannot be read.
  EXPECT_EQ(t.a().CaptionBar.caption(), "Harvest teams     2026-Dec-16 (Wed)");
  ASSERT_FALSE(t.boardRows().empty());
  EXPECT_EQ(t.boardRows().at(0), " Harvest A     10 / 10");
  // The table comes back: nothing of the daily summary comes over the board.
  db.heal();
  t.pass(30000);
  EXPECT_TRUE(t.a().visible());
  EXPECT_FALSE(t.a().SummaryHeadings.visible());
  EXPECT_FALSE(t.a().DailySummaryGrid.visible());
  EXPECT_TRUE(t.a().BoardPanel.visible());
  EXPECT_EQ(t.a().CaptionBar.caption(), "Harvest teams     2026-Dec-16 (Wed)");
  EXPECT_TRUE(t.reports().empty());
}

// The same for the grids of certifications and of four weeks: a load left is never painted.
TEST(ViewWait, AGridLeftWhileItsLoadRetriesIsNeverShown) {
  struct Case {
    const char* code;
    int kind;
    const char* fragment;  // a statement of that grid's load only
  };
  for (const Case& c : {Case{"13", akCertifications, "SUM(CERT01) AS CERT01"}, Case{"16", akFourWeeks, "SUM(HOURS01) HOURS01"}}) {
    SCOPED_TRACE(c.code);
    FailingDriver db;
    AttendanceTerminal t;
    db.failWhen(c.fragment, 0, "database is locked");
    const Later back(10000, [&t] { backToTheBoard(t); });
    t.openFromMenu(c.code, c.kind);
    t.pass(12000);
    db.heal();
    t.pass(30000);
    EXPECT_TRUE(t.a().visible());
    EXPECT_EQ(t.e().txtStatus.tag(), akBoard);
    EXPECT_FALSE(t.a().CertificationGrid.visible());
    EXPECT_FALSE(t.a().FourWeeksGrid.visible());
    EXPECT_TRUE(t.a().BoardPanel.visible());
    EXPECT_EQ(t.a().CaptionBar.caption(), "Harvest teams     2026-Dec-16 (Wed)");
  }
}

TEST(ViewWait, TheCountdownsCaptionGivesWayToTheViewsOwnOnceTheStatementRan) {
  FailingDriver db;
  AttendanceTerminal t;
  db.failWhen(kDayActivities, 1, "database is locked");
  t.openFromMenu("511", akDailySummary, "Harvest;X13");
  t.pass(60000);
  EXPECT_EQ(db.failures(), 1);
  EXPECT_EQ(t.a().CaptionBar.caption(), "Daily Summary     Harvest     2026-Dec-16 (Wed)");
  EXPECT_TRUE(t.a().SummaryHeadings.visible());
  t.typeKey(th::vk::numpad(4));
  t.pass(1000);
  EXPECT_EQ(t.a().CaptionBar.caption(), "Daily Summary     Harvest     2026-Dec-15 (Tue)");
  t.typeKey(th::vk::numpad(6));
  t.pass(1000);
  EXPECT_EQ(t.a().CaptionBar.caption(), "Daily Summary     Harvest     2026-Dec-16 (Wed)");
}

}  // namespace
}  // namespace th::test
