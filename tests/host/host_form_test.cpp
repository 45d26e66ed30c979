// The host form's command line, its logs and its keys.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "host/LogFiles.h"
#include "platform/ui/Application.h"
#include "platform/ui/Form.h"
#include "platform/ui/Keys.h"
#include "platform/ui/Render.h"
#include "tests/support/host/HostTerminal.h"

using th::test::HostOptions;
using th::test::HostTerminal;

namespace {
// Default options with only the command line replaced.
HostOptions withArgs(std::vector<std::string> args) {
  HostOptions o;
  o.args = std::move(args);
  return o;
}
}  // namespace

// Keywords are matched without regard to case and in any order; a bare number sets the check-in
// minutes and the last one wins (5 then 15 gives 15), as does the last SET word (SET4 then SETB
// gives SETB); an unknown word such as x7 is passed over, and -3 is taken as it stands. Minutes
// are kept only while they still fit in milliseconds: 35791 × 60000 = 2,147,460,000 fits a signed
// 32-bit int, 35792 × 60000 = 2,147,520,000 does not.
TEST(HostCommandLine, KeywordsInAnyOrder) {
  struct Case {
    std::vector<std::string> args;
    bool kiosk, debug, skip, fingerprint;
    const char* invocation;
    int checkIn;
    const char* imageSet;
    const char* modeLabel;
  } cases[] = {
      {{"101", "ABC"}, true, false, false, false, "RESTART", 10, "SET0", ""},
      {{"101", "ABC", "desktop", "debug", "5", "set2"}, false, true, false, false, "RESTART", 5, "set2", "Desktop"},
      {{"101", "ABC", "5", "15", "DESKTOP"}, false, false, false, false, "RESTART", 15, "SET0", "Desktop"},
      {{"101", "ABC", "CLOCK", "FINGERPRINT", "STARTUP", "x7", "SKIP"}, true, false, true, true, "STARTUP", 10, "SET0",
       "CLOCK"},
      {{"101", "ABC", "DESKTOP", "-3", "SET4", "SETB"}, false, false, false, false, "RESTART", -3, "SETB", "Desktop"},
      // Minutes the check-in timer cannot count in milliseconds are a bad value, skipped.
      {{"101", "ABC", "DESKTOP", "20", "99999999999"}, false, false, false, false, "RESTART", 20, "SET0", "Desktop"},
      {{"101", "ABC", "DESKTOP", "20", "35792"}, false, false, false, false, "RESTART", 20, "SET0", "Desktop"},
      {{"101", "ABC", "DESKTOP", "35791"}, false, false, false, false, "RESTART", 35791, "SET0", "Desktop"},
  };
  // Each case gets a fresh terminal, so nothing one case sets leaks into the next.
  for (const auto& c : cases) {
    HostTerminal t(withArgs(c.args));
    TTHMain& h = t.host();
    // Failures name the third argument, the first keyword, or say there were only two parameters.
    std::string what = c.args.size() > 2 ? c.args[2] : "two parameters";
    EXPECT_EQ(h.FKioskMode, c.kiosk) << what;
    EXPECT_EQ(h.FDebugMode, c.debug) << what;
    EXPECT_EQ(h.FSkipNetwork, c.skip) << what;
    EXPECT_EQ(h.FFingerprintExpected, c.fingerprint) << what;
    // The start kind reads STARTUP only when that keyword is given, RESTART otherwise.
    EXPECT_EQ(h.StartKindLabel.caption(), c.invocation) << what;
    EXPECT_EQ(h.FCheckInMinutes, c.checkIn) << what;
    EXPECT_EQ(h.CheckInMinutesLabel.caption(), std::to_string(c.checkIn)) << what;
    EXPECT_EQ(h.FImageSet, c.imageSet) << what;
    // The mode label is empty in kiosk mode with no keyword, "Desktop" for DESKTOP in any case,
    // and CLOCK for that keyword, which keeps kiosk mode on.
    EXPECT_EQ(h.ClockModeLabel.caption(), c.modeLabel) << what;
    EXPECT_EQ(h.FingerprintLabel.caption(), c.fingerprint ? "FINGERPRINT" : "NOFINGERPRINT") << what;
    EXPECT_EQ(h.RunModeLabel.caption(), c.debug ? "DEBUG" : "Normal") << what;
    // The clock name is built from the site and the number alone, whatever else the command line
    // holds.
    EXPECT_EQ(h.FClockName, "TH-ABC-101") << what;
  }
}

// Given either the connect name or the visible name (in any case), the terminal connects to the
// one and shows the other everywhere, clock name included.
TEST(HostCommandLine, AliasPairGivesOneConnectAndOneVisibleName) {
  for (const char* given : {"PROD", "Pelta"}) {
    HostOptions o = withArgs({"101", given, "DESKTOP"});
    o.terminal.settings = {{"alias", {{"connect", "PROD"}, {"visible", "PELTA"}}}};
    o.createHost = false;
    HostTerminal t(o);
    // The host is created only after the alias settings are in place, so it reads them at its
    // start.
    t.mergeSettings({{"alias", {{"connect", "PROD"}, {"visible", "PELTA"}}}});
    TTHMain& h = t.createHost();
    EXPECT_EQ(h.FDatabaseName, "PROD") << given;
    EXPECT_EQ(h.FSiteCode, "PELTA") << given;
    EXPECT_EQ(h.FQueryDatabaseName, "PROD") << given;
    EXPECT_EQ(h.SiteCodeLabel.caption(), "PELTA") << given;
    EXPECT_EQ(h.FClockName, "TH-PELTA-101") << given;
  }
}

// The message box the refused parameters put on the screen, if one shows.
th::Form* messageBox() {
  // The first visible form named MessageBox, or nullptr when none shows.
  for (th::Form* f : th::app().forms())
    if (f->name() == "MessageBox" && f->visible()) return f;
  return nullptr;
}

// The box stays until it is dismissed (Enter here), and the program ends then.
void dismissMessageBox(HostTerminal& t) {
  // Ten passes with the box up must not end the program; Enter dismisses it and ten more passes
  // let the program end.
  t.pass(10);
  EXPECT_FALSE(th::app().terminated());
  th::app().keyDown(th::vk::Return);
  t.pass(10);
}

// One parameter is refused: a fatal line in the log and a box whose text begins with the complaint
// and lists the parameters through the eighth, debug mode.
TEST(HostCommandLine, TooFewParametersShowAMessageBoxAndCloseOnceItIsDismissed) {
  HostTerminal t(withArgs({"101"}));
  EXPECT_TRUE(t.host().insufficientParameters());
  EXPECT_TRUE(t.logHas("FATAL ERROR: Insufficient parameters to start Tallyhorn"));
  th::Form* box = messageBox();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->caption(), "Tallyhorn");
  const std::string& text = box->component<th::Label>("Text").caption();
  EXPECT_EQ(text.rfind("Error: Insufficient Parameters.\n\nPlease supply at least the first TWO parameters:\n", 0), 0u);
  EXPECT_NE(text.find("\n8) Debug mode  (eg: DEBUG)"), std::string::npos);
  // It stands whole on the screen, its lines inside it.
  const th::Bitmap32 shown = th::renderForm(*box);
  EXPECT_GE(box->left(), 0);
  EXPECT_LE(box->left() + box->width(), th::screen().width);
  EXPECT_EQ(shown.width(), box->width());
  dismissMessageBox(t);
  EXPECT_EQ(messageBox(), nullptr);
  EXPECT_TRUE(t.logHas("Tallyhorn Stopped"));
  EXPECT_TRUE(th::app().terminated());
}

TEST(HostCommandLine, AClockNumberNoQueryCanTakeIsRefusedLikeTooFewParameters) {
  // Each of these is neither all digits nor TH and digits (a letter O, a hyphen, a T alone, a
  // trailing semicolon), so each is refused like a missing parameter.
  for (const char* number : {"1O1", "TH-07", "T07", "101;"}) {
    HostTerminal t(withArgs({number, "DEMO", "DESKTOP"}));
    EXPECT_TRUE(t.host().insufficientParameters()) << number;
    EXPECT_TRUE(t.logHas("FATAL ERROR: Tallyhorn Number is neither digits nor TH and digits")) << number;
    EXPECT_NE(messageBox(), nullptr) << number;
    dismissMessageBox(t);
    EXPECT_TRUE(th::app().terminated()) << number;
  }
  // TH is matched without regard to case, so "th07" passes.
  for (const char* number : {"101", "th07"}) {
    HostTerminal t(withArgs({number, "DEMO", "DESKTOP"}));
    EXPECT_FALSE(t.host().insufficientParameters()) << number;
  }
}

// With no background file the picture is an 800-pixel-wide black image, with the panels still
// blended onto it.
TEST(HostCommandLine, MissingBackgroundLeavesItBlackWithTheTranslucentPanels) {
  HostTerminal t;
  EXPECT_TRUE(t.logHas("...Background Image Not Found"));
  const th::Bitmap32& bg = t.host().Image321.picture();
  ASSERT_EQ(bg.width(), 800);
  EXPECT_EQ(bg.pixel(200, 100), th::argb(0, 0, 0));
  // a panel picture blended at master alpha 160 over black is lighter than black, not opaque
  th::Argb p = bg.pixel(600, 300);
  EXPECT_NE(p, th::argb(0, 0, 0));
  // The red channel of an ARGB pixel; under 24 means the panel stays faint, far from opaque.
  EXPECT_LT((p >> 16) & 255, 24u);
}

// The main log opens with a banner; the parameters are echoed in upper case ("demo desktop"
// becomes "DEMO DESKTOP").
TEST(HostCommandLine, BannerOfTheMainEventLog) {
  HostTerminal t(withArgs({"101", "demo", "desktop"}));
  auto main = t.mainLog();
  ASSERT_GE(main.size(), 7u);
  EXPECT_NE(main[0].find("  [                    ]"), std::string::npos);
  EXPECT_NE(main[2].find("  [TALLYHORN STARTUP   ]  Tallyhorn/Win32"), std::string::npos);
  EXPECT_NE(main[3].find("[VERSION / RELEASED  ]  7.15 / 2020-Nov-27"), std::string::npos);
  EXPECT_NE(main[5].find("[STARTUP PARAMETERS  ]  101 DEMO DESKTOP"), std::string::npos);
  EXPECT_NE(main[6].find("[TALLYHORN/VANTRELL  ]  7.15 / 0000"), std::string::npos);
}

TEST(HostLogs, LineNumbersAndClockCodes) {
  // Six digits in two groups of three, zero-padded: 1234 gives "001 234", and 1234567 loses its
  // leading 1.
  EXPECT_EQ(host::lineNumberText(1234), "001 234");
  EXPECT_EQ(host::lineNumberText(1234567), "234 567");
  EXPECT_EQ(host::lineNumberText(7), "000 007");
  // The last three characters, zero-padded on the left: "7" gives "007", "TH07" gives "H07".
  EXPECT_EQ(host::clockCode("7"), "007");
  EXPECT_EQ(host::clockCode("1234"), "234");
  EXPECT_EQ(host::clockCode("TH07"), "H07");
}

TEST(HostLogs, LineFormatsOfTheThreeKinds) {
  HostOptions o;
  o.args = {"7", "DEMO", "DESKTOP", "DEBUG"};
  HostTerminal t(o);
  TTHMain& h = t.host();
  long long before = h.FLogLineCount;
  // A daily line is "[" plus the seven-character number plus "]", two blanks, a 23-character time,
  // two blanks and the text: 11 + 23 + 2 = 36 for an empty text.
  h.LogEventQuiet("");
  h.LogEventDebug("a debug line");
  h.LogMainEvents("[PUNCH RECORDED      ]  W#1234");
  auto log = t.dailyLog();
  ASSERT_GE(log.size(), 2u);
  // The quiet line is second to last because the debug line was written after it.
  EXPECT_EQ(log[log.size() - 2].substr(0, 11), "[" + host::lineNumberText(before + 1) + "]  ");
  EXPECT_EQ(log[log.size() - 2].size(), 11u + 23u + 2u);  // an empty text ends with the two blanks
  // debug mode pauses 250 ms per shown line, so the time is read back from the clock
  const std::string now = th::formatTime("yyyy-mm-dd-hh:nn:ss.zzz", t.clock().now());
  // Past the eight characters of "[" and the number, a debug line has "D" where the two blanks
  // stand.
  EXPECT_EQ(log.back().substr(8), "]D " + now + "  a debug line");
  auto main = t.mainLog();
  // Main-log lines carry the time to the second, not the millisecond, with no line number.
  EXPECT_EQ(main.back(), th::formatTime("yyyy-mm-dd hh:nn:ss", t.clock().now()) + "  [PUNCH RECORDED      ]  W#1234");
  // The daily file is named after the clock code, so clock 7 writes to "-007".
  EXPECT_TRUE(std::filesystem::exists(t.path("C:\\Tallyhorn\\Logs\\20261216\\Tallyhorn-007.log")));
}

// With debug off, a debug line is neither written nor counted.
TEST(HostLogs, DebugLinesOffLeaveNoGapInTheNumbers) {
  HostTerminal t;
  long long before = t.host().FLogLineCount;
  t.host().LogEventDebug("not written");
  EXPECT_EQ(t.host().FLogLineCount, before);
  EXPECT_FALSE(t.logHas("not written"));
}

// Texts like these reach the memo but leave the status line showing the last plain text.
TEST(HostLogs, StatusLineShowsOnlyShowableTexts) {
  HostTerminal t;
  TTHMain& h = t.host();
  h.LogEvent("Plain text");
  EXPECT_EQ(h.fcLabel1.caption(), "Plain text");
  for (const char* hidden : {"[EMP] detail", ">>> reset", "----------x", "==========", "<><><><><>", "   "}) {
    h.LogEvent(hidden);
    EXPECT_EQ(h.fcLabel1.caption(), "Plain text") << hidden;
  }
  EXPECT_NE(h.cxMemo1.lines().back().find("<><><><><>"), std::string::npos);
}

// The first line the host logs clears daily logs from 31 to 40 days back, counted from the test
// clock's day; days 30 and 41 stay.
TEST(HostLogs, FirstLineRemovesDailyLogsOfDays31To40) {
  HostOptions o;
  o.createHost = false;
  HostTerminal t(o);
  auto dayFile = [&](const char* date, const char* name) {
    std::string dir = t.path(std::string("C:\\Tallyhorn\\Logs\\") + date);
    std::filesystem::create_directories(dir);
    std::ofstream(dir + "/" + name) << "x\n";
    return dir + "/" + name;
  };
  // today is 2026-12-16: 30 days back is 2026-11-16, 31 is 11-15, 40 is 11-06, 41 is 11-05
  std::string keep30 = dayFile("20261116", "Tallyhorn-101.log");
  std::string gone31 = dayFile("20261115", "Tallyhorn-101.log");
  std::string gone40 = dayFile("20261106", "Tallyhorn-101.log");
  std::string keep41 = dayFile("20261105", "Tallyhorn-101.log");
  // In a folder of that range holding a main log, the daily log goes but the main log and so the
  // folder stay.
  std::string mainKept = dayFile("20261110", "Tallyhorn-101-Main.log");
  std::string dailyNextToMain = dayFile("20261110", "Tallyhorn-101.log");
  t.createHost();
  EXPECT_TRUE(std::filesystem::exists(keep30));
  EXPECT_FALSE(std::filesystem::exists(gone31));
  // A folder left empty goes with its log.
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(gone31).parent_path()));
  EXPECT_FALSE(std::filesystem::exists(gone40));
  EXPECT_TRUE(std::filesystem::exists(keep41));
  EXPECT_TRUE(std::filesystem::exists(mainKept));
  EXPECT_FALSE(std::filesystem::exists(dailyNextToMain));
}

// The log stays open between lines, yet each line is in the file at once, and a log removed or moved
// aside (as an operator clearing space does) is started again at its path by the next line.
TEST(HostLogs, EachLineIsInTheFileAtOnceAndARemovedLogStartsAgain) {
  // The next line recreates the log at its path, so the new file holds only that line.
  HostTerminal t;
  t.host().LogEventQuiet("first line");
  EXPECT_TRUE(t.logHas("first line"));
  const std::string daily = t.path("C:\\Tallyhorn\\Logs\\20261216\\Tallyhorn-101.log");
  ASSERT_TRUE(std::filesystem::exists(daily));
  std::filesystem::rename(daily, daily + ".old");
  t.host().LogEventQuiet("after the move");
  EXPECT_TRUE(t.logHas("after the move"));
  EXPECT_FALSE(t.logHas("first line"));
}

// A file stands where the next day's folder should be, and moving the clock there sends every
// write to it; logging must not throw, and the status line still updates.
TEST(HostLogs, UnwritableLogFolderNeverStopsTheTerminal) {
  HostTerminal t;
  // A file where the day folder should be: every write fails.
  std::string logs = t.path("C:\\Tallyhorn\\Logs\\20261217");
  std::ofstream(logs) << "not a folder";
  t.setNow("2026-12-17 08:00:00");
  EXPECT_NO_THROW(t.host().LogEvent("goes nowhere"));
  EXPECT_NO_THROW(t.host().LogMainEvents("goes nowhere either"));
  EXPECT_EQ(t.host().fcLabel1.caption(), "goes nowhere");
}

// Shift+E (key 69) files a test exception with an eight-character id and keeps running; Escape
// (27) then closes the program.
TEST(HostKeys, EscapeClosesAndShiftEFilesATestException) {
  {
    HostTerminal t;
    t.host().show();
    t.typeKey(69, th::ssShift);
    ASSERT_EQ(t.reports().size(), 1u);
    EXPECT_EQ(t.reports()[0].message, "Test Exception Generated.");
    EXPECT_EQ(t.reports()[0].id.size(), 8u);
    EXPECT_TRUE(t.logHas("Keyboard E-Exception Test Request"));
    EXPECT_TRUE(t.logHas("EXCEPTION HANDLING COMPLETE"));
    EXPECT_FALSE(th::app().terminated());
    t.typeKey(27);
    EXPECT_TRUE(t.logHas("Keyboard ESC to Close Tallyhorn"));
    EXPECT_TRUE(t.logHas("Tallyhorn Stopped"));
    EXPECT_TRUE(th::app().terminated());
  }
  {
    HostTerminal t;
    t.host().show();
    // Ctrl+Shift+Q (key 81) quits.
    t.typeKey(81, th::ssShift | th::ssCtrl);
    EXPECT_TRUE(t.logHas("Keyboard Q-Quit Tallyhorn"));
    EXPECT_TRUE(th::app().terminated());
  }
}

// In debug mode the trace already holds a statement from an earlier run; closing writes the
// workload file from this run's statements only, after a header line.
TEST(HostDebug, TheWorkloadFileHoldsTheStatementsOfThisRun) {
  HostOptions o = withArgs({"101", "DEMO", "DESKTOP", "DEBUG"});
  o.createHost = false;
  HostTerminal t(o);
  const std::string trace = t.root() + "/Tallyhorn.TRC", workload = t.root() + "/Tallyhorn.ADV";
  std::ofstream(trace) << "2026-12-15 07:00:00.000,\"Execute\",\"SELECT STALE FROM YESTERDAY \",\"x\",\"\"\n";
  t.createHost();  // not shown: the start-up itself stays off
  // Stages 150, 210 and 240 run without the start-up, giving one insert and one select.
  t.host().runStage(150);
  t.host().runStage(210);  // one insert
  t.host().runStage(240);  // one select
  t.host().close();
  ASSERT_TRUE(t.logHas("Generating Advice"));
  std::ifstream in(workload);
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  ASSERT_EQ(lines.size(), 3u) << "the header, the insert and the select";
  EXPECT_EQ(lines[0], "--#SET FREQUENCY 100");
  EXPECT_EQ(lines[1].rfind("INSERT INTO KWX2.ALERTS VALUES( 0,TIMESTAMP(CURRENT DATE, CURRENT TIME)", 0), 0u) << lines[1];
  EXPECT_EQ(lines[2], "SELECT RESPONSE FROM KWX2.LUTS WHERE GROUPTYPE=29 AND LOOKUP = 101;");
}

// The start-up log is written over the start-up picture, not on a black box of its own.
TEST(HostStartupScreen, TheLogMemoShowsThePictureThroughIt) {
  // The memo is drawn without a background of its own.
  HostTerminal t;
  TTHMain& h = t.host();
  h.Image321.setPicture(th::Bitmap32(800, 600, th::argb(30, 90, 60)));
  h.cxMemo1.clear();
  h.cxMemo1.addLine("Initializing Tallyhorn");
  const th::Bitmap32 shown = th::renderForm(h);
  // Below the memo's one line the picture's colour shows through unchanged.
  EXPECT_EQ(shown.pixel(400, 500), th::argb(30, 90, 60));  // inside the memo, below its one line
  bool text = false;
  // Some pixel in the band where the memo's first line is drawn must differ from the picture,
  // proving the text is drawn.
  for (int y = 178; y < 200 && !text; ++y)
    for (int x = 10; x < 200 && !text; ++x) text = shown.pixel(x, y) != th::argb(30, 90, 60);
  EXPECT_TRUE(text);
}
