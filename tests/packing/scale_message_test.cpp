// What the station makes of a scale message, by its bytes.
#include <gtest/gtest.h>

#include "packing/ScaleMessage.h"

namespace packing {
namespace {

// Each case pairs raw scale bytes with the expected parse; kPosition is where the unit's K is
// expected, 0 when there is none.
TEST(ScaleMessage, UnitAtPositionTenDecidesValidityMotionAndWeight) {
  struct Case {
    const char* text;
    bool valid, moving, negative;
    const char* weight;
    int kPosition;
  } cases[] = {
      {"S   5.500KG \r", true, false, false, "5.500", 10},
      {"S   5.500KN \r", true, false, false, "5.500", 10},
      {"S   5.500KGM\r", true, true, false, "5.500", 10},
      {"S   5.500KNM\r", true, true, false, "5.500", 10},
      {"S  -0.010KG \r", true, false, true, "-0.010", 10},
      {"S  ERROR KG \r", true, false, false, "ERROR", 10},
      {"S  5.500 Kg \r", false, false, false, "", 10},  // the unit must be upper case
      {"S 5.500KG \r", false, false, false, "", 8},     // unit too early
      {"S   5.500", false, false, false, "", 0},        // no unit at all
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const ScaleMessage m = parseScaleMessage(c.text);
    EXPECT_EQ(m.valid, c.valid);
    EXPECT_EQ(m.kPosition, c.kPosition);
    // Invalid messages skip the motion, sign and weight checks.
    if (!c.valid) continue;
    EXPECT_EQ(m.moving, c.moving);
    EXPECT_EQ(m.negative, c.negative);
    EXPECT_EQ(m.weightText, c.weight);
  }
}

TEST(ScaleMessage, NumbersAreReadAndWrittenTheSameWayInEveryLocale) {
  EXPECT_EQ(parseDecimal("5.500"), 5.5);
  EXPECT_EQ(parseDecimal("+6"), 6.0);
  // Spaces around the number are ignored.
  EXPECT_EQ(parseDecimal(" -0.010 "), -0.01);
  // Each input must be refused whole: a comma separator, a second point, words or an inner space.
  for (const char* bad : {"", "ERROR", "5,500", "5.5.0", "nan", "inf", "5 5"}) EXPECT_FALSE(parseDecimal(bad)) << bad;
  EXPECT_EQ(groupedNumber(1234567.891, 3), "1,234,567.891");
  EXPECT_EQ(groupedNumber(0.25, 3), "0.250");
  // A value rounding to zero at three decimals loses its minus sign.
  EXPECT_EQ(groupedNumber(-0.0001, 3), "0.000");
  // Zero decimals print no point but keep the sign and thousands commas.
  EXPECT_EQ(groupedNumber(-1500, 0), "-1,500");
  // A whole value prints with no point or trailing zeros.
  EXPECT_EQ(shortestDecimal(5000), "5000");
  EXPECT_EQ(shortestDecimal(5250.5), "5250.5");
}

}  // namespace
}  // namespace packing
