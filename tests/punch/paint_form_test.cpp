// The painters on the real punch screen (its design and TEmployee) with the demo site: every painter
// finds its components, a repaint writes nothing, and snapshots show a person the screens.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/ui/Render.h"
#include "punch/paint/ScreenLayout.h"
#include "punch/paint/ScreenPainter.h"
#include "tests/punch/PunchTerminal.h"
#include "tests/support/Pixels.h"
#include "tests/support/punch/ChosenActivity.h"

namespace {

// A site picture and a logo of our own, so the boxes show over something.
void pictures(TEmployee& e) {
  // The 800 x 600 picture is shaded row by row: row 0 is argb(20, 60, 40) and row 599 is argb(69,
  // 134, 69), so a misplaced box shows against a gradient rather than a flat colour.
  th::Bitmap32 bg(800, 600);
  for (int y = 0; y < 600; ++y) bg.fillRect(th::Rect{0, y, 800, y + 1}, th::argb(20 + y / 12, 60 + y / 8, 40 + y / 20));
  // Two-pixel stripes every 50 pixels, sixteen in all, mark columns so a shifted or stretched
  // picture is visible in a snapshot.
  for (int x = 0; x < 800; x += 50) bg.fillRect(th::Rect{x, 0, x + 2, 600}, th::argb(70, 110, 70));
  // The replacement takes the design picture's draw mode and master alpha, so it is drawn the way
  // the design draws its own picture.
  bg.drawMode = e.ImageBG.picture().drawMode;
  bg.masterAlpha = e.ImageBG.picture().masterAlpha;
  e.ImageBG.setPicture(bg);
  // The logo is 328 x 164, off-white with a dark green band from y 60 to 104, and is set on the
  // main form's CorporateBG rather than on this screen.
  th::Bitmap32 logo(328, 164, th::argb(240, 240, 235));
  logo.fillRect(th::Rect{20, 60, 308, 104}, th::argb(30, 110, 50));
  THMain->CorporateBG.setPicture(logo);
}

// A portrait of worker 1001 in VANTRELL.LOGOS: a head and shoulders on light blue, as a PNG.
void photo(th::test::HostTerminal& t) {
  th::Bitmap32 pic(130, 146, th::argb(170, 200, 230));
  for (int y = 0; y < 146; ++y)
    for (int x = 0; x < 130; ++x) {
      // The head is an ellipse centred at (65, 55): dx² + dy²·4/5 < 900 gives a half-width of 30
      // and a half-height of about 33. The shoulders are centred at (65, 150), below the 146-pixel
      // bottom edge, so only their top shows, and a pixel in both takes the skin colour because
      // the head is tested first.
      const int dx = x - 65, dy = y - 55, sx = x - 65, sy = y - 150;
      if (dx * dx + dy * dy * 4 / 5 < 30 * 30)
        pic.setPixel(x, y, th::argb(225, 180, 150));
      else if (sx * sx + sy * sy * 2 < 62 * 62)
        pic.setPixel(x, y, th::argb(40, 70, 120));
    }
  // The portrait is encoded as PNG and stored for worker 1001 through the support's insert
  // statement.
  t.sql(th::test::photoInsert(1001, pic.encodePng()));
}

}  // namespace

// Each screen is painted twice: the first paint may change components, but the second, with
// nothing changed in between, must change none.
TEST(PaintOnThePunchScreen, EveryPainterFindsItsComponentsAndRepaintsWithoutWrites) {
  th::test::PunchTerminal t;
  TEmployee& e = t.e();
  th::test::chooseActivity110(e);
  e.ChooseChecklist.setCaption("001");
  e.entry.checklistDigits = "001";
  // The painter is built over the screen, its entry and its screen state.
  punch::ScreenPainter p(e, e.entry, e.screenState);
  const std::pair<const char*, std::function<void()>> screens[] = {
      {"idle", [&] { p.DrawMainElements(); }},
      {"password", [&] { p.DrawPassElements(); }},
      {"thank-you",
       [&] {
         // The look-ups are opened inside the thank-you step, just before its paint, so the
         // screens before it in the list paint without them.
         th::test::openPunchLookUps(e);
         p.DrawThankYouElements();
       }},
      {"activity", [&] { p.DrawActivityElements(); }},
      {"location", [&] { p.DrawLocationElements(); }},
      {"choose checklist", [&] { p.DrawChooseChecklistElements(); }},
      {"bin", [&] { p.DrawBinElements(); }},
      {"checklist", [&] { p.DrawChecklistElements(); }},
      {"quantity", [&] { p.DrawQuantityElements(); }},
      {"sku", [&] { p.DrawSKUElements(); }},
      {"supervisor background", [&] { p.DrawElement_BG_Super(); }},
  };
  // Each Control component's change counter is read by name; components that are not Controls are
  // left out of the map.
  const auto changes = [&] {
    std::map<std::string, uint64_t> out;
    for (const auto& c : e.components())
      if (auto* ctl = dynamic_cast<th::Control*>(c.get())) out[c->name()] = ctl->changes();
    return out;
  };
  for (const auto& [name, paint] : screens) {
    // ASSERT ends the test at the first screen whose paint throws, naming it.
    ASSERT_NO_THROW(paint()) << name;
    const auto before = changes();
    // The counts are taken after the first paint, so only the repeat is measured; before.at throws
    // for a name the first count lacked.
    paint();
    for (const auto& [component, n] : changes()) EXPECT_EQ(n, before.at(component)) << name << ": " << component;
  }
  // No painter logged a missing component, and the summary line was logged at least once during
  // the paints.
  EXPECT_FALSE(t.logHas("Missing Component"));
  EXPECT_TRUE(t.logHas("[SUM] ..."));
}

// The styles the painters leave to the form's design, as the punch screen shows them.
TEST(PaintOnThePunchScreen, TheDesignGivesTheRegionsTheirColoursStylesAndAlignment) {
  th::test::PunchTerminal t;
  TEmployee& e = t.e();
  th::test::chooseActivity110(e);
  punch::ScreenPainter p(e, e.entry, e.screenState);
  const auto label = [&](const char* name) -> th::Label& { return e.component<th::Label>(name); };
  p.DrawPassElements();  // the bottom box of a worker being served
  // In the password screen's bottom box the two headings are silver and their values white.
  for (const char* name : {"LastActivity1", "LastActivity2"}) EXPECT_EQ(label(name).font().color, th::clSilver) << name;
  for (const char* name : {"LastActivity1A", "LastActivity2A"}) EXPECT_EQ(label(name).font().color, th::clWhite) << name;

  // Each centre painter runs once at 1024 x 768 so that every row below has been laid out before
  // its styles are read.
  p.DrawElement_Center_Activity(1024, 768);
  p.DrawElement_Center_Location(1024, 768);
  p.DrawElement_Center_ChooseChecklist(1024, 768);
  p.DrawElement_Center_Bin(1024, 768);
  p.DrawElement_Center_SKU(1024, 768);
  const auto bold = [&](const char* name) { return (label(name).font().style & th::fsBold) != 0; };
  const char* const rows[][3] = {{"ActivityText", "ActivityNumber", "ActivityDescription"},
                                 {"LocationText", "Location", "LocationDescription"},
                                 {"ChooseChecklistText", "ChooseChecklist", "ChooseChecklistDescription"},
                                 {"BinText", "Bin", "BinDescription"},
                                 {"SKUText", "SKU", "SKUDescription"}};
  // In every row the prompt is right-aligned and plain, the value centred and bold, and the
  // description left-aligned and plain.
  for (const auto& row : rows) {
    SCOPED_TRACE(row[0]);
    EXPECT_EQ(label(row[0]).alignment(), th::HAlign::Right);
    EXPECT_FALSE(bold(row[0]));
    EXPECT_EQ(label(row[1]).alignment(), th::HAlign::Center);
    EXPECT_TRUE(bold(row[1]));
    EXPECT_EQ(label(row[2]).alignment(), th::HAlign::Left);
    EXPECT_FALSE(bold(row[2]));
  }

  p.DrawElement_Center_Checklist(1024, 768);
  struct Face {
    const char* name;
    bool bold;
  };
  // The checklist's name and answers are bold and its question plain; all three are centred and
  // word-wrapped.
  for (const Face f : {Face{"ChecklistName", true}, Face{"ChecklistQuestion", false}, Face{"ChecklistAnswers", true}}) {
    SCOPED_TRACE(f.name);
    EXPECT_EQ(bold(f.name), f.bold);
    EXPECT_EQ(label(f.name).alignment(), th::HAlign::Center);
    EXPECT_TRUE(label(f.name).wordWrap());
  }
}

TEST(PaintOnThePunchScreen, Snapshots) {
  th::test::PunchTerminal t;
  TEmployee& e = t.e();
  th::test::chooseActivity110(e);
  pictures(e);
  photo(t);
  punch::ScreenPainter p(e, e.entry, e.screenState);
  // Both sizes run through the same four screens in order, each snapshot taken right after its
  // painter.
  for (auto [W, H] : {std::pair{1024, 768}, std::pair{1920, 1080}}) {
    // The form is resized before painting so the painters lay out for W x H; Panel1's width then
    // follows the form's width.
    e.setBounds(0, 0, W, H);
    const std::string size = std::to_string(W) + "x" + std::to_string(H);
    e.txtStatus.setCaption("Enter Your Worker Number");
    e.txtDate.setCaption("2026-Dec-16");
    e.txtTime.setCaption("07:30:00");
    e.txtWeek.setCaption("Week 51");
    e.txtTallyhorn.setCaption("Tallyhorn 101");
    e.txtTallyworks.setCaption("TH-DEMO-101");
    e.txtVersion.setCaption("DEMO 7.15 / 0000");
    e.EmployeeNumber.setCaption("10");
    p.DrawMainElements();
    EXPECT_EQ(e.Panel1.width(), W);
    t.snapshot(e, "idle-" + size);

    // The idle fields are hidden and the memos cleared before the worker's details are set for the
    // password screen.
    e.HideFields();
    e.ClearMemos();
    e.txtStatus.setCaption("Maria Garcia");
    e.LastActivity1.setCaption("Last Activity / Location");
    e.LastActivity1A.setCaption("100 - Harvest / 105");
    e.LastActivity2.setCaption("Started / Last / Time");
    e.LastActivity2A.setCaption("06:02 / 07:29 / 1h27m");
    e.LastActivity1A.setTag(1);
    e.PasswordStars.setCaption("***");
    p.DrawPassElements();
    t.snapshot(e, "password-" + size);

    e.enterPath("855");
    e.entry.pathName = "Packing shed, east door";
    e.screenState.workerName = "Ana Lopez";
    e.screenState.activityName = "Harvest";
    p.DrawThankYouElements();
    t.snapshot(e, "thankyou-" + size);
    // The thank-you caption is the activity name and path number joined by " / ", then a newline
    // and the path's name.
    EXPECT_EQ(e.ThankYouInfo.caption(), "Harvest / 855\nPacking shed, east door");

    // The test itself hides the password stars and the thank-you info before painting the activity
    // screen.
    e.PasswordStars.setVisible(false);
    e.ThankYouInfo.setVisible(false);
    e.ActivityNumber.setCaption("1");
    e.ActivityDescription.setCaption("");
    p.DrawActivityElements();
    t.snapshot(e, "activity-" + size);
    // Hiding the fields at the end lets the next panel size start from the same state.
    e.HideFields();
  }
}

// The longest status text (255 characters) is cut at the edges of its box, the bottom-centre one:
// nothing of it reaches the date box or the clock-name box beside it, at any panel size.
TEST(PaintOnThePunchScreen, ALongStatusTextStaysInsideItsBox) {
  th::test::PunchTerminal t;
  TEmployee& e = t.e();
  punch::ScreenPainter p(e, e.entry, e.screenState);
  for (auto [W, H] : {std::pair{800, 600}, std::pair{1024, 768}, std::pair{1920, 1080}}) {
    SCOPED_TRACE(std::to_string(W) + "x" + std::to_string(H));
    e.setBounds(0, 0, W, H);
    // 255 wide W characters make the longest status text.
    e.txtStatus.setCaption(std::string(255, 'W'));
    for (th::Label* l : {&e.txtDate, &e.txtTime, &e.txtWeek, &e.txtTallyhorn, &e.txtTallyworks, &e.txtVersion})
      l->setCaption("");  // the boxes beside it empty, so that only the status line is white there
    p.DrawMainElements();
    const th::Bitmap32 shown = th::renderForm(e);
    // The bottom-centre box's reference rectangle is scaled to the panel size, and the count then
    // splits the status line's near-white pixels, across the full width, by whether they fall
    // inside it.
    const th::Rect box = punch::refRect({180, 642, 845, 768}, W, H);
    const th::Rect line = e.txtStatus.bounds();
    int inBox = 0, outside = 0;
    for (int y = line.top; y < line.bottom; ++y)
      for (int x = 0; x < W; ++x)
        if (th::test::nearColour(shown.pixel(x, y), th::clWhite, 40)) ++(x >= box.left && x < box.right ? inBox : outside);
    // More than 100 white pixels inside shows the text was drawn at all; none outside shows it was
    // clipped at both edges.
    EXPECT_GT(inBox, 100);
    EXPECT_EQ(outside, 0);
  }
}

// The debug panel's memo is a running log: its newest line is in view, however many came before.
TEST(PaintOnThePunchScreen, TheDebugMemoFollowsItsNewestLines) {
  th::test::PunchTerminal t;
  TEmployee& e = t.e();
  e.DEBUGPanel.setVisible(true);
  // Three hundred empty lines push the one line of text far below the first screenful; it is then
  // looked for as near-lime pixels within the memo's rectangle on the form.
  e.Memo1.clear();
  for (int i = 0; i < 300; ++i) e.Memo1.addLine("");
  e.Memo1.addLine("WWWWWWWWWWWWWWWWWWWW");
  const th::Bitmap32 shown = th::renderForm(e);
  const th::Rect memo = e.Memo1.formRect();
  int lime = 0;
  for (int y = memo.top; y < memo.bottom; ++y)
    for (int x = memo.left; x < memo.right; ++x) lime += th::test::nearColour(shown.pixel(x, y), th::clLime, 80);
  // Over 20 such pixels means the last line was scrolled into view; a memo left at its top would
  // show only empty lines.
  EXPECT_GT(lime, 20);
}

// The footer's boxes were measured for Tahoma's widths: the terminal's name stands whole in its box
// at every panel width the sites use (the face mapped to Tahoma has its metrics).
TEST(PaintOnThePunchScreen, TheTerminalsNameStandsWholeInTheFooter) {
  th::test::PunchTerminal t;
  TEmployee& e = t.e();
  punch::ScreenPainter p(e, e.entry, e.screenState);
  for (auto [W, H] : {std::pair{800, 600}, std::pair{1024, 768}, std::pair{1280, 1024}, std::pair{1920, 1080}}) {
    SCOPED_TRACE(std::to_string(W) + "x" + std::to_string(H));
    e.setBounds(0, 0, W, H);
    // The name's extent is found as the rightmost near-white pixel in its footer box, and it must
    // stop more than two pixels short of the right edge at each of the four sizes.
    e.txtTallyworks.setCaption("TH-NORTH-101");
    p.DrawMainElements();
    const th::Bitmap32 shown = th::renderForm(e);
    const th::Rect box = e.txtTallyworks.bounds();
    int right = -1;
    for (int y = box.top; y < box.bottom; ++y)
      for (int x = box.left; x < box.right; ++x)
        if (th::test::nearColour(shown.pixel(x, y), th::clWhite, 60)) right = std::max(right, x);
    // At least one white pixel must be found, or right stays -1 and the edge check below would
    // pass with nothing drawn.
    ASSERT_GE(right, box.left);
    EXPECT_LT(right, box.right - 2) << "the name runs to the box's edge: cut";
  }
}

// A checklist name of two lines stands whole in its band, not cut through its second line.
TEST(PaintOnThePunchScreen, AChecklistNameOfTwoLinesStandsWhole) {
  th::test::PunchTerminal t;
  TEmployee& e = t.e();
  punch::ScreenPainter p(e, e.entry, e.screenState);
  for (auto [W, H] : {std::pair{800, 600}, std::pair{1024, 768}, std::pair{1920, 1080}}) {
    SCOPED_TRACE(std::to_string(W) + "x" + std::to_string(H));
    e.setBounds(0, 0, W, H);
    // The name plus its "2/3" counter is long enough to wrap onto a second line at each size.
    e.ChecklistName.setCaption("Forklift pre-use check, counterbalance and reach trucks of the packhouse    2/3");
    p.DrawElement_Center_Checklist(W, H);
    // The label is made visible after painting so the render includes it, whatever visibility the
    // painter left.
    e.ChecklistName.setVisible(true);
    const th::Bitmap32 shown = th::renderForm(e);
    const th::Rect box = e.ChecklistName.bounds();
    // top and bottom track the highest and lowest near-white rows inside the label's bounds; they
    // start out of range so the first hit replaces them.
    int top = box.bottom, bottom = -1;
    for (int y = box.top; y < box.bottom; ++y)
      for (int x = box.left; x < box.right; ++x)
        if (th::test::nearColour(shown.pixel(x, y), th::clWhite, 60)) top = std::min(top, y), bottom = std::max(bottom, y);
    ASSERT_GE(bottom, 0);
    // The lowest text row must end above the band's last row, and the text must span more than
    // half the band's height, as two lines do.
    EXPECT_LT(bottom, box.bottom - 1) << "the second line runs out of the band: cut";
    EXPECT_GT(bottom - top, box.height() / 2) << "two lines";
  }
}
