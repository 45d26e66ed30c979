// Modes Location and Partial: the paths the location rules offer, the path typed, the part of it.
#include <gtest/gtest.h>

#include <numeric>

#include "tests/punch/dialog_fixture.h"

namespace th::test {
namespace {

std::vector<int64_t> range(int64_t from, int64_t to) {
  std::vector<int64_t> v(static_cast<size_t>(to - from + 1));
  std::iota(v.begin(), v.end(), from);
  return v;
}
std::vector<int64_t> operator+(std::vector<int64_t> a, const std::vector<int64_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Demo greenhouse 1 has the rows 101 to 140 and the general paths 900 and 950 every week.
TEST(DialogLocation, TheMostSpecificRuleFiltersThePathsOfThisWeek) {
  struct Case {
    const char* what;
    const char* setup;  // "" = the demo as it is
    int activity;
    int64_t priority;
    std::vector<int64_t> paths;
  } cases[] = {
      {"the activity's own rule: paths below 850 and path 0", "", 130, 4, range(101, 140)},
      {"the terminal's rule adds its valid locations", "", 110, 2, range(101, 140) + std::vector<int64_t>{950}},
      {"the worker's rule comes first",
       "INSERT INTO KWX2.ACTIVITYLOCATIONS VALUES (0, 1001, 110, 1, '900', 0, '900', 0, 0)", 110, 1, {900}},
      {"the rule of the terminal's group", "", 150, 3, range(101, 140)},
      {"only paths of 850 and above", "", 176, 2, {900, 950}},
      {"the terminal's path range for a restricted activity",
       "UPDATE VANTRELL.LUTS SET RESPONSE = '110-119' WHERE GROUPTYPE = 6 AND LOOKUP = 101;"
       "UPDATE KWX2.ACTIVITY SET RESTRICTCLOCK = 1 WHERE ACTIVITY = 110",
       110, 2, range(110, 119) + std::vector<int64_t>{950}},
      {"another week's paths and another greenhouse are not offered",
       "UPDATE KWX2.PATHS SET GREENHOUSE = 2 WHERE PATH = 101;"
       "DELETE FROM KWX2.PATHS WHERE PATH = 102 AND FISCALYEAR * 100 + WEEKNO = (SELECT FISCALYEAR * 100 + WEEKNO"
       " FROM KWX2.PERIOD WHERE CATEGORY = 'WKS' AND STARTDATE <= CURRENT DATE AND ENDDATE >= CURRENT DATE)",
       130, 4, range(103, 140)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DialogTerminal t;
    std::string setup = c.setup;
    for (size_t at; !setup.empty(); setup = at == std::string::npos ? "" : setup.substr(at + 1)) {
      at = setup.find(';');
      t.sql(setup.substr(0, at));
    }
    if (c.activity == 150) t.allow(1001, 150);
    t.enterActivity(1001);
    t.type(std::to_string(c.activity));
    ASSERT_EQ(t.e().mode(), mode::Location);
    EXPECT_EQ(t.e().LocationRules.field("PRIORITY").asInteger(), c.priority);
    EXPECT_EQ(t.offeredPaths(), c.paths);
  }
}

TEST(DialogLocation, APathOfTheListIsTakenWithItsLabelAndAnyOtherRefused) {
  DialogTerminal t;
  t.sql("DELETE FROM VANTRELL.LUTS WHERE GROUPTYPE = 94 AND LOOKUP = 127");
  t.enterActivity(1001);
  t.type("120");  // deleafing: location, then the part of the path
  ASSERT_EQ(t.e().mode(), mode::Location);
  t.type("141");
  EXPECT_EQ(t.e().LocationDescription.caption(), "Location Not Found");
  EXPECT_TRUE(t.logHas("[LOC] Location Not Found [141]"));
  t.type("5");  // the three digits stay and are looked up again
  EXPECT_EQ(t.e().Location.caption(), "141");
  EXPECT_EQ(t.badTones(), 2);
  t.cancel();
  EXPECT_EQ(t.e().Location.caption(), "");
  EXPECT_EQ(t.e().LocationDescription.caption(), "");
  EXPECT_EQ(t.e().mode(), mode::Location);

  t.type("127");  // a path without a label
  EXPECT_EQ(t.e().LocationDescription.caption(), "Path 127");
  EXPECT_TRUE(t.e().LocationDescription.visible());
  EXPECT_TRUE(t.logHas("[LOC] Location Found: 127 / Path 127"));
  EXPECT_EQ(t.e().mode(), mode::Partial);
  EXPECT_TRUE(t.e().Partial.visible());
  t.e().ResetTallyhorn();

  t.enterActivity(1001);
  t.type("120");
  t.type("126");
  EXPECT_EQ(t.e().LocationDescription.caption(), "Row 126");
}

TEST(DialogLocation, TheLocationLeadsToThePartQuantityBinSkuOrThePunch) {
  struct Case {
    const char* activity;
    punch::Mode next;
  } cases[] = {{"QUERYLOCATION = 1, QUERYPARTIAL = 1, QUERYQUANTITY = 1", mode::Partial},
               {"QUERYLOCATION = 1, QUERYQUANTITY = 1, QUERYBIN = 1", mode::Quantity},
               {"QUERYLOCATION = 1, QUERYBIN = 1, QUERYSKU = 1", mode::Bin},
               {"QUERYLOCATION = 1, QUERYSKU = 1", mode::SKU},
               {"QUERYLOCATION = 1", mode::Punch}};
  DialogTerminal t;
  int activity = 330;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.activity);
    t.addActivity(++activity, c.activity);
    t.enterActivity(1001);
    const int punches = t.punches();
    t.typeToPunch(std::to_string(activity) + "105");
    if (c.next == mode::Punch) {
      EXPECT_EQ(t.punches(), punches + 1);
      EXPECT_EQ(t.atPunch["Location"], "105");
      EXPECT_EQ(t.atPunch["LocationDescription"], "Row 105");
    } else {
      EXPECT_EQ(t.e().mode(), c.next);
      EXPECT_TRUE(t.logHas("[LOC] >>> " + modeCaption(c.next)));
    }
    t.e().ResetTallyhorn();
  }
}

TEST(DialogPartial, OnlyTheKeysOneToFourAreAPartOfThePath) {
  DialogTerminal t;
  t.enterActivity(1001);
  t.type("110126");
  ASSERT_EQ(t.e().mode(), mode::Partial);
  const int before = t.badTones();
  for (uint16_t key : {48, 53, 54, 55, 56, 57, 96, 101, 105, 45, 12}) t.typeKey(key);
  t.typeKey('2', th::ssShift);
  EXPECT_EQ(t.badTones(), before + 12);
  EXPECT_EQ(t.e().Partial.caption(), "");
  EXPECT_EQ(t.e().mode(), mode::Partial);
  t.typeKey(98);  // keypad 2
  EXPECT_EQ(t.e().Partial.caption(), "2");
  EXPECT_EQ(t.e().PartialDescription.caption(), "Half Path");
  EXPECT_EQ(t.e().mode(), mode::Quantity);  // harvest asks for a quantity next
  EXPECT_TRUE(t.logHas("MODE: Transition"));
  EXPECT_TRUE(t.e().Quantity.visible());  // typed where the part stood
  EXPECT_FALSE(t.e().Partial.visible());
}

TEST(DialogPartial, EachQuarterHasItsText) {
  const char* texts[] = {"One-Quarter Path", "Half Path", "Three-Quarter Path", "Full Path"};
  DialogTerminal t;
  for (int part = 1; part <= 4; ++part) {
    t.enterActivity(1001);
    const int punches = t.punches();
    t.typeToPunch("120126" + std::to_string(part));  // deleafing: no quantity, the punch follows
    EXPECT_EQ(t.atPunch["Partial"], std::to_string(part));
    EXPECT_EQ(t.atPunch["PartialDescription"], texts[part - 1]);
    EXPECT_EQ(t.punches(), punches + 1);
    t.e().ResetTallyhorn();
  }
}

}  // namespace
}  // namespace th::test
