// Keys typed faster than the terminal opens its views: each goes to the screen in front when its
// turn comes, in the order typed, so a view opened by one key takes the keys typed behind it, and a
// view left before its load came paints nothing.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/ui/Keys.h"
#include "supervisor/Attendance.h"
#include "supervisor/EmpDetail.h"
#include "supervisor/PathActivity.h"
#include "supervisor/SplitSummary.h"
#include "tests/supervisor/SupervisorTerminal.h"

namespace th::test {
namespace {

class BurstTerminal : public SupervisorTerminal {
 public:
  BurstTerminal() {
    for (th::Form* view : std::initializer_list<th::Form*>{new TAttendance(), new TSuperMenu(), new TPathActivity(),
                                                            new TEmpDetail()})
      adopt(view);
    login();
    pass(1000);
  }
  // Digits as main-row keys, "." the keypad's point.
  static std::vector<uint16_t> keysOf(const std::string& ks) {
    std::vector<uint16_t> out;
    for (char c : ks) out.push_back(c == '.' ? th::vk::Decimal : static_cast<uint16_t>(th::vk::digit(c - '0')));
    return out;
  }
  // Each pass of the loop costs the terminal 40 ms, as a repaint of the menu and a row written do
  // on a loaded terminal: keys typed 30 to 40 ms apart come while the key before is handled.
  void burst(const std::string& ks, int gapMs) { typeAtPace(keysOf(ks), gapMs, 40); }
  int goodTones() const {
    const std::vector<std::string> p = played();
    return static_cast<int>(std::count(p.begin(), p.end(), "GoodTone.wav"));
  }
  // What the menu went through: each way back from a view, and each code it cancelled.
  std::vector<std::string> menuSteps() const {
    std::vector<std::string> out;
    for (const std::string& l : dailyLog())
      for (const char* tag : {"[SUP] Returned From View: ", "[SUP] Supervisor Functions Cancelled"})
        if (size_t at = l.find(tag); at != std::string::npos) out.push_back(l.substr(at));
    return out;
  }
  // No view shows: the menu is in front with its code.
  void expectMenuInFront(const std::string& code) {
    EXPECT_EQ(&front(), &e());
    EXPECT_EQ(e().mode(), mode::Supervisor);
    EXPECT_EQ(this->code(), code);
    for (th::Form* view : {Attendance, SuperMenu, PathActivity, EmpDetail}) EXPECT_FALSE(view->visible()) << view->name();
  }
};

// What the keys do typed one by one, each after the screen has settled.
struct Settled {
  std::vector<std::string> steps;
  int tones;
};
Settled typedSlowly(const std::string& keys) {
  BurstTerminal t;
  const int tones = t.goodTones();
  t.burst(keys, 3000);
  return {t.menuSteps(), t.goodTones() - tones};
}

TEST(KeyTurns, KeysTypedWhileAViewOpensGoToThatViewAndThenToTheMenu) {
  struct Case {
    const char* opening;  // typed from the empty menu
    const char* after;    // typed behind it
    const char* code;     // the menu's code at the end
    const char* next;     // the next key, the menu's
  } cases[] = {{"13", "..", "", "2"}, {"441001110", "...", "", "2"}, {"511", "...", "", "2"}, {"511", "..", "5", "1"}};
  for (const Case& c : cases) {
    const std::string keys = std::string(c.opening) + c.after;
    const Settled settled = typedSlowly(keys);
    ASSERT_EQ(settled.tones, 1);
    for (int gap : {30, 40, 100, 300}) {
      SCOPED_TRACE(keys + " " + std::to_string(gap) + " ms apart");
      BurstTerminal t;
      const int tones = t.goodTones();
      t.burst(keys, gap);
      t.expectMenuInFront(c.code);
      EXPECT_EQ(t.goodTones() - tones, 1) << "the view opened once";
      EXPECT_EQ(t.menuSteps(), settled.steps);
      if (gap < 250) {
        EXPECT_EQ(t.logCount("[ATTENDANCE] FormShow Started"), 0) << "a board left before its load";
      }
      // The next key is the menu's.
      t.keys(c.next);
      EXPECT_EQ(t.code(), std::string(c.code) + c.next);
    }
  }
}

// A supervisor flicking in and out of a view, and of ten views in a row: every opening typed opens,
// and each way back lands on its own level.
TEST(KeyTurns, FlickingInAndOutOfViewsOpensEachTimeAndEndsOnTheMenu) {
  struct View {
    const char* code;
    const char* back;  // the code its way back leaves
  };
  const View views[] = {{"11", "1"}, {"12", "1"},  {"13", "1"},     {"14", "1"},       {"15", "1"},
                        {"16", "1"}, {"211", "21"}, {"31128", "31"}, {"421001", "42"}, {"511", "51"}};
  // Into the view and out, four times more, then back to the empty menu.
  auto flicks = [](const View& v) {
    const std::string code = v.code, back = v.back, again = code.substr(back.size());
    std::string typed = code + ".";
    for (int i = 0; i < 4; ++i) typed += again + ".";
    return typed + std::string(back.size(), '.');
  };
  std::string tenViews;
  for (const View& v : views) tenViews += flicks(v);
  for (const std::string& keys : {std::string("13.3.3.3.3."), tenViews}) {
    const int openings = keys == tenViews ? 5 * 10 : 5;
    const Settled settled = typedSlowly(keys);
    ASSERT_EQ(settled.tones, openings);
    for (int gap : {30, 40}) {
      SCOPED_TRACE(keys.substr(0, 12) + " " + std::to_string(gap) + " ms apart");
      BurstTerminal t;
      const int tones = t.goodTones();
      t.burst(keys, gap);
      t.expectMenuInFront(keys == tenViews ? "" : "1");
      EXPECT_EQ(t.goodTones() - tones, openings);
      EXPECT_EQ(t.menuSteps(), settled.steps);
      EXPECT_FALSE(t.logHas("Worker Number Entry Cancelled"));
      EXPECT_EQ(t.logCount("[ATTENDANCE] FormShow Started"), 0);
    }
  }
}

}  // namespace
}  // namespace th::test
