// The reference layout fitted to a panel: rounding, font table, rectangles, photograph box, slots.
#include <gtest/gtest.h>

#include <array>

#include "punch/paint/ScreenLayout.h"

using punch::roundEven;

TEST(PaintLayout, RoundsHalvesToTheEvenNeighbour) {
  EXPECT_EQ(roundEven(12.5L), 12);
  EXPECT_EQ(roundEven(13.5L), 14);
  EXPECT_EQ(roundEven(12.51L), 13);
  EXPECT_EQ(roundEven(-2.5L), -2);
  // 0.16 of 1024 is 163.84, 0.15 of 768 is 115.2: each fraction rounds on its own.
  EXPECT_EQ(punch::frac(0.16L, 1024), 164);
  EXPECT_EQ(punch::fromEnd(0.15L, 768), 653);
}

TEST(PaintLayout, FontTableByPanelHeight) {
  // ScaleFont0..6, 8, 9, then the pick-list font with minimum 3 and with minimum 4.
  struct Case {
    int height;
    std::array<int, 9> fonts;
    int list3, list4;
  } cases[] = {
      {768, {12, 14, 17, 21, 27, 32, 38, 128, 192}, 16, 16},
      {800, {12, 14, 18, 22, 29, 33, 40, 133, 200}, 17, 17},  // 800 / 64 = 12.5 gives 12
      {240, {4, 4, 5, 7, 9, 10, 12, 40, 60}, 5, 5},           // the form's smallest panel: no minimum
      {30, {3, 3, 3, 3, 4, 4, 4, 8, 8}, 3, 4},                // only here the minimums apply
  };
  const int rules[] = {0, 1, 2, 3, 4, 5, 6, 8, 9};
  for (const auto& c : cases) {
    for (size_t i = 0; i < 9; ++i)
      EXPECT_EQ(punch::scaleFont(rules[i], c.height), c.fonts[i]) << "ScaleFont" << rules[i] << " at " << c.height;
    EXPECT_EQ(punch::listFont(c.height, 3), c.list3) << c.height;
    EXPECT_EQ(punch::listFont(c.height, 4), c.list4) << c.height;
  }
  EXPECT_THROW(punch::scaleFont(7, 768), std::out_of_range);
}

TEST(PaintLayout, ReferenceRectanglesScaleEdgeByEdge) {
  const th::Rect bottomCentre{180, 642, 845, 768};
  EXPECT_EQ(punch::refRect(bottomCentre, 1024, 768), bottomCentre);
  EXPECT_EQ(punch::refRect(bottomCentre, 1280, 1024), (th::Rect{225, 856, 1056, 1024}));
}

TEST(PaintLayout, ThankYouPhotoBoxKeepsItsShape) {
  struct Case {
    int W, H;
    th::Rect box;
  } cases[] = {
      {1024, 768, {35, 269, 295, 561}},   // 260 x 292
      {1440, 900, {57, 269, 273, 561}},   // wider panel: 216 x 292
      {1280, 1024, {35, 278, 295, 551}},  // narrower panel: 260 x 273, each edge truncated
  };
  for (const auto& c : cases) EXPECT_EQ(punch::photoBox(c.W, c.H), c.box) << c.W << "x" << c.H;
}

TEST(PaintLayout, SlotGridAt1024x768) {
  using punch::PickList;
  // Activities: 18 slots a column from y 119 in steps of 27; the text 46 pixels right of the number.
  for (int n = 1; n <= 18; ++n) {
    const auto p = punch::slotPlace(PickList::Activities, n, 1024, 768);
    EXPECT_EQ(p.numberLeft, 67) << n;
    EXPECT_EQ(p.textLeft, 113) << n;
    EXPECT_EQ(p.top, 119 + 27 * (n - 1)) << n;
  }
  const auto second = punch::slotPlace(PickList::Activities, 19, 1024, 768);
  EXPECT_EQ(second.numberLeft, 338);
  EXPECT_EQ(second.top, 119);
  const auto third = punch::slotPlace(PickList::Activities, 54, 1024, 768);
  EXPECT_EQ(third.numberLeft, 676);
  EXPECT_EQ(third.top, 119 + 27 * 17);
  // The other lists break earlier and start lower.
  EXPECT_EQ(punch::slotPlace(PickList::Locations, 16, 1024, 768).numberLeft, 338);
  EXPECT_EQ(punch::slotPlace(PickList::Locations, 16, 1024, 768).top, 207);
  EXPECT_EQ(punch::slotPlace(PickList::Equipment, 13, 1024, 768).top, 296);
  EXPECT_EQ(punch::slotPlace(PickList::Checklists, 19, 1024, 768).top, 207);
}
