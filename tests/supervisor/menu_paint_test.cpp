// The supervisor menu as painted: the digits each state offers, the y below its last row, the label
// slots of the lists, the boxes and texts on the picture, the command box, and the reference
// layout's truncating scale.
#include "platform/ui/Render.h"
#include "tests/supervisor/SupervisorTerminal.h"

namespace th::test {
namespace {

TEST(MenuPaint, EveryStateOffersItsDigitsAndEndsBelowItsLastRow) {
  struct Case {
    const char* keys;
    const char* code;
    const char* valid;
    int rowsBottom;  // where the command box stands
  } cases[] = {
      {"", "", "123456789", 519},
      {"1", "1", "123456", 427},
      {"21", "21", "123", 325},
      {"91", "91", "123456789", 631},
      {"31", "31", "012345678", 233},             // path prompt: the first digit 0 to 8
      {"311", "311", "0123456789", 233},
      {"31123", "31123", "0123456789", 223},      // "Path Selected"
      {"41", "41", "", 202},                      // no worker prompt
      {"42", "42", "123456789", 273},             // worker prompt: the first digit 1 to 9
      {"421001", "421001", "0123456789", 263},
      {"441001", "441001", "0123456789", 324},    // worker detail: the worker, then the activity prompt
      {"44100111", "44100111", "0123456789", 324},
      {"611", "611", "0123456789", 344},          // activity prompt
      {"611110", "611110", "0123456789", 395},    // activity found, worker prompt
      {"6110", "611000", "0123456789", 395},      // every activity
      {"6111101001", "6111101001", "123456", 691},  // the six metrics of a known activity
      {"61100", "6110000000", "12", 487},           // no activity named: hours and cost
      {"61111010011", "61111010011", "", 426},      // the chosen metric
  };
  SupervisorTerminal t;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    t.login();
    t.keys(c.keys);
    EXPECT_EQ(t.code(), c.code);
    EXPECT_EQ(t.valid(), c.valid);
    EXPECT_EQ(t.menu->rowsBottom(), c.rowsBottom);
    t.keys("E");
  }
  // Without cost rights the metrics of cost are not offered.
  t.sql("DELETE FROM VANTRELL.MODULEACCESS WHERE MODULE = 1000 AND SUBMODULE = 100002");
  t.login();
  t.keys("6111101001");
  EXPECT_EQ(t.valid(), "136");
  EXPECT_EQ(t.menu->rowsBottom(), 538);
  // Complete: the chosen rows only. Last, since the quick restart ends the program.
  t.keys("E");
  t.login();
  t.keys("921");
  EXPECT_EQ(t.code(), "921");
  EXPECT_EQ(t.valid(), "");
  EXPECT_EQ(t.menu->rowsBottom(), 263);
}

TEST(MenuPaint, ListsFillTheLabelSlotsAndParameterCodesArePaintedOnThePicture) {
  SupervisorTerminal t;
  t.login();
  TEmployee& e = t.e();
  const auto slot = [&](int n) { return e.slotNumber(n).visible() ? e.slotNumber(n).caption() : "(hidden)"; };
  EXPECT_EQ(slot(1), "Please Make A Selection");
  EXPECT_EQ(slot(2), "Supervisor Functions");
  EXPECT_EQ(slot(4), "1");
  EXPECT_EQ(slot(5), "Attendance");
  EXPECT_EQ(slot(21), "Terminal");
  EXPECT_EQ(slot(22), "(hidden)");
  t.keys("1");
  EXPECT_EQ(slot(3), "1");
  EXPECT_EQ(slot(5), "Attendance");  // the chosen tier
  EXPECT_EQ(slot(6), "1");
  EXPECT_EQ(slot(7), "Crew Board");
  EXPECT_EQ(slot(16), "6");
  EXPECT_EQ(slot(18), "(hidden)");

  // A path code: the chosen rows and the prompt are written on the picture, no slot is used.
  t.keys("<31");
  EXPECT_EQ(slot(4), "(hidden)");
  const th::Bitmap32& picture = e.BackImageDisplay.picture();
  EXPECT_EQ(picture.pixel(200, 60), th::clSilver);  // chosen tier 1: silver frame, gray inside
  EXPECT_EQ(picture.pixel(240, 105), th::clGray);
  EXPECT_EQ(picture.pixel(250, 172), th::argb(166, 202, 240));  // the open path prompt
  EXPECT_EQ(picture.pixel(255, 175), th::clNavy);
  int white = 0;  // the "3" of the chosen tier
  for (int y = 61; y < 109; ++y)
    for (int x = 201; x < 249; ++x) white += picture.pixel(x, y) == th::clWhite;
  EXPECT_GT(white, 10);

  // A command whose view is not on this terminal: logged, and its box drawn below the menu.
  t.keys("<<11");
  EXPECT_TRUE(t.logHas("[SUP] Menu Command [11] Attendance: Not Available On This Terminal"));
  EXPECT_EQ(t.menu->rowsBottom(), 172);
  EXPECT_EQ(picture.pixel(251, 172), th::argb(192, 220, 192));
  EXPECT_EQ(picture.pixel(810, 215), th::clGreen);
  t.snapshot("menu-tier1-with-command-box");
}

// Rows an operator writes wrong: a LOOKUP of four digits and a second row of one LOOKUP are left
// out with a line saying which row; a caption too long for its box is cut at the box.
TEST(MenuPaint, MenuRowsWrittenWrongAreRefusedOrKeptInsideTheirBox) {
  SupervisorTerminal t;
  const std::string longCaption(199, 'W');
  t.sql("INSERT INTO KWX2.LUTS (GROUPTYPE, LOOKUP, SORTORDER, RESPONSE, DESCRIPTION, MODIFIED, MODIFIER) VALUES "
        "(101, 1000, 0, 'Four Digits', 'Supervisor menu', CURRENT TIMESTAMP, 'TEST'), "
        "(101, 211, 1, 'Second Phase Splits;P13', 'Supervisor menu', CURRENT TIMESTAMP, 'TEST')");
  t.sql("UPDATE KWX2.LUTS SET RESPONSE = '" + longCaption + ";V3' WHERE GROUPTYPE = 101 AND LOOKUP = 212");
  t.sql("INSERT INTO VANTRELL.MODULEACCESS (MODULE, USERNAME, SUBMODULE) VALUES (-10, 'MGARCIA', 1000)");
  t.login();
  TEmployee& e = t.e();
  const auto slot = [&](int n) { return e.slotNumber(n).visible() ? e.slotNumber(n).caption() : "(hidden)"; };
  EXPECT_EQ(slot(4), "1");
  EXPECT_EQ(slot(22), "(hidden)") << "no tier-1 item \"10\"";
  EXPECT_EQ(t.valid(), "123456789");
  t.keys("21");
  EXPECT_EQ(t.valid(), "123");
  EXPECT_EQ(slot(8), "1");
  EXPECT_EQ(slot(9), "Phase Splits");
  EXPECT_EQ(slot(10), "2");
  EXPECT_EQ(slot(11), longCaption);
  EXPECT_EQ(slot(12), "3");
  // The caption stays inside its box, which ends at reference x 820.
  const th::Label& caption = e.slotNumber(11);
  EXPECT_LE(caption.left() + caption.width(), 820);
  t.keys("<E");
  EXPECT_EQ(t.logCount("[SUP] Menu Item Refused: LOOKUP 1000 (Four Digits): Not A Code Of Three Digits"), 1);
  EXPECT_EQ(t.logCount("[SUP] Menu Item Refused: LOOKUP 211 (Second Phase Splits;P13): Given Twice, The First Row Is Used"),
            1);
}

TEST(MenuPaint, TheReferenceLayoutTruncatesAt1280x960) {
  const supervisor::Scale reference{1024, 768}, wide{1280, 960};
  EXPECT_EQ(reference.rect(250, 30, 820, 1023), (th::Rect{250, 30, 820, 1023}));
  EXPECT_EQ(wide.x(820), 1025);
  EXPECT_EQ(wide.y(30), 37);  // 37.5
  EXPECT_EQ(wide.inset(0, 0, 250, 30), (th::Rect{1, 1, 311, 36}));
  EXPECT_EQ(wide.hLine(10, 30, 820, 99), (th::Rect{12, 37, 1025, 38}));
  EXPECT_EQ(wide.vLine(10, 30, 999, 60), (th::Rect{12, 37, 13, 75}));
  EXPECT_EQ(supervisor::superFontItem(768), 24);
  EXPECT_EQ(supervisor::superFontHeader(243), 4);  // 4.5 to the even neighbour
  EXPECT_EQ(supervisor::superFontStatus(768), 13);
  EXPECT_EQ(supervisor::superFontSmall(100), 2);   // the minimum

  // The menu painted on a 1280 x 960 screen: boxes by the truncating scale, labels by the panel.
  SupervisorTerminal t;
  t.e().setBounds(0, 0, 1280, 960);
  t.login();
  const th::Bitmap32& picture = t.e().BackImageDisplay.picture();
  ASSERT_EQ(picture.width(), 1280);
  EXPECT_EQ(picture.pixel(125, 35), th::clGreen);  // the header box ends at y 37
  EXPECT_EQ(picture.pixel(125, 36), th::argb(192, 220, 192));
  EXPECT_EQ(picture.pixel(250, 75), th::argb(166, 202, 240));  // the first digit box at (200, 60)
  EXPECT_EQ(picture.pixel(251, 76), th::clNavy);
  const th::Label& digit = t.e().slotNumber(4);
  EXPECT_EQ((th::Rect{digit.left(), digit.top(), digit.width(), digit.height()}), (th::Rect{250, 75, 62, 62}));
  EXPECT_EQ(digit.font().size, 30);
  EXPECT_EQ(t.e().slotNumber(1).font().size, 18);
}

}  // namespace
}  // namespace th::test
