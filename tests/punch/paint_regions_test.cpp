// The region painters on a screen of the painters' components: where each label lands, its font, and
// that a repaint of an unchanged screen writes nothing.
#include <gtest/gtest.h>

#include <functional>

#include "tests/punch/PaintFixture.h"

using paint_test::PaintScreen;

namespace {

// Compares against a left/top/width/height rectangle and names the label when it fails.
void expectBounds(const th::Label& l, int left, int top, int width, int height) {
  EXPECT_EQ(l.bounds(), th::Rect::xywh(left, top, width, height)) << l.name();
}

}  // namespace

TEST(PaintRegions, IdleScreenAt1024x768) {
  PaintScreen s;
  s.painter.DrawMainElements();
  // Top 653 is 768 less 0.15 of 768 (115.2 rounds to 115); font 17 is ScaleFont2 at height 768.
  expectBounds(s.label("txtStatus"), 180, 653, 665, 38);  // the bottom-centre box
  EXPECT_EQ(s.label("txtStatus").font().size, 17);
  expectBounds(s.label("EmployeeNumber"), 102, 192, 819, 422);
  // 192 is ScaleFont9 at height 768.
  EXPECT_EQ(s.label("EmployeeNumber").font().size, 192);
  EXPECT_TRUE(s.label("EmployeeNumber").visible());
  expectBounds(s.label("MemoLine1"), 410, 2, 287, 38);  // no summary: the narrow two-column width
  EXPECT_EQ(s.label("MemoLine9").left(), 717);
  EXPECT_EQ(s.label("MemoLine9").top(), 2);
  EXPECT_EQ(s.label("MemoLine16").top(), 163);
  // 12 is ScaleFont0; the time's 21 below is ScaleFont3.
  EXPECT_EQ(s.label("MemoLine16").font().size, 12);
  EXPECT_EQ(s.label("MemoLine2").font().color, th::clSilver);
  EXPECT_EQ(s.label("MemoLine3").font().color, th::clWhite);
  EXPECT_TRUE(s.label("MemoLine16").visible());
  expectBounds(s.label("txtDate"), 0, 660, 164, 31);
  expectBounds(s.label("txtTime"), 0, 684, 164, 46);
  EXPECT_EQ(s.label("txtTime").font().size, 21);
  EXPECT_EQ(s.label("txtTallyhorn").left(), 860);
  EXPECT_EQ(s.label("txtTallyworks").font().size, 21);
  // BuzzerTime spans the whole panel width even though it starts hidden.
  expectBounds(s.label("BuzzerTime"), 0, 576, 1024, 31);
  EXPECT_FALSE(s.label("BuzzerTime").visible());  // the check-in decides
  EXPECT_EQ(s.label("LastActivity1").alignment(), th::HAlign::Center);
  EXPECT_TRUE(s.t.logHas("[DRW] DrawMainElements Started: 1024x768"));
  EXPECT_TRUE(s.t.logHas("[DRW] DrawMainElements Finished"));
}

// The password screen right-aligns LastActivity1, which is centred on the idle screen, and fills
// 164 to 512 with its A partner starting at 512. The second header row lies one 31-pixel row
// lower, at 722.
TEST(PaintRegions, PasswordAndHeaderRowsAt1024x768) {
  PaintScreen s;
  s.painter.DrawPassElements();
  expectBounds(s.label("LastActivity1"), 164, 691, 348, 31);
  EXPECT_EQ(s.label("LastActivity1").alignment(), th::HAlign::Right);
  EXPECT_EQ(s.label("LastActivity1A").left(), 512);
  EXPECT_EQ(s.label("LastActivity2A").top(), 722);
  expectBounds(s.label("PasswordDisplay"), 102, 230, 819, 422);
  // 128 is ScaleFont8, and the prompt's 32 below is ScaleFont5.
  EXPECT_EQ(s.label("PasswordDisplay").font().size, 128);
  EXPECT_EQ(s.label("PasswordText").caption(), "Enter Password");
  expectBounds(s.label("PasswordText"), 205, 23, 614, 161);
  EXPECT_EQ(s.label("PasswordText").font().size, 32);
  EXPECT_FALSE(s.label("EmployeeNumber").visible());

  // FClockFont is set first, so the caption label takes that face.
  s.t.host().FClockFont = "Arial Narrow";
  s.painter.DrawElement_Center_Activity(1024, 768);
  expectBounds(s.label("ActivityText"), 0, 8, 164, 69);
  EXPECT_EQ(s.label("ActivityText").caption(), "Activity");
  EXPECT_EQ(s.label("ActivityText").font().name, "Arial Narrow");
  expectBounds(s.label("ActivityNumber"), 184, 8, 164, 69);
  // 38 is ScaleFont6, and the description's 27 is ScaleFont4.
  EXPECT_EQ(s.label("ActivityNumber").font().size, 38);
  expectBounds(s.label("ActivityDescription"), 369, 8, 635, 69);
  EXPECT_EQ(s.label("ActivityDescription").font().size, 27);
  EXPECT_EQ(s.label("ActivityDescription").font().name, "Tahoma");  // the worker's face
  s.painter.DrawElement_Center_SKU(1024, 768);
  EXPECT_EQ(s.label("SKUText").top(), 192);
  EXPECT_EQ(s.label("SKUText").caption(), "SKU");
}

// One screen is reused, so the order matters: language 12 has no face entry and only keeps the
// face set by the language-2 case before it. Language 0 ends on Tahoma.
TEST(PaintRegions, WorkerLanguageChoosesTheFace) {
  PaintScreen s;
  TTHMain& h = s.t.host();
  h.FLanguageFonts[2] = "Arial Narrow";
  const struct {
    int language;
    const char* face;
  } cases[] = {{2, "Arial Narrow"}, {12, "Arial Narrow"}, {0, "Tahoma"}};  // 12: the previous worker's face stays
  for (const auto& c : cases) {
    s.open(s.queries.WorkerRow, {"SELECT " + std::to_string(c.language) + " AS CLOCKLANG FROM SYSIBM.SYSDUMMY1"});
    s.painter.DrawElement_Center_Activity(1024, 768);
    EXPECT_EQ(h.FCurrentFont, c.face) << c.language;
    EXPECT_EQ(s.label("ActivityDescription").font().name, c.face) << c.language;
  }
}

TEST(PaintRegions, EquipmentCaptionOfTheBinRow) {
  PaintScreen s;
  const struct {
    int role;
    const char* refnum;
    const char* caption;
  } cases[] = {{0, "FORK117", "Bin"},      {3, "ELEC001", "E-Cart"},      {3, "PICK200", "P-Cart"},
               {3, "FORK117", "Forklift"}, {3, "PALL120", "Pallet Jack"}, {3, "MOWER12", "NoRef ???"}};
  for (const auto& c : cases) {
    // The painter reads QUALITY_ROLE from the activity list's current row, so opening a one-row
    // query sets it.
    s.open(s.queries.ActivityList, {"SELECT " + std::to_string(c.role) + " AS QUALITY_ROLE FROM SYSIBM.SYSDUMMY1"});
    s.open(s.queries.WorkerChecklists, {std::string("SELECT '") + c.refnum + "' AS REFNUM FROM SYSIBM.SYSDUMMY1"});
    s.painter.DrawElement_Center_Bin(1024, 768);
    EXPECT_EQ(s.label("BinText").caption(), c.caption) << c.role << " " << c.refnum;
  }
}

// Gives each screen data to paint, then paints it twice. The second paint must leave every label's
// write count where the first left it.
TEST(PaintRegions, RepaintOfAnUnchangedScreenWritesNothing) {
  PaintScreen s;
  s.t.sql("INSERT INTO KWX2.ACTIVITY (ACTIVITY, NAME, QUALITY_ROLE) VALUES (120, 'Harvest', 3), (130, 'Pruning', 0)");
  s.t.sql("INSERT INTO VANTRELL.LUTS (GROUPTYPE, LOOKUP, SORTORDER, RESPONSE) VALUES (117, 1, 1, 'Forklift 1')");
  s.queries.ActivityList.setLines({"SELECT ACTIVITY, NAME, QUALITY_ROLE FROM KWX2.ACTIVITY ORDER BY ACTIVITY"});
  s.queries.ChecklistBins.setLines({"SELECT LOOKUP, RESPONSE", "FROM VANTRELL.LUTS", "WHERE", "  1=1", "  and",
                                    "  GROUPTYPE=0", "  and LOOKUP >=0", "ORDER BY SORTORDER"});
  s.queries.WorkerChecklists.setLines(
      {"SELECT 1 AS SORTORDER, 'Forklift check' AS TEXTLANG, 'FORK117' AS REFNUM FROM SYSIBM.SYSDUMMY1"});
  s.queries.ChecklistRows.setLines(
      {"SELECT 'Daily' AS CHECKLIST_NAME, 1 AS CQ, 'Brakes?' AS QUESTION_NAME, 1 AS ASORT,",
       "'Yes' AS ANSWER_NAME FROM SYSIBM.SYSDUMMY1"});
  // Reopens the checklists query with its own text so its current row, REFNUM FORK117, is open for
  // the bin screen.
  s.open(s.queries.WorkerChecklists, s.queries.WorkerChecklists.lines());
  s.label("ChooseChecklist").setCaption("001");
  s.entry.checklistDigits = "001";
  s.label("Bin").setCaption("123");
  s.label("LastActivity1A").setTag(1);
  punch::ScreenPainter& p = s.painter;
  const struct {
    const char* name;
    std::function<void()> paint;
  } screens[] = {
      {"idle", [&] { p.DrawMainElements(); }},
      {"password", [&] { p.DrawPassElements(); }},
      {"thank-you", [&] { p.DrawThankYouElements(); }},
      {"activity", [&] { p.DrawActivityElements(); }},
      {"location", [&] { p.DrawLocationElements(); }},
      {"choose checklist", [&] { p.DrawChooseChecklistElements(); }},
      {"bin", [&] { p.DrawBinElements(); }},
      {"checklist", [&] { p.DrawChecklistElements(); }},
      {"quantity", [&] { p.DrawQuantityElements(); }},
      {"sku", [&] { p.DrawSKUElements(); }},
  };
  // The first paint settles the screen; only writes made by the identical second paint count. A
  // label name that appears only after the repaint makes at() throw, which fails the test.
  for (const auto& screen : screens) {
    screen.paint();
    const auto before = s.changes();
    screen.paint();
    const auto after = s.changes();
    for (const auto& [name, n] : after) EXPECT_EQ(n, before.at(name)) << screen.name << ": " << name << " rewritten";
  }
  // The equipment list was shown (the bin screen ran its query with the checklist's group).
  EXPECT_EQ(s.queries.ChecklistBins.lines()[5], "  GROUPTYPE=117");
}
