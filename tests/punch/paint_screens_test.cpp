// The idle screen's summary of current workers, the thank-you screen with the worker's photograph,
// and painting again while a screen is being painted.
#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Timer.h"
#include "punch/paint/ScreenLayout.h"
#include "tests/punch/PaintFixture.h"
#include "tests/support/punch/ChosenActivity.h"

using paint_test::PaintScreen;

namespace {

// The fixture's clock stands at 2026-12-16 07:30:00.
struct Worker {
  int number, activity, path;
  std::string starting;  // owned: the times a test writes are built in buffers of its own
};

void addActivity(PaintScreen& s, int number, const std::string& name) {
  s.t.sql("INSERT INTO KWX2.ACTIVITY (ACTIVITY, NAME) VALUES (" + std::to_string(number) + ", '" + name + "')");
}

void addWorkers(PaintScreen& s, const std::vector<Worker>& workers) {
  for (const Worker& w : workers) {
    const std::string n = std::to_string(w.number);
    s.t.sql("INSERT INTO KWX2.EMPLOYEE (EMPLOYEE, FIRSTNAME, LASTNAME) VALUES (" + n + ", ' First" + n + " ', 'Last" +
            n + "')");
    s.t.sql("INSERT INTO KWX2.WORKDATA_CURRENT (EMPLOYEE, STARTING, STARTDATE, ACTIVITY, PATH) VALUES (" + n + ", '" +
            w.starting + "', '2026-12-16', " + std::to_string(w.activity) + ", " + std::to_string(w.path) + ")");
  }
}

// The summary query as the check-in leaves it: configured (tag 1).
void configureSummary(PaintScreen& s) {
  th::db::Query& q = s.queries.IdleSummary;
  q.setLines({"SELECT W.STARTING, W.PATH, W.EMPLOYEE, E.FIRSTNAME, E.LASTNAME, W.ACTIVITY, A.NAME AS ACTIVITYNAME",
              "FROM KWX2.WORKDATA_CURRENT W JOIN KWX2.EMPLOYEE E ON E.EMPLOYEE = W.EMPLOYEE",
              "JOIN KWX2.ACTIVITY A ON A.ACTIVITY = W.ACTIVITY", "ORDER BY W.STARTING, W.EMPLOYEE"});
  q.declareField({"STARTING", th::db::FieldType::DateTime});
  q.setTag(1);
}

std::vector<std::string> captions(const PaintScreen& s) {
  std::vector<std::string> out;
  for (int n = 1; n <= 16; ++n) out.push_back(s.label("MemoLine" + std::to_string(n)).caption());
  while (!out.empty() && out.back().empty()) out.pop_back();
  return out;
}

}  // namespace

TEST(PaintSummary, FiveWorkersInOneColumn) {
  PaintScreen s;
  addActivity(s, 120, " Harvest ");
  addWorkers(s, {{1001, 120, 101, "2026-12-16 04:25:00"},
                 {1002, 120, 102, "2026-12-16 05:00:00"},
                 {1003, 120, 103, "2026-12-16 06:59:30"},
                 {1004, 120, 104, "2026-12-16 07:10:00"},
                 {1005, 120, 5, "2026-12-16 07:45:00"}});  // the terminal's clock behind the server's
  configureSummary(s);
  s.painter.DrawMainElements();
  EXPECT_EQ(captions(s), (std::vector<std::string>{
                             "P101-Harvest  3h5m  First1001 Last1001", "P102-Harvest  2h30m  First1002 Last1002",
                             "P103-Harvest  0h30m  First1003 Last1003", "P104-Harvest  0h20m  First1004 Last1004",
                             "P005-Harvest  0h0m  First1005 Last1005"}));
  EXPECT_EQ(s.queries.IdleSummary.tag(), 1);
  EXPECT_EQ(s.label("MemoLine1").width(), 614);  // one column, 0.6 of the panel
  EXPECT_TRUE(s.label("MemoLine12").visible());
  EXPECT_TRUE(s.t.logHas("[SUM] ...5 Worker(s) Found"));
  EXPECT_FALSE(s.t.host().ClockDatabase.connected());  // closed after the summary; the next query reconnects
}

TEST(PaintSummary, TwelveWorkersInTwoColumnsSkippingMalformedRows) {
  PaintScreen s;
  addActivity(s, 120, "Harvest");
  addActivity(s, 1200, "Long number");
  std::vector<Worker> workers;
  for (int i = 0; i < 12; ++i) workers.push_back({1001 + i, 120, 101 + i, "2026-12-16 06:00:00"});
  workers.push_back({10001, 120, 150, "2026-12-16 06:00:00"});  // a five-digit worker number
  workers.push_back({1100, 1200, 151, "2026-12-16 06:00:00"});  // a four-digit activity
  addWorkers(s, workers);
  configureSummary(s);
  s.painter.DrawMainElements();
  const auto lines = captions(s);
  ASSERT_EQ(lines.size(), 12u);
  EXPECT_EQ(lines[8], "P109-Harvest  1h30m  First1009 Last1009");
  EXPECT_EQ(s.queries.IdleSummary.tag(), 2);
  EXPECT_EQ(s.label("MemoLine9").left(), 717);
  EXPECT_EQ(s.label("MemoLine9").width(), 287);
}

TEST(PaintSummary, TwentyWorkersByActivityLargestFirst) {
  PaintScreen s;
  addActivity(s, 120, "Harvest");
  addActivity(s, 130, "Pruning");
  addActivity(s, 140, "Spraying");
  std::vector<Worker> workers;
  for (int i = 0; i < 20; ++i) {
    const int activity = i < 7 ? 130 : i == 7 ? 140 : 120;  // Pruning is seen first, Harvest has the most
    workers.push_back({1001 + i, activity, 101 + i, "2026-12-16 06:00:00"});
  }
  addWorkers(s, workers);
  configureSummary(s);
  s.painter.DrawMainElements();
  EXPECT_EQ(captions(s),
            (std::vector<std::string>{"[Harvest] 12 Workers", "[Pruning] 7 Workers", "[Spraying] 1 Worker"}));
  EXPECT_EQ(s.label("MemoLine1").tag(), 12);
  EXPECT_EQ(s.queries.IdleSummary.tag(), 1);
  EXPECT_EQ(s.label("MemoLine1").width(), 614);
}

TEST(PaintSummary, EqualCountsNeedNotKeepTheirOrder) {
  PaintScreen s;
  const char* names[] = {"A", "B", "C", "D"};
  const int counts[] = {2, 1, 2, 3};
  std::vector<Worker> workers;
  int worker = 1001, minute = 0;
  for (int a = 0; a < 4; ++a) {
    addActivity(s, 101 + a, names[a]);
    for (int k = 0; k < counts[a]; ++k) {
      char at[32];
      std::snprintf(at, sizeof at, "2026-12-16 06:%02d:00", minute++);
      workers.push_back({worker++, 101 + a, 110, at});
    }
  }
  // Nine more rows the summary skips make it more than 16, so it counts by activity.
  for (int k = 0; k < 9; ++k) workers.push_back({20001 + k, 101, 110, "2026-12-16 07:00:00"});
  addWorkers(s, workers);
  configureSummary(s);
  s.painter.DrawMainElements();
  EXPECT_EQ(captions(s), (std::vector<std::string>{"[D] 3 Workers", "[C] 2 Workers", "[A] 2 Workers", "[B] 1 Worker"}));
}

TEST(PaintSummary, NotConfiguredRunsNoQuery) {
  PaintScreen s;
  s.t.host().RunQuery("ERR-TEST", s.queries.WorkerRow, RunType::Connect);  // connected
  s.painter.DrawMainElements();
  EXPECT_FALSE(s.t.logHas("[SUM]"));
  EXPECT_TRUE(s.t.host().ClockDatabase.connected());
}

// ---- thank-you screen ---------------------------------------------------------------------------

namespace {

const std::vector<uint8_t> kJpeg = {
#include "tests/punch/paint_photo_jpeg.inc"
};

std::vector<uint8_t> bmp2x2(uint8_t r, uint8_t g, uint8_t b) {
  std::vector<uint8_t> v = {'B', 'M', 70,   0,    0, 0, 0,    0,    0, 0, 54, 0, 0, 0, 40, 0, 0,  0,
                            2,   0,   0,    0,    2, 0, 0,    0,    1, 0, 24, 0, 0, 0, 0,  0, 16, 0,
                            0,   0,   0x13, 0x0B, 0, 0, 0x13, 0x0B, 0, 0, 0,  0, 0, 0, 0,  0, 0,  0};
  for (int row = 0; row < 2; ++row) {
    for (int px = 0; px < 2; ++px) v.insert(v.end(), {b, g, r});
    v.insert(v.end(), {0, 0});  // rows padded to four bytes
  }
  return v;
}

// The punch the thank-you screen sums up, as the punch recording leaves the entry and the state; the
// names' queries say otherwise and closed, as a reconnect leaves them: the screen never reads them.
void preparePunch(PaintScreen& s, std::int64_t worker, const std::string& location) {
  s.entry.worker = worker;
  s.open(s.queries.WorkerName, {"SELECT 'Other' AS FIRSTNAME, 'Name' AS LASTNAME FROM SYSIBM.SYSDUMMY1"});
  s.queries.WorkerName.close();
  s.state.workerName = "Maria Lopez";
  s.state.activityName = "Harvest";
  s.entry.pathDigits = location;
}

}  // namespace

TEST(PaintThankYou, PhotographOrPlaceholder) {
  th::Bitmap32 png(8, 8, th::argb(40, 40, 220));
  const struct {
    const char* what;
    std::int64_t worker;
    std::optional<std::vector<uint8_t>> photo;  // none: no row
    const char* logged;
    std::optional<th::Argb> shown;  // none: the placeholder
  } cases[] = {
      {"jpeg", 1234, kJpeg, "[DRW] Photo (JPG) Loaded", th::argb(200, 40, 40)},
      {"png", 1234, png.encodePng(), "[DRW] Photo (PNG) Loaded", th::argb(40, 40, 220)},
      {"bmp", 1234, bmp2x2(30, 160, 30), "[DRW] Photo (BMP) Loaded", th::argb(30, 160, 30)},
      {"undecodable", 1234, std::vector<uint8_t>{0xFF, 0xD8, 0xFF, 0xE0, 1, 2, 3},
       "[DRW] Photo format not recognized", std::nullopt},
      {"missing", 1234, std::nullopt, "[DRW] Photo Not Found", std::nullopt},
      {"short number", 12, std::nullopt, "[DRW] Invalid Photo Worker#: 012", std::nullopt},
  };
  for (const auto& c : cases) {
    PaintScreen s;
    if (c.photo) s.t.sql(th::test::photoInsert(1234, *c.photo));
    preparePunch(s, c.worker, "900");
    s.painter.DrawThankYouElements();
    EXPECT_TRUE(s.t.logHas(c.logged)) << c.what;
    EXPECT_TRUE(s.t.logHas("[DRW] DrawThankYoulements Finished")) << c.what;
    const th::Bitmap32& shown = s.form->component<th::Image>("BackImageDisplay").picture();
    // No site picture here, so the placeholder is the green box at master alpha 160 over black.
    const th::Argb want = c.shown.value_or(th::argb(16, 47, 16)), centre = shown.pixel(165, 415);
    for (int shift : {16, 8, 0})
      EXPECT_NEAR(static_cast<int>((centre >> shift) & 255), static_cast<int>((want >> shift) & 255), 4) << c.what;
    EXPECT_EQ(s.label("PasswordDisplay").caption(), "Maria Lopez") << c.what;
    EXPECT_EQ(s.label("PasswordText").caption(), "Thank You") << c.what;
  }
}

TEST(PaintThankYou, SummaryOfThePunch) {
  PaintScreen s;
  preparePunch(s, 1234, "900");
  s.painter.DrawThankYouElements();
  EXPECT_EQ(s.label("ThankYouInfo").caption(), "Harvest");

  s.entry.pathDigits = "855";
  s.entry.pathName = "Row 55 East";
  s.entry.bin = "042";
  s.entry.binName = "Forklift: 7";
  s.label("LocationDescription").setCaption("another caption, never read");
  s.entry.autoActivity = true;
  s.painter.DrawThankYouElements();
  EXPECT_EQ(s.label("ThankYouInfo").caption(), "(Auto) Harvest / 855 / # 042\nRow 55 East\nForklift: 7");
  // The SKU's item as its step took it; the items' query has moved on (closed by a reconnect, say).
  s.entry.bin.clear();
  s.entry.binName.clear();
  s.entry.sku = "1234.5";
  s.entry.skuItem = "1234-05";
  s.queries.SkuItems.close();
  s.painter.DrawThankYouElements();
  EXPECT_EQ(s.label("ThankYouInfo").caption(), "(Auto) Harvest / 855 / SKU# 1234-05\nRow 55 East");
  EXPECT_EQ(s.label("ThankYouInfo").font().color, th::clSilver);
  // The name is cut by its label rather than wrapped over the summary below it.
  EXPECT_FALSE(s.label("PasswordDisplay").wordWrap());
  EXPECT_EQ(s.label("PasswordDisplay").bounds(), th::Rect::xywh(328, 230, 594, 230));
}

TEST(PaintThankYou, APhotographThatDoesNotComeAtOnceIsNotWaitedFor) {
  // The photograph's query fails once: the thank-you is painted with the placeholder at once, no
  // retry's countdown runs under it.
  PaintScreen s;
  s.t.sql(th::test::photoInsert(1234, kJpeg));
  preparePunch(s, 1234, "900");
  s.t.breakDatabase(1);
  const int64_t before = th::clock().monotonicMs();
  s.painter.DrawThankYouElements();
  EXPECT_LT(th::clock().monotonicMs() - before, 1000);
  EXPECT_TRUE(s.t.logHas("[DRW] Photo Not Found"));
  EXPECT_FALSE(s.t.logHas("ERR-WIMG: Retrying"));
  EXPECT_TRUE(s.t.logHas("ERR-WIMG: Not Waited For: "));
  EXPECT_EQ(s.label("PasswordDisplay").caption(), "Maria Lopez");
  EXPECT_EQ(s.label("ThankYouInfo").caption(), "Harvest");
  EXPECT_TRUE(s.t.reports().empty());
  EXPECT_TRUE(DrawLock.try_lock());  // left free afterwards
  DrawLock.unlock();
}
