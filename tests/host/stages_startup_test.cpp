// The whole staged start-up: the stage table and the progress bar, the demo site on the status panel,
// an unconfigured site that starts with its warnings, the sounds, the kiosk keyboard and a database
// that is away when the terminal connects.
#include <gtest/gtest.h>
#include <algorithm>

#include <filesystem>
#include <fstream>

#include "platform/db/Database.h"
#include "tests/host/stages_fixture.h"

using stages_test::bareSchema;
using stages_test::StageHost;

namespace {
// One log line that only its stage writes, in stage order.
const char* const kStageMarks[] = {
    "BadTone.wav)",                                // 110
    "Loading Translations",                        // 120
    "Beginning Network Discovery",                 // 130
    "Initializing Database Connection",            // 150
    "GoodTone.wav)",                               // 200
    "Logging Tallyhorn Startup Indicator",         // 210
    "Determining Default Language...",             // 220
    "Loading Tallyhorn Localizations...",          // 230
    "Determining Restart Parameters.",             // 240
    "configured for autoprocessing",               // 250
    "Loading Corporate Tallyhorn Logo (#4)...",    // 260
    "NewMail.wav)",                                // 270
    "Desktop Mode - No Changes to Keyboard Settings",  // 280
    "Reviewing Server Time Sync Configuration",    // 290
    "Checking for Special Features...",            // 300
    "Determining Tallyhorn Name...",               // 310
    "Determining Default GH/PH...",                // 320
    "Determining Default Tallyhorn Paths...",      // 325
    "Determining Tallyhorn Punch-In Scope...",     // 330
    "Determining Tallyhorn Activities...",         // 340
    "Determining Default Attendance Options...",   // 350
    "Success.wav)",                                // 390
    "TallyHorn Startup Complete: ",                // end
};

// Index of the first line holding each mark; -1 when missing.
std::vector<int> markLines(const std::vector<std::string>& log, const std::string& mark) {
  std::vector<int> at;
  for (size_t i = 0; i < log.size(); ++i)
    if (log[i].find(mark) != std::string::npos) at.push_back(static_cast<int>(i));
  return at;
}

void expectEveryStageOnceInOrder(const std::vector<std::string>& log) {
  int previous = -1;
  for (const char* mark : kStageMarks) {
    std::vector<int> at = markLines(log, mark);
    // A sound stage writes its file name twice (loading, then playing or missing).
    const size_t expected = std::string(mark).find(".wav") != std::string::npos ? 2 : 1;
    ASSERT_EQ(at.size(), expected) << mark;
    EXPECT_GT(at[0], previous) << mark << " comes after the stage before it";
    previous = at[0];
  }
}
}  // namespace

TEST(StartUp, DemoSiteRunsEveryStageOnceAndHandsOver) {
  StageHost s(th::test::HostOptions{});  // the demo site, "101 DEMO DESKTOP"
  s.h().show();
  s.t.pass(100);  // the 50 ms start timer fires and the whole start-up runs inside it
  expectEveryStageOnceInOrder(s.t.dailyLog());
  EXPECT_EQ(s.h().Image329.width(), 1002);
  EXPECT_EQ(s.h().FClockState, "STARTUP") << "the punch screen's first show sets NORMAL";
  EXPECT_TRUE(Employee->visible());
  EXPECT_TRUE(s.t.logHas("Stand-in Punch Screen Shown"));
  EXPECT_TRUE(s.t.reports().empty());

  EXPECT_EQ(s.t.rows("SELECT ALERTTYPE, STATUS, CLOCK, CLOCKNAME, ACKNOWLEDGED, MODIFIER FROM KWX2.ALERTS"),
            (std::vector<std::vector<std::string>>{{"0", "0", "101", "TH-NORTH-101", "0", "KWX2"}}));
  EXPECT_EQ(s.t.value("SELECT CREATED FROM KWX2.ALERTS"), "2026-12-16 07:30:00");

  // The status panel from the demo rows.
  EXPECT_EQ(s.h().LanguageLabel.caption(), "English");
  EXPECT_EQ(s.caption("RebootTime"), "03:00");
  EXPECT_EQ(s.caption("RestartTime"), "23:45");
  EXPECT_EQ(s.h().SpecialFeaturesLabel.caption(), "STANDARD");
  EXPECT_EQ(s.h().ServerResponseLabel.caption(), "+00:00:00 SERVER TIME");
  EXPECT_EQ(s.h().SkewLabel.caption(), "Server Time Synchronization Not Requested");
  EXPECT_EQ(s.h().ClockNameLabel.caption(), "TH-NORTH-101");
  EXPECT_EQ(s.h().caption(), "Tallyhorn 101 TH-NORTH-101");
  EXPECT_EQ(s.h().DefaultPhaseLabel.caption(), "Growing");
  EXPECT_EQ(s.h().FDefaultPhase, 12);
  EXPECT_EQ(s.h().FDefaultGreenhouse, 1);
  EXPECT_TRUE(s.t.logHas("...Default GH: 1/North Range"));
  EXPECT_EQ(s.h().PunchInScopeLabel.caption(), "GROW     HARV     PROP     ");
  EXPECT_NE(s.h().ActivitiesCount.caption(), "Unassigned");
  EXPECT_EQ(s.h().AttendanceLabel.caption(), "(Browse All) All boards");
  EXPECT_EQ(s.h().FDefaultPaths, "111,112,113,114,115,116,117,118,119,120");
  EXPECT_EQ(s.h().ComputerLabel.caption(), "TH101");
  for (int n = 1; n <= 22; ++n) EXPECT_FALSE(s.h().query(n).active()) << "SDQuery" << n;
  s.t.snapshot(s.h(), "startup-screen");
}

TEST(StartUp, ProgressBarStartsFromTheLogLineCount) {
  StageHost s(th::test::HostOptions{});
  // The two opening lines of the start-up bring the count to 60, so the first pass is step 61.
  s.h().FLogLineCount = 58;
  std::vector<int> widths;
  std::function<void()> probe = [&] {
    widths.push_back(s.h().Image329.width());
    if (widths.size() < 100000) th::app().post(probe);
  };
  s.h().Image329.setWidth(0);
  th::app().post(probe);
  s.h().MainTimerTimer();
  std::vector<int> grown;
  for (int w : widths)
    if (w > 0 && (grown.empty() || grown.back() != w)) grown.push_back(w);
  ASSERT_FALSE(grown.empty());
  EXPECT_EQ(grown.front(), 122);
  EXPECT_EQ(grown.back(), 1002);
  EXPECT_TRUE(std::is_sorted(grown.begin(), grown.end()));
}

TEST(StartUp, AManyLinedBeginningStillRunsEveryStage) {
  StageHost s(th::test::HostOptions{});
  s.h().FLogLineCount = 4000;  // the first step is 100 however many lines came before
  s.h().MainTimerTimer();
  std::vector<std::string> log = s.t.dailyLog();
  std::vector<std::string> sinceStart(log.begin() + markLines(log, "Tallyhorn Starting").back(), log.end());
  expectEveryStageOnceInOrder(sinceStart);
}

TEST(StartUp, AnUnconfiguredSiteStartsWithItsThreeWarnings) {
  StageHost s;  // the bare schema: not one configuration row
  s.h().MainTimerTimer();
  EXPECT_TRUE(Employee->visible()) << "the start-up goes on to the hand-over";
  ASSERT_TRUE(s.t.waitForReports(3));
  std::vector<std::pair<std::string, std::string>> got;
  for (const auto& r : s.t.reports()) got.emplace_back(r.threadName, r.message);
  // Each report reaches the hook on its own thread: their order is the scheduler's.
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, (std::vector<std::pair<std::string, std::string>>{
                     {"No Activities", "STARTUP: Tallyhorn Activities NOT CONFIGURED"},
                     {"No PH", "STARTUP: Default GH/PH NOT CONFIGURED"},
                     {"No Scope", "STARTUP: Tallyhorn Punch-In Scope NOT CONFIGURED"}}));
  EXPECT_EQ(s.t.logCount("STARTUP EXCEPTION HANDLING COMPLETE"), 3);
  EXPECT_FALSE(s.t.terminationRequested()) << "start-up warnings never count towards the automatic end";
  EXPECT_EQ(s.t.value("SELECT CLOCKNAME FROM KWX2.ALERTS"), "Misconfigured");
  EXPECT_EQ(s.h().LanguageLabel.caption(), "English");
  EXPECT_EQ(s.caption("RebootTime"), "03:00");
  EXPECT_EQ(s.h().SkewLabel.caption(), "N/A");
  EXPECT_EQ(s.h().ClockNameLabel.caption(), "TH-DEMO-101");
  EXPECT_EQ(s.h().DefaultPhaseLabel.caption(), "Unassigned");
  EXPECT_EQ(s.h().PunchInScopeLabel.caption(), "Unassigned");
  EXPECT_EQ(s.h().ActivitiesCount.caption(), "Unassigned");
  EXPECT_EQ(s.h().AttendanceLabel.caption(), "Unassigned");
  EXPECT_EQ(s.h().FAttendanceMode, 2);
  EXPECT_TRUE(s.t.logHas("...No Special Features Found"));
  EXPECT_TRUE(s.t.logHas("...Default Tallyhorn Paths Not Found - No Summary"));
}

TEST(StartUp, SoundsPlayWhenTheirFilesAreThere) {
  StageHost s;
  const auto before = std::filesystem::current_path();
  std::filesystem::current_path(s.t.root());
  std::filesystem::create_directories("Audio/Effects");
  std::ofstream("Audio/Effects/GoodTone.wav") << "RIFF";
  s.h().runStage(110);
  s.h().runStage(200);
  std::filesystem::current_path(before);
  const std::string folder = s.t.root();
  EXPECT_TRUE(s.t.logHas("Loading Audio File (" + folder + "\\Audio\\Effects\\BadTone.wav)"));
  EXPECT_TRUE(s.t.logHas("Missing Audio File (" + folder + "\\Audio\\Effects\\BadTone.wav)"));
  EXPECT_TRUE(s.t.logHas("Playing Audio File (" + folder + "\\Audio\\Effects\\GoodTone.wav)"));
  ASSERT_EQ(s.doubles.sound.played.size(), 1u);
  EXPECT_EQ(std::filesystem::path(s.doubles.sound.played[0]), std::filesystem::path(folder) / "Audio/Effects/GoodTone.wav");
}

TEST(StartUp, KioskModeSlowsTheKeyboard) {
  {
    StageHost kiosk(bareSchema({"101", "DEMO", "CLOCK"}));
    kiosk.h().runStage(280);
    EXPECT_TRUE(kiosk.t.logHas("Kiosk Mode - Setting Keyboard to Reduce Repeat Speed and Increase Delay time"));
    EXPECT_EQ(kiosk.doubles.desktop.repeat, th::sys::KeyboardRepeat::fromSystemScale(0, 3));
    EXPECT_TRUE(th::sys::restoreKeyboardRepeat());
    EXPECT_EQ(kiosk.doubles.desktop.repeat, (th::sys::KeyboardRepeat{250, 33}));
  }
  {
    StageHost desktop;
    desktop.h().runStage(280);
    EXPECT_TRUE(desktop.t.logHas("Desktop Mode - No Changes to Keyboard Settings"));
    EXPECT_EQ(desktop.doubles.desktop.repeat, (th::sys::KeyboardRepeat{250, 33}));
  }
}

// A kiosk on a frame buffer has no X: the keyboard repeat and the pointer are left as they are, each
// said in the log, and the start goes on.
TEST(StartUp, AKioskWithoutXSaysWhatItLeavesAsItIsAndGoesOn) {
  stages_test::Doubles doubles;
  th::sys::X11Desktop noX("");
  th::sys::setDesktop(&noX);
  th::test::HostTerminal t(bareSchema({"101", "DEMO", "CLOCK"}));
  t.host().runStage(280);
  EXPECT_TRUE(t.logHas("...Mouse Pointer Not Moved: desktop not available"));
  EXPECT_TRUE(t.logHas("Kiosk Mode - Setting Keyboard to Reduce Repeat Speed and Increase Delay time"));
  EXPECT_TRUE(t.logHas("Keyboard Repeat Left As It Is: desktop not available"));
}

TEST(StartUp, DatabaseDownAtConnectionShowsTheCountdownAndConnectsWhenBack) {
  StageHost s(th::test::HostOptions{});
  s.t.breakDatabase(2);  // two connection attempts fail, the third finds the database back
  s.h().MainTimerTimer();
  const auto& memo = s.h().cxMemo1.lines();
  auto onScreen = [&](const std::string& text) {
    for (const auto& l : memo)
      if (l.find(text) != std::string::npos) return true;
    return false;
  };
  EXPECT_TRUE(onScreen("NETWORK-FAILED-A: CONNECTION UNSUCCESSFUL"));
  EXPECT_TRUE(onScreen("NETWORK-FAILED-A: Retrying Connection in... 5"));
  EXPECT_TRUE(onScreen("NETWORK-FAILED-A: Retrying Connection in... 1"));
  EXPECT_TRUE(onScreen("NETWORK-FAILED-A: Retrying Connection.  Attempt # 2/10."));
  EXPECT_TRUE(onScreen("Connection Re-established"));
  EXPECT_TRUE(onScreen("Connected to DEMO"));
  EXPECT_EQ(s.t.logCount("Retrying Connection in... 5"), 2);
  EXPECT_EQ(s.t.value("SELECT COUNT(*) FROM KWX2.ALERTS"), "1");
  EXPECT_TRUE(Employee->visible());
  EXPECT_FALSE(s.t.terminationRequested());
}

// Keys pressed while the default greenhouse is looked up (the longest stage on a big site) reach
// the start-up screen at its next repaint: only its quit keys end the terminal, the others leave the
// start-up to hand over as it would, and the stage's own line is on the disk before a key's.
TEST(StartUp, KeysDuringTheGreenhouseLookupEndTheTerminalOnlyByItsQuitKeys) {
  struct Case {
    const char* what;
    std::vector<std::pair<uint16_t, th::ShiftState>> keys;
    const char* keyLine;  // what the start-up screen writes for them, if anything
    bool ends;
  } cases[] = {
      {"digits, Enter and the keypad", {{'1', 0}, {'0', 0}, {13, 0}, {101, 0}, {35, 0}, {108, 0}}, nullptr, false},
      {"the keypad's other cancel keys", {{8, 0}, {46, 0}, {110, 0}}, nullptr, false},
      {"the punch screen's service keys", {{67, th::ssShift}, {70, th::ssShift}}, nullptr, false},
      {"the exception test", {{69, th::ssShift}}, "Keyboard E-Exception Test Request", false},
      {"Escape", {{27, 0}}, "Keyboard ESC to Close Tallyhorn", true},
      {"Shift+Q", {{81, th::ssShift}}, "Keyboard Q-Quit Tallyhorn", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StageHost s(th::test::HostOptions{});
    th::db::setTraceHook([&](const std::string& event) {
      if (event.rfind("open ", 0) != 0 || event.find("VANTRELL.LUTS.GROUPTYPE = 34") == std::string::npos) return;
      for (const auto& [key, shift] : c.keys) th::app().postKey(key, shift);
    });
    s.h().show();
    s.t.pass(100);
    th::db::setTraceHook(nullptr);
    const std::vector<std::string> log = s.t.dailyLog();
    const std::vector<int> stageLine = markLines(log, "...Default GH: 1/North Range");
    ASSERT_EQ(stageLine.size(), 1u);
    if (c.keyLine) {
      const std::vector<int> keyLine = markLines(log, c.keyLine);
      ASSERT_EQ(keyLine.size(), 1u);
      EXPECT_LT(stageLine[0], keyLine[0]);
    }
    EXPECT_EQ(th::app().terminated(), c.ends);
    if (c.ends) continue;
    expectEveryStageOnceInOrder(log);
    EXPECT_TRUE(Employee->visible());
    EXPECT_EQ(s.h().FDefaultGreenhouse, 1);
    EXPECT_EQ(s.h().FDefaultPhase, 12);
  }
}

TEST(StartUp, AStageThatThrowsEndsTheStartUpWithoutThePunchScreen) {
  // "TH" and digits passes the command line for a Tallyhorn computer name to renumber; this
  // computer's name does not, so the first query stage cannot take the clock number.
  StageHost s(th::test::HostOptions{.terminal = {}, .args = {"TH07", "DEMO", "DESKTOP"}});
  s.doubles.machine.computer = "KIOSK7";
  int resets = 0;
  PunchScreen.resetTallyhorn = [&] {
    ++resets;
    Employee->show();
  };
  s.h().show();
  s.t.pass(100);
  ASSERT_EQ(s.t.reports().size(), 1u);
  EXPECT_TRUE(s.t.logHas("Logging Tallyhorn Startup Indicator"));
  EXPECT_FALSE(s.t.logHas("Determining Default Language...")) << "the later stages do not run";
  s.t.pass(100);
  EXPECT_EQ(resets, 0) << "no reset while the terminal starts";
  EXPECT_FALSE(Employee->visible());
  EXPECT_FALSE(s.t.logHas("TallyHorn Startup Complete: "));
}

// The devices' keys are only read once the terminal runs: a wrong one is named at the start all the
// same, not met as a bare type error (or not at all) later.
TEST(StartUp, AWronglyTypedDeviceSettingEndsTheStartUpNamingTheKey) {
  for (const auto& [patch, key] : std::vector<std::pair<nlohmann::json, std::string>>{
           {{{"fingerprint", {{"reader", "simulated"}, {"pipe", 5}}}}, "fingerprint.pipe"},
           {{{"digitalOutput", {{"backend", 5}}}}, "digitalOutput.backend"}}) {
    SCOPED_TRACE(key);
    StageHost s(th::test::HostOptions{});
    s.t.mergeSettings(patch);
    s.h().show();
    s.t.pass(100);
    ASSERT_EQ(s.t.reports().size(), 1u);
    EXPECT_EQ(s.t.reports()[0].message, "Site settings: setting \"" + key + "\" must be a text");
    EXPECT_FALSE(s.t.logHas("Attempting Connection to DEMO"));
  }
}

TEST(StartUp, AWronglyTypedSettingEndsTheStartUpNamingTheKey) {
  StageHost s(th::test::HostOptions{});
  int resets = 0;
  PunchScreen.resetTallyhorn = [&] { ++resets; };
  s.t.mergeSettings({{"credentials", {{{"key", "*"}, {"user", {"clock", "other"}}, {"password", "pw"}}}}});
  s.h().show();
  s.t.pass(100);
  ASSERT_EQ(s.t.reports().size(), 1u);
  EXPECT_EQ(s.t.reports()[0].message, "Site settings: setting \"credentials[0].user\" must be a text");
  EXPECT_TRUE(s.t.logHas("Site Settings Unusable: setting \"credentials[0].user\" must be a text"));
  EXPECT_FALSE(s.t.logHas("Attempting Connection to DEMO"));
  EXPECT_FALSE(s.t.logHas("Determining Default GH/PH..."));
  s.t.pass(100);
  EXPECT_EQ(resets, 0);
  EXPECT_FALSE(Employee->visible());
}
