// Modes Location and Partial: the paths the location rules offer, the path typed, the part of it.
#include <gtest/gtest.h>

#include <numeric>

#include "platform/ui/Render.h"
#include "punch/paint/ScreenLayout.h"
#include "tests/punch/dialog_fixture.h"
#include "tests/support/Pixels.h"

namespace th::test {
namespace {

// The range is inclusive at both ends: range(110, 119) gives the ten values 110 to 119.
std::vector<int64_t> range(int64_t from, int64_t to) {
  std::vector<int64_t> v(static_cast<size_t>(to - from + 1));
  std::iota(v.begin(), v.end(), from);
  return v;
}
// Appends b to a copy of a, so an expected list can be written as range(101, 140) + {950}.
std::vector<int64_t> operator+(std::vector<int64_t> a, const std::vector<int64_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Demo greenhouse 1 has the rows 101 to 140 and the general paths 900 and 950 every week.
TEST(DialogLocation, TheMostSpecificRuleFiltersThePathsOfThisWeek) {
  struct Case {
    const char* what;
    const char* setup;  // "" = the demo as it is
    int activity;
    // PRIORITY of the rule row the dialogue chose; in the cases, 1 is the worker's rule, 2 the
    // terminal's, 3 the terminal group's and 4 the activity's, and the worker's rule wins over the
    // terminal's.
    int64_t priority;
    // Expected in the order offeredPaths reads them from LocationPaths.
    std::vector<int64_t> paths;
  } cases[] = {
      {"the activity's own rule: paths below 850 and path 0", "", 130, 4, range(101, 140)},
      {"the terminal's rule adds its valid locations", "", 110, 2, range(101, 140) + std::vector<int64_t>{950}},
      {"the worker's rule comes first",
       "INSERT INTO KWX2.ACTIVITYLOCATIONS VALUES (0, 1001, 110, 1, '900', 0, '900', 0, 0)", 110, 1, {900}},
      {"the rule of the terminal's group", "", 150, 3, range(101, 140)},
      {"only paths of 850 and above", "", 176, 2, {900, 950}},
      {"the terminal's path range for a restricted activity",
       "UPDATE VANTRELL.LUTS SET RESPONSE = '110-119' WHERE GROUPTYPE = 6 AND LOOKUP = 101;"
       "UPDATE KWX2.ACTIVITY SET RESTRICTCLOCK = 1 WHERE ACTIVITY = 110",
       110, 2, range(110, 119) + std::vector<int64_t>{950}},
      {"another week's paths and another greenhouse are not offered",
       "UPDATE KWX2.PATHS SET GREENHOUSE = 2 WHERE PATH = 101;"
       "DELETE FROM KWX2.PATHS WHERE PATH = 102 AND FISCALYEAR * 100 + WEEKNO = (SELECT FISCALYEAR * 100 + WEEKNO"
       " FROM KWX2.PERIOD WHERE CATEGORY = 'WKS' AND STARTDATE <= CURRENT DATE AND ENDDATE >= CURRENT DATE)",
       130, 4, range(103, 140)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DialogTerminal t;
    std::string setup = c.setup;
    // Splits setup at each ';' and runs one statement per pass. find gives the end of the current
    // statement, the text after it becomes the next setup, and npos ends the loop. The
    // restricted-activity case runs its LUTS update, then its ACTIVITY update; an empty setup runs
    // nothing.
    for (size_t at; !setup.empty(); setup = at == std::string::npos ? "" : setup.substr(at + 1)) {
      at = setup.find(';');
      t.sql(setup.substr(0, at));
    }
    // Only the terminal-group case gives worker 1001 the skill for activity 150.
    if (c.activity == 150) t.allow(1001, 150);
    t.enterActivity(1001);
    t.type(std::to_string(c.activity));
    ASSERT_EQ(t.e().mode(), mode::Location);
    // The rule query is read at its current row, the rule the dialogue filtered with.
    EXPECT_EQ(t.e().LocationRules.field("PRIORITY").asInteger(), c.priority);
    EXPECT_EQ(t.offeredPaths(), c.paths);
  }
}

// An unknown path is refused with a bad tone; a cancel clears the entry and its text; a path with
// no label row is shown as "Path <n>", and a labelled path keeps its own label.
TEST(DialogLocation, APathOfTheListIsTakenWithItsLabelAndAnyOtherRefused) {
  DialogTerminal t;
  // Removes the label row of path 127, so its description falls back to the generated text.
  t.sql("DELETE FROM VANTRELL.LUTS WHERE GROUPTYPE = 94 AND LOOKUP = 127");
  t.enterActivity(1001);
  t.type("120");  // deleafing: location, then the part of the path
  ASSERT_EQ(t.e().mode(), mode::Location);
  t.type("141");
  EXPECT_EQ(t.e().LocationDescription.caption(), "Location Not Found");
  EXPECT_TRUE(t.logHas("[LOC] Location Not Found [141]"));
  t.type("5");  // the three digits stay and are looked up again
  EXPECT_EQ(t.e().Location.caption(), "141");
  // Two bad tones: one for 141, one for the repeated lookup after the extra digit.
  EXPECT_EQ(t.badTones(), 2);
  t.cancel();
  EXPECT_EQ(t.e().Location.caption(), "");
  EXPECT_EQ(t.e().LocationDescription.caption(), "");
  EXPECT_EQ(t.e().mode(), mode::Location);

  t.type("127");  // a path without a label
  EXPECT_EQ(t.e().LocationDescription.caption(), "Path 127");
  EXPECT_TRUE(t.e().LocationDescription.visible());
  EXPECT_TRUE(t.logHas("[LOC] Location Found: 127 / Path 127"));
  EXPECT_EQ(t.e().mode(), mode::Partial);
  EXPECT_TRUE(t.e().Partial.visible());
  t.e().ResetTallyhorn();

  t.enterActivity(1001);
  t.type("120");
  t.type("126");
  EXPECT_EQ(t.e().LocationDescription.caption(), "Row 126");
}

// After the location, the next step is the first that the activity's flags ask for, in the order
// Partial, Quantity, Bin, SKU; with none of these, the location ends the dialogue in a punch.
TEST(DialogLocation, TheLocationLeadsToThePartQuantityBinSkuOrThePunch) {
  struct Case {
    const char* activity;
    punch::Mode next;
  } cases[] = {{"QUERYLOCATION = 1, QUERYPARTIAL = 1, QUERYQUANTITY = 1", mode::Partial},
               {"QUERYLOCATION = 1, QUERYQUANTITY = 1, QUERYBIN = 1", mode::Quantity},
               {"QUERYLOCATION = 1, QUERYBIN = 1, QUERYSKU = 1", mode::Bin},
               {"QUERYLOCATION = 1, QUERYSKU = 1", mode::SKU},
               {"QUERYLOCATION = 1", mode::Punch}};
  DialogTerminal t;
  // One new activity per case, 331 to 335.
  int activity = 330;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.activity);
    t.addActivity(++activity, c.activity);
    t.enterActivity(1001);
    const int punches = t.punches();
    // Activity and location are typed in one run, so for the punch case atPunch holds the captions
    // the last key left.
    t.typeToPunch(std::to_string(activity) + "105");
    if (c.next == mode::Punch) {
      EXPECT_EQ(t.punches(), punches + 1);
      EXPECT_EQ(t.atPunch["Location"], "105");
      EXPECT_EQ(t.atPunch["LocationDescription"], "Row 105");
    } else {
      EXPECT_EQ(t.e().mode(), c.next);
      // modeCaption gives the text the log uses for the mode entered.
      EXPECT_TRUE(t.logHas("[LOC] >>> " + modeCaption(c.next)));
    }
    t.e().ResetTallyhorn();
  }
}

TEST(DialogPartial, OnlyTheKeysOneToFourAreAPartOfThePath) {
  DialogTerminal t;
  t.enterActivity(1001);
  t.type("110126");
  ASSERT_EQ(t.e().mode(), mode::Partial);
  const int before = t.badTones();
  // Eleven refused keys plus the shifted '2' make the twelve bad tones below, one for each key,
  // none entered.
  for (uint16_t key : {48, 53, 54, 55, 56, 57, 96, 101, 105, 45, 12}) t.typeKey(key);
  t.typeKey('2', th::ssShift);
  EXPECT_EQ(t.badTones(), before + 12);
  EXPECT_EQ(t.e().Partial.caption(), "");
  EXPECT_EQ(t.e().mode(), mode::Partial);
  t.typeKey(98);  // keypad 2
  EXPECT_EQ(t.e().Partial.caption(), "2");
  EXPECT_EQ(t.e().PartialDescription.caption(), "Half Path");
  EXPECT_EQ(t.e().mode(), mode::Quantity);  // harvest asks for a quantity next
  EXPECT_TRUE(t.logHas("MODE: Transition"));
  EXPECT_TRUE(t.e().Quantity.visible());  // typed where the part stood
  EXPECT_FALSE(t.e().Partial.visible());
}

// Parts 1 to 4 pick texts[part - 1]; each pass starts a new dialogue after the reset.
TEST(DialogPartial, EachQuarterHasItsText) {
  const char* texts[] = {"One-Quarter Path", "Half Path", "Three-Quarter Path", "Full Path"};
  DialogTerminal t;
  for (int part = 1; part <= 4; ++part) {
    t.enterActivity(1001);
    const int punches = t.punches();
    t.typeToPunch("120126" + std::to_string(part));  // deleafing: no quantity, the punch follows
    EXPECT_EQ(t.atPunch["Partial"], std::to_string(part));
    EXPECT_EQ(t.atPunch["PartialDescription"], texts[part - 1]);
    EXPECT_EQ(t.punches(), punches + 1);
    t.e().ResetTallyhorn();
  }
}

}  // namespace
}  // namespace th::test

namespace th::test {

namespace {

// The box of near-white pixels inside `area` of the screen as shown; empty when there are none.
th::Rect whiteIn(const th::Bitmap32& shown, const th::Rect& area) {
  // Starts inverted, with left at area.right and right at area.left, so the first white pixel sets
  // all four edges through min and max. With no white pixel, right stays at or below left and the
  // empty Rect is returned.
  th::Rect r{area.right, area.bottom, area.left, area.top};
  for (int y = area.top; y < area.bottom; ++y)
    for (int x = area.left; x < area.right; ++x)
      if (th::test::nearColour(shown.pixel(x, y), th::clWhite, 40)) {
        // Right and bottom are exclusive edges, hence the +1.
        r.left = std::min(r.left, x), r.top = std::min(r.top, y);
        r.right = std::max(r.right, x + 1), r.bottom = std::max(r.bottom, y + 1);
      }
  return r.right > r.left ? r : th::Rect{};
}

bool inside(const th::Rect& inner, const th::Rect& outer) {
  // True when each edge of inner lies on or within the matching edge of outer.
  return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right && inner.bottom <= outer.bottom;
}

}  // namespace

// The part of the path stands in the third header row at every panel size, its digit in the number
// cell and its text in the description cell; the quantity heads the list box of its screen; both
// in the fonts of the header numbers and descriptions, and no path of a list lies under them.
TEST(DialogPartial, ThePartAndTheQuantityAreLaidOutByThePainterAtEverySize) {
  // The cells below are given in reference coordinates that refRect scales to each W x H.
  for (auto [W, H] : {std::pair{800, 600}, std::pair{1024, 768}, std::pair{1920, 1080}}) {
    SCOPED_TRACE(std::to_string(W) + "x" + std::to_string(H));
    DialogTerminal t;
    TEmployee& e = t.e();
    e.setBounds(0, 0, W, H);
    t.enterActivity(1001);
    t.type("110126");
    ASSERT_EQ(e.mode(), mode::Partial);
    const th::Rect numberCell = punch::refRect({180, 180, 360, 270}, W, H),
                   descriptionCell = punch::refRect({360, 180, 1024, 270}, W, H);
    // Checks the list slots Label01N to Label54T (for n = 7 and 'T', "Label07T"): each visible
    // slot must start at or below the bottom of row.
    const auto noSlotOver = [&](const th::Rect& row) {
      for (int n = 1; n <= 54; ++n)
        for (const char kind : {'N', 'T'}) {
          char name[16];
          std::snprintf(name, sizeof name, "Label%02d%c", n, kind);
          const auto& slot = e.component<th::Label>(name);
          if (slot.visible()) {
            EXPECT_GE(slot.top(), row.bottom) << name;
          }
        }
    };

    t.type("2");  // Half Path, then the quantity (harvest asks for one)
    ASSERT_EQ(e.mode(), mode::Quantity);
    // Two digits show a quantity without completing the entry.
    t.type("01");
    th::Bitmap32 shown = th::renderForm(e);
    EXPECT_EQ(e.Quantity.font().size, punch::scaleFont(6, H));
    // The typed digits are found as the near-white pixels in the Quantity bounds; an empty box
    // means nothing was drawn.
    const th::Rect digits = whiteIn(shown, e.Quantity.bounds());
    EXPECT_FALSE(digits.width() == 0) << "the quantity typed shows";
    const th::Rect listBox = punch::refRect({45, 200, 979, 622}, W, H);
    // The digits must lie within the number cell's columns and the list box's rows.
    EXPECT_TRUE(inside(digits, th::Rect{numberCell.left, listBox.top, numberCell.right, listBox.bottom}));
    noSlotOver(e.Quantity.bounds());

    e.ResetTallyhorn();
    t.enterActivity(1001);
    t.type("110126");
    ASSERT_EQ(e.mode(), mode::Partial);
    // Set by hand because typing the part would move the dialogue on to Quantity and hide it.
    e.Partial.setCaption("2");  // as typed, before the quantity takes its place
    e.PartialDescription.setCaption("Half Path");
    e.PartialDescription.setVisible(true);
    // Repaints the part step with the captions just set, before the render.
    e.DrawPartialElements();
    shown = th::renderForm(e);
    EXPECT_EQ(e.PartialDescription.font().size, punch::scaleFont(4, H));
    const th::Rect part = whiteIn(shown, e.Partial.bounds()), text = whiteIn(shown, e.PartialDescription.bounds());
    EXPECT_FALSE(part.width() == 0 || text.width() == 0);
    EXPECT_TRUE(inside(part, numberCell));
    EXPECT_TRUE(inside(text, descriptionCell));
    // No visible list slot may start above the bottom of the number cell.
    noSlotOver(numberCell);
  }
}

}  // namespace th::test
