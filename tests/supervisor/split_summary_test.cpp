// The phase summary: the split an item asks for, the day columns and their keys, the cost right, and
// the way back to the menu.
#include <gtest/gtest.h>

#include "host/Host.h"
#include "tests/supervisor/ViewsTerminal.h"

namespace th::test {
namespace {

TEST(SplitSummary, TheItemNamesTheRuleKindAndColumn) {
  struct Case {
    const char* response;
    char kind;
    const char* column;
  } cases[] = {{"Varieties;V0", 'V', "CODING1"},   {"SKUs;S199", 'S', "CODING200"}, {"Phases;P12", 'P', "CODING13"},
               {"Depts;D 7", 'D', "CODING8"},      {"Phases;P250", 0, ""},           {"Phases;P200", 0, ""},
               {"Other;X3", 0, ""},                {"Phases;P1a", 0, ""},            {"Phases;P", 0, ""},
               {"No parameter", 0, ""},            {"Phases;P-1", 0, ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.response);
    const auto split = parseSplit(c.response);
    ASSERT_EQ(split.has_value(), c.kind != 0);
    if (!split) continue;
    EXPECT_EQ(split->kind->letter, c.kind);
    EXPECT_EQ(split->column(), c.column);
  }
}

// The hours of an activity on a day as the split weights them, worked out apart from the view.
std::string splitHours(ViewsTerminal& t, const std::string& day, int activity) {
  return t.value(
      "SELECT SUM(DURATION_SECS/3600.0 * R.CODING13) FROM KWX2.WORKDATA W JOIN KWX2.CODING_RULES R ON "
      "W.PHASE_RULE = R.RULENUMBER AND R.RULETYPE = 0 WHERE TIMETYPE >= 1 AND WORKERTRACKED = 1 AND STARTDATE = '" +
      day + "' AND ACTIVITY = " + std::to_string(activity));
}

std::string gridHours(th::Grid& g, int activity) {
  for (int r = 0; r < static_cast<int>(g.rows().size()); ++r) {
    const th::GridValue a = g.value(r, "ACTIVITY");
    if (a.isNumber() && a.number() == activity) return g.cellText(r, g.columns()[3]);
  }
  return "(none)";
}

TEST(SplitSummary, OpensFromTheMenuWithFiveDaysOfTheSplit) {
  ViewsTerminal t;
  t.open("211");
  TSuperMenu& v = t.summary();
  ASSERT_TRUE(v.visible());
  EXPECT_EQ(v.Title.caption(), "Activities by Phase-Split: Harvest");
  EXPECT_TRUE(t.logHas("/Activities by Phase-Split: Harvest/"));
  EXPECT_EQ(t.played().back(), "GoodTone.wav");
  EXPECT_EQ(t.e().txtStatus.tag(), 1);
  EXPECT_EQ(v.SplitHours.lines()[TSuperMenu::SplitHours_Column], "CODING13");
  EXPECT_EQ(v.SplitHours.lines()[TSuperMenu::SplitHours_CostColumn], "CODING13");
  EXPECT_EQ(v.SplitHours.lines()[TSuperMenu::SplitHours_NonZero], "CODING13");
  // Wednesday: the oldest column is the Saturday before, the Sunday between is green.
  EXPECT_EQ(v.dayLabel(0).caption(), "2026-Dec-12 (Sat)");
  EXPECT_EQ(v.dayLabel(1).caption(), "2026-Dec-13 (Sun)");
  EXPECT_EQ(v.dayLabel(1).color(), th::clGreen);
  EXPECT_EQ(v.dayLabel(4).caption(), "2026-Dec-16 (Wed)");
  th::Grid& tuesday = v.dayGrid(3);
  const std::string expected = th::formatNumber(std::stod(splitHours(t, "2026-12-15", 110)), "###,##0.00");
  EXPECT_EQ(gridHours(tuesday, 110), expected);
  EXPECT_TRUE(v.dayGrid(1).rows().empty());  // nobody works on Sunday
  EXPECT_TRUE(tuesday.columns().back().visible);  // the demo supervisor holds the cost right
  // Category 2 holds only the harvest: its group footer sums that one row.
  ASSERT_GE(tuesday.rows().size(), 3u);
  ASSERT_TRUE(tuesday.rows()[2].footer);
  EXPECT_EQ(tuesday.footerText(2, tuesday.columns()[3]), expected);
  int dataRows = 0;
  for (const auto& row : tuesday.rows()) dataRows += row.data() ? 1 : 0;
  EXPECT_EQ(tuesday.footerText(tuesday.columns()[1]), std::to_string(dataRows));
  t.snapshot(v, "harvest");

  // Left: one day back, the Sunday now red; the query looks back one day further.
  t.typeKey(th::vk::numpad(4));
  EXPECT_EQ(v.dayLabel(4).caption(), "2026-Dec-15 (Tue)");
  EXPECT_EQ(v.dayLabel(2).color(), th::clRed);
  EXPECT_EQ(v.SplitHours.lines()[TSuperMenu::SplitHours_DaysBack], "5");
  EXPECT_EQ(gridHours(v.dayGrid(4), 110), expected);
  for (int i = 0; i < 4; ++i) t.typeKey(th::vk::numpad(4));
  EXPECT_EQ(v.SplitHours.lines()[TSuperMenu::SplitHours_DaysBack], "9");
  // Right never passes today.
  for (int i = 0; i < 7; ++i) t.typeKey(th::vk::numpad(6));
  EXPECT_EQ(v.dayLabel(4).caption(), "2026-Dec-16 (Wed)");
  EXPECT_EQ(v.SplitHours.lines()[TSuperMenu::SplitHours_DaysBack], "4");
  // The return key goes back to the menu one digit shorter.
  t.typeKey(th::vk::Decimal);
  EXPECT_FALSE(v.visible());
  EXPECT_TRUE(t.e().visible());
  EXPECT_EQ(t.code(), "21");
}

TEST(SplitSummary, CostColumnsOnlyWithTheCostRight) {
  ViewsTerminal t;
  t.sql("DELETE FROM VANTRELL.MODULEACCESS WHERE SUBMODULE = 100002");
  t.open("212");
  TSuperMenu& v = t.summary();
  ASSERT_TRUE(v.visible());
  EXPECT_EQ(v.Title.caption(), "Activities by Variety-Split: Long Cucumber");
  EXPECT_EQ(v.SplitHours.lines()[TSuperMenu::SplitHours_Column], "CODING4");
  for (int k = 0; k < 5; ++k) EXPECT_FALSE(v.dayGrid(k).columns().back().visible) << k;
  EXPECT_EQ(v.dayGrid(4).columnWidths().back(), 0);
}

TEST(SplitSummary, AnItemOutsideTheSplitsIsRefused) {
  for (const char* response : {"Phase Splits;P250", "Phase Splits;Q1", "Phase Splits;Pxy"}) {
    SCOPED_TRACE(response);
    ViewsTerminal t;
    t.sql(std::string("UPDATE KWX2.LUTS SET RESPONSE = '") + response + "' WHERE GROUPTYPE = 101 AND LOOKUP = 211");
    t.open("211");
    EXPECT_FALSE(t.summary().visible());
    EXPECT_EQ(t.badTones(), 1);
    EXPECT_EQ(t.code(), "21");
    EXPECT_EQ(t.summary().Title.caption(), "Phase Summary");
  }
}

TEST(SplitSummary, HelpKeyAndPageKeys) {
  ViewsTerminal t;
  t.open("213");
  TSuperMenu& v = t.summary();
  t.typeKey(th::vk::Multiply);
  EXPECT_TRUE(v.HelpPanel.visible());
  t.typeKey(th::vk::Decimal);  // only hides the panel
  EXPECT_FALSE(v.HelpPanel.visible());
  EXPECT_TRUE(v.visible());
  t.typeKey(th::vk::numpad(3));
  EXPECT_EQ(v.dayGrid(3).focusedRow(), std::min<int>(v.dayGrid(3).visibleRowCount(), v.dayGrid(3).rows().size() - 1));
  t.typeKey(th::vk::numpad(9));
  EXPECT_EQ(v.dayGrid(3).focusedRow(), 0);
}

// The cost expression reaches the production database with the indentation of its lines as the
// statement's own text: the first lines of it unindented, each nested case further in.
TEST(SplitSummary, TheCostLinesKeepTheirOwnLeadingBlanks) {
  ViewsTerminal t;
  t.open("211");
  const std::vector<std::string>& lines = t.summary().SplitHours.lines();
  const auto blanks = [&](size_t i) { return lines.at(i).find_first_not_of(' '); };
  EXPECT_EQ(lines.at(4), "COST*DURATION_SECS/3600.0+   ");
  const size_t expected[] = {0, 0, 0, 5, 5, 15, 15, 25, 25, 35, 35, 35, 25, 15};
  for (size_t i = 4; i <= 17; ++i) EXPECT_EQ(blanks(i), expected[i - 4]) << "line " << i;
}

}  // namespace
}  // namespace th::test
