// The activity map: its rows read, the demo map opened from the menu, painted, worked with the keypad,
// and a punch's path corrected.
#include <gtest/gtest.h>

#include "platform/sys/Text.h"
#include "platform/ui/Keys.h"
#include "platform/ui/Render.h"
#include "tests/supervisor/MapTerminal.h"

namespace th::test {
namespace {

TEST(MapRows, CommaTextSplitsOnCommasAndBlanksOutsideQuotes) {
  struct Case {
    const char* text;
    std::vector<std::string> fields;
  } cases[] = {
      {"1,2,3", {"1", "2", "3"}},
      {"1, 2 ,3", {"1", "2", "3"}},
      {"Path 12", {"Path", "12"}},
      {"\"Path 12\",2", {"Path 12", "2"}},
      {"\"a, b\" c", {"a, b", "c"}},
      {"\"say \"\"hi\"\"\"", {"say \"hi\""}},
      {"1,,3", {"1", "", "3"}},
      {"1,", {"1", ""}},
      {"", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(th::text::splitCommaText(c.text), c.fields) << c.text;
}

TEST(MapRows, RowKindsAndNeighbourRules) {
  struct Steps {
    int left, right, up, down, bayLeft, bayRight;
    bool operator==(const Steps&) const = default;
  };
  auto steps = [](const TMapElement& e) {
    return Steps{e.StepLeft, e.StepRight, e.StepUp, e.StepDown, e.BayStepLeft, e.BayStepRight};
  };
  struct Case {
    const char* row;
    int kind;
    Steps steps;
  } cases[] = {
      {"1,10,20,16,100,0,GH01,PH12,111,\"Row 111\",2", mkPath, {-1, 1, 0, 0, -10, 10}},
      {"1,10,20,16,100,1,GH01,PH12,111,\"Row 111\",2", mkPath, {-2, 2, 1, 0, -10, 10}},
      {"1,10,20,16,100,2,GH01,PH12,111,\"Row 111\",2", mkPath, {-2, 2, 0, -1, -10, 10}},
      {"1,10,20,16,100,3,GH01,PH12,111,\"Row 111\",2", mkPath, {-2, 2, -1, 0, -10, 10}},
      {"1,10,20,16,100,4,GH01,PH12,111,\"Row 111\",2", mkPath, {-2, 2, 0, 1, -10, 10}},
      {"1,10,20,16,100,5,GH01,PH12,111,\"Row 111\",2,-3,3,7,-7,-5,5", mkPath, {-3, 3, 7, -7, -5, 5}},
      {"1,10,20,16,100,9,GH01,PH12,111,\"Row 111\",2", mkPath, {0, 0, 0, 0, 0, 0}},
      {"3,10,20,300,22,GH01,PH12,111,Growing", mkHouseRight, {}},
      {"4,10,20,300,22,GH01,PH12,111,Growing", mkHouseLeft, {}},
      {"2,10,20,16,100", mkEmpty, {}},
      {"0", mkEmpty, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.row);
    TMapElement e;
    EXPECT_TRUE(readMapRow(c.row, e));
    EXPECT_EQ(e.Kind, c.kind);
    EXPECT_EQ(steps(e), c.steps);
    if (c.kind == mkEmpty) continue;
    EXPECT_EQ((std::vector<int>{e.Left, e.Top, e.Greenhouse, e.Phase, e.Path}), (std::vector<int>{10, 20, 1, 12, 111}));
    EXPECT_EQ(e.Bottom, c.kind == mkPath ? 119 : 41);
  }
  // A caption with a blank outside quotes splits: the caption is "Path", the label mode 12.
  TMapElement split;
  EXPECT_TRUE(readMapRow("1,10,20,16,100,0,GH01,PH12,111,Path 12", split));
  EXPECT_EQ(split.Caption, "Path");
  EXPECT_EQ(split.LabelMode, 12);
  TMapElement bad;
  EXPECT_FALSE(readMapRow("1,10,20,16,high,0,GH01,PH12,111,\"Row 111\",2", bad));
  EXPECT_FALSE(readMapRow("1,10,20,16,100,5,GH01,PH12,111,\"Row 111\",2,-1,1", bad));
}

TEST(MapRows, HeaderListsAreParsedNumbers) {
  struct Case {
    const char* response;
    bool phases;
    std::vector<std::int64_t> list;
  } cases[] = {
      {"North;P21,22", true, {21, 22}},
      {"North;G1", false, {1}},
      {"North;5", false, {5}},
      {"North;P21,1) OR (1=1", true, {21}},
  };
  for (const auto& c : cases) {
    const MapHeader h = parseMapHeader(c.response);
    EXPECT_EQ(h.name, "North");
    EXPECT_EQ(h.phases, c.phases) << c.response;
    EXPECT_EQ(h.list, c.list) << c.response;
  }
}

TEST(MapPaint, GradientFillSteps) {
  const th::Argb navy = th::clNavy, sky = SkyBlue;
  Bitmap32 b(40, 40, th::clBlack);
  // Bottom to top over 64 rows of 32 colours: sky blue at the top, navy at the bottom, 2 rows a band.
  Bitmap32 tall(4, 64, th::clBlack);
  GradientFillRect(tall, th::Rect{0, 0, 4, 64}, navy, sky, 1, 32);
  EXPECT_EQ(tall.pixel(0, 0), sky);
  EXPECT_EQ(tall.pixel(3, 1), sky);
  EXPECT_EQ(tall.pixel(0, 63), navy);
  EXPECT_NE(tall.pixel(0, 2), sky);
  // Top to bottom in 3 bands of 3 rows with one row over, which takes the last band's colour.
  GradientFillRect(b, th::Rect{0, 0, 2, 10}, th::argb(0, 0, 0), th::argb(200, 100, 0), 0, 3);
  EXPECT_EQ(b.pixel(0, 0), th::argb(0, 0, 0));
  EXPECT_EQ(b.pixel(0, 3), th::argb(100, 50, 0));
  EXPECT_EQ(b.pixel(0, 8), th::argb(200, 100, 0));
  EXPECT_EQ(b.pixel(0, 9), th::argb(200, 100, 0));
  // Right to left: the end colour at the left.
  GradientFillRect(b, th::Rect{10, 0, 20, 2}, th::clRed, th::clBlue, 3, 2);
  EXPECT_EQ(b.pixel(10, 0), th::clBlue);
  EXPECT_EQ(b.pixel(19, 0), th::clRed);
  // One colour fills with the start colour; an empty rectangle draws nothing.
  GradientFillRect(b, th::Rect{0, 20, 5, 25}, th::clLime, th::clRed, 0, 1);
  EXPECT_EQ(b.pixel(4, 24), th::clLime);
  GradientFillRect(b, th::Rect{30, 30, 30, 35}, th::clLime, th::clRed, 0, 8);
  EXPECT_EQ(b.pixel(30, 30), th::clBlack);
}

TEST(MapOpen, TheDemoSupervisorOpensTheMapAndMovesOverThePaths) {
  MapTerminal t;
  t.openMap();
  ASSERT_TRUE(t.m().visible());
  EXPECT_EQ(t.m().Title.caption(), "Activity Map: North Range - Hours");
  EXPECT_EQ(t.m().PeriodCaption.caption(), "2026-Dec-16 (Wed)");
  EXPECT_EQ(t.m().WorkerCaption.caption(), "Worker not specified");
  EXPECT_EQ(t.m().ActivityCaption.caption(), "Activity not specified");
  EXPECT_TRUE(t.m().EditPathHelp.visible());
  EXPECT_EQ(t.e().txtStatus.tag(), 1);
  EXPECT_TRUE(t.logHas("/Activity Map: North Range - Hours - 000 - 0000/"));
  // 30 paths: the cursor starts on the 16th, the first row of the harvest house.
  EXPECT_EQ(t.m().pathCount(), 30);
  EXPECT_EQ(t.cursorPath(), 126);
  EXPECT_EQ(t.m().MapElements[1].VarietyName, "Red pepper");
  // Today's punches are not processed yet; yesterday shows hours and punches.
  EXPECT_EQ(t.m().MapElements[mapslot::GreenhouseMax].Hours, 0);
  t.mapKeys("-");
  EXPECT_EQ(t.m().PeriodCaption.caption(), "2026-Dec-15 (Tue)");
  EXPECT_GT(t.m().MapElements[mapslot::GreenhouseMax].Hours, 0);
  EXPECT_GT(t.m().Punches.rows().size(), 0u);
  EXPECT_EQ(t.m().PathCaption.caption(), "Row 126");
  EXPECT_EQ(t.m().PathArea.caption(), "412.50 m2");

  struct Step {
    const char* keys;
    int path;
  } steps[] = {{"6", 127}, {"8", 112}, {"4", 111}, {"4", 111}, {"2", 126}, {"5", 126}, {"6", 131},
               {"6", 136}, {"6", 136}, {"5", 136}, {"7", 111}, {"1", 140}, {"0", 126}};
  for (const auto& s : steps) {
    t.mapKeys(s.keys);
    EXPECT_EQ(t.cursorPath(), s.path) << s.keys;
  }
  EXPECT_EQ(t.m().MoveMode.caption(), "Path");
  t.snapshot("map");

  // The help panel: any key hides it.
  t.typeKey(th::vk::Multiply);
  EXPECT_TRUE(t.m().HelpPanel.visible());
  t.mapKeys("6");
  EXPECT_FALSE(t.m().HelpPanel.visible());
  EXPECT_EQ(t.cursorPath(), 126);
  // Escape does nothing; the point goes back to the menu's tier.
  t.typeKey(th::vk::Escape);
  EXPECT_TRUE(t.m().visible());
  t.mapKeys(".");
  EXPECT_FALSE(t.m().visible());
  EXPECT_EQ(t.code(), "61");
}

TEST(MapOpen, WeeksStepAndStopAtTheNewest) {
  MapTerminal t;
  t.openMap();
  t.mapKeys("/");
  EXPECT_EQ(t.m().PeriodCaption.caption(), "FY26 Week 51");
  EXPECT_TRUE(t.m().weekView());
  t.mapKeys("+");
  EXPECT_EQ(t.m().PeriodCaption.caption(), "FY26 Week 51");
  t.mapKeys("-");
  EXPECT_EQ(t.m().PeriodCaption.caption(), "FY26 Week 50");
  EXPECT_GT(t.m().MapElements[mapslot::GreenhouseMax].Hours, 0);
  t.mapKeys("/");
  EXPECT_EQ(t.m().PeriodCaption.caption(), "2026-Dec-06 (Sun)");
  // Days go on past today.
  for (int i = 0; i < 12; ++i) t.mapKeys("+");
  EXPECT_EQ(t.m().PeriodCaption.caption(), "2026-Dec-18 (Fri)");
  // A second opening keeps the period.
  t.mapKeys(".");
  t.keys("1");
  t.keys("001");
  EXPECT_EQ(t.m().PeriodCaption.caption(), "2026-Dec-18 (Fri)");
  // The first opening after a new login starts at today.
  t.mapKeys(".");
  t.keys("<<<");
  t.pass(1000);
  t.openMap();
  ASSERT_TRUE(t.m().visible());
  EXPECT_EQ(t.m().PeriodCaption.caption(), "2026-Dec-16 (Wed)");
}

// The week view is the view chosen, whatever the site calls its weeks: a week named in the
// workers' language steps as a week and goes back to its first day.
TEST(MapOpen, AWeekNamedOtherwiseIsStillAWeek) {
  MapTerminal t;
  t.sql("UPDATE KWX2.PERIOD SET NAME = 'Semana 51' WHERE CATEGORY = 'WKS' AND WEEKNO = 51");
  t.sql("UPDATE KWX2.PERIOD SET NAME = 'Semana 50' WHERE CATEGORY = 'WKS' AND WEEKNO = 50");
  t.openMap();
  t.mapKeys("/");
  EXPECT_EQ(t.m().PeriodCaption.caption(), "Semana 51");
  EXPECT_TRUE(t.m().weekView());
  t.mapKeys("-");
  EXPECT_EQ(t.m().PeriodCaption.caption(), "Semana 50");
  t.mapKeys("/");
  EXPECT_EQ(t.m().PeriodCaption.caption(), "2026-Dec-06 (Sun)");
  EXPECT_FALSE(t.m().weekView());
}

// Without a week begun in the calendar the days still step; the week view and the week steps are
// refused with the bad tone and a log line, and the day stays on show.
TEST(MapOpen, WithoutWeekRowsTheDaysStepAndTheWeekViewIsRefused) {
  MapTerminal t;
  t.sql("DELETE FROM KWX2.PERIOD WHERE CATEGORY = 'WKS'");
  t.openMap();
  ASSERT_TRUE(t.m().visible());
  t.mapKeys("+");
  EXPECT_EQ(t.m().PeriodCaption.caption(), "2026-Dec-17 (Thu)");
  t.mapKeys("-");
  t.mapKeys("-");
  EXPECT_EQ(t.m().PeriodCaption.caption(), "2026-Dec-15 (Tue)");
  EXPECT_GT(t.m().MapElements[mapslot::GreenhouseMax].Hours, 0);  // yesterday's work, loaded
  const size_t tones = t.played().size();
  t.mapKeys("/");
  EXPECT_EQ(t.m().PeriodCaption.caption(), "2026-Dec-15 (Tue)");
  EXPECT_FALSE(t.m().weekView());
  ASSERT_EQ(t.played().size(), tones + 1);
  EXPECT_EQ(t.played().back(), "BadTone.wav");
  EXPECT_EQ(t.logCount("[MAP] No Week Rows"), 1);
}

// Areas and counts keep five significant digits, written with the decimals they ask for.
TEST(MapPaint, FiveSignificantDigits) {
  struct Case {
    double v;
    int decimals;
    const char* shown;
  };
  for (const Case& c : {Case{1234.56, 2, "1,234.60"}, Case{412.5, 2, "412.50"}, Case{12.3449, 2, "12.34"},
                        Case{123456, 0, "123,460"}, Case{99.995, 0, "100"}, Case{0.5, 2, "0.50"}, Case{-1234.56, 2, "-1,234.60"},
                        Case{0, 2, "0.00"}}) {
    EXPECT_EQ(mapNumber(c.v, c.decimals), c.shown) << c.v;
  }
  // On the map: the cursor path's area.
  MapTerminal t;
  t.sql("UPDATE KWX2.PATHS SET AREA = 1234.56 WHERE PATH = 126");
  t.openMap();
  ASSERT_EQ(t.cursorPath(), 126);
  EXPECT_EQ(t.m().PathArea.caption(), "1,234.60 m2");
}

TEST(MapOpen, NamedWorkerAndActivityAndOtherMeasures) {
  MapTerminal t;
  t.openMap("11", "110", "1001", '4');
  ASSERT_TRUE(t.m().visible());
  EXPECT_EQ(t.m().Title.caption(), "Activity Map: North Range - $/m2");
  EXPECT_EQ(t.m().FActivity, 110);
  EXPECT_EQ(t.m().FWorker, 1001);
  EXPECT_EQ(t.m().PathHours.lines()[TMap::PathHours_Activity], "(KWX2.WORKDATA.ACTIVITY=110)");
  EXPECT_EQ(t.m().PathHours.lines()[TMap::PathHours_Worker], "1001");
  EXPECT_TRUE(t.logHas("/Activity Map: North Range - $/m2 - 110 - 1001/"));
}

// A variety's average is the mean hours of its paths worked in the period shown, over the activity the
// map was opened for: with one path of the variety worked tomorrow, the average is that path's hours.
TEST(MapLoad, VarietyAveragesFollowTheActivityAndTheDayShown) {
  struct Case {
    const char* activity;
    double hours;
  } cases[] = {{"0", 4.0}, {"110", 3.0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.activity);
    MapTerminal t;
    t.openMap("11", c.activity, "1001");
    ASSERT_TRUE(t.m().visible());
    const TMapElement path = t.cursor();
    ASSERT_EQ(path.Greenhouse, 1);
    ASSERT_GT(path.Variety, 0);
    t.addWork(1001, "2026-12-17 08:00:00", path.Phase, path.Path, 7200);
    t.addWork(1002, "2026-12-17 08:00:00", path.Phase, path.Path, 3600);
    t.addWork(1001, "2026-12-17 11:00:00", path.Phase, path.Path, 3600, 120);
    const auto average = [&] {
      return t.m().MapElements[static_cast<size_t>(mapslot::GreenhouseAverage + path.Variety)].Hours;
    };
    EXPECT_EQ(average(), 0) << "nothing of tomorrow's is shown today";
    t.mapKeys("+");
    ASSERT_EQ(t.m().PeriodCaption.caption(), "2026-Dec-17 (Thu)");
    EXPECT_DOUBLE_EQ(t.cursor().Hours, c.hours);
    EXPECT_DOUBLE_EQ(average(), c.hours);
    t.mapKeys("-");
    EXPECT_EQ(t.m().PeriodCaption.caption(), "2026-Dec-16 (Wed)");
    EXPECT_EQ(average(), 0);
  }
}

TEST(MapOpen, AMissingHeaderIsRefused) {
  MapTerminal t;
  t.sql("DELETE FROM KWX2.LUTS WHERE GROUPTYPE = 100 AND LOOKUP = 1");
  t.openMap();
  EXPECT_FALSE(t.m().visible());
  EXPECT_EQ(t.badTones(), 1);
  EXPECT_EQ(t.code(), "611");
  EXPECT_TRUE(t.logHas("Map Header Not Found"));
}

// ---- test maps

TEST(MapLoad, BadRowsBecomeEmptySlotsAndRowsPastTheArrayAreLeftOut) {
  MapTerminal t;
  std::vector<std::string> rows = {"1,10,50,16,100,0,GH01,PH12,111,\"Row 111\",2",
                                   "1,40,50,16,high,0,GH01,PH12,112,\"Row 112\",2",
                                   "1,70,50,16,100,0,GH01,PH12,113,\"Row 113\",2"};
  t.addMap(2, "Test;P12", rows, '2');
  // 1001 rows: the last two do not fit.
  t.sql("INSERT INTO KWX2.LUTS (GROUPTYPE, LOOKUP, SORTORDER, RESPONSE) WITH RECURSIVE N(K) AS (SELECT 1004 FROM "
        "SYSIBM.SYSDUMMY1 UNION ALL SELECT K + 1 FROM N WHERE K < 2001) SELECT 100, K, 2, '0' FROM N");
  t.sql("INSERT INTO KWX2.LUTS (GROUPTYPE, LOOKUP, SORTORDER, RESPONSE) VALUES "
        "(100, 2002, 2, '1,100,50,16,100,0,GH01,PH12,114,\"Row 114\",2')");
  t.addWork(1001, "2026-12-16 07:00:00", 12, 111, 3600);
  t.openMap("12");
  ASSERT_TRUE(t.m().visible());
  EXPECT_TRUE(t.logHas("Map Data Error: L=1002, R=1,40,50,16,high,0,GH01,PH12,112,\"Row 112\",2, I=2"));
  EXPECT_EQ(t.m().MapElements[2].Kind, mkEmpty);
  EXPECT_EQ(t.m().pathCount(), 2);
  EXPECT_TRUE(t.logHas("Map Element Left Out: L=2002"));
  EXPECT_DOUBLE_EQ(t.m().MapElements[mapslot::GreenhouseMax].Hours, 1.0);
  EXPECT_DOUBLE_EQ(t.m().MapElements[mapslot::MapMax].Hours, 1.0);
  // The cursor steps over the empty slot only where the offsets say so.
  EXPECT_EQ(t.cursorPath(), 113);
  t.mapKeys("4");
  EXPECT_EQ(t.cursorPath(), 113);
}

// A number too big for its field is a data error like any other unreadable field, not an end of the view.
TEST(MapLoad, NumbersBeyondTheirRangeAreMapDataErrors) {
  MapTerminal t;
  const std::vector<std::string> rows = {
      "1,9999999999,50,16,100,0,GH01,PH12,111,\"Row 111\",2",
      "1,40,50,16,2147483648,0,GH01,PH12,112,\"Row 112\",2",
      "1,70,50,16,100,5,GH01,PH12,113,\"Row 113\",2,-1,1,0,0,-10,99999999999999999999",
      "3,2000000000,50,2000000000,22,GH01,PH12,111,Growing",
      "1,100,50,16,100,0,GH01,PH12,114,\"Row 114\",2"};
  t.addMap(2, "Test;P12", rows, '2');
  t.openMap("12");
  ASSERT_TRUE(t.m().visible());
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_TRUE(t.logHas("Map Data Error: L=" + std::to_string(1001 + i) + ", R=" + rows[i] + ", I=" +
                         std::to_string(i + 1)))
        << rows[i];
    EXPECT_EQ(t.m().MapElements[i + 1].Kind, mkEmpty) << rows[i];
  }
  EXPECT_EQ(t.m().pathCount(), 1);
  EXPECT_EQ(t.cursorPath(), 114);
  EXPECT_FALSE(t.logHas("out_of_range"));
}

// A row of a megabyte is logged cut, with its length.
TEST(MapLoad, AMegabyteRowIsLoggedCut) {
  MapTerminal t;
  const std::string row = "1,10,50,16,high," + std::string(1 << 20, 'x');
  t.addMap(2, "Test;P12", {row}, '2');
  t.openMap("12");
  ASSERT_TRUE(t.m().visible());
  EXPECT_TRUE(t.logHas("Map Data Error: L=1001, R=" + row.substr(0, 200) + "... (" + std::to_string(row.size()) +
                       " characters), I=1"));
}

TEST(MapPaint, BarsTicksAndTheCursorFrame) {
  MapTerminal t;
  t.addMap(2, "Test;P12",
           {"1,100,50,16,100,0,GH01,PH12,111,\"Row 111\",2", "1,200,50,16,100,0,GH01,PH12,112,\"Row 112\",2"}, '2');
  // Path 111: seven workers, an hour each (the maximum); path 112: one worker, no time.
  for (int w = 1001; w <= 1007; ++w) t.addWork(w, "2026-12-16 07:00:00", 12, 111, 3600);
  t.addWork(1008, "2026-12-16 07:00:00", 12, 112, 0);
  t.openMap("12");
  ASSERT_TRUE(t.m().visible());
  const TMapElement& full = t.m().MapElements[1];
  const TMapElement& none = t.m().MapElements[2];
  EXPECT_EQ(full.Workers, 7);
  EXPECT_EQ(none.Workers, 1);
  EXPECT_EQ(t.cursorPath(), 112);  // 2 paths: the second
  const Bitmap32& b = t.m().FBuffer;
  // The full bar: sky blue under the top, navy at the bottom; six ticks at most.
  EXPECT_EQ(b.pixel(full.Left + 1, full.Top + 2), SkyBlue);
  EXPECT_EQ(b.pixel(full.Left + 1, full.Bottom - 2), th::clNavy);
  for (int t0 : {10, 13, 16, 19, 22, 25}) EXPECT_EQ(b.pixel(full.Left + 2, full.Top + t0), th::clWhite) << t0;
  EXPECT_NE(b.pixel(full.Left + 2, full.Top + 28), th::clWhite);
  // No time, no bar; one worker, one tick. The cursor path is framed white 8 pixels above its top.
  EXPECT_EQ(b.pixel(none.Left + 2, none.Bottom - 2), none.BackColour);
  EXPECT_EQ(b.pixel(none.Left + 2, none.Top + 10), th::clWhite);
  EXPECT_EQ(b.pixel(none.Left + 2, none.Top + 13), none.BackColour);
  EXPECT_EQ(b.pixel(none.Left, none.Top - 8), th::clWhite);
  EXPECT_EQ(b.pixel(full.Left, full.Top - 8), th::clBlack);
}

// Elements that are empty or lie partly or wholly outside the map's picture draw what shows of them.
TEST(MapPaint, ElementsEmptyOrOffThePictureDrawWhatShows) {
  MapTerminal t;
  t.addMap(2, "Test;P12",
           {"1,100,50,0,100,0,GH01,PH12,111,\"No Width\",2", "1,200,50,2,100,0,GH01,PH12,112,\"Two Wide\",2",
            "1,1100,50,16,100,0,GH01,PH12,113,\"Right Of It\",2", "1,-60,50,16,100,0,GH01,PH12,114,\"Left Of It\",2",
            "1,300,520,16,100,0,GH01,PH12,115,\"Over The Bottom\",2", "3,800,300,100,22,GH01,PH12,111,Growing",
            "4,100,400,100,22,GH01,PH12,111,Growing"},
           '2');
  for (int path = 111; path <= 115; ++path) t.addWork(1001, "2026-12-16 07:00:00", 12, path, 3600);
  t.openMap("12");
  ASSERT_TRUE(t.m().visible());
  for (const char* keys : {"7", "6", "6", "6", "6", "1"}) t.mapKeys(keys);  // the cursor over every path
  EXPECT_TRUE(t.m().visible());
  const Bitmap32& b = t.m().FBuffer;
  const TMapElement& right = t.m().MapElements[6];
  ASSERT_EQ(right.Kind, mkHouseRight);
  // Panel A of the box at x 800 still stands inside the picture, with its text.
  EXPECT_EQ(b.pixel(right.Right + 1, right.Top), right.ForeColour);
  EXPECT_EQ(b.pixel(right.Right + 2, right.Top + 1), right.BackColour);
  const TMapElement& bottom = t.m().MapElements[5];
  EXPECT_EQ(b.pixel(bottom.Left, bottom.Top), bottom.ForeColour);
  const Bitmap32 screen = renderForm(t.m());
  EXPECT_EQ(screen.width(), t.m().width());
}

TEST(MapKeys, OnePathAndNoPath) {
  MapTerminal t;
  t.addMap(2, "Test;P12", {"3,10,10,300,22,GH01,PH12,111,Growing", "1,100,50,16,100,0,GH01,PH12,111,\"Row 111\",2"},
           '2');
  t.addMap(3, "Empty;P12", {}, '3');
  t.openMap("12");
  EXPECT_EQ(t.cursorPath(), 111);
  for (const char* k : {"0", "7", "1", "4", "6", "8", "2"}) {
    t.mapKeys(k);
    EXPECT_EQ(t.cursorPath(), 111) << k;
  }
  t.mapKeys(".");
  t.keys("3001");
  ASSERT_TRUE(t.m().visible());
  EXPECT_EQ(t.m().pathCount(), 0);
  for (const char* k : {"0", "7", "1", "4", "6", "E"}) t.mapKeys(k);
  EXPECT_TRUE(t.m().visible());
  EXPECT_EQ(t.badTones(), 0);
}

// ---- the path correction

struct Correction : ::testing::Test {
  MapTerminal t;
  // Worker 2001 on path 111 twice and on 112 once in greenhouse 1, and on path 111 in greenhouse 2.
  void SetUp() override {
    addWorker(t, {.number = 2001});
    t.addMap(2, "Test;P12",
             {"1,100,50,16,100,0,GH01,PH12,111,\"Row 111\",2", "1,200,50,16,100,0,GH01,PH12,112,\"Row 112\",2"}, '2');
  }
  void work(const std::string& day) {
    t.addWork(2001, day + " 07:00:00", 12, 111, 3600);
    t.addWork(2001, day + " 09:00:00", 12, 111, 3600);
    t.addWork(2001, day + " 11:00:00", 12, 112, 3600);
    t.sql("INSERT INTO KWX2.WORKDATA (EMPLOYEE, STARTING, STARTDATE, DURATION_SECS, ACTIVITY, GREENHOUSE, PHASE, PATH, "
          "TIMETYPE, MODIFIER) VALUES (2001, '" + day + " 08:00:00', '" + day + "', 3600, 110, 2, 12, 111, 1, 'PROCESS')");
  }
  // Opens the test map on path 111 of `daysBack` days ago, the first punch focused (the latest).
  void openOn(int daysBack) {
    t.openMap("12");
    t.mapKeys("7");
    for (int i = 0; i < daysBack; ++i) t.mapKeys("-");
  }
  std::vector<std::vector<std::string>> paths() {
    return t.rows("SELECT GREENHOUSE, TIME(STARTING), PATH, COALESCE(MODIFIER, '') FROM KWX2.WORKDATA WHERE EMPLOYEE = 2001 "
                  "ORDER BY GREENHOUSE, STARTING, PATH");
  }
};

TEST_F(Correction, ChangesTheFocusedPunchOnly) {
  work("2026-12-13");
  openOn(3);
  ASSERT_EQ(t.m().Punches.rows().size(), 3u);
  t.mapKeys("33");  // the earliest punch: 09:00, 08:00 (greenhouse 2), 07:00
  t.mapKeys("E");
  ASSERT_TRUE(t.m().CorrectionPanel.visible());
  EXPECT_EQ(t.m().CorrectionOldPath.caption(), "111");
  EXPECT_EQ(t.m().CorrectionWorker.caption(), "Test Worker2001");
  t.mapKeys("127");
  EXPECT_FALSE(t.m().CorrectionPanel.visible());
  EXPECT_EQ(paths(), (std::vector<std::vector<std::string>>{{"1", "07:00:00", "127", "MGARCIA"},
                                                            {"1", "09:00:00", "111", "PROCESS"},
                                                            {"1", "11:00:00", "112", "PROCESS"},
                                                            {"2", "08:00:00", "111", "PROCESS"}}));
  EXPECT_TRUE(t.logHas("[MAP] Path Corrected: Worker 2001 Punch 2026-12-13 07:00:00 Activity 110 Path 111 -> 127 By MGARCIA (1 Row)"));
  EXPECT_EQ(t.m().Punches.rows().size(), 2u);  // reloaded
  EXPECT_EQ(t.badTones(), 0);
}

// The help panel shown and hidden over the correction panel reads the period again and puts the
// focus back on the first row: the correction still acts on the punch its panel names.
TEST_F(Correction, ThePunchThePanelNamesIsTheOneCorrectedAfterTheGridIsReadAgain) {
  work("2026-12-13");
  openOn(3);
  t.mapKeys("33");  // the earliest punch, 07:00
  t.mapKeys("E");
  ASSERT_TRUE(t.m().CorrectionPanel.visible());
  ASSERT_EQ(t.m().CorrectionOldPath.caption(), "111");
  t.mapKeys("*8");  // the help panel, hidden again by its next key
  EXPECT_TRUE(t.m().CorrectionPanel.visible());
  t.mapKeys("127");
  EXPECT_EQ(paths(), (std::vector<std::vector<std::string>>{{"1", "07:00:00", "127", "MGARCIA"},
                                                            {"1", "09:00:00", "111", "PROCESS"},
                                                            {"1", "11:00:00", "112", "PROCESS"},
                                                            {"2", "08:00:00", "111", "PROCESS"}}));
  EXPECT_TRUE(t.logHas("[MAP] Path Corrected: Worker 2001 Punch 2026-12-13 07:00:00 Activity 110 Path 111 -> 127 By MGARCIA"));
}

TEST_F(Correction, PathNumbersOutOfRangeAreRefused) {
  work("2026-12-15");
  struct Case {
    const char* typed;
    const char* path;  // "" when refused
  } cases[] = {{"850", ""}, {"009", ""}, {"849", "849"}, {"010", "10"}};
  openOn(1);
  int tones = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    t.mapKeys("7");
    t.mapKeys("E");
    ASSERT_TRUE(t.m().CorrectionPanel.visible());
    t.mapKeys(c.typed);
    if (*c.path) {
      EXPECT_FALSE(t.m().CorrectionPanel.visible());
      EXPECT_EQ(t.rows("SELECT COUNT(*) FROM KWX2.WORKDATA WHERE EMPLOYEE = 2001 AND PATH = " + std::string(c.path))[0][0], "1");
      // The corrected punch has left the path: put it back for the next case.
      t.sql("UPDATE KWX2.WORKDATA SET PATH = 111 WHERE EMPLOYEE = 2001 AND PATH = " + std::string(c.path));
      t.mapKeys("-+");
    } else {
      EXPECT_EQ(t.badTones(), ++tones);
      EXPECT_TRUE(t.m().CorrectionPanel.visible());
      EXPECT_EQ(t.m().CorrectionNewPath.caption(), "");
      t.typeKey(th::vk::Delete);
      EXPECT_FALSE(t.m().CorrectionPanel.visible());
    }
  }
}

TEST_F(Correction, RefusedForPunchesOlderThanThreeDays) {
  work("2026-12-12");
  openOn(4);
  ASSERT_GT(t.m().Punches.rows().size(), 0u);
  t.mapKeys("E");
  EXPECT_FALSE(t.m().CorrectionPanel.visible());
  EXPECT_EQ(t.badTones(), 1);
}

// The map's today and a punch's age are the server's: the terminal's clock stepped over midnight
// neither moves the days shown nor makes a punch of three days ago too old.
TEST_F(Correction, TheMapsDaysAreTheServersWhateverStepTheTerminalsClockTook) {
  work("2026-12-13");
  t.runOnToServerTime("2026-12-16 23:55:00");
  t.clock().setNow(t.clock().now() + std::chrono::minutes(10));
  openOn(3);
  ASSERT_GT(t.m().Punches.rows().size(), 0u);
  t.mapKeys("E");
  EXPECT_TRUE(t.m().CorrectionPanel.visible());
  EXPECT_EQ(t.badTones(), 0);
}

TEST(MapCorrection, RefusedWithoutTheRight) {
  MapTerminal other;
  other.sql("DELETE FROM VANTRELL.MODULEACCESS WHERE USERNAME = 'MGARCIA' AND SUBMODULE = 100000");
  other.addMap(2, "Test;P12", {"1,100,50,16,100,0,GH01,PH12,111,\"Row 111\",2"}, '2');
  other.addWork(2001, "2026-12-15 07:00:00", 12, 111, 3600);
  other.openMap("12");
  other.mapKeys("-");
  EXPECT_FALSE(other.m().EditPathHelp.visible());
  ASSERT_GT(other.m().Punches.rows().size(), 0u);
  other.mapKeys("E");
  EXPECT_FALSE(other.m().CorrectionPanel.visible());
  EXPECT_EQ(other.badTones(), 1);
}

TEST_F(Correction, AFailedUpdateSaysSo) {
  work("2026-12-15");
  openOn(1);
  t.mapKeys("E");
  // Another office edit moved the punch meanwhile.
  t.sql("UPDATE KWX2.WORKDATA SET PATH = 115 WHERE EMPLOYEE = 2001 AND PATH = 111");
  t.mapKeys("127");
  EXPECT_EQ(t.badTones(), 1);
  EXPECT_TRUE(t.logHas("[MAP] Path Correction Failed: Worker 2001"));
  EXPECT_EQ(t.rows("SELECT COUNT(*) FROM KWX2.WORKDATA WHERE EMPLOYEE = 2001 AND PATH = 127")[0][0], "0");
}

// A punch written with a fraction of a second (the production database's CURRENT TIMESTAMP, office
// edits) is corrected as it was read, and the change of pay data has its access row.
TEST(MapCorrection, APunchWithAFractionOfASecondAndItsAccessRow) {
  MapTerminal t;
  addWorker(t, {.number = 2004});
  t.addMap(2, "Test;P12", {"1,100,50,16,100,0,GH01,PH12,126,\"Row 126\",2"}, '2');
  t.addWork(2004, "2026-12-15 12:30:00.250000", 12, 126, 3600);
  t.openMap("12");
  t.mapKeys("-");
  ASSERT_EQ(t.m().Punches.rows().size(), 1u);
  t.mapKeys("E");
  ASSERT_TRUE(t.m().CorrectionPanel.visible());
  t.mapKeys("127");
  EXPECT_EQ(t.value("SELECT PATH FROM KWX2.WORKDATA WHERE EMPLOYEE = 2004"), "127");
  EXPECT_EQ(t.badTones(), 0);
  EXPECT_EQ(t.value("SELECT USERNAME || '/' || ACTION FROM VANTRELL.MODLOG WHERE ACTION LIKE 'Path Correction%'"),
            "MGARCIA/Path Correction: W#2004 Activity 110 2026-12-15 12:30 126->127 (1 Row)");
}

// Two punches that began in the same second both change: the log and the access row say so.
TEST(MapCorrection, TwoPunchesOfTheSameSecondBothChangeAndTheLogSaysHowMany) {
  MapTerminal t;
  addWorker(t, {.number = 2004});
  t.addMap(2, "Test;P12", {"1,100,50,16,100,0,GH01,PH12,126,\"Row 126\",2"}, '2');
  t.addWork(2004, "2026-12-15 12:30:00", 12, 126, 3600);
  t.addWork(2004, "2026-12-15 12:30:00", 12, 126, 1800);
  t.openMap("12");
  t.mapKeys("-");
  t.mapKeys("E");
  ASSERT_TRUE(t.m().CorrectionPanel.visible());
  t.mapKeys("127");
  EXPECT_EQ(t.value("SELECT COUNT(*) FROM KWX2.WORKDATA WHERE EMPLOYEE = 2004 AND PATH = 127"), "2");
  EXPECT_TRUE(t.logHas("Activity 110 Path 126 -> 127 By MGARCIA (2 Rows)"));
  EXPECT_EQ(t.value("SELECT USERNAME || '/' || ACTION FROM VANTRELL.MODLOG WHERE ACTION LIKE 'Path Correction%'"),
            "MGARCIA/Path Correction: W#2004 Activity 110 2026-12-15 12:30 126->127 (2 Rows)");
}

// A house box with its panels on the left writes their texts a pixel further in than the box with
// them on the right: 5 pixels into panel A and B against 4.
TEST(MapPaint, HouseBoxPanelTextsOnEitherSide) {
  MapTerminal t;
  t.addMap(2, "Test;P12",
           {"3,400,10,300,22,GH01,PH12,111,Growing", "4,400,60,300,22,GH01,PH12,111,Growing",
            "1,700,150,16,100,0,GH01,PH12,111,\"Row 111\",2"},
           '2');
  t.openMap("12");
  ASSERT_TRUE(t.m().visible());
  const Bitmap32& b = t.m().FBuffer;
  // The first column of a panel's text colour from its left edge.
  const auto textColumn = [&](int panelLeft, int top, int bottom, th::Argb colour) {
    for (int x = panelLeft; x < panelLeft + 40; ++x)
      for (int y = top; y < bottom; ++y)
        if (b.pixel(x, y) == colour) return x - panelLeft;
    return -1;
  };
  const TMapElement& right = t.m().MapElements[1];
  const TMapElement& left = t.m().MapElements[2];
  const int a = textColumn(right.Right + 1, right.Top, right.Bottom, th::clYellow);
  ASSERT_GE(a, 0);
  EXPECT_EQ(textColumn(left.Left - 160, left.Top, left.Bottom, th::clYellow), a + 1);
}

}  // namespace
}  // namespace th::test
