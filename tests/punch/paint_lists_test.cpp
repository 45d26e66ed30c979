// The pick lists in the 54 label slots: the grid, the rows each list shows, and parking the rest.
#include <gtest/gtest.h>

#include <string>

#include "tests/punch/PaintFixture.h"

using paint_test::PaintScreen;

namespace {

// Builds one multi-row INSERT, with a comma before every tuple but the first. Numbers start at 100
// and names at "Activity 0", so slot n shows number 99+n and name "Activity n-1". The list query
// orders by ACTIVITY, so slot order follows the numbers.
void addActivities(PaintScreen& s, int count) {
  std::string values;
  for (int i = 0; i < count; ++i)
    values += (i ? ", (" : "(") + std::to_string(100 + i) + ", 'Activity " + std::to_string(i) + "')";
  s.t.sql("INSERT INTO KWX2.ACTIVITY (ACTIVITY, NAME) VALUES " + values);
  s.queries.ActivityList.setLines(
      {"SELECT ACTIVITY, NAME, ALTLONGNAME, ALTLONGNAME2 FROM KWX2.ACTIVITY ORDER BY ACTIVITY"});
}

// An unused slot is both hidden and moved to top -100; the tests check the two together.
bool parked(const th::Label& l) { return !l.visible() && l.top() == -100; }

}  // namespace

// A column holds 18 activity slots, so slots 19 and 20 open the second column at x 338 with y back
// at 119.
TEST(PaintLists, TwentyActivitiesAt1024x768) {
  PaintScreen s;
  addActivities(s, 20);
  s.painter.DrawActivityElements();
  for (int n = 1; n <= 20; ++n) {
    const th::Label &N = s.label(s.slot(n, 'N')), &T = s.label(s.slot(n, 'T'));
    // For example, n=18 gives x 67 and y 119+27*17=578, while n=19 gives x 338 and y 119.
    const int x = n <= 18 ? 67 : 338, y = 119 + 27 * (n <= 18 ? n - 1 : n - 19);
    // The number label is 41 wide, and the text starts 46 pixels to its right and is 205 wide;
    // both are 27 high, one step of the grid.
    EXPECT_EQ(N.bounds(), th::Rect::xywh(x, y, 41, 27)) << n;
    EXPECT_EQ(T.bounds(), th::Rect::xywh(x + 46, y, 205, 27)) << n;
    EXPECT_TRUE(N.visible() && T.visible()) << n;
    EXPECT_EQ(N.caption(), std::to_string(99 + n));
    EXPECT_EQ(T.caption(), "Activity " + std::to_string(n - 1));
    // 16 is the pick-list font at panel height 768.
    EXPECT_EQ(N.font().size, 16);
    EXPECT_EQ(N.font().color, th::clWhite);
    EXPECT_EQ(T.font().color, th::clSilver);
  }
  // Every slot past the last row, up to 54, has both halves parked.
  for (int n = 21; n <= 54; ++n) EXPECT_TRUE(parked(s.label(s.slot(n, 'N'))) && parked(s.label(s.slot(n, 'T')))) << n;
  EXPECT_TRUE(s.label("ActivityText").visible());
  EXPECT_TRUE(s.t.logHas("[DRW] DrawActivityElements Started: 1024x768"));
}

// With 60 activities, only the 54 slots fill: slot 54 gets 100+53=153, and slot 37 (2*18+1) heads
// the third column at 676,119. Rows past 54 are dropped without a "Missing Component" entry in the
// log.
TEST(PaintLists, SixtyActivitiesShowFiftyFour) {
  PaintScreen s;
  addActivities(s, 60);
  s.painter.DrawActivityElements();
  EXPECT_EQ(s.label(s.slot(54, 'N')).caption(), "153");
  EXPECT_EQ(s.label(s.slot(37, 'N')).left(), 676);
  EXPECT_EQ(s.label(s.slot(37, 'N')).top(), 119);
  EXPECT_FALSE(s.t.logHas("Missing Component"));
}

// The worker's CLOCKLANG of 2 selects ALTLONGNAME2. An empty alternative name falls back to NAME.
TEST(PaintLists, ActivityNamesInTheWorkersLanguage) {
  PaintScreen s;
  s.t.sql(
      "INSERT INTO KWX2.ACTIVITY (ACTIVITY, NAME, ALTLONGNAME2) VALUES (120, 'Harvest', 'Cosecha'), (130, 'Pruning', "
      "'')");
  s.queries.ActivityList.setLines(
      {"SELECT ACTIVITY, NAME, ALTLONGNAME, ALTLONGNAME2 FROM KWX2.ACTIVITY ORDER BY ACTIVITY"});
  s.open(s.queries.WorkerRow, {"SELECT 2 AS CLOCKLANG FROM SYSIBM.SYSDUMMY1"});
  s.painter.DrawActivityElements();
  EXPECT_EQ(s.label("Label01T").caption(), "Cosecha");
  EXPECT_EQ(s.label("Label02T").caption(), "Pruning");  // no name in that language
}

// Paths 101 to 148 are unlabelled and 901 to 905 are partly labelled. Each case expects the first
// and last of the plain paths as Path Start and Path End, followed at priority 3 only by the
// labelled ones, 902 and 904. The unlabelled 901, 903 and 905 never get a slot.
TEST(PaintLists, LocationsStartEndAndLabelledPaths) {
  std::string paths;
  // Each tuple here ends with ", "; the next line appends the final tuples with no trailing comma.
  for (int p = 101; p <= 148; ++p) paths += "(" + std::to_string(p) + ", ''), ";
  paths += "(901, ''), (902, 'North door'), (903, ''), (904, 'Dock'), (905, '')";
  const struct {
    int priority;
    std::vector<std::pair<std::string, std::string>> slots;
  } cases[] = {
      {3, {{"101", "Path Start"}, {"148", "Path End"}, {"902", "North door"}, {"904", "Dock"}}},
      {4, {{"101", "Path Start"}, {"148", "Path End"}}},  // no rule of the worker, terminal or greenhouse
  };
  for (const auto& c : cases) {
    PaintScreen s;
    s.t.sql("CREATE TABLE KWX2.TESTPATHS (PATH INTEGER, PATHLABEL VARCHAR(30))");
    s.t.sql("INSERT INTO KWX2.TESTPATHS VALUES " + paths);
    s.open(s.queries.LocationPaths, {"SELECT PATH, PATHLABEL FROM KWX2.TESTPATHS ORDER BY PATH"});
    // PRIORITY is the column the painter reads from the rules query.
    s.open(s.queries.LocationRules, {"SELECT " + std::to_string(c.priority) + " AS PRIORITY FROM SYSIBM.SYSDUMMY1"});
    s.painter.DrawLocationElements();
    for (size_t i = 0; i < c.slots.size(); ++i) {
      const int n = static_cast<int>(i) + 1;
      EXPECT_EQ(s.label(s.slot(n, 'N')).caption(), c.slots[i].first) << c.priority << " slot " << n;
      EXPECT_EQ(s.label(s.slot(n, 'T')).caption(), c.slots[i].second) << c.priority << " slot " << n;
      // Location slots start lower than activities, at y 207, with the same 27-pixel step.
      EXPECT_EQ(s.label(s.slot(n, 'N')).top(), 207 + 27 * (n - 1));
    }
    EXPECT_EQ(s.label("Label01T").font().color, th::clWhite);  // Path Start and Path End stand out
    // The slot just after the expected ones is parked, which shows that paths 102 to 147 take no
    // slot.
    EXPECT_TRUE(parked(s.label(s.slot(static_cast<int>(c.slots.size()) + 1, 'N'))));
    EXPECT_EQ(s.label("ActivityNumber").font().color, th::clSilver);  // the finished row
    EXPECT_EQ(s.label("Location").font().color, th::clWhite);         // the row being entered
  }
}

// All 60 paths (850 to 909) are labelled and the priority is 1. The first slot holds 850 itself.
// The break after 15 puts slot 16 at x 338, slot 54 holds 850+53=903, and the 55th row is logged
// as a missing component.
TEST(PaintLists, LocationsAllLabelledAndMoreThanTheSlots) {
  PaintScreen s;
  std::string paths;
  for (int p = 850; p < 910; ++p)
    paths += std::string(p > 850 ? ", " : "") + "(" + std::to_string(p) + ", 'L" + std::to_string(p) + "')";
  s.t.sql("CREATE TABLE KWX2.TESTPATHS (PATH INTEGER, PATHLABEL VARCHAR(30))");
  s.t.sql("INSERT INTO KWX2.TESTPATHS VALUES " + paths);
  s.open(s.queries.LocationPaths, {"SELECT PATH, PATHLABEL FROM KWX2.TESTPATHS ORDER BY PATH"});
  s.open(s.queries.LocationRules, {"SELECT 1 AS PRIORITY FROM SYSIBM.SYSDUMMY1"});
  s.painter.DrawLocationElements();
  EXPECT_EQ(s.label("Label01N").caption(), "850");  // no Path Start row at 850 and above
  EXPECT_EQ(s.label("Label16N").left(), 338);       // the location list breaks after 15
  EXPECT_EQ(s.label("Label54T").caption(), "L903");
  EXPECT_TRUE(s.t.logHas("[DRW] DrawLocationElements Missing Component: Label55N"));
}

TEST(PaintLists, EquipmentListForForkliftAndPalletChecklistsOnly) {
  const struct {
    const char* refnum;
    bool list;
  } cases[] = {{"FORK117", true}, {"PICK117", false}, {"FORK1x7", false}};
  for (const auto& c : cases) {
    PaintScreen s;
    s.t.sql(
        "INSERT INTO VANTRELL.LUTS (GROUPTYPE, LOOKUP, SORTORDER, RESPONSE) VALUES (117, 4, 2, 'Forklift 4'), "
        "(117, 2, 1, 'Forklift 2'), (117, -1, 0, 'Retired'), (118, 9, 1, 'Other group')");
    // Line index 5, "  GROUPTYPE=0", is the line the painter rewrites; the assertions read it back
    // by that index.
    s.queries.ChecklistBins.setLines({"SELECT LOOKUP, RESPONSE", "FROM VANTRELL.LUTS", "WHERE", "  1=1", "  and",
                                      "  GROUPTYPE=0", "  and LOOKUP >=0", "ORDER BY SORTORDER"});
    s.open(s.queries.WorkerChecklists, {std::string("SELECT '") + c.refnum + "' AS REFNUM FROM SYSIBM.SYSDUMMY1"});
    // The caption and the entry hold the same digits, "001", for the chosen checklist.
    s.label("ChooseChecklist").setCaption("001");
    s.entry.checklistDigits = "001";
    s.painter.DrawBinElements();
    if (c.list) {
      EXPECT_EQ(s.queries.ChecklistBins.lines()[5], "  GROUPTYPE=117");
      EXPECT_EQ(s.label("Label01N").caption(), "2");
      EXPECT_EQ(s.label("Label02T").caption(), "Forklift 4");
      // The equipment list starts at y 296, below the activity (119) and location (207) grids.
      EXPECT_EQ(s.label("Label01N").top(), 296);
      EXPECT_TRUE(parked(s.label("Label03N")));
    } else {
      EXPECT_EQ(s.queries.ChecklistBins.lines()[5], "  GROUPTYPE=0") << c.refnum;  // nothing of it reaches the query
      EXPECT_TRUE(parked(s.label("Label01N"))) << c.refnum;
    }
    EXPECT_EQ(s.label("ChooseChecklist").font().color, th::clSilver);  // the checklist row, not the location row
    EXPECT_FALSE(s.label("Location").visible());
  }
}

// Checklists break after 18 like activities, so Label19N heads the second column level with
// Label01N.
TEST(PaintLists, TwentyChecklistsAndOneQuestion) {
  PaintScreen s;
  std::string rows;
  for (int i = 1; i <= 20; ++i)
    rows += std::string(i > 1 ? " UNION ALL " : "") + "SELECT " + std::to_string(i) + " AS SORTORDER, 'List " +
            std::to_string(i) + "' AS TEXTLANG FROM SYSIBM.SYSDUMMY1";
  s.queries.WorkerChecklists.setLines({"SELECT * FROM (" + rows + ") AS T ORDER BY SORTORDER"});
  s.painter.DrawChooseChecklistElements();
  EXPECT_EQ(s.label("Label19N").left(), 338);
  EXPECT_EQ(s.label("Label19N").top(), s.label("Label01N").top());
  EXPECT_EQ(s.label("Label20T").caption(), "List 20");

  // A checklist of three questions after one answer: the second question with its answers.
  s.queries.ChecklistRows.setLines(
      {"SELECT 'Daily' AS CHECKLIST_NAME, 7 AS CQ, 'Horn works?' AS QUESTION_NAME, 1 AS ASORT, 'Yes' AS ANSWER_NAME "
       "FROM SYSIBM.SYSDUMMY1 UNION ALL SELECT 'Daily', 8, 'Brakes hold?', 1, 'Yes' FROM SYSIBM.SYSDUMMY1 UNION ALL "
       "SELECT 'Daily', 8, 'Brakes hold?', 2, 'No' FROM SYSIBM.SYSDUMMY1 UNION ALL "
       "SELECT 'Daily', 9, 'Lights on?', 1, 'Yes' FROM SYSIBM.SYSDUMMY1"});
  // QCOUNT 3 gives the denominator. With answerDigits "1", one question is answered, so the screen
  // shows 2/3 and CQ 8.
  s.open(s.queries.ChecklistQuestionCount, {"SELECT 3 AS QCOUNT FROM SYSIBM.SYSDUMMY1"});
  s.label("Checklist").setCaption("1");
  s.entry.answerDigits = "1";
  s.entry.binName = "Forklift: 7";
  s.painter.DrawChecklistElements();
  // Four spaces separate the name from the count.
  EXPECT_EQ(s.label("ChecklistName").caption(), "Daily    2/3 for Forklift: 7");
  EXPECT_EQ(s.label("ChecklistQuestion").caption(), "Brakes hold?");
  // The question label's tag carries CQ, 8, and the answers label's tag carries the answer count,
  // 2.
  EXPECT_EQ(s.label("ChecklistQuestion").tag(), 8);
  // Each answer, the last included, is followed by "\n\r".
  EXPECT_EQ(s.label("ChecklistAnswers").caption(), "1  -  Yes\n\r2  -  No\n\r");
  EXPECT_EQ(s.label("ChecklistAnswers").tag(), 2);
  EXPECT_TRUE(s.t.logHas("[LST] Checklist: Daily [2/3] for Forklift: 7"));
  EXPECT_TRUE(s.t.logHas("[LST] Checklist Responses: [1]"));
}

// ClearLabels(k) parks slots k to 54. With k=55 it parks nothing, with 11 it keeps 1 to 10, and
// with 1 it parks all 54.
TEST(PaintLists, ClearLabelsParksFromTheFirstGiven) {
  PaintScreen s;
  addActivities(s, 30);
  s.painter.DrawActivityElements();
  s.painter.ClearLabels(55);
  EXPECT_TRUE(s.label("Label30N").visible());
  s.painter.ClearLabels(11);
  EXPECT_TRUE(s.label("Label10T").visible());
  EXPECT_TRUE(parked(s.label("Label11N")) && parked(s.label("Label11T")));
  s.painter.ClearLabels(1);
  for (int n = 1; n <= 54; ++n) EXPECT_TRUE(parked(s.label(s.slot(n, 'N'))) && parked(s.label(s.slot(n, 'T')))) << n;
}
