// Mode Quantity: three digits, shown with the activity's unit, then the punch.
#include <gtest/gtest.h>

#include "tests/punch/dialog_fixture.h"

namespace th::test {
namespace {

TEST(DialogQuantity, ThreeDigitsAreShownWithTheActivitysUnit) {
  DialogTerminal t;
  t.enterActivity(1001);
  t.type("110");
  t.type("126");
  t.type("2");
  ASSERT_EQ(t.e().mode(), mode::Quantity);
  t.type("00");
  EXPECT_EQ(t.e().Quantity.caption(), "00");
  EXPECT_FALSE(t.punchRequested());
  t.typeToPunch("7");
  EXPECT_EQ(t.atPunch["Quantity"], "007");
  EXPECT_EQ(t.atPunch["QuantityDescription"], "007 Crates");
  EXPECT_EQ(t.punches(), 1);
}

}  // namespace
}  // namespace th::test
