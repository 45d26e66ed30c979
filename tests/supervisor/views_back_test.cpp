// The way back of a view opened from the menu is read from the command the menu ran: what
// the menu's code is while the view stands does not move it.
#include <gtest/gtest.h>

#include "tests/supervisor/MapTerminal.h"
#include "tests/supervisor/ViewsTerminal.h"

namespace th::test {
namespace {

TEST(ViewsBack, AViewGoesBackByTheCommandTheMenuRanNotByMenuChoice) {
  struct Case {
    const char* code;
    const char* back;
  } cases[] = {{"211", "21"}, {"31128", "31"}, {"421001", "42"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    ViewsTerminal t;
    t.open(c.code);
    ASSERT_NE(&t.front(), &t.e());
    t.e().setMenuCode("9");
    t.typeKey(th::vk::Decimal);
    EXPECT_EQ(&t.front(), &t.e());
    EXPECT_EQ(t.code(), c.back);
  }
  MapTerminal t;
  t.openMap();
  ASSERT_TRUE(t.m().visible());
  t.e().setMenuCode("9");
  t.mapKeys(".");
  EXPECT_FALSE(t.m().visible());
  EXPECT_EQ(t.code(), "61");
}

}  // namespace
}  // namespace th::test
