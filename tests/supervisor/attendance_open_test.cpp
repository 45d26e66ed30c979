// Opening the boards: from the idle screen's "/" key and from the supervisor menu's commands,
// the station's first screen, and the load of each kind.
#include <gtest/gtest.h>

#include "platform/ui/Keys.h"
#include "tests/supervisor/AttendanceTerminal.h"

namespace th::test {
namespace {

TEST(AttendanceOpen, SlashOnTheIdleScreenShowsTheStationsBoard) {
  AttendanceTerminal t;
  t.openAnonymous();
  EXPECT_TRUE(t.a().visible());
  EXPECT_FALSE(t.e().visible());
  EXPECT_EQ(t.caption(t.a(), "cxLabel1"), "Harvest teams     2026-Dec-16 (Wed)");
  for (auto& r : t.boardRows()) std::cout << r << "\n";
  std::cout << t.caption(t.a(), "cxLabel2") << "\n";
  t.snapshot("board");
}

}  // namespace
}  // namespace th::test
