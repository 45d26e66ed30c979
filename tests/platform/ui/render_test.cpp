// Rendering a form exactly as its components say.
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <functional>

#include "platform/ui/Form.h"
#include "platform/ui/Render.h"
#include "tests/support/Pixels.h"
#include "tests/support/Terminal.h"

namespace th {
namespace {

using nlohmann::json;

class Rendering : public ::testing::Test {
 protected:
  test::Terminal term;
};

// True when some pixel of r (form coordinates) is near `c`, i.e. text of that colour was drawn there.
bool anyNear(const Bitmap32& b, const Rect& r, Argb c) {
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) {
      Argb p = b.pixel(x, y);
      int d = std::abs(int((p >> 16) & 255) - int((c >> 16) & 255)) + std::abs(int((p >> 8) & 255) - int((c >> 8) & 255)) +
              std::abs(int(p & 255) - int(c & 255));
      if (d < 60) return true;
    }
  return false;
}

TEST_F(Rendering, LabelLandsAtItsPixelsInItsColourClippedToItsPanel) {
  Form f("R", json::parse(R"({"width": 200, "height": 120, "color": "clBlack", "components": [
      {"name": "P", "kind": "Panel", "left": 20, "top": 10, "width": 100, "height": 60, "color": [0, 0, 128]},
      {"name": "L", "kind": "Label", "parent": "P", "left": 30, "top": 20, "width": 90, "height": 30,
       "color": "clRed"},
      {"name": "Over", "kind": "Label", "parent": "P", "left": 40, "top": 25, "width": 10, "height": 10,
       "color": "clLime"},
      {"name": "Hidden", "kind": "Label", "left": 0, "top": 0, "width": 10, "height": 10, "color": "clWhite",
       "visible": false}]})"));
  Bitmap32 b = renderForm(f);
  ASSERT_EQ(b.width(), 200);
  ASSERT_EQ(b.height(), 120);
  struct Case {
    int x, y;
    Argb want;
  } cases[] = {
      {50, 30, clRed},          // the label's first pixel: panel 20,10 + label 30,20
      {49, 30, clNavy},         // just left of it: the panel
      {119, 59, clRed},         // the label's last visible pixel, at the panel's right edge
      {120, 59, clBlack},       // clipped: the label is wider than the room its panel gives it
      {60, 35, clLime},         // a later sibling lies on top
      {0, 0, clBlack},          // hidden label
      {20, 10, clNavy},
      {19, 10, clBlack},
  };
  for (const auto& c : cases) EXPECT_EQ(b.pixel(c.x, c.y), c.want) << c.x << "," << c.y;
}

TEST_F(Rendering, TextUsesFontColourAlignmentAndTransparency) {
  Form f("T", json::parse(R"({"width": 300, "height": 100, "color": [0, 0, 128], "components": [
      {"name": "Right", "kind": "Label", "left": 0, "top": 0, "width": 300, "height": 50, "caption": "88",
       "alignment": "right", "transparent": true, "font": {"name": "Tahoma", "size": 20, "color": "clYellow"}},
      {"name": "Wrap", "kind": "Label", "left": 0, "top": 50, "width": 60, "height": 50, "color": "clWhite",
       "caption": "one two three", "wordWrap": true, "font": {"name": "Tahoma", "size": 9}}]})"));
  Bitmap32 b = renderForm(f);
  EXPECT_TRUE(anyNear(b, Rect::xywh(240, 0, 60, 50), clYellow));
  EXPECT_FALSE(anyNear(b, Rect::xywh(0, 0, 200, 50), clYellow));
  EXPECT_EQ(b.pixel(5, 45), clNavy);  // transparent: the form shows through
  // Wrapped: black text on more than one line of the white box.
  EXPECT_TRUE(anyNear(b, Rect::xywh(0, 50, 60, 14), clBlack));
  EXPECT_TRUE(anyNear(b, Rect::xywh(0, 66, 60, 14), clBlack));
}

TEST_F(Rendering, ImageBlendsItsPictureAndPaintBoxDrawsOverWhatLiesBelow) {
  Form f("I", json::parse(R"({"width": 100, "height": 100, "color": "clBlack", "components": [
      {"name": "Pic", "kind": "Image", "left": 10, "top": 10, "width": 40, "height": 40, "stretch": true},
      {"name": "Box", "kind": "PaintBox", "left": 60, "top": 60, "width": 20, "height": 20, "OnPaint": "BoxPaint"}
      ]})"));
  f.on("BoxPaint", PaintHandler([](Bitmap32& canvas) {
         EXPECT_EQ(canvas.width(), 20);
         EXPECT_EQ(canvas.pixel(0, 0), clBlack);  // starts as what lies below
         canvas.fillRect(Rect::xywh(5, 5, 5, 5), clWhite);
       }));
  f.bindEvents();
  Image& pic = f.component<Image>("Pic");
  Bitmap32 white(4, 4, clWhite);
  white.drawMode = DrawMode::Blend;
  white.masterAlpha = 160;
  pic.setPicture(white);
  Bitmap32 b = renderForm(f);
  EXPECT_EQ(b.pixel(10, 10), argb(160, 160, 160));  // white at 160/255 over black, stretched 4 -> 40
  EXPECT_EQ(b.pixel(49, 49), argb(160, 160, 160));
  EXPECT_EQ(b.pixel(50, 50), clBlack);
  EXPECT_EQ(b.pixel(65, 65), clWhite);
  EXPECT_EQ(b.pixel(64, 64), clBlack);
}

// Into a kept picture (as a window renders every frame): what the last frame left never shows, whether
// a picture covers the panel opaquely (the panel's fill is left out under it), is blended over it, or
// leaves part of it bare.
TEST_F(Rendering, AKeptPictureShowsOnlyThisFrame) {
  struct Case {
    const char* what;
    bool stretch;
    DrawMode mode;
    Argb centre, corner;  // pixels (50, 50) and (95, 95) of the form
  } cases[] = {
      {"opaque picture over the whole panel", true, DrawMode::Opaque, clRed, clRed},
      {"blended picture over the whole panel", true, DrawMode::Blend, argb(128, 0, 64), argb(128, 0, 64)},
      {"opaque picture over part of the panel", false, DrawMode::Opaque, clRed, clNavy},
  };
  for (const Case& c : cases) {
    Form f("K", json::parse(R"({"width": 100, "height": 100, "color": "clBlack", "components": [
        {"name": "P", "kind": "Panel", "left": 0, "top": 0, "width": 100, "height": 100, "color": [0, 0, 128]},
        {"name": "Pic", "kind": "Image", "parent": "P", "left": 0, "top": 0, "width": 100, "height": 100,
         "stretch": )" + std::string(c.stretch ? "true" : "false") + "}]}"));
    Bitmap32 red(c.stretch ? 4 : 90, c.stretch ? 4 : 90, clRed);
    red.drawMode = c.mode;
    red.masterAlpha = c.mode == DrawMode::Blend ? 128 : 255;
    f.component<Image>("Pic").setPicture(red);
    Bitmap32 kept(100, 100, clLime);  // the last frame
    renderForm(f, kept);
    EXPECT_EQ(kept.pixel(50, 50), c.centre) << c.what;
    EXPECT_EQ(kept.pixel(95, 95), c.corner) << c.what;
    int stale = 0;
    for (int y = 0; y < 100; ++y)
      for (int x = 0; x < 100; ++x) stale += kept.pixel(x, y) == clLime;
    EXPECT_EQ(stale, 0) << c.what;
  }
}

TEST_F(Rendering, RunningLogMemoKeepsItsNewestLinesInView) {
  Form f("M", json::parse(R"({"width": 200, "height": 100, "color": "clBlack", "components": [
      {"name": "Log", "kind": "Memo", "left": 0, "top": 0, "width": 200, "height": 60, "color": "clBlack",
       "followEnd": true, "font": {"name": "Tahoma", "size": 8, "color": "clWhite"}},
      {"name": "Text", "kind": "Memo", "left": 0, "top": 60, "width": 200, "height": 40, "color": "clBlack",
       "font": {"name": "Tahoma", "size": 8, "color": "clWhite"}}]})"));
  f.bindEvents();
  auto& log = f.component<Memo>("Log");
  auto& text = f.component<Memo>("Text");
  for (int i = 0; i < 30; ++i) log.addLine(i == 29 ? "WWWWWWWWWWWWWWWWWWWW" : "");
  text.addLine("WWWWWWWWWWWWWWWWWWWW");
  for (int i = 0; i < 30; ++i) text.addLine("");
  Bitmap32 b = renderForm(f);
  EXPECT_TRUE(anyNear(b, Rect{0, 30, 200, 60}, clWhite)) << "the last line of the log is in view";
  EXPECT_TRUE(anyNear(b, Rect{0, 60, 200, 80}, clWhite)) << "a plain memo shows its first line";
}

// A transparent memo leaves what lies under it (a start-up log over its background picture).
TEST_F(Rendering, ATransparentMemoShowsWhatLiesUnderIt) {
  Form f("M", json::parse(R"({"width": 200, "height": 100, "color": [0, 0, 160], "components": [
      {"name": "Log", "kind": "Memo", "left": 0, "top": 0, "width": 100, "height": 100, "transparent": true,
       "font": {"name": "Tahoma", "size": 8, "color": "clWhite"}},
      {"name": "Filled", "kind": "Memo", "left": 100, "top": 0, "width": 100, "height": 100, "color": "clBlack",
       "font": {"name": "Tahoma", "size": 8, "color": "clWhite"}}]})"));
  f.bindEvents();
  f.component<Memo>("Log").addLine("WWWW");
  const Bitmap32 b = renderForm(f);
  EXPECT_EQ(b.pixel(50, 80), argb(0, 0, 160));
  EXPECT_TRUE(anyNear(b, Rect{0, 0, 100, 20}, clWhite));
  EXPECT_EQ(b.pixel(150, 80), clBlack);
}

TEST_F(Rendering, FixtureSnapshotWritesAPngOfTheFrontForm) {
  Form demo("Demo");  // the demonstration form's design, its handlers left unbound
  demo.show();
  std::string file = term.snapshot("demo");
  Bitmap32 back;
  ASSERT_TRUE(back.loadFromFile(file));
  EXPECT_EQ(back.width(), 1024);
  EXPECT_EQ(back.height(), 768);
  EXPECT_EQ(back.pixel(0, 0), clBlack);
  EXPECT_NE(back.pixel(70, 100), clBlack);  // the blended band
}

// Every drawing of the platform, handed a rectangle that is empty, inverted, huge or off an edge,
// draws only what lies inside the picture, and nothing at all when nothing does.
TEST_F(Rendering, OddRectanglesDrawOnlyWhatLiesInsideThePicture) {
  const Rect rects[] = {
      {5, 5, 5, 9},                        // no width
      {5, 5, 9, 5},                        // no height
      {30, 15, 10, 3},                     // inverted
      {-60, 2, -10, 8},                    // off the left
      {70, 2, 110, 8},                     // off the right (the picture is 40 x 20)
      {2, -30, 8, -1},                     // off the top
      {2, 20, 8, 60},                      // off the bottom
      {38, -5, 100, 25},                   // over the right edge
      {-5, 18, 3, 40},                     // over the bottom-left corner
      {INT_MIN, INT_MIN, INT_MAX, INT_MAX}, // huge
      {INT_MAX - 4, INT_MIN, INT_MAX, INT_MIN + 4},
  };
  Bitmap32 tile(4, 4, clRed);
  Bitmap32 see(4, 4, clLime);
  see.drawMode = DrawMode::Blend;
  see.masterAlpha = 128;
  see.resampler = Resampler::Smooth;
  const Font font{.name = "Tahoma", .size = 10, .style = 0, .color = clWhite};
  struct Primitive {
    const char* name;
    bool confined;  // draws inside the rectangle only
    std::function<void(Bitmap32&, const Rect&)> draw;
  } primitives[] = {
      {"fillRect", true, [](Bitmap32& b, const Rect& r) { b.fillRect(r, clYellow); }},
      {"draw into", true, [&](Bitmap32& b, const Rect& r) { b.draw(r, Rect{0, 0, 4, 4}, tile); }},
      {"draw blended into", true, [&](Bitmap32& b, const Rect& r) { b.draw(r, Rect{0, 0, 4, 4}, see); }},
      {"draw from", false, [&](Bitmap32& b, const Rect& r) { b.draw(Rect{0, 0, 40, 20}, r, tile); }},
      {"layers", true, [&](Bitmap32& b, const Rect& r) { b.drawLayers({{r, Rect{0, 0, 4, 4}, &tile}, {r, r, &see}}); }},
      {"textRect", true, [&](Bitmap32& b, const Rect& r) { textRect(b, r, r.left, r.top, "Wide Text", font, clNavy); }},
      {"textOut", false, [&](Bitmap32& b, const Rect& r) { textOut(b, r.left, r.top, "Wide Text", font, clNavy); }},
      {"textOut upwards", false,
       [&](Bitmap32& b, const Rect& r) { textOut(b, r.left, r.bottom, "Wide Text", font, clNavy, true); }},
  };
  for (const Primitive& p : primitives)
    for (const Rect& r : rects) {
      Bitmap32 b(40, 20, clBlack);
      p.draw(b, r);
      const Rect inside = b.clip(r);
      if (!p.confined) continue;  // drawn where its own geometry says; it only has to survive
      for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x) {
          const bool in = x >= inside.left && x < inside.right && y >= inside.top && y < inside.bottom;
          if (in) continue;
          ASSERT_EQ(b.pixel(x, y), clBlack) << p.name << " " << r.left << "," << r.top << "," << r.right << ","
                                            << r.bottom << " at " << x << "," << y;
        }
    }
}

// A caption far longer than its label can show draws as the part the label shows: the start, the end
// or the middle by its alignment, and the first lines when wrapped.
TEST_F(Rendering, AMegabyteCaptionDrawsWhatItsLabelShows) {
  const std::string megabyte(1 << 20, 'x');
  const std::string screenful(3000, 'x');
  std::string words, someWords;
  for (int i = 0; i < (1 << 20) / 5; ++i) words += i % 7 ? "word " : "\xc3\xa9t\xc3\xa9 ";
  someWords = words.substr(0, 4000);
  struct Case {
    const char* what;
    const char* alignment;
    bool wrap;
    std::string huge, shown;
  } cases[] = {
      {"left", "left", false, "Start " + megabyte, "Start " + screenful},
      {"right", "right", false, megabyte + " End", screenful + " End"},
      {"centre", "center", false, megabyte + "Midd" + megabyte, screenful + "Midd" + screenful},
      {"wrapped", "left", true, words, someWords},
  };
  for (const Case& c : cases) {
    const auto picture = [&](const std::string& caption) {
      Form f("L", json::parse(R"({"width": 220, "height": 60, "color": "clBlack", "components": [
          {"name": "L", "kind": "Label", "left": 10, "top": 10, "width": 200, "height": 40, "color": "clNavy",
           "alignment": ")" + std::string(c.alignment) + R"(", "wordWrap": )" + (c.wrap ? "true" : "false") + R"(,
           "font": {"name": "Tahoma", "size": 9, "color": "clWhite"}}]})"));
      f.component<Label>("L").setCaption(caption);
      return renderForm(f);
    };
    const Bitmap32 huge = picture(c.huge), shown = picture(c.shown);
    EXPECT_TRUE(anyNear(huge, Rect{10, 10, 210, 50}, clWhite)) << c.what;
    EXPECT_EQ(test::differingPixels(huge, shown), 0) << c.what;
  }
}

}  // namespace
}  // namespace th
