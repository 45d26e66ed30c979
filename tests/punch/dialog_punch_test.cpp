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

}  // namespace
}  // namespace th::test
