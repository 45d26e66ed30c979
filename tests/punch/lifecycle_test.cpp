// The punch screen's life: creation, first show, launch into idle, repeated shows, close.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "punch/paint/PaintTiles.h"
#include "tests/punch/PunchTerminal.h"
#include "tests/support/Pixels.h"

namespace th::test {
namespace {

// Building the terminal is all that happens before these checks, with no show, so each expectation
// is about what creation alone leaves behind: captions, queries, slots, tile pictures and the
// status hook.
TEST(PunchLifecycle, CreationBindsTheDesignAndPreparesEveryQuery) {
  PunchTerminal t;
  TEmployee& e = t.e();
  EXPECT_EQ(e.MenuChoice.caption(), "STARTUP");
  EXPECT_TRUE(e.keyPreview());
  EXPECT_FALSE(e.DEBUGPanel.visible());
  // Forty-five queries are bound, and the loop after it names any one whose database is not DEMO,
  // so a single wrong binding is reported by name.
  EXPECT_EQ(e.queries().size(), 45u);
  for (th::db::Query* q : e.queries()) EXPECT_EQ(q->databaseName(), "DEMO") << q->name();
  // Slots are numbered from 1 to 54 inclusive, and a throw on any lookup fails the test.
  for (int i = 1; i <= 54; ++i) EXPECT_NO_THROW(e.slotNumber(i).caption());
  // The tiles are drawn with blending at master alpha 160; the background picture at full alpha.
  EXPECT_EQ(e.GreenBG.picture().contentKey(), punch::tilePicture(punch::Tile::GreenBG).contentKey());
  EXPECT_EQ(e.RedWideBG.picture().height(), 128);
  EXPECT_EQ(e.BlueBG.picture().masterAlpha, 160);
  EXPECT_EQ(e.BlueBG.picture().drawMode, th::DrawMode::Blend);
  EXPECT_EQ(e.ImageBG.picture().masterAlpha, 255);
  // The demo site has no background picture, so creation logs the miss and still goes on to log
  // that the screen is initialised.
  EXPECT_TRUE(t.logHas("[EMP] ...Background Image Not Found"));
  EXPECT_TRUE(t.logHas("[EMP] Employee Screen Initialized"));
  // ASSERT stops the test if the hook is empty, so the call on the next line is only made through
  // a hook that is set.
  ASSERT_TRUE(PunchScreen.showStatus);
  // The global hook reaches this very screen: its caption and status kind both change, and
  // punchScreen() returns its address.
  PunchScreen.showStatus("Worker Not Found");
  EXPECT_EQ(e.txtStatus.caption(), "Worker Not Found");
  EXPECT_EQ(e.screenState.status, punch::Status::Text);
  EXPECT_EQ(punchScreen(), &e);
}

TEST(PunchLifecycle, EverySelectTemplateRunsOnTheEmbeddedDatabaseWithItsDesignLines) {
  PunchTerminal t;
  int run = 0;
  for (th::db::Query* q : t.e().queries()) {
    // Only the first design line decides; it is upper-cased so a lower-case select counts too, and
    // a query with no lines yields an empty string and is skipped.
    std::string first = q->lines().empty() ? "" : q->lines()[0];
    for (char& c : first) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // rfind with position 0 is a prefix test, so "SELECT ..." and "(SELECT ..." run and every
    // other kind of statement is left out.
    if (first.rfind("SELECT", 0) != 0 && first.rfind("(SELECT", 0) != 0) continue;
    EXPECT_NO_THROW(th::db::runQuery(*q, th::db::RunType::OpenFirst)) << q->name() << "\n" << q->sql();
    q->close();
    ++run;
  }
  // At least twenty templates must have run, so a filter that skipped nearly everything would not
  // pass silently.
  EXPECT_GE(run, 20);
}

TEST(PunchLifecycle, FirstShowReadsWeekAndScreenSaverTimesAndLaunchesIntoIdle) {
  PunchTerminal t;
  TEmployee& e = t.e();
  // The expected week is read straight from the database before the screen runs, and it must
  // exist, or the caption check below would prove nothing.
  const std::string week = t.value(
      "SELECT NAME FROM KWX2.PERIOD WHERE CATEGORY='WKS' AND STARTDATE <= CURRENT DATE AND ENDDATE >= CURRENT DATE");
  ASSERT_FALSE(week.empty());
  // The host starts in STARTUP; after the first show it reads NORMAL and is hidden, so the show
  // itself takes the terminal out of start-up.
  t.host().FClockState = "STARTUP";
  e.show();
  EXPECT_EQ(e.mode(), mode::Startup);
  EXPECT_EQ(e.txtWeek.caption(), week);
  EXPECT_EQ(ScreenOnTime, "05:30:00");  // the demo site's rows of group 18
  EXPECT_EQ(ScreenOffTime, "22:00:00");
  EXPECT_EQ(t.host().FClockState, "NORMAL");
  EXPECT_FALSE(t.host().visible());
  EXPECT_EQ(e.txtTallyhorn.caption(), "Tallyhorn 101");
  // The version caption joins the database name, 7.15 and the host's own version with slashes.
  EXPECT_EQ(e.txtVersion.caption(), "DEMO/7.15/" + t.host().FVantrellVersion);

  // Once t.pass(50) has run, the launch has put the screen into Employee mode with its timers
  // running, the launch timer stopped and the clock database disconnected.
  t.pass(50);
  EXPECT_EQ(e.mode(), mode::Employee);
  EXPECT_EQ(e.txtStatus.caption(), "System Normal");
  EXPECT_TRUE(e.TimerSeconds.enabled() && e.TimerCheckin.enabled() && e.TimerScreenSaver.enabled());
  EXPECT_EQ(e.TimerInactivity.interval(), 125000);
  EXPECT_FALSE(e.TimerLaunch.enabled());
  EXPECT_FALSE(t.host().ClockDatabase.connected());

  // A later show (back from a view) reads neither again, whatever the database now says.
  t.sql("DELETE FROM KWX2.PERIOD");
  t.sql("DELETE FROM VANTRELL.LUTS WHERE GROUPTYPE=18");
  e.hide();
  e.show();
  t.pass(100);
  EXPECT_EQ(e.txtWeek.caption(), week);
  EXPECT_EQ(ScreenOnTime, "05:30:00");
  EXPECT_EQ(t.logCount("[EMP] Get Current Week Name..."), 1);
  EXPECT_EQ(t.logCount("[EMP] Retrieving screensaver times..."), 1);
}

TEST(PunchLifecycle, MissingWeekAndMalformedScreenSaverRowsKeepTheDefaults) {
  PunchTerminal t;
  t.sql("DELETE FROM KWX2.PERIOD");
  t.sql("DELETE FROM VANTRELL.LUTS WHERE GROUPTYPE=18");
  // '06:00' has five characters, not eight, so the on time keeps its default 05:00:00; ' 19:30:00
  // ' is taken once its surrounding spaces are dropped, giving 19:30:00.
  t.sql("INSERT INTO VANTRELL.LUTS (GROUPTYPE, LOOKUP, SORTORDER, RESPONSE) VALUES (18, 0, 0, '06:00')");
  t.sql("INSERT INTO VANTRELL.LUTS (GROUPTYPE, LOOKUP, SORTORDER, RESPONSE) VALUES (18, 1, 1, ' 19:30:00 ')");
  // After start() the week caption and both times reflect the rows just written.
  t.start();
  EXPECT_EQ(t.e().txtWeek.caption(), "Unassigned");
  EXPECT_TRUE(t.logHas("...Current Week Name is NOT CONFIGURED"));
  EXPECT_EQ(ScreenOnTime, "05:00:00");
  EXPECT_EQ(ScreenOffTime, "19:30:00");

  // Eight characters that are no time of day would break every screen-saver run: default kept.
  t.sql("DELETE FROM VANTRELL.LUTS WHERE GROUPTYPE=18");
  t.sql("INSERT INTO VANTRELL.LUTS (GROUPTYPE, LOOKUP, SORTORDER, RESPONSE) VALUES (18, 0, 0, '25:00:00')");
  t.sql("INSERT INTO VANTRELL.LUTS (GROUPTYPE, LOOKUP, SORTORDER, RESPONSE) VALUES (18, 1, 1, 'ab:cd:ef')");
  // Calling FormShow2 directly reads the rows again: the off time drops from 19:30:00 to 18:00:00,
  // so a rejected row brings back the default instead of keeping the earlier value.
  t.e().FormShow2();
  EXPECT_EQ(ScreenOnTime, "05:00:00");
  EXPECT_EQ(ScreenOffTime, "18:00:00");
}

TEST(PunchLifecycle, SoundCuesLogAndPlayTheirFiles) {
  PunchTerminal t;
  // The three cues are played in this order, and the recorded file names must come back in the
  // same order.
  t.e().PlayGoodTone();
  t.e().PlayBadTone();
  t.e().PlaySuccessTone();
  EXPECT_EQ(t.played(), (std::vector<std::string>{"GoodTone.wav", "BadTone.wav", "Success.wav"}));
  EXPECT_TRUE(t.logHas("[SND] Playing BAD Audio File ("));
  // The path fragment is checked apart from the log prefix, so the text between them is not
  // pinned.
  EXPECT_TRUE(t.logHas("\\Audio\\Effects\\BadTone.wav)"));
}

// The launch sets up what the first punch would otherwise wait for; what it keeps paints as a
// background composed at the paint would, and the cues are the ones the punch plays.
TEST(PunchLifecycle, LaunchPreparesTheFirstPunchsSoundsAndBackgrounds) {
  PunchTerminal t;
  t.start();
  std::vector<std::string> cues;
  // Prepared cues are held as paths; only their file names are compared, in the order they were
  // prepared.
  for (const std::string& p : t.sound.prepared) cues.push_back(std::filesystem::path(p).filename().string());
  EXPECT_EQ(cues, (std::vector<std::string>{"GoodTone.wav", "BadTone.wav", "Success.wav"}));

  TEmployee& e = t.e();
  // Each case pairs a painter, called through a member pointer, with the backdrop it should leave
  // in the display.
  struct Case {
    void (TEmployee::*paint)();
    std::optional<punch::Backdrop> backdrop;  // none: the quantity screen's older picture
  } cases[] = {{&TEmployee::DrawMainElements, punch::Backdrop::Employee},
               {&TEmployee::DrawActivityElements, punch::Backdrop::Activity},
               {&TEmployee::DrawLocationElements, punch::Backdrop::Location},
               {&TEmployee::DrawQuantityElements, std::nullopt},
               {&TEmployee::DrawThankYouElements, punch::Backdrop::ThankYou}};  // no photograph: the placeholder
  std::vector<th::Bitmap32> painted;
  for (const Case& c : cases) {
    (e.*c.paint)();
    painted.push_back(e.BackImageDisplay.picture());
    painted.back().setPixel(0, 0, painted.back().pixel(0, 0));  // its own pixels, not the display's
  }
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    // A case with a backdrop expects the painter's own fresh composition; the quantity case is
    // built from the main form's Image321 picture and six tiles in the order the quantity composer
    // takes them.
    const th::Bitmap32 want =
        c.backdrop ? e.Painter.composeBackground(*c.backdrop)
                   : punch::composeQuantityBackdrop(
                         THMain->Image321.picture(),
                         {&punch::tilePicture(punch::Tile::GreenBG), &punch::tilePicture(punch::Tile::RedBG),
                          &punch::tilePicture(punch::Tile::PathLabel), &punch::tilePicture(punch::Tile::DataEntry),
                          &punch::tilePicture(punch::Tile::PathText2), &punch::tilePicture(punch::Tile::ActivityImage)});
    EXPECT_TRUE(th::test::samePixels(painted[i], want)) << "case " << i;
  }
  // A screen the launch did not prepare is composed at its first paint.
  e.DrawPassElements();
  EXPECT_TRUE(th::test::samePixels(e.BackImageDisplay.picture(), e.Painter.composeBackground(punch::Backdrop::Password)));
}

TEST(PunchLifecycle, ForegroundRuleActsOnlyInKioskMode) {
  {
    PunchTerminal desktop({"101", "DEMO", "desktop"});
    desktop.start();
    desktop.standIn("Map")->show();
    EXPECT_FALSE(desktop.e().ForceForegroundWindow(desktop.e()));
    EXPECT_FALSE(desktop.e().active());
  }
  {
    // Kiosk mode is what counts, not where the keyword stands: "DESKTOP" as parameter 4.
    PunchTerminal desk4({"101", "DEMO", "SKIP", "DESKTOP"});
    desk4.start();
    desk4.standIn("Map")->show();
    EXPECT_FALSE(desk4.e().ForceForegroundWindow(desk4.e()));
  }
  PunchTerminal kiosk({"101", "DEMO"});
  kiosk.start();
  kiosk.standIn("Map")->show();
  kiosk.e().setWindowState(th::WindowState::Minimized);
  EXPECT_TRUE(kiosk.e().ForceForegroundWindow(kiosk.e()));
  EXPECT_TRUE(kiosk.e().active());
  EXPECT_EQ(kiosk.e().windowState(), th::WindowState::Maximized);
}

TEST(PunchLifecycle, CloseInKioskModeRestoresTheKeyboardRepeatReadAtStart) {
  PunchTerminal t({"101", "DEMO"});
  // The repeat is set before start(), so start() reads 660 and 40 as the values to put back at
  // close.
  const th::sys::KeyboardRepeat before{660, 40};
  t.desktop.repeat = before;
  t.start();
  t.e().ResetTallyhorn();  // every reset slows the keyboard down in kiosk mode
  // After the reset the repeat is the system-scale setting (0, 3) instead of the starting one.
  EXPECT_EQ(t.desktop.repeat, th::sys::KeyboardRepeat::fromSystemScale(0, 3));
  // Shift+Q quits: the repeat goes back to exactly what was read at start, the application
  // terminates and the stop message is logged.
  t.typeKey('Q', th::ssShift);
  EXPECT_EQ(t.desktop.repeat, before);
  EXPECT_TRUE(th::app().terminated());
  EXPECT_TRUE(t.logHas("Reverting Keyboard Parameters"));
  EXPECT_TRUE(t.logHas("[KEY] Keyboard Q/Quit Tallyhorn"));
  EXPECT_TRUE(t.logHas(t.host().txt(Txt::TallyhornStopped)));
}

}  // namespace
}  // namespace th::test
