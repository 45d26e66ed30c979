#include <gtest/gtest.h>

#include "platform/ui/Keys.h"
#include "tests/supervisor/AttendanceTerminal.h"

namespace th::test {
namespace {

TEST(AttendanceGrids, Explore) {
  AttendanceTerminal t;
  t.e().FSubmodule100001 = 1;
  t.openFromMenu("13", akCertifications);
  t.snapshot("cert");
  t.typeKey(th::vk::Escape);
  t.openFromMenu("15", akFourWeeks);
  t.snapshot("weeks");
  t.typeKey(th::vk::Escape);
  t.openFromMenu("512", akDailySummary, "Harvest summary;X13");
  t.typeKey(th::vk::Numpad0 + 4);
  t.typeKey(th::vk::Numpad0 + 3);
  t.typeKey(th::vk::Numpad0 + 3);
  t.snapshot("daily");
  std::cout << t.caption(t.a(), "cxLabel1") << "\n";
  for (auto& l : t.dailyLog()) if (l.find("ERR")!=std::string::npos || l.find("ATTEND")!=std::string::npos) std::cout << l << "\n";
}

}  // namespace
}  // namespace th::test
