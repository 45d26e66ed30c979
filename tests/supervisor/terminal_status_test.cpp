// The terminal status screen: the rules of a box's colour and texts, the layout's comma text, the
// summary line, and the map the demo supervisor opens with "91" and a view digit.
#include <chrono>

#include "platform/sys/Text.h"
#include "platform/ui/Render.h"
#include "supervisor/TerminalStatus.h"
#include "tests/support/Pixels.h"
#include "tests/supervisor/SupervisorTerminal.h"

namespace th::test {
namespace {

using namespace std::chrono_literals;
using supervisor::CheckIn;

// The fills expected for a sensor-warning box: money green in view 1 and sky blue in view 4, as
// statusFill shows below.
constexpr th::Argb kMoneyGreen = th::argb(192, 220, 192), kSkyBlue = th::argb(166, 202, 240);

// Builds a base row that is on line and warns of nothing. The check-in is one minute before a
// fixed server time, the interval is 5, and the temperatures and fan speed lie inside the limits
// exercised below.
CheckIn onLineRow() {
  CheckIn c;
  c.compareTime = th::SystemTime{} + 1000h * 24;
  c.logStamp = c.compareTime - 1min;
  c.interval = "5";
  c.temp1 = "38.5";
  c.temp2 = "47";
  c.fan1 = "3200";
  return c;
}

// Age is compareTime minus logStamp. With interval 5, 6:59 is on line and 7:00 is late. An empty
// interval makes even two minutes late. Offline begins between 7 days 6 minutes and 7 days 7
// minutes.
TEST(TerminalStatus, ColourByTheLastCheckInAgainstTheServersTime) {
  struct Case {
    const char* what;
    std::chrono::seconds age;
    const char* interval;
    int colour;
  } cases[] = {
      {"6:59 past the interval of 5 and 2 minutes", 6min + 59s, "5", supervisor::kOnLine},
      {"7:00 past it", 7min, "5", supervisor::kLate},
      {"no interval: two minutes", 2min, "", supervisor::kLate},
      {"just within seven days", 24h * 7 + 6min, "5", supervisor::kLate},
      {"past seven days", 24h * 7 + 7min, "5", supervisor::kOffLine},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CheckIn row = onLineRow();
    // The age is set by moving the check-in back from the server's time, never from the test
    // machine's clock.
    row.logStamp = row.compareTime - c.age;
    row.interval = c.interval;
    EXPECT_EQ(supervisor::checkInColour(row), c.colour);
  }
}

// From the cases: a temp2 of 54.4 passes and 54.6 warns. A temp1 of 44.6 warns. A fan of 3000
// warns and 3001 passes. Empty temperatures with fan 0 also warn.
TEST(TerminalStatus, AnOnLineTerminalHotOrWithASlowFanWarns) {
  struct Case {
    const char* temp1;
    const char* temp2;
    const char* fan1;
    int colour;
  } cases[] = {
      {"38.5", "47", "3200", supervisor::kOnLine},       {"38.5", "54.4", "3200", supervisor::kOnLine},
      {"38.5", "54.6", "3200", supervisor::kSensorWarning}, {"44.6", "47", "3200", supervisor::kSensorWarning},
      {"38.5", "47", "3000", supervisor::kSensorWarning},   {"38.5", "47", "3001", supervisor::kOnLine},
      {"", "", "0", supervisor::kSensorWarning},  // no sensor monitor
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.temp1) + " / " + c.temp2 + " / " + c.fan1);
    CheckIn row = onLineRow();
    row.temp1 = c.temp1;
    row.temp2 = c.temp2;
    row.fan1 = c.fan1;
    EXPECT_EQ(supervisor::checkInColour(row), c.colour);
  }
  // A late terminal does not warn.
  CheckIn late = onLineRow();
  late.fan1 = "0";
  late.logStamp -= 1h;
  EXPECT_EQ(supervisor::checkInColour(late), supervisor::kLate);
  // The fill depends on both the colour code and the view digit.
  EXPECT_EQ(supervisor::statusFill(supervisor::kSensorWarning, '4'), kSkyBlue);
  EXPECT_EQ(supervisor::statusFill(supervisor::kSensorWarning, '1'), kMoneyGreen);
}

TEST(TerminalStatus, SummaryFigure) {
  EXPECT_EQ(supervisor::summaryLine({.offline = 2, .online = 3, .monitored = 4}),
            "Tallyhorn Status: 2 clock(s) are offline.  3 clock(s) out of 4 are active, 75.0%");
  EXPECT_EQ(supervisor::summaryLine({.offline = 0, .online = 2, .monitored = 3}),
            "Tallyhorn Status: 0 clock(s) are offline.  2 clock(s) out of 3 are active, 66.7%");
  EXPECT_EQ(supervisor::summaryLine({.offline = 1, .online = 1, .monitored = 16}),
            "Tallyhorn Status: 1 clock(s) are offline.  1 clock(s) out of 16 are active, 6.3%");
  EXPECT_EQ(supervisor::summaryLine({}),
            "Tallyhorn Status: 0 clock(s) are offline.  0 clock(s) out of 0 are active, 0.0%");
}

// Commas and runs of whitespace both separate values, and spaces around a comma fold into it. An
// empty field between commas or after a trailing comma is kept. Quotes group text, a doubled quote
// inside them is one quote, and empty text gives no values.
TEST(TerminalStatus, LayoutCommaText) {
  struct Case {
    const char* text;
    std::vector<std::string> values;
  } cases[] = {
      {"10,20,30", {"10", "20", "30"}},
      {"  10 20   30 ", {"10", "20", "30"}},
      {"10 , 20", {"10", "20"}},
      {"10,,30", {"10", "", "30"}},
      {"10,", {"10", ""}},
      {"1,\"North Range\",x", {"1", "North Range", "x"}},
      {"\"say \"\"hi\"\"\"", {"say \"hi\""}},
      {"", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(th::text::splitCommaText(c.text), c.values);
  }
  std::string why;
  // Eight fields: the second is left (30) and the eighth is the clock text. Spaces after commas
  // are accepted.
  const auto item = supervisor::parseLayoutItem("90, 30,260,40,2,0,8,101", why);
  ASSERT_TRUE(item);
  EXPECT_EQ(item->left, 30);
  EXPECT_EQ(item->clock, "101");
  // A quoted name in the last field passes here, where the fifth field is 10.
  EXPECT_TRUE(supervisor::parseLayoutItem("0,0,100,20,10,5,8,\"North Range\"", why));
  // Refused: seven fields, nine fields, a decimal 30.5, a letter in the seventh field, and "TH101"
  // where the fifth field is 2. The screen test below logs that last kind of row as "the clock is
  // not a number".
  for (const char* bad : {"90,30,260,40,2,0,8", "90,30,260,40,2,0,8,101,9", "90,30.5,260,40,2,0,8,101",
                          "90,30,260,40,2,0,x,101", "90,30,260,40,2,0,8,TH101"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(supervisor::parseLayoutItem(bad, why));
  }
}

TEST(TerminalStatus, TextsOfATerminalBoxInEachView) {
  CheckIn row = onLineRow();
  // The CPU text is 30 characters long; view 6 shows "Ryzen 3 3200G with R". The Intel string
  // below stays whole in CPUText.
  row.cpu = "AMD Ryzen 3 3200G with Radeon ";  // 30 characters
  // 4012544 / 1024 = 3918.5, which view 9 shows as "3918MB".
  row.ram = "4012544";
  row.processes = "142";
  row.uptimeHours = "73";
  row.ip = "10.20.0.102";
  row.logStamp = th::fromLocal({.year = 2026, .month = 12, .day = 16, .hour = 7, .minute = 29, .second = 5});
  TStatusObject r;
  supervisor::fillTerminalBox(r, "102", "th-pack-102", &row);
  // The default text is '#', the number, ':', then the name in capitals.
  EXPECT_EQ(r.DefaultText, "#102:TH-PACK-102");
  // Views 1 to 9 show: the name, the number and uptime, the IP, the sensors, the check-in stamp,
  // the CPU, two empty views, then processes and RAM.
  const std::string expected[] = {"TH-PACK-102", "102   73h", "10.20.0.102", "38.5 / 47 / 3200",
                                   "Dec16 07:29:05", "Ryzen 3 3200G with R", "", "",
                                   "142 - 3918MB"};
  // The failure message streams v + 1, the view digit that failed.
  for (int v = 0; v < 9; ++v) EXPECT_EQ(supervisor::viewText(r, static_cast<char>('1' + v)), expected[v]) << v + 1;
  row.cpu = "Intel(R) Celeron(R) J4125";
  supervisor::fillTerminalBox(r, "102", "th-pack-102", &row);
  EXPECT_EQ(r.CPUText, "Intel(R) Celeron(R) J4125");

  TStatusObject never;
  // A clock with no check-in row gets kNoCheckIn. View 2 still shows its number, and every other
  // view shows "n/a".
  supervisor::fillTerminalBox(never, "103", "TH-NORTH-103", nullptr);
  EXPECT_EQ(never.ColorCode, supervisor::kNoCheckIn);
  EXPECT_EQ(supervisor::viewText(never, '2'), "103");
  for (char v : std::string("3456789")) EXPECT_EQ(supervisor::viewText(never, v), "n/a");
}

// The record of a clock on the map, or nullptr.
const TStatusObject* boxOf(const std::string& clock) {
  // Returns the first terminal box whose UptimeText begins with the clock. rfind at position 0 is
  // a prefix test, so "10" would match "101".
  for (const TStatusObject& r : StatusObjects)
    if (supervisor::isTerminalBox(r.Kind) && r.UptimeText.rfind(clock, 0) == 0) return &r;
  return nullptr;
}

int logCount(SupervisorTerminal& t, const std::string& fragment) {
  int n = 0;
  // The bool from the comparison adds 0 or 1 per daily-log line.
  for (const std::string& l : t.dailyLog()) n += l.find(fragment) != std::string::npos;
  return n;
}

TEST(TerminalStatusScreen, TheDemoSitesTerminalsByTheirCheckIns) {
  SupervisorTerminal t;
  t.login();
  t.keys("911");
  // "911" opens view 1, and the code becomes "9110".
  EXPECT_EQ(t.code(), "9110");
  EXPECT_TRUE(t.logHas("[LOG] MGARCIA/Viewing Tallyhorn Status/"));
  const std::string summary = "Tallyhorn Status: 1 clock(s) are offline.  2 clock(s) out of 3 are active, 66.7%";
  EXPECT_EQ(StatusSummary, summary);
  // The summary is written to the daily log once per load. The unchanged count after view 4 shows
  // the view switch did not reload.
  EXPECT_EQ(logCount(t, summary), 1);
  // 101 wrote its row at start-up (no sensor monitor here: a warning), 102 checked in two minutes
  // ago with a slow fan, 104 three days ago, 103 never.
  ASSERT_TRUE(boxOf("101") && boxOf("102") && boxOf("103") && boxOf("104"));
  EXPECT_EQ(boxOf("101")->ColorCode, supervisor::kSensorWarning);
  EXPECT_EQ(boxOf("102")->ColorCode, supervisor::kSensorWarning);
  // The sensor text joins temp1, temp2 and fan with " / "; 2650 is the slow fan.
  EXPECT_EQ(boxOf("102")->SensorText, "38.5 / 47 / 2650");
  EXPECT_EQ(boxOf("102")->CPUText, "Ryzen 3 3200G with R");
  EXPECT_EQ(boxOf("104")->ColorCode, supervisor::kLate);
  EXPECT_EQ(boxOf("103")->ColorCode, supervisor::kNoCheckIn);
  EXPECT_EQ(boxOf("103")->IPText, "n/a");

  // 102's box at reference (504 + 50, 90 + 50): green in the names view, sky blue in view 4, which
  // another digit switches to without a second load.
  const th::Bitmap32& picture = t.e().BackImageDisplay.picture();
  // Scales reference coordinates on a 1024×768 screen to the picture. For example, on a 512-wide
  // picture x 800 becomes 400.
  const auto pixel = [&](int x, int y) { return picture.pixel(x * picture.width() / 1024, y * picture.height() / 768); };
  EXPECT_EQ(pixel(800, 175), kMoneyGreen);
  EXPECT_EQ(pixel(800, 235), th::clYellow);  // 104
  EXPECT_EQ(pixel(320, 235), th::clWhite);   // 103
  EXPECT_EQ(pixel(5, 5), th::clGreen);       // the summary bar
  t.keys("4");
  EXPECT_EQ(t.code(), "9140");
  EXPECT_EQ(pixel(800, 175), kSkyBlue);
  EXPECT_EQ(logCount(t, summary), 1);
  t.snapshot("temperatures");
  t.keys("1");
  t.snapshot("names");
  // "<" leaves the view and returns the menu to "91".
  t.keys("<");
  EXPECT_EQ(t.code(), "91");
  EXPECT_EQ(t.badTones(), 0);
}

// The footer's texts stand whole in their boxes: the terminal's name and versions are drawn smaller
// where the box is narrower than they are.
TEST(TerminalStatusScreen, TheFootersTextsStandWholeInTheirBoxes) {
  SupervisorTerminal t;
  t.login();
  t.keys("911");
  const th::Bitmap32& picture = t.e().BackImageDisplay.picture();
  // Three footer boxes in reference columns 0–249, 250–770 and 771–1023, from row 737 to the
  // bottom. right + 1 keeps each box's last column.
  for (auto [left, right] : {std::pair{0, 249}, std::pair{250, 770}, std::pair{771, 1023}}) {
    SCOPED_TRACE(left);
    const int x0 = left * picture.width() / 1024, x1 = (right + 1) * picture.width() / 1024;
    const int y0 = 737 * picture.height() / 768, y1 = picture.height();
    // first starts at x1 and last at -1, so a box with no white text fails the assert. The text
    // must stay more than 2 px from the left edge and 3 px from the right.
    int first = x1, last = -1;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x)
        if (th::test::nearColour(picture.pixel(x, y), th::clWhite, 60)) first = std::min(first, x), last = std::max(last, x);
    ASSERT_GE(last, 0);
    EXPECT_GT(first, x0 + 2);
    EXPECT_LT(last, x1 - 3);
  }
}

TEST(TerminalStatusScreen, BadOrSurplusLayoutRowsAreLeftOutAndLoggedAndTextsDoNotLinger) {
  SupervisorTerminal t;
  // GROUPTYPE 30 holds the layout rows, and LOOKUP is the row number that the log quotes.
  t.sql("INSERT INTO KWX2.LUTS (GROUPTYPE, LOOKUP, SORTORDER, RESPONSE) VALUES (30, 11, 0, '200,30,260,40,2,0,8,TH103')");
  t.login();
  t.keys("911");
  EXPECT_TRUE(t.logHas("[SUP] Tallyhorn Status ERROR: Mapping Row 11 Skipped (the clock is not a number): "
                       "200,30,260,40,2,0,8,TH103"));
  ASSERT_TRUE(boxOf("104"));
  EXPECT_EQ(boxOf("104")->NameText, "TH-PACK-104");

  // Without its name row, 104's box keeps the layout's colour and shows nothing of the last load.
  t.sql("DELETE FROM KWX2.LUTS WHERE GROUPTYPE = 2 AND LOOKUP = 104");
  // Inserts rows 100 to 1114, which is 1015 minimal rows of kind 1.
  t.sql("INSERT INTO KWX2.LUTS (GROUPTYPE, LOOKUP, SORTORDER, RESPONSE) "
        "WITH RECURSIVE N(I) AS (SELECT 100 FROM SYSIBM.SYSDUMMY1 UNION ALL SELECT I + 1 FROM N WHERE I < 1114) "
        "SELECT 30, I, 0, '0,0,1,1,1,0,8,0' FROM N");
  t.keys("<11");
  EXPECT_EQ(t.code(), "9110");
  // Without its name row, 104 has no record that boxOf can find. Record 7 is still a terminal box,
  // but its texts are cleared rather than left from the last load.
  EXPECT_EQ(boxOf("104"), nullptr);
  const TStatusObject& unnamed = StatusObjects[7];
  EXPECT_EQ(unnamed.Kind, 2);
  EXPECT_EQ(unnamed.NameText, "");
  EXPECT_EQ(unnamed.SensorText, "");
  // 104 is no longer counted, so 2 of 2 are active, 100.0%.
  EXPECT_EQ(StatusSummary, "Tallyhorn Status: 1 clock(s) are offline.  2 clock(s) out of 2 are active, 100.0%");
  // 10 demo rows, the bad one and 1,015 more: 1,024 records kept.
  EXPECT_EQ(StatusObjects[1023].Kind, 1);
  EXPECT_TRUE(t.logHas("[SUP] Tallyhorn Status ERROR: 1 Mapping Row(s) Past 1024 Not Shown"));
}

// A full layout in the demo's format, rows on rows of terminal boxes, texts and lines running on
// past the right and bottom of the screen: the screen opens in every view and draws what fits.
TEST(TerminalStatusScreen, AFullLayoutRunningPastTheScreenOpens) {
  SupervisorTerminal t;
  // Inserts rows 11 to 1024, and the row number mod 4 picks the kind. 0 gives a kind-4 text "Door
  // N"; 1 gives a 924-wide kind-5 line; anything else gives a kind-2 box for clock 1000 + N.
  // Columns are 270 apart, so columns 4 and 5 start past 1024. With the 10 demo rows this makes
  // exactly 1024.
  t.sql("INSERT INTO KWX2.LUTS (GROUPTYPE, LOOKUP, SORTORDER, RESPONSE) "
        "WITH RECURSIVE N(I) AS (SELECT 11 FROM SYSIBM.SYSDUMMY1 UNION ALL SELECT I + 1 FROM N WHERE I < 1024) "
        "SELECT 30, I, 0, CASE I - 4 * (I / 4) "
        "WHEN 0 THEN (90 + 60 * (I / 6)) || ',' || (30 + 270 * (I - 6 * (I / 6))) || ',260,40,4,0,8,\"Door ' || I || '\"' "
        "WHEN 1 THEN (60 + 60 * (I / 6)) || ',' || (270 * (I - 6 * (I / 6)) - 40) || ',924,0,5,4,8,0' "
        "ELSE (90 + 60 * (I / 6)) || ',' || (30 + 270 * (I - 6 * (I / 6))) || ',260,40,2,0,8,' || (1000 + I) END FROM N");
  t.login();
  const struct {
    const char* keys;
    const char* code;
  } views[] = {{"914", "9140"}, {"<11", "9110"}, {"<15", "9150"}, {"<19", "9190"}};
  // Each "<" returns to "91" before the next view digit reloads.
  for (const auto& v : views) {
    t.keys(v.keys);
    EXPECT_EQ(t.code(), v.code);
  }
  EXPECT_EQ(StatusObjects[1022].Kind, 2);  // the last terminal box, row 1023
  EXPECT_EQ(StatusObjects[1023].Kind, 4);  // and the last text
  EXPECT_FALSE(t.logHas("Mapping Row(s) Past 1024"));
  EXPECT_FALSE(t.logHas("Skipped"));
  EXPECT_EQ(t.badTones(), 0);
}

TEST(TerminalStatusScreen, AnEmptySiteShowsAnEmptyMap) {
  SupervisorTerminal t;
  // Deletes the names (group 2), the layout (group 30) and the current check-ins, so each of the
  // three loads logs that it found nothing.
  t.sql("DELETE FROM KWX2.LUTS WHERE GROUPTYPE IN (2, 30)");
  t.sql("DELETE FROM KWX2.TALLYHORN_CURRENT");
  t.login();
  t.keys("915");
  EXPECT_EQ(t.code(), "9150");
  for (const char* none : {"No Tallyhorn Names Found", "No Tallyhorn Mapping Data Found", "No Tallyhorn Monitoring Data Found"})
    EXPECT_TRUE(t.logHas(std::string("[SUP] Tallyhorn Status ERROR: ") + none)) << none;
  EXPECT_EQ(StatusSummary, "Tallyhorn Status: 0 clock(s) are offline.  0 clock(s) out of 0 are active, 0.0%");
  // A kind of 0 in the first record means no layout record was kept.
  EXPECT_EQ(StatusObjects[0].Kind, 0);
}

// "*" in a status view shows the keypad: each view digit's key names its view, "." the way back and
// "*" the help itself, all on the panel, which stands over the status map; any key hides it.
TEST(TerminalStatusScreen, TheHelpPanelNamesTheViewsOnTheirKeys) {
  SupervisorTerminal t;
  t.login();
  // "913" opens view 3 and "*" shows the help panel over it.
  t.keys("913*");
  th::Panel& help = t.e().HelpPanel;
  ASSERT_TRUE(help.visible());
  TEmployee& e = t.e();
  const struct {
    th::Label* label;
    const char* key;
    const char* caption;
  } keys[] = {
      {e.StatusViewCaptions[0], "HelpKey1", "Taallyhorn Names"},
      {e.StatusViewCaptions[1], "HelpKey2", "Tallyhorn Numbers"},
      {e.StatusViewCaptions[2], "HelpKey3", "IP Addresses"},
      {e.StatusViewCaptions[3], "HelpKey4", "Case / CPU Temps and Fan Speed"},
      {e.StatusViewCaptions[4], "HelpKey5", "Last Check-In Times"},
      {e.StatusViewCaptions[5], "HelpKey6", "Installed CPUs"},
      {e.StatusViewCaptions[6], "HelpKey7", "Fingerprint Status"},
      {e.StatusViewCaptions[7], "HelpKey8", "Tallyhorn Versions"},
      {e.StatusViewCaptions[8], "HelpKey9", "Number of Processes and RAM"},
      {&e.StatusHelpReturn, "HelpKeyPoint", "Return to Supervisor Functions"},
      {&e.StatusHelpHelp, "HelpKeyStar", "Help"},
  };
  const th::Rect panel = help.formRect();
  // The panel is centred across Panel1.
  EXPECT_EQ(panel.left, (t.e().Panel1.width() - help.width()) / 2);
  for (const auto& k : keys) {
    SCOPED_TRACE(k.key);
    th::Label* label = k.label;
    auto* key = dynamic_cast<th::Control*>(t.e().findComponent(k.key));
    ASSERT_TRUE(label && key);
    EXPECT_EQ(label->caption(), k.caption);
    EXPECT_TRUE(label->visible());
    const th::Rect at = label->formRect(), on = key->formRect();
    // Each caption lies within its key, and each key lies within the panel.
    EXPECT_TRUE(at.left >= on.left && at.right <= on.right && at.top >= on.top && at.bottom <= on.bottom);
    EXPECT_TRUE(on.left >= panel.left && on.right <= panel.right && on.top >= panel.top && on.bottom <= panel.bottom);
  }
  // The panel is drawn over the map: its navy keys and their yellow captions reach the pixels.
  const th::Bitmap32 shown = th::renderForm(t.e());
  int yellow = 0;
  for (int y = panel.top; y < panel.bottom; ++y)
    for (int x = panel.left; x < panel.right; ++x) yellow += th::test::nearColour(shown.pixel(x, y), th::clYellow);
  EXPECT_GT(yellow, 100);
  EXPECT_EQ(shown.pixel(panel.left + 10, panel.top + 80), th::clNavy);
  t.snapshot("help");
  t.keys("5");  // only hides it
  EXPECT_FALSE(help.visible());
  // The key only hid the help: the view stays at "9130" and does not switch to view 5.
  EXPECT_EQ(t.code(), "9130");
}

}  // namespace
}  // namespace th::test
