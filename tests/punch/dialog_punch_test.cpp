// The end of the keypad dialogue: a punch recorded with the entries typed.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/punch/dialog_fixture.h"

namespace th::test {
namespace {

TEST(DialogPunch, APunchThroughActivityLocationPartAndQuantityIsStoredWithThem) {
  DialogTerminal t;
  const std::string today =
      "SELECT ACTIVITY, PATH, PATHPORTION, UNITS, SKU, STATION, MODIFIER, TIMETYPE FROM KWX2.WORKDATA"
      " WHERE EMPLOYEE = 1001 AND STARTDATE = CURRENT DATE ORDER BY STARTING, ACTIVITY";
  const auto before = t.rows(today);
  t.enterActivity(1001);
  t.type("110" "126" "3" "007");
  EXPECT_EQ(t.e().mode(), mode::Employee);
  auto after = t.rows(today);
  for (const auto& row : before) {
    auto it = std::find(after.begin(), after.end(), row);
    if (it != after.end()) after.erase(it);
  }
  ASSERT_EQ(after.size(), 1u);
  EXPECT_EQ(after[0], (std::vector<std::string>{"110", "126", "3", "7", "", "101", "CLOCK", "0"}));
  EXPECT_EQ(t.rows("SELECT ACTIVITY, PATH, PATHPORTION, UNITS FROM KWX2.WORKDATA_CURRENT WHERE EMPLOYEE = 1001"),
            (std::vector<std::vector<std::string>>{{"110", "126", "3", "7"}}));
}

// The same dialogue typed faster than the terminal paints each step: every key takes its turn.
TEST(DialogPunch, ADialogueTypedThirtyToFortyMillisecondsApartIsStoredAsTyped) {
  for (int gap : {30, 40}) {
    SCOPED_TRACE(std::to_string(gap) + " ms apart");
    DialogTerminal t;
    t.enterActivity(1001);
    std::vector<uint16_t> keys;
    for (char c : std::string("110" "126" "3" "007")) keys.push_back(static_cast<uint16_t>(th::vk::digit(c - '0')));
    t.typeAtPace(keys, gap, 40, 5000);
    EXPECT_EQ(t.e().mode(), mode::Employee);
    EXPECT_EQ(t.rows("SELECT ACTIVITY, PATH, PATHPORTION, UNITS FROM KWX2.WORKDATA_CURRENT WHERE EMPLOYEE = 1001"),
              (std::vector<std::vector<std::string>>{{"110", "126", "3", "7"}}));
  }
}

// What a step took and the worker then gave up with the cancel keys is not recorded: the punch that
// follows has only what its own steps took.
TEST(DialogPunch, APartOfThePathGivenUpIsNotRecordedWithTheNextActivity) {
  DialogTerminal t;
  t.addActivity(391, "QUERYPARTIAL = 1, QUERYQUANTITY = 1");
  t.addActivity(392, "QUERYLOCATION = 1");
  t.enterActivity(1001);
  t.type("391" "2");  // a half path taken, on to the quantity
  ASSERT_EQ(t.e().mode(), mode::Quantity);
  t.cancel();  // back to the part of the path, cleared
  t.cancel();  // back to the activity
  t.cancel();  // the activity cleared
  t.type("392");
  ASSERT_EQ(t.e().mode(), mode::Location);
  t.cancel();  // the location screen still shows the first activity's default path
  t.type("105");
  EXPECT_EQ(t.e().mode(), mode::Employee);
  EXPECT_EQ(t.rows("SELECT ACTIVITY, PATH, PATHPORTION, UNITS FROM KWX2.WORKDATA_CURRENT WHERE EMPLOYEE = 1001"),
            (std::vector<std::vector<std::string>>{{"392", "105", "0", "0"}}));
}

}  // namespace
}  // namespace th::test
