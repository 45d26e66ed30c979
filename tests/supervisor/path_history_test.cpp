// The path and worker histories: the codes that open them, the selectors, the path keys and their
// bounds, the charts' bars and average lines, the weeks from Sunday, and the codes a return leaves.
#include <gtest/gtest.h>

#include "host/Host.h"
#include "platform/ui/Keys.h"
#include "platform/ui/Render.h"
#include "tests/supervisor/ViewsTerminal.h"

namespace th::test {
namespace {

double sumOf(const std::vector<th::ChartPoint>& pts) {
  double s = 0;
  for (const auto& p : pts) s += p.y;
  return s;
}

TEST(PathHistory, APathOfTheTiersGreenhouseAndItsNeighbours) {
  ViewsTerminal t;
  t.open("31128");
  TPathActivity& v = t.history();
  ASSERT_TRUE(v.visible());
  EXPECT_TRUE(v.pathMode());
  EXPECT_EQ(v.SubjectNumber.caption(), "128");
  EXPECT_EQ(v.FSubject, 128);
  EXPECT_EQ(v.FGreenhouse, 1);
  EXPECT_EQ(v.PunchRows.lines()[TPathActivity::Selector], "((KWX2.WORKDATA.PATH=128) AND (KWX2.WORKDATA.GREENHOUSE=1))");
  EXPECT_TRUE(t.logHas("/Path History 1-128/"));
  EXPECT_TRUE(v.HelpNextPath.visible());
  EXPECT_EQ(t.e().txtStatus.tag(), 1);

  // The daily bars are the path's hours per day; the line stands at their mean.
  const std::string hours = t.value(
      "SELECT SUM(DURATION_SECS/3600.0) FROM KWX2.WORKDATA WHERE TIMETYPE > 0 AND PATH = 128 AND GREENHOUSE = 1 "
      "AND STARTDATE >= CURRENT DATE - 30 DAYS");
  const auto bars = v.DailyChart.points("Series1");
  ASSERT_FALSE(bars.empty());
  EXPECT_NEAR(sumOf(bars), std::stod(hours), 1e-6);
  const auto line = v.DailyChart.points("Series2");
  ASSERT_EQ(line.size(), 2u);
  EXPECT_NEAR(line[0].y, sumOf(bars) / static_cast<double>(bars.size()), 1e-9);
  EXPECT_EQ(line[0].y, line[1].y);
  EXPECT_EQ(line[0].day, bars.front().day);
  EXPECT_EQ(line[1].day, bars.back().day);
  // The weekly bars stand on the Sunday each week begins with and are labelled with its week number.
  const auto weeks = v.WeeklyChart.points("Series3");
  ASSERT_GE(weeks.size(), 5u);
  for (const auto& w : weeks) EXPECT_EQ(th::formatDay(w.day, "ddd"), "Sun") << w.day;
  EXPECT_FALSE(weeks.front().label.empty());
  // The punch list: newest day first, a variety on every row of a greenhouse path.
  ASSERT_FALSE(v.Punches.rows().empty());
  EXPECT_TRUE(v.Punches.rows()[0].group);
  EXPECT_EQ(v.Punches.rows()[0].groupText.substr(0, 24), "Date : 2026-Dec-15 (Tue)");
  t.typeKey(th::vk::numpad(3));
  EXPECT_FALSE(v.SubjectName.caption().empty());
  t.snapshot(v, "path");

  t.typeKey(th::vk::numpad(6));
  EXPECT_EQ(v.SubjectNumber.caption(), "129");
  EXPECT_EQ(v.PunchRows.lines()[TPathActivity::Selector], "((KWX2.WORKDATA.PATH=129) AND (KWX2.WORKDATA.GREENHOUSE=1))");
  EXPECT_EQ(v.DailyHours.lines()[TPathActivity::Selector], v.PunchRows.lines()[TPathActivity::Selector]);
  EXPECT_TRUE(v.PunchRows.active());
  // The path stays between 10 and 850.
  v.FSubject = 849;
  t.typeKey(th::vk::numpad(6));
  t.typeKey(th::vk::numpad(6));
  EXPECT_EQ(v.FSubject, 850);
  v.FSubject = 11;
  t.typeKey(th::vk::Left);
  t.typeKey(th::vk::numpad(4));
  EXPECT_EQ(v.FSubject, 10);
  EXPECT_EQ(v.SubjectNumber.caption(), "10");
  t.typeKey(th::vk::Escape);
  EXPECT_FALSE(v.visible());
  EXPECT_EQ(t.code(), "31");
}

TEST(PathHistory, WorkerCodesAndWhatAReturnLeaves) {
  struct Case {
    const char* code;
    const char* selector;
    const char* action;
    const char* back;
    bool bars;
  } cases[] = {
      {"41", "(KWX2.WORKDATA.EMPLOYEE=1100)", "/Personal History/", "4", false},  // only today's open punch
      {"421001", "(KWX2.WORKDATA.EMPLOYEE=1001)", "/Worker History: #1001/", "42", true},
      {"431001",
       "((KWX2.WORKDATA.EMPLOYEE=01001) AND (WORKERTRACKED > 0) AND (KWX2.WORKDATA.EMPLOYEE IN (SELECT EMPLOYEE FROM "
       "KWX2.EMPLOYEE WHERE DIVISION=01)))",
       "/Division Worker History: #1001/", "43", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    ViewsTerminal t;
    t.open(c.code);
    TPathActivity& v = t.history();
    ASSERT_TRUE(v.visible());
    EXPECT_EQ(v.ModeCaption.caption(), "Worker History");
    EXPECT_FALSE(v.HelpNextPath.visible());
    EXPECT_EQ(v.WeeklyHours.lines()[TPathActivity::Selector], c.selector);
    EXPECT_TRUE(t.logHas(c.action));
    // No bars, no average line.
    EXPECT_EQ(v.DailyChart.points("Series1").empty(), !c.bars);
    EXPECT_EQ(v.DailyChart.points("Series2").empty(), !c.bars);
    if (c.bars) {
      t.typeKey(th::vk::Down);
      t.typeKey(th::vk::Down);
      EXPECT_EQ(v.SubjectNumber.caption(), "1001");
      EXPECT_EQ(v.SubjectName.caption(), "Ana Lopez");
    }
    const std::string path = v.SubjectNumber.caption();
    t.typeKey(th::vk::numpad(6));  // no path to step to
    EXPECT_EQ(v.SubjectNumber.caption(), path);
    t.typeKey(th::vk::Back);
    EXPECT_EQ(t.code(), c.back);
    if (c.bars) t.snapshot(t.e(), "menu");
  }
}

TEST(PathHistory, ATierItemWithoutItsTwoDigitsIsRefused) {
  struct Case {
    const char* lookup;
    const char* code;
  } cases[] = {{"310", "31128"}, {"430", "431001"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    ViewsTerminal t;
    t.sql(std::string("UPDATE KWX2.LUTS SET RESPONSE = 'North Range 1;DROP' WHERE GROUPTYPE = 101 AND LOOKUP = ") +
          c.lookup);
    t.open(c.code);
    EXPECT_FALSE(t.history().visible());
    EXPECT_EQ(t.badTones(), 1);
  }
}

TEST(PathHistory, TheReturnCodes) {
  struct Case {
    const char* code;
    const char* back;
  } cases[] = {{"30012", "30"}, {"41", "4"}, {"421001", "42"}, {"4", ""}, {"", ""}};
  for (const auto& c : cases) EXPECT_EQ(historyReturnCode(c.code), c.back) << c.code;
}

// The path history opens with the focus on the newest day's group row: the variety caption shows
// that day's first punch at once. Both charts write their values white on the left axis, their
// dates yellow.
TEST(PathHistory, TheFirstPunchsVarietyAndTheChartsLabels) {
  ViewsTerminal t;
  t.open("31128");
  TPathActivity& v = t.history();
  ASSERT_TRUE(v.visible());
  ASSERT_TRUE(v.Punches.rows()[0].group);
  EXPECT_EQ(v.SubjectName.caption(), v.Punches.value(1, "LONGNAME").text);
  EXPECT_FALSE(v.SubjectName.caption().empty());

  const th::Bitmap32 shown = th::renderForm(v);
  for (th::Chart* chart : {&v.DailyChart, &v.WeeklyChart}) {
    SCOPED_TRACE(chart->name());
    const th::Rect r = chart->formRect();
    int white = 0, yellow = 0;
    // The value labels: the left edge, below the title and above the date labels.
    for (int y = r.top + 30; y < r.bottom - 90; ++y)
      for (int x = r.left; x < r.left + 24; ++x) {
        const th::Argb c = shown.pixel(x, y);
        const int r = (c >> 16) & 255, g = (c >> 8) & 255, bl = c & 255;
        white += r > 200 && g > 200 && bl > 200;
        yellow += r > 200 && g > 200 && bl < 100;
      }
    EXPECT_GT(white, 5);
    EXPECT_EQ(yellow, 0);
  }
}

// While the help shows, a key only hides it: the list's arrows do not move it then.
TEST(PathHistory, AKeyOnTheHelpOnlyHidesIt) {
  ViewsTerminal t;
  t.open("31128");
  TPathActivity& v = t.history();
  t.typeKey(th::vk::Multiply);
  ASSERT_TRUE(v.HelpPanel.visible());
  t.typeKey(th::vk::Down);
  EXPECT_FALSE(v.HelpPanel.visible());
  EXPECT_EQ(v.Punches.focusedRow(), 0);
  t.typeKey(th::vk::Down);
  EXPECT_EQ(v.Punches.focusedRow(), 1);
}

// The punches are parted by green lines across the rows, with no line down between the columns;
// a list longer than the grid shows a scroll bar at its right edge.
TEST(PathHistory, GreenLinesPartTheRowsAndABarSaysTheListGoesOn) {
  ViewsTerminal t;
  t.open("31128");
  TPathActivity& v = t.history();
  ASSERT_TRUE(v.visible());
  th::Grid& g = v.Punches;
  const th::Rect r = g.formRect();
  auto lines = [&](const th::Bitmap32& b) {
    int firstData = -1;
    for (int i = 0; i < static_cast<int>(g.rows().size()) && firstData < 0; ++i)
      if (g.rows()[static_cast<size_t>(i)].data() && i != g.focusedRow()) firstData = i;
    EXPECT_GE(firstData, 0);
    const int top = r.top + g.headerHeight() + (firstData - g.topRow()) * g.rowHeight();
    int grey = 0, green = 0;
    for (int x = r.left; x < r.left + g.contentWidth(); ++x) {
      grey += b.pixel(x, top + g.rowHeight() / 2) == th::argb(128, 128, 128);
      green += b.pixel(x, top + g.rowHeight() - 1) == th::clGreen;
    }
    EXPECT_EQ(grey, 0);
    EXPECT_EQ(green, g.contentWidth());
  };
  ASSERT_GT(static_cast<int>(g.rows().size()), g.visibleRowCount()) << "the demo path's month is longer than the grid";
  ASSERT_TRUE(g.scrollBarShown());
  const th::Bitmap32 b = th::renderForm(v);
  t.snapshot(v, "lines");
  lines(b);
  int bar = 0;
  for (int y = r.top + th::Grid::ScrollBarWidth + 2; y < r.bottom - th::Grid::ScrollBarWidth - 2; ++y) {
    const th::Argb c = b.pixel(r.right - th::Grid::ScrollBarWidth / 2, y);
    bar += c == th::argb(240, 240, 240) || c == th::argb(205, 205, 205) || c == th::argb(160, 160, 160);
  }
  EXPECT_EQ(bar, r.height() - 2 * th::Grid::ScrollBarWidth - 4);
}

}  // namespace
}  // namespace th::test
