// The worker detail: filled for a worker and an activity, the all-varieties pair first, the variety
// pairs loading one per tick, the pair keys coming round, the punch list, and the return keys.
#include <gtest/gtest.h>

#include "host/Host.h"
#include "platform/ui/Keys.h"
#include "platform/ui/Render.h"
#include "supervisor/EmpDetail.h"
#include "tests/supervisor/SupervisorTerminal.h"

namespace th::test {
namespace {

class DetailTerminal : public SupervisorTerminal {
 public:
  DetailTerminal() {
    auto* d = new TEmpDetail();
    adopt(d);
  }
  TEmpDetail& d() { return *empDetailForm(); }
  // The supervisor in her menu with a code of ten digits, then the view for worker 1001 at harvest.
  void open() {
    login();
    e().setMenuCode("4210011110");
    menu->keep({.code = "4210011110"});
    d().OpenFor(1001, 110);
  }
  std::vector<int> activeSeries() {
    std::vector<int> out;
    for (size_t i = 0; i < d().Chart.series().size(); ++i)
      if (d().Chart.series()[i].active) out.push_back(static_cast<int>(i));
    return out;
  }
};

TEST(WorkerDetail, ShowsTheWorkerAgainstTheSiteAndLoadsOnePairATick) {
  DetailTerminal t;
  t.open();
  TEmpDetail& d = t.d();
  ASSERT_TRUE(d.visible());
  EXPECT_EQ(t.played().back(), "GoodTone.wav");
  EXPECT_EQ(d.WorkerNumber.caption(), "1001");
  EXPECT_EQ(d.WorkerName.caption(), "Ana Lopez");
  EXPECT_EQ(d.ActivityCaption.caption(), "110 / Harvest");
  EXPECT_EQ(d.selectedPair(), TEmpDetail::kAllVarieties);
  EXPECT_EQ(t.activeSeries(), (std::vector<int>{0, 17, 18}));
  EXPECT_EQ(d.legendLabel(1).caption(), "Beefsteak tomato");
  // Each week's bar stands on its Sunday; the worker's hours per path are below a working week.
  const auto bars = d.Chart.points("Series18");
  ASSERT_FALSE(bars.empty());
  for (const auto& b : bars) {
    EXPECT_EQ(th::formatDay(b.day, "ddd"), "Sun");
    EXPECT_GT(b.y, 0);
  }
  EXPECT_FALSE(d.Chart.points("Series17").empty());
  // The punch list: each day's group row carries its hours.
  ASSERT_FALSE(d.Punches.rows().empty());
  EXPECT_NE(d.Punches.rows()[0].groupText.find("     Hours Worked:   7.75"), std::string::npos)
      << d.Punches.rows()[0].groupText;

  EXPECT_EQ(d.loadedPairs(), 0);
  EXPECT_EQ(d.legendLabel(1).font().color, th::clBlack);
  t.pass(30);
  EXPECT_EQ(d.loadedPairs(), 1);
  EXPECT_EQ(d.legendLabel(1).font().color, th::clWhite);
  EXPECT_EQ(d.legendLabel(2).font().color, th::clBlack);
  t.pass(500);
  EXPECT_EQ(d.loadedPairs(), 8);
  EXPECT_FALSE(d.PairLoader.enabled());
  EXPECT_EQ(d.legendLabel(8).font().color, th::clWhite);
  t.snapshot(d, "all-varieties");
}

TEST(WorkerDetail, NinePlusesComeRound) {
  DetailTerminal t;
  t.open();
  TEmpDetail& d = t.d();
  t.pass(500);
  t.typeKey(th::vk::Add);
  EXPECT_EQ(d.selectedPair(), 1);
  EXPECT_EQ(t.activeSeries(), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(d.legendLabel(1).width(), 80);
  EXPECT_TRUE(d.legendLabel(1).font().style & th::fsBold);
  EXPECT_EQ(d.AllVarieties.width(), 72);
  t.typeKey(th::vk::Subtract);
  EXPECT_EQ(d.selectedPair(), TEmpDetail::kAllVarieties);
  const int pairs[] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  for (int p : pairs) {
    t.typeKey(th::vk::Add);
    EXPECT_EQ(d.selectedPair(), p);
  }
  EXPECT_EQ(t.activeSeries(), (std::vector<int>{0, 17, 18}));
  // Variety 3's pair: the series 5 and 6, long cucumber on the site's line.
  for (int i = 0; i < 3; ++i) t.typeKey(th::vk::Add);
  EXPECT_EQ(t.activeSeries(), (std::vector<int>{0, 5, 6}));
  EXPECT_FALSE(d.Chart.points("Series5").empty());
  t.snapshot(d, "long-cucumber");
}

TEST(WorkerDetail, AHiddenViewLoadsNoMoreAndTheReturnKeys) {
  DetailTerminal t;
  t.open();
  TEmpDetail& d = t.d();
  t.typeKey(th::vk::Escape, th::ssAlt);  // Alt alone: nothing
  EXPECT_TRUE(d.visible());
  t.typeKey(th::vk::Escape, th::ssCtrl);
  EXPECT_FALSE(d.visible());
  EXPECT_EQ(t.code(), "421001");
  t.pass(500);
  EXPECT_EQ(d.loadedPairs(), 0);
  EXPECT_FALSE(d.PairLoader.enabled());
  for (const char* code : {"4210", ""}) {
    t.e().setMenuCode(code);
    t.menu->keep({.code = code});
    d.OpenFor(1001, 110);
    t.typeKey(th::vk::Decimal);
    EXPECT_EQ(t.code(), "");
  }
}

TEST(WorkerDetail, KeysKeepTheViewOpenAndTheListMovesByThree) {
  DetailTerminal t;
  t.open();
  TEmpDetail& d = t.d();
  // The list's data rows, in the order shown; the day rows between them are no records.
  std::vector<int> records;
  for (int i = 0; i < static_cast<int>(d.Punches.rows().size()); ++i)
    if (d.Punches.rows()[static_cast<size_t>(i)].data()) records.push_back(i);
  ASSERT_GE(records.size(), 5u);
  ASSERT_GT(records[3], records[0] + 3) << "a day row should stand among the first four records";
  const int interval = t.e().TimerInactivity.interval();
  t.pass(interval - 1000);
  t.typeKey(th::vk::Multiply);  // from the first record, which the first day's row stands for
  EXPECT_EQ(d.Punches.focusedRow(), records[3]);
  t.pass(interval - 1000);
  EXPECT_TRUE(d.visible());
  t.typeKey(th::vk::Multiply);
  EXPECT_EQ(d.Punches.focusedRow(), records[std::min<size_t>(6, records.size() - 1)]);
  t.typeKey(th::vk::Divide);
  t.typeKey(th::vk::Divide);
  t.typeKey(th::vk::Divide);
  EXPECT_EQ(d.Punches.focusedRow(), records[0]);  // stops at the first record
  t.pass(interval + 1000);
  EXPECT_FALSE(d.visible());
}

// The view takes no key for itself: the NumLock-off arrows, page and home/end keys move the list.
TEST(WorkerDetail, EveryKeyAlsoReachesThePunchList) {
  DetailTerminal t;
  t.open();
  TEmpDetail& d = t.d();
  const int last = static_cast<int>(d.Punches.rows().size()) - 1;
  ASSERT_GT(last, d.Punches.visibleRowCount());
  struct Step {
    uint16_t key;
    int row;
  };
  const int page = d.Punches.visibleRowCount();
  for (const Step& s : {Step{th::vk::Down, 1}, Step{th::vk::Down, 2}, Step{th::vk::Up, 1}, Step{th::vk::Next, 1 + page},
                        Step{th::vk::Prior, 1}, Step{th::vk::End, last}, Step{th::vk::Home, 0}}) {
    t.typeKey(s.key);
    EXPECT_EQ(d.Punches.focusedRow(), s.row) << s.key;
  }
  t.typeKey(th::vk::End);
  EXPECT_GT(d.Punches.topRow(), 0);  // the list scrolled with its focus
  EXPECT_TRUE(d.visible());
}

// A variety name wider than its legend label is written whole, not centred and cut at both ends:
// the label's edge columns show only its own colour. The selected pair's wider bold label fits too.
TEST(WorkerDetail, LongVarietyNamesShowWholeInTheLegend) {
  DetailTerminal t;
  t.open();
  TEmpDetail& d = t.d();
  t.pass(1000);  // every pair loaded: the names are white
  auto check = [&](int pair) {
    th::Label& l = d.legendLabel(pair);
    SCOPED_TRACE(l.caption());
    const th::Bitmap32 b = th::renderForm(d);
    const th::Rect r = l.formRect();
    int text = 0, atEdges = 0, top = r.bottom, bottom = r.top;
    for (int y = r.top; y < r.top + 24; ++y)  // the next label lies over its last rows
      for (int x = r.left; x < r.right; ++x) {
        const bool ink = b.pixel(x, y) != l.color();
        text += ink;
        atEdges += ink && (x < r.left + 1 || x >= r.right - 1);
        if (ink) top = std::min(top, y), bottom = std::max(bottom, y);
      }
    EXPECT_GT(text, 20);
    EXPECT_EQ(atEdges, 0);
    EXPECT_GE(bottom - top + 1, 7) << "still readable: the capitals of a 7-point face at least";
  };
  ASSERT_EQ(d.legendLabel(1).caption(), "Beefsteak tomato");
  check(1);
  t.typeKey(th::vk::Add);  // variety 1 selected: 80 wide and bold
  ASSERT_EQ(d.selectedPair(), 1);
  check(1);
  check(TEmpDetail::kAllVarieties);
}

TEST(WorkerDetail, AWorkerOrActivityWithoutARow) {
  DetailTerminal t;
  t.login();
  t.d().OpenFor(9999, 999);
  EXPECT_EQ(t.d().WorkerNumber.caption(), "");
  EXPECT_EQ(t.d().WorkerName.caption(), " ");
  EXPECT_EQ(t.d().ActivityCaption.caption(), " / ");
  EXPECT_TRUE(t.d().Chart.points("Series18").empty());
  EXPECT_TRUE(t.d().Punches.rows().empty());
}

// The menu's way in: item 44 "Worker Detail;D" takes a worker and an activity, each checked as it is
// complete; the ninth digit opens the view with its access row, and the return keys go back to 44.
TEST(WorkerDetail, TheMenuItemTakesAWorkerAndAnActivity) {
  DetailTerminal t;
  t.login();
  t.keys("449999");
  EXPECT_EQ(t.code(), "44");  // no such worker
  EXPECT_EQ(t.badTones(), 1);
  t.keys("1001");
  EXPECT_EQ(t.code(), "441001");
  EXPECT_FALSE(t.d().visible());
  t.keys("999");
  EXPECT_EQ(t.code(), "441001");  // no such activity
  EXPECT_EQ(t.badTones(), 2);
  EXPECT_TRUE(t.logHas("[SUP] Activity Not Found: [441001999]"));
  t.keys("110");
  ASSERT_TRUE(t.d().visible());
  EXPECT_EQ(t.d().WorkerName.caption(), "Ana Lopez");
  EXPECT_EQ(t.d().ActivityCaption.caption(), "110 / Harvest");
  EXPECT_EQ(t.played().back(), "GoodTone.wav");
  EXPECT_EQ(t.badTones(), 2);
  EXPECT_EQ(t.value("SELECT COUNT(*) FROM VANTRELL.MODLOG WHERE USERNAME = 'MGARCIA' AND ACTION = 'Worker Detail: #1001 / 110'"),
            "1");
  t.pass(500);
  t.snapshot(t.d(), "from-menu");
  t.typeKey(th::vk::Escape);
  EXPECT_FALSE(t.d().visible());
  EXPECT_EQ(t.code(), "44");
  EXPECT_EQ(t.valid(), "123456789");  // the worker prompt again
}

}  // namespace
}  // namespace th::test
