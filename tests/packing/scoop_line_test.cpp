// The scoop-line screen as the line's crew and the packing lead meet it: opened from the idle screen,
// showing who works which role today, choosing the SKU through the code panel, toggling the advice
// and the tare offsets, moving the scoop numbers, the test feed, and the way back to the idle screen.
#include <gtest/gtest.h>

#include <regex>

#include "platform/ui/Render.h"
#include "tests/packing/ScoopLineTerminal.h"
#include "tests/support/Pixels.h"

using th::test::ScoopLineTerminal;
namespace vk = th::vk;

namespace {
std::string who(const TPack& p, th::Label& user, int role) {
  return user.caption() + (user.font().color == th::clWhite ? " (white, " : " (grey, ") +
         std::to_string(p.FOperators[static_cast<size_t>(role)]) + ")";
}
}  // namespace

TEST(ScoopLineOperators, EachRoleShowsTheWorkerWhoseLatestPunchTodayIsOnItsActivityOfTheLine) {
  struct Case {
    std::string line;
    int base;  // activity code of role 0
  };
  for (const Case& c : {Case{"26", 810}, Case{"27", 820}, Case{"28", 830}, Case{"29", 840}}) {
    SCOPED_TRACE("line " + c.line);
    ScoopLineTerminal t(c.line);
    t.sql("DELETE FROM KWX2.WORKDATA WHERE EMPLOYEE > 1040");
    t.punch(1041, c.base + TPack::Scaler, 30);
    t.punch(1042, c.base + TPack::Trimmer1, 30);
    t.punch(1043, c.base + TPack::Trimmer2, 30);
    t.punch(1043, 110, 5);  // moved on to the harvest since
    t.punch(1044, c.base + TPack::Closer, 30);
    t.punch(1045, c.base + TPack::Closer, 30);  // no such worker: the closer is the first one found
    t.openScoopLine();
    TPack& p = t.pack();
    EXPECT_TRUE(p.visible());
    EXPECT_EQ(who(p, p.User1, TPack::Scaler), "N.Petrova (white, 1041)");
    EXPECT_EQ(who(p, p.User2, TPack::Trimmer1), "C.Mendez (white, 1042)");
    EXPECT_EQ(who(p, p.User3, TPack::Trimmer2), "No Trimmer 2 (grey, 0)");
    EXPECT_EQ(who(p, p.User4, TPack::Bagger), "No Bagger (grey, 0)");
    EXPECT_EQ(who(p, p.User5, TPack::Closer), "B.Walsh (white, 1044)");
    EXPECT_FALSE(t.e().TimerInactivity.enabled());
  }
}

TEST(ScoopLineOperators, ATerminalOffTheFourLinesShowsNobodyInAnyRole) {
  ScoopLineTerminal t("101");
  t.punch(1041, 813, 30);  // line 26's scaler
  t.openScoopLine();
  EXPECT_EQ(t.pack().User1.caption(), "No Scaler");
  EXPECT_EQ(t.pack().User5.caption(), "No Closer");
}

TEST(ScoopLineOperators, LinesSeenFromTheOtherSideMirrorThePreviewAndPostviewScales) {
  for (auto [line, preview, postview] : {std::tuple{"26", 684, 0}, {"27", 0, 684}, {"28", 684, 0}, {"29", 0, 684}}) {
    ScoopLineTerminal t(line);
    TPack& p = t.pack();
    EXPECT_EQ(p.Scale3.left(), preview) << line;
    EXPECT_EQ(p.Scale5.left(), postview) << line;
    EXPECT_EQ(p.Scoop1.left(), postview) << line;
    EXPECT_EQ(p.history(0, false).left(), postview + 12) << line;
    EXPECT_EQ(p.Offset3.left(), (preview ? 682 : 0) + 115) << line;
  }
}

class ScoopLineScreen : public ::testing::Test {
 protected:
  void SetUp() override { t.openScoopLine(); }
  ScoopLineTerminal t;
  TPack& p = t.pack();
};

TEST_F(ScoopLineScreen, EnterAndThreeDigitsChooseTheSkuWithItsTargets) {
  t.typeKey(vk::Return);
  EXPECT_TRUE(p.Choices.visible());
  EXPECT_EQ(p.Choices.top(), 552);
  EXPECT_TRUE(p.ChoicesInput.visible());
  EXPECT_EQ(p.Variety.caption(), "");
  t.typeKey(vk::numpad(4));
  EXPECT_EQ(p.Variety.caption(), "4");
  t.typeKey(vk::numpad(2));
  EXPECT_EQ(p.Variety.caption(), "42");
  t.typeKey(vk::numpad(1));
  EXPECT_EQ(p.Variety.caption(), "Snack cucumber 400 g");
  EXPECT_EQ(p.FSku, 421);
  EXPECT_EQ(p.Targets.caption(), "400 - 420 / 10");
  EXPECT_EQ(p.Targets.font().color, th::clWhite);
  EXPECT_FALSE(p.Choices.visible());
  EXPECT_EQ(p.FChoices, TPack::ChoicesClosed);
  EXPECT_FALSE(p.ChoicesInput.visible());
  t.snapshot("sku-421");
}

TEST_F(ScoopLineScreen, CodeSequencesOpenCloseAndLeaveTheSkuAsItWas) {
  struct Case {
    const char* what;
    std::vector<uint16_t> keys;
    std::string variety;
    std::string targets;
    bool panelOpen;
  };
  const std::vector<Case> cases = {
      {"a digit up to 6 opens the panel with it", {vk::digit(4), vk::digit(1), vk::digit(1)}, "Cherry tomato 250 g",
       "250 - 262.5 / 12", false},
      {"7 to 9 do nothing while it is closed", {vk::digit(7), vk::numpad(9)}, "Cherry tomato 250 g",
       "250 - 262.5 / 12", false},
      {"an incomplete code and Enter close it", {vk::Return, vk::digit(4), vk::digit(3), vk::Return},
       "Cherry tomato 250 g", "250 - 262.5 / 12", false},
      {"an unknown SKU changes nothing", {vk::Return, vk::digit(9), vk::digit(9), vk::digit(9)}, "Cherry tomato 250 g",
       "250 - 262.5 / 12", false},
      {"Backspace closes it", {vk::digit(4), vk::Back}, "Cherry tomato 250 g", "250 - 262.5 / 12", false},
      {"keypad point closes it", {vk::numpad(4), vk::Decimal}, "Cherry tomato 250 g", "250 - 262.5 / 12", false},
      {"a code half typed", {vk::Return, vk::digit(4)}, "4", "250 - 262.5 / 12", true},
      {"another SKU", {vk::Delete, vk::digit(4), vk::digit(3), vk::digit(2)}, "Mini peppers 500 g", "500 - 525 / 8",
       false},
  };
  for (const Case& c : cases) {
    for (uint16_t k : c.keys) t.typeKey(k);
    EXPECT_EQ(p.Variety.caption(), c.variety) << c.what;
    EXPECT_EQ(p.Targets.caption(), c.targets) << c.what;
    EXPECT_EQ(p.Choices.visible(), c.panelOpen) << c.what;
  }
}

TEST_F(ScoopLineScreen, AKeyPressedWhileThePanelSlidesInIsHandledAfterIt) {
  th::app().post([] { th::app().postKey(vk::Return); });  // arrives during the slide's first pause
  t.typeKey(vk::Return);
  t.pass(10);
  EXPECT_FALSE(p.Choices.visible());
  EXPECT_EQ(p.FChoices, TPack::ChoicesClosed);
  EXPECT_FALSE(p.ChoicesInput.visible());
  EXPECT_EQ(p.Variety.caption(), "No SKU");
}

TEST_F(ScoopLineScreen, WithoutASkuTheScreenSaysSoInGrey) {
  t.keys({vk::Return, vk::digit(1), vk::Return});
  EXPECT_EQ(p.Variety.caption(), "No SKU");
  EXPECT_EQ(p.Variety.font().color, th::clGray);
  EXPECT_EQ(p.Targets.caption(), "No Targets");
}

TEST_F(ScoopLineScreen, ASkuNamedLikeACodeIsNotActedOnOnceThePanelIsClosed) {
  t.sql("INSERT INTO KWX2.SKU (SKUNUMBER, SKUNAME, SCALE5_MIN, SCALE5_MAX, PKG_PERCASE) VALUES (555, '001', 1, 2, 3)");
  t.keys({vk::digit(5), vk::digit(5), vk::digit(5)});
  ASSERT_EQ(p.Variety.caption(), "001");
  t.keys({vk::Add, vk::Subtract});
  EXPECT_FALSE(p.Offset3.visible());
  EXPECT_EQ(p.Variety.caption(), "001");
}

TEST_F(ScoopLineScreen, TripleZeroTogglesBothAdviceTexts) {
  EXPECT_FALSE(p.Advice.visible());
  t.typeDigits("000");
  EXPECT_TRUE(p.Advice.visible());
  EXPECT_TRUE(p.previewadvice.visible());
  t.typeDigits("000", true);
  EXPECT_FALSE(p.Advice.visible());
  EXPECT_FALSE(p.previewadvice.visible());
}

TEST_F(ScoopLineScreen, ZeroCodesToggleTheTareOffsetOfTheirScale) {
  const std::vector<std::pair<std::string, th::Label*>> scales = {
      {"001", &p.Scale3}, {"002", &p.Scale4}, {"003", &p.Scale5}, {"004", &p.Scale1}, {"005", &p.Scale2}, {"006", &p.Scale6}};
  const std::vector<th::Label*> offsets = {&p.Offset3, &p.Offset4, &p.Offset5, &p.Offset1, &p.Offset2, &p.Offset6};
  const int numbers[] = {3, 4, 5, 1, 2, 6};
  for (size_t i = 0; i < scales.size(); ++i) {
    p.showScale(numbers[i], std::to_string(500 + i));
    EXPECT_EQ(scales[i].second->caption(), std::to_string(500 + i));
    t.typeDigits(scales[i].first);
    th::Label& o = *offsets[i];
    EXPECT_TRUE(o.visible()) << scales[i].first;
    EXPECT_EQ(o.caption(), "Offset: " + std::to_string(500 + i));
    EXPECT_EQ(p.tare(numbers[i]), static_cast<int>(500 + i));
    for (th::Label* other : offsets)
      if (other != &o) {
        EXPECT_FALSE(other->visible()) << scales[i].first;
      }
    t.typeDigits(scales[i].first);
    EXPECT_FALSE(o.visible());
    EXPECT_EQ(o.caption(), "Offset: 0");
    EXPECT_EQ(p.tare(numbers[i]), 0);
  }
}

TEST_F(ScoopLineScreen, AReadingThatIsNoWholeNumberGivesAnOffsetOfZeroAndClosesThePanel) {
  for (const char* reading : {"12.5", "---", ""}) {
    p.showScale(1, reading);
    t.typeDigits("004");
    EXPECT_TRUE(p.Offset1.visible()) << reading;
    EXPECT_EQ(p.Offset1.caption(), std::string("Offset: ") + reading);
    EXPECT_EQ(p.tare(1), 0);
    EXPECT_FALSE(p.Choices.visible());
    t.typeDigits("004");
  }
}

TEST_F(ScoopLineScreen, ScoopNumbersWrapBetween54And1) {
  auto scoops = [&] { return p.Scoop1.caption() + "|" + p.Scoop2.caption() + "|" + p.Scoop3.caption(); };
  EXPECT_EQ(scoops(), "Scoop 1|Scoop 2|Scoop 3");
  t.keys({vk::Subtract, vk::Subtract});
  EXPECT_EQ(scoops(), "Scoop 53|Scoop 54|Scoop 1");
  t.typeKey(vk::Add);
  EXPECT_EQ(scoops(), "Scoop 54|Scoop 1|Scoop 2");
  EXPECT_EQ(p.FScoops[1], 1);
}

TEST_F(ScoopLineScreen, TheTestFeedMakesUpReadingsUntilStoppedOrTheScreenHides) {
  const std::regex moving(R"(@4,   0\.\d{3} KgM  ,5,   0\.\d{3} KgM  ,6,   0\.\d{3} KgM)");
  const std::regex rest(R"(@4,   0\.(\d{3}) KgS  ,5,   0\.(\d{3}) KgS  ,6,   0\.(\d{3}) KgS)");
  p.txtClock.click();
  EXPECT_TRUE(p.FeedCaption.visible());
  EXPECT_TRUE(std::regex_match(p.TestString.caption(), moving)) << p.TestString.caption();
  EXPECT_TRUE(p.FFeedRunning);
  t.pass(8 * 200);  // the host's Timer4 goes on every 200 ms: the ninth reading is at rest
  std::smatch m;
  const std::string s = p.TestString.caption();
  ASSERT_TRUE(std::regex_match(s, m, rest)) << s;
  EXPECT_LT(std::stoi(m[1]), 700);
  for (th::Label* l : {&p.Scale1, &p.Scale2, &p.Scale6}) {
    const int v = std::stoi(l->caption());
    EXPECT_TRUE(v >= 350 && v < 650) << v;
    EXPECT_EQ(l->font().color, th::clWhite);
  }
  EXPECT_EQ(t.host().Scale6Value, std::stoi(p.Scale6.caption()));
  t.snapshot("test-feed");

  t.typeKey(vk::Multiply);
  EXPECT_FALSE(p.visible());
  EXPECT_FALSE(t.host().Timer4.enabled());
  EXPECT_EQ(p.TestString.caption(), "");
  EXPECT_FALSE(p.FFeedRunning);
  t.pass(1000);
  EXPECT_EQ(p.TestString.caption(), "");
}

TEST_F(ScoopLineScreen, ClickingTheFeedsLabelsStopsIt) {
  p.txtClock.click();
  p.TestString.click();
  EXPECT_FALSE(t.host().Timer4.enabled());
  EXPECT_FALSE(p.FeedCaption.visible());
  EXPECT_EQ(p.txtClock.caption(), t.e().txtTallyworks.caption());
}

TEST_F(ScoopLineScreen, KeypadStarGoesBackToTheIdlePunchScreen) {
  t.typeKey(vk::Return);
  t.typeKey(vk::Multiply);
  EXPECT_FALSE(p.visible());
  EXPECT_EQ(&t.front(), &t.e());
  EXPECT_EQ(t.e().mode(), mode::Employee);
  EXPECT_TRUE(t.e().TimerInactivity.enabled());
  // Shown again, it keeps its SKU and scoops and reads the crew again.
  t.openScoopLine();
  EXPECT_EQ(p.User1.caption(), "N.Petrova");
}

// --- the calibration overlay -----------------------------------------------------------------------

class ScoopCalibration : public ScoopLineScreen {
 protected:
  void openOverlay() {
    t.opacity.values.clear();
    t.typeKey(vk::Divide);
  }
  std::vector<int> steps(int from, int to, int by) {
    std::vector<int> v;
    for (int x = from; by > 0 ? x < to : x > to; x += by) v.push_back(x);
    v.push_back(to);
    return v;
  }
};

TEST_F(ScoopCalibration, KeypadDivideShowsTheOverlayFadingInInFifteenSteps) {
  openOverlay();
  TScaleStatus& o = t.overlay();
  EXPECT_EQ(&t.front(), &o);
  t.pass(15 * 25);
  EXPECT_EQ(t.opacity.values, steps(0, 255, 17));
  t.pass(100);
  EXPECT_FALSE(o.FadeIn.enabled());
  EXPECT_EQ(t.caption(o, "Label0111"), "0000");
  t.snapshot(o, "overlay");
}

TEST_F(ScoopCalibration, DivideSwitchesBetweenHalfAndFullOpacityAndTheFadeInGoesOn) {
  openOverlay();
  TScaleStatus& o = t.overlay();
  t.pass(3 * 25);
  t.typeKey(vk::Divide);
  EXPECT_EQ(o.alphaBlendValue(), 128);
  t.pass(20 * 25);
  EXPECT_EQ(t.opacity.values, (std::vector<int>{0, 17, 34, 51, 128, 145, 162, 179, 196, 213, 230, 247, 255}));
  t.typeKey(vk::Divide);
  EXPECT_EQ(o.alphaBlendValue(), 128);
  t.typeKey(vk::Divide);
  EXPECT_EQ(o.alphaBlendValue(), 255);
}

TEST_F(ScoopCalibration, AnyOtherKeyFadesOutAndHides) {
  openOverlay();
  TScaleStatus& o = t.overlay();
  t.pass(20 * 25);
  t.typeKey(vk::Divide);
  t.opacity.values.clear();
  t.typeKey(vk::digit(4));
  t.pass(8 * 25);
  EXPECT_EQ(t.opacity.values, (std::vector<int>{111, 94, 77, 60, 43, 26, 9, 0}));
  EXPECT_FALSE(o.visible());
  EXPECT_EQ(&t.front(), &p);
  EXPECT_FALSE(p.Choices.visible());  // the key was the overlay's
}

// However long a step takes to paint, the fade-out keeps its time: 15 steps of 25 ms from full
// opacity, 8 from half.
TEST_F(ScoopCalibration, TheFadeOutTakesItsTimeWhenPaintingIsSlow) {
  for (const bool half : {false, true}) {
    SCOPED_TRACE(half ? "from half" : "from full");
    openOverlay();
    TScaleStatus& o = t.overlay();
    t.pass(20 * 25);
    if (half) t.typeKey(vk::Divide);
    t.opacity.paintMs = 60;
    const int64_t before = th::clock().monotonicMs();
    t.typeKey(vk::digit(4));
    while (o.visible() && th::clock().monotonicMs() - before < 3000) t.pass(5);
    const int64_t took = th::clock().monotonicMs() - before;
    t.opacity.paintMs = 0;
    EXPECT_FALSE(o.visible());
    EXPECT_EQ(o.alphaBlendValue(), 0);
    EXPECT_GE(took, half ? 8 * 25 : 15 * 25);
    EXPECT_LE(took, (half ? 8 * 25 : 15 * 25) + 2 * 60);  // the last step's paint, and the test's pass
  }
}

// Keys typed while it fades out come to the overlay while it still shows: keypad divide brings it
// back, any other key lets the fade go on.
TEST_F(ScoopCalibration, KeypadDivideDuringTheFadeOutBringsTheOverlayBack) {
  openOverlay();
  TScaleStatus& o = t.overlay();
  t.pass(20 * 25);
  t.typeKey(vk::digit(4));
  t.pass(3 * 25);
  t.typeKey(vk::digit(5));
  EXPECT_TRUE(o.visible());
  t.typeKey(vk::Divide);
  t.pass(20 * 25);
  EXPECT_TRUE(o.visible());
  EXPECT_EQ(o.alphaBlendValue(), 255);
  EXPECT_EQ(&t.front(), &o);
}

TEST_F(ScoopCalibration, AKeyDuringTheFadeInEndsItSoTheNextShowingFadesInAgain) {
  openOverlay();
  TScaleStatus& o = t.overlay();
  t.pass(4 * 25);
  t.typeKey(vk::Return);
  t.pass(4 * 25);
  EXPECT_FALSE(o.visible());
  EXPECT_EQ(o.alphaBlendValue(), 0);
  t.pass(1000);
  EXPECT_EQ(o.alphaBlendValue(), 0);
  openOverlay();
  t.pass(25);
  EXPECT_EQ(t.opacity.values, (std::vector<int>{0, 17}));
}

// Whatever key dismisses the overlay is the overlay's: the line screen beneath neither opens its code
// panel nor moves the scoops.
TEST_F(ScoopCalibration, TheKeyThatDismissesTheOverlayStaysWithIt) {
  for (int key : {vk::digit(4), vk::numpad(2), vk::Return, vk::Add}) {
    SCOPED_TRACE(key);
    openOverlay();
    t.pass(20 * 25);
    const std::string sku = p.Variety.caption();
    uint16_t k = static_cast<uint16_t>(key);
    t.front().keyDown(k, 0);  // as the loop hands it to the form in front
    EXPECT_EQ(k, 0);
    t.pass(400);
    EXPECT_FALSE(t.overlay().visible());
    EXPECT_FALSE(p.Choices.visible());
    EXPECT_EQ(p.Variety.caption(), sku);
    EXPECT_EQ(p.FScoops[0], 1);
  }
}

// The overlay's translucency is drawn in the terminal's own pixels, over the line screen: the same
// on every display, compositor or not.
TEST_F(ScoopCalibration, AtHalfOpacityTheLineScreenShowsThroughTheOverlay) {
  openOverlay();
  TScaleStatus& o = t.overlay();
  t.pass(20 * 25);
  const th::Bitmap32 sheet = th::renderForm(o), line = th::renderForm(p);
  EXPECT_TRUE(th::test::samePixels(th::renderScreen(o), sheet));  // full opacity: the sheet alone
  t.typeKey(vk::Divide);
  ASSERT_EQ(o.alphaBlendValue(), 128);
  const th::Bitmap32 shown = th::renderScreen(o);
  // Where the sheet is black, half of the line screen shows; elsewhere the sheet's text is mixed in.
  int through = 0;
  for (int y = 0; y < sheet.height(); y += 3)
    for (int x = 0; x < sheet.width(); x += 3) {
      if ((sheet.pixel(x, y) & 0xFFFFFF) != 0) continue;
      const th::Argb under = line.pixel(x, y), seen = shown.pixel(x, y);
      for (int shift : {0, 8, 16}) {
        const int want = static_cast<int>((under >> shift) & 255) * 127 / 255;
        ASSERT_LE(std::abs(static_cast<int>((seen >> shift) & 255) - want), 1) << x << "," << y;
      }
      through += (under & 0xFFFFFF) != 0;
    }
  EXPECT_GT(through, 1000);  // the line screen's panels and captions, not only black on black
  t.snapshot(o, "half-opacity");
}

TEST_F(ScoopCalibration, TheIdleScreenHidesTheOverlay) {
  openOverlay();
  t.e().ResetTallyhorn();
  EXPECT_FALSE(t.overlay().visible());
  EXPECT_FALSE(p.visible());
}

TEST(ScoopLineOperators, TheIdleScreensStarKeyOpensTheLineOnAPackingTerminal) {
  ScoopLineTerminal t("27");
  t.e().Packing.showScoopLine = ShowScoopLine;             // as the program links it
  t.host().setSpecialFeatures("PACK1 Scoop line 27");  // as the start-up reads it
  t.typeKey(vk::Multiply);
  t.pass(50);
  EXPECT_TRUE(t.pack().visible());
  EXPECT_EQ(&t.front(), &t.pack());
  EXPECT_FALSE(t.e().TimerInactivity.enabled());
}

// A line's terminal runs in kiosk mode, where the idle screen's clock takes the front back every
// tick from whatever came up over it: not from the line's own screens, which it opened itself. The
// keys then stay the line's ("/" the overlay, not the attendance board) until "*" goes back to idle,
// where the clock's rule holds again.
TEST(ScoopLineKiosk, TheLineAndItsOverlayKeepTheFrontWhileThePunchScreensClockRuns) {
  ScoopLineTerminal t("27", true);
  ASSERT_TRUE(t.host().FKioskMode);
  t.e().Packing.showScoopLine = ShowScoopLine;
  t.host().setSpecialFeatures("PACK1 Scoop line 27");
  ASSERT_TRUE(t.e().TimerSeconds.enabled());
  t.typeKey(vk::Multiply);
  t.pass(3000);
  EXPECT_EQ(&t.front(), &t.pack());
  t.typeKey(vk::Divide);
  t.pass(3000);
  EXPECT_EQ(&t.front(), &t.overlay());
  EXPECT_FALSE(t.logHas("[EMP] Loading Anonymous Attendance"));
  t.typeKey(vk::digit(4));  // the overlay fades out: the line is in front again
  t.pass(3000);
  EXPECT_FALSE(t.overlay().visible());
  EXPECT_EQ(&t.front(), &t.pack());
  t.typeKey(vk::Multiply);
  t.pass(1000);
  EXPECT_FALSE(t.pack().visible());
  EXPECT_EQ(&t.front(), &t.e());
  // Anything else over the idle screen still gives the front back at the next tick.
  th::Form other("Other", nlohmann::json::parse(R"({"caption": "Other", "width": 200, "height": 100})"));
  other.show();
  EXPECT_EQ(&t.front(), &other);
  t.pass(500);
  EXPECT_EQ(&t.front(), &t.e());
  other.hide();
}
