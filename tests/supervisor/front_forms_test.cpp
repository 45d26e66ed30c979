// The supervisor's views among the forms in front of the punch screen: each enters the row the
// fixtures' stand-ins carry for it, so a punch test's stand-in is hidden at the reset, or left, as
// the view itself is, and the view takes the slot its stand-in held.
#include <gtest/gtest.h>

#include <functional>

#include "supervisor/Attendance.h"
#include "supervisor/EmpDetail.h"
#include "supervisor/Map.h"
#include "supervisor/Media.h"
#include "supervisor/PathActivity.h"
#include "supervisor/SplitSummary.h"
#include "tests/punch/PunchTerminal.h"

using th::test::PunchTerminal;

namespace {

const FrontForm* rowNamed(const std::vector<FrontForm>& rows, const std::string& name) {
  for (const FrontForm& r : rows)
    if (r.name == name) return &r;
  return nullptr;
}

TEST(FrontForms, EveryViewEntersTheRowItsStandInCarriesAndTakesItsSlot) {
  PunchTerminal t;
  const std::vector<std::pair<const char*, std::function<th::Form*()>>> views = {
      {"Attendance", [] { return new TAttendance(); }},     {"SuperMenu", [] { return new TSuperMenu(); }},
      {"PathActivity", [] { return new TPathActivity(); }}, {"EmpDetail", [] { return new TEmpDetail(); }},
      {"Map", [] { return new TMap(); }},                   {"THMediaPlayer", [] { return new TTHMediaPlayer(); }}};
  for (const auto& [name, make] : views) {
    SCOPED_TRACE(name);
    ASSERT_NE(frontForm(name), nullptr);  // the stand-in
    th::Form* view = make();
    t.adopt(view);
    EXPECT_EQ(frontForm(name), view);
    const FrontForm* entered = rowNamed(frontForms(), name);
    const FrontForm* standIn = rowNamed(th::test::standInFrontForms(), name);
    ASSERT_TRUE(entered && standIn);
    EXPECT_EQ(entered->hiddenAtReset, standIn->hiddenAtReset);
    EXPECT_EQ(entered->scoopLine, standIn->scoopLine);
  }
}

}  // namespace
