// The training media screen as a supervisor meets it: a training item of the menu shows the notice
// of its media file for five seconds, then the screen waits for a return key, which goes back to the
// menu for items under "71" and to the idle screen for the others.
#include <gtest/gtest.h>

#include "platform/ui/Keys.h"
#include "platform/ui/Render.h"
#include "supervisor/Media.h"
#include "supervisor/Menu.h"
#include "tests/punch/PunchRows.h"
#include "tests/punch/PunchTerminal.h"

using th::test::PunchTerminal;
namespace vk = th::vk;

namespace {

// The demo supervisor (1100, MGARCIA) logged in, in the menu with a training item typed.
class TrainingMedia : public ::testing::Test {
 protected:
  TrainingMedia() : t({"101", "DEMO", "DESKTOP"}, [this] { t.adopt(new TTHMediaPlayer()); }) {
    t.start();
    t.sql("INSERT INTO KWX2.LUTS (GROUPTYPE, LOOKUP, SORTORDER, RESPONSE) VALUES (101, 79, 0, 'More'),"
          " (101, 791, 0, 'Missing file;099'), (101, 792, 0, 'No number;abc'), (101, 793, 0, 'Loading bay;012')");
    t.sql("INSERT INTO VANTRELL.MODULEACCESS (MODULE, USERNAME, SUBMODULE) VALUES (-10, 'MGARCIA', 79),"
          " (-10, 'MGARCIA', 791), (-10, 'MGARCIA', 792), (-10, 'MGARCIA', 793)");
  }

  // What the menu has done when the third digit of a training item is typed.
  bool choose(const std::string& code) {
    TEmployee& e = t.e();
    e.setMode("[SUP] ", mode::Supervisor);
    e.enterWorker(1100);
    e.screenState.supervisorAccount = "MGARCIA";
    e.MenuUser.setCaption("MGARCIA");
    e.setMenuCode(code);
    menu->keep({.code = code});
    return OpenTrainingMedia(code);
  }
  TTHMediaPlayer& media() { return *dynamic_cast<TTHMediaPlayer*>(THMediaPlayer); }
  // From the show to the end of the notice: 25 ms, 1 s, 20 slide steps, 5 s, 20 steps, 1 s.
  void sitThroughTheNotice() { t.pass(25 + 1000 + 21 * 25 + 5000 + 21 * 25 + 1000 + 50); }

  PunchTerminal t;
  supervisor::Menu* menu = &supervisor::attachMenu(t.e());
};

TEST_F(TrainingMedia, TheNoticeShowsTheFileForFiveSecondsThenTheScreenWaitsForAKey) {
  ASSERT_TRUE(choose("711"));
  TTHMediaPlayer& m = media();
  EXPECT_EQ(&t.front(), &m);
  EXPECT_EQ(t.e().txtStatus.tag(), 7);
  EXPECT_TRUE(m.busy());
  EXPECT_EQ(t.value("SELECT ACTION FROM VANTRELL.MODLOG ORDER BY LOGSTAMP DESC FETCH FIRST 1 ROWS ONLY"),
            "Training: Forklift safety;007");

  t.pass(25 + 1000 + 10 * 25);  // half-way in
  EXPECT_EQ(m.NoticeNumber.caption(), "Playing Media File #007");
  EXPECT_EQ(m.NoticeTitle.caption(), "Forklift safety refresher");
  EXPECT_EQ(m.NoticeFile.caption(), "Training\\Forklift-Safety-2026.mp4");
  EXPECT_EQ(m.NoticeChange.caption().rfind("Last Modified by MGARCIA on 2026-11-26 ", 0), 0u) << m.NoticeChange.caption();
  EXPECT_GT(m.NoticeStrip.top(), 0);
  EXPECT_LT(m.NoticeStrip.top(), 100);
  t.pass(11 * 25);
  EXPECT_EQ(m.NoticeStrip.top(), 0);
  t.snapshot(m, "notice");
  t.pass(4900);
  EXPECT_EQ(m.NoticeStrip.top(), 0);
  EXPECT_TRUE(m.busy());
  t.pass(200 + 21 * 25 + 1000);
  EXPECT_EQ(m.NoticeStrip.top(), 100);
  EXPECT_FALSE(m.busy());
  EXPECT_FALSE(m.NoticeStrip.visible());
  EXPECT_FALSE(t.e().TimerInactivity.enabled());
  EXPECT_EQ(t.e().txtStatus.caption(), "Playing Media File");
}

TEST_F(TrainingMedia, ItemsUnder71ReturnToTheMenuAndAllOthersToTheIdleScreen) {
  struct Case {
    std::string code;
    std::string returnCaption;
    std::string menuAfter;
    punch::Mode modeAfter;
  };
  for (const Case& c : {Case{"711", "Return to Supervisor Functions", "71", mode::Supervisor},
                        Case{"721", "Return to Tallyhorn", "", mode::Employee},
                        Case{"793", "Return to Tallyhorn", "", mode::Employee}}) {
    ASSERT_TRUE(choose(c.code)) << c.code;
    EXPECT_EQ(media().ReturnCaption.caption(), c.returnCaption) << c.code;
    sitThroughTheNotice();
    t.typeKey(vk::Back);
    EXPECT_FALSE(media().visible()) << c.code;
    EXPECT_EQ(&t.front(), &t.e()) << c.code;
    EXPECT_EQ(t.e().MenuChoice.caption(), c.menuAfter) << c.code;
    EXPECT_EQ(t.e().mode(), c.modeAfter) << c.code;
  }
}

TEST_F(TrainingMedia, KeysDuringTheNoticeAreIgnoredAndEscNeverReturns) {
  ASSERT_TRUE(choose("721"));
  for (uint16_t k : {vk::Back, vk::Delete, vk::Decimal, vk::Multiply}) {
    t.pass(900);
    t.typeKey(k);
    EXPECT_TRUE(media().visible());
    EXPECT_FALSE(media().HelpPanel.visible());
  }
  sitThroughTheNotice();
  for (uint16_t k : {vk::Escape, vk::Return, vk::numpad(5), vk::Home, vk::Left, vk::Right}) {
    t.typeKey(k);
    EXPECT_TRUE(media().visible()) << k;
  }
  EXPECT_TRUE(t.e().TimerInactivity.enabled());  // the first key starts the punch screen's clock again
  t.typeKey(vk::Multiply);
  EXPECT_TRUE(media().HelpPanel.visible());
  EXPECT_EQ(media().HelpPanel.left(), (1024 - 396) / 2);
  t.snapshot(media(), "help");
  t.typeKey(vk::Delete);  // only hides the help
  EXPECT_FALSE(media().HelpPanel.visible());
  EXPECT_TRUE(media().visible());
  t.typeKey(vk::Delete);
  EXPECT_FALSE(media().visible());
}

// The help is the keypad panel of the other views: keys framed 3 pixels sky blue, each key's names
// on two lines (the digit, then its other key), the player's captions under theirs.
TEST_F(TrainingMedia, TheHelpIsTheKeypadPanelWithBothNamesOfEachKey) {
  ASSERT_TRUE(choose("711"));
  sitThroughTheNotice();
  t.typeKey(vk::Multiply);
  TTHMediaPlayer& m = media();
  ASSERT_TRUE(m.HelpPanel.visible());
  const th::Bitmap32 b = th::renderForm(m);
  const th::Argb sky = th::argb(166, 202, 240);
  struct Key {
    const char* name;
    int left, top;   // in the panel
    const char* second;
  };
  for (const Key& k : {Key{"HelpKey7", 4, 101, "Home"}, Key{"HelpKey8", 102, 101, "\u2191"}, Key{"HelpKey9", 200, 101, "PgUp"},
                       Key{"HelpKey4", 4, 198, "\u2190"}, Key{"HelpKey6", 200, 198, "\u2192"}, Key{"HelpKey1", 4, 295, "End"},
                       Key{"HelpKey2", 102, 295, "\u2193"}, Key{"HelpKey3", 200, 295, "PgDn"}, Key{"HelpKey0", 4, 392, "Insert"},
                       Key{"HelpKeyPoint", 200, 392, "Del"}}) {
    SCOPED_TRACE(k.name);
    EXPECT_EQ(m.component<th::Label>(std::string(k.name) + "Name2").caption(), k.second);
    const int x = m.HelpPanel.left() + k.left, y = m.HelpPanel.top() + k.top;
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(b.pixel(x + i, y + 50), sky);
      EXPECT_EQ(b.pixel(x + 50, y + i), sky);
    }
    EXPECT_EQ(b.pixel(x + 3, y + 50), th::clNavy);
    // White ink in both name lines of the key's face.
    auto white = [&](int from, int to) {
      int n = 0;
      for (int yy = y + from; yy < y + to; ++yy)
        for (int xx = x + 4; xx < x + m.component<th::Panel>(k.name).width() - 4; ++xx) n += b.pixel(xx, yy) == th::clWhite;
      return n;
    };
    EXPECT_GT(white(7, 29), 0);
    EXPECT_GT(white(29, 51), 0);
  }
  EXPECT_EQ(m.component<th::Label>("HelpCaption7").caption(), "Play From Beginning");
  EXPECT_EQ(m.ReturnCaption.caption(), "Return to Supervisor Functions");
}

TEST_F(TrainingMedia, AnItemWithoutAMediaNumberOrNotOnTheMenuIsRefused) {
  for (const char* code : {"792", "799"}) {
    EXPECT_FALSE(choose(code)) << code;
    EXPECT_FALSE(media().visible()) << code;
    EXPECT_EQ(t.e().MenuChoice.caption(), "79") << code;
    EXPECT_EQ(t.played().back(), "BadTone.wav") << code;
  }
}

TEST_F(TrainingMedia, AMissingOrUnreadableMediaRowShowsEmptyValuesAndTheScreenStaysUsable) {
  ASSERT_TRUE(choose("791"));
  sitThroughTheNotice();
  EXPECT_EQ(media().NoticeNumber.caption(), "Playing Media File #099");
  EXPECT_EQ(media().NoticeTitle.caption(), "");
  EXPECT_EQ(media().NoticeChange.caption(), "Last Modified by  on ");
  t.typeKey(vk::Back);
  EXPECT_FALSE(media().visible());

  t.sql("DROP TABLE KWX2.MEDIAFILES");
  ASSERT_TRUE(choose("721"));
  sitThroughTheNotice();
  EXPECT_EQ(media().NoticeNumber.caption(), "Playing Media File #012");
  EXPECT_EQ(media().NoticeFile.caption(), "");
  t.typeKey(vk::Back);
  EXPECT_FALSE(media().visible());
  EXPECT_EQ(t.e().mode(), mode::Employee);
}

// The whole road: the supervisor's number, her password and the item's three digits.
class TrainingMediaFromTheMenu : public ::testing::Test {
 protected:
  TrainingMediaFromTheMenu() : t({"101", "DEMO", "DESKTOP"}, [this] { t.adopt(new TTHMediaPlayer()); }) {
    supervisor::attachMenu(t.e());
    th::test::addPunch(t, {.worker = 1100, .starting = "2026-12-16 07:00:00", .activity = 110});
    t.start();
  }
  void logIn() {
    t.typeDigits("1100");
    t.typeDigits("4321");
    ASSERT_EQ(t.e().mode(), mode::Supervisor);
  }
  PunchTerminal t;
};

// A refused item plays the bad tone alone: no good tone before it.
TEST_F(TrainingMediaFromTheMenu, ARefusedItemPlaysOnlyTheBadTone) {
  t.sql("INSERT INTO KWX2.LUTS (GROUPTYPE, LOOKUP, SORTORDER, RESPONSE) VALUES (101, 713, 0, 'No number;abc')");
  t.sql("INSERT INTO VANTRELL.MODULEACCESS (MODULE, USERNAME, SUBMODULE) VALUES (-10, 'MGARCIA', 713)");
  logIn();
  t.typeDigits("71");
  const size_t before = t.played().size();
  t.typeDigits("3");
  EXPECT_NE(&t.front(), THMediaPlayer);
  EXPECT_EQ(t.e().MenuChoice.caption(), "71");
  const std::vector<std::string> played = t.played();
  const std::vector<std::string> tones(played.begin() + static_cast<long>(before), played.end());
  EXPECT_EQ(tones, (std::vector<std::string>{"BadTone.wav"}));
}

TEST_F(TrainingMediaFromTheMenu, TheItemsDigitsOpenTheNoticeWithThePlayingBox) {
  logIn();
  t.typeDigits("711");
  EXPECT_EQ(&t.front(), THMediaPlayer);
  EXPECT_EQ(t.e().txtStatus.tag(), 7);
  EXPECT_EQ(t.value("SELECT COUNT(*) FROM VANTRELL.MODLOG WHERE ACTION = 'Training: Forklift safety;007'"), "1");
  EXPECT_EQ(t.played().back(), "GoodTone.wav");
}

}  // namespace
