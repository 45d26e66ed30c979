// The packing stations among the forms in front of the punch screen: each enters the row the
// fixtures' stand-ins carry for it, so a punch test's stand-in goes as the station itself goes.
#include <gtest/gtest.h>

#include "tests/packing/GradingTerminal.h"
#include "tests/packing/ScoopLineTerminal.h"

namespace {

void expectRowOfItsStandIn(const std::string& name, const th::Form* form) {
  SCOPED_TRACE(name);
  EXPECT_EQ(frontForm(name), form);
  const FrontForm* entered = nullptr;
  const FrontForm* standIn = nullptr;
  for (const FrontForm& r : frontForms())
    if (r.name == name) entered = &r;
  for (const FrontForm& r : th::test::standInFrontForms())
    if (r.name == name) standIn = &r;
  ASSERT_TRUE(entered && standIn);
  EXPECT_EQ(entered->hiddenAtReset, standIn->hiddenAtReset);
  EXPECT_EQ(entered->scoopLine, standIn->scoopLine);
}

TEST(FrontForms, TheScoopLineScreensEnterTheRowsTheirStandInsCarry) {
  th::test::ScoopLineTerminal t;
  expectRowOfItsStandIn("Pack", &t.pack());
  expectRowOfItsStandIn("ScaleStatus", &t.overlay());
}

TEST(FrontForms, TheGradingStationEntersTheRowItsStandInCarries) {
  th::test::GradingTerminal t;
  TTOV& station = t.open();
  expectRowOfItsStandIn("TOV", &station);
}

}  // namespace
