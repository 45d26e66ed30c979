// The background of every mode: which box lies where, of which tile, at master alpha 160 over the
// site's picture, at two panel sizes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "punch/paint/PaintBackground.h"
#include "punch/paint/PaintTiles.h"
#include "punch/paint/ScreenLayout.h"
#include "tests/support/Pixels.h"

using punch::Backdrop;
using punch::Tile;

namespace {

constexpr th::Argb kPicture = th::argb(200, 180, 160);

int channel(th::Argb c, int shift) { return static_cast<int>((c >> shift) & 255); }

// A tile's centre colour at master alpha 160 over the picture.
th::Argb over(th::Argb tile, th::Argb below = kPicture) {
  auto mix = [&](int shift) {
    const int s = channel(tile, shift), d = channel(below, shift);
    return d + ((s - d) * 160 + (s >= d ? 127 : -127)) / 255;
  };
  return th::argb(mix(16), mix(8), mix(0));
}

const th::Argb green = th::argb(25, 75, 25), blue = th::argb(52, 51, 154), red = th::argb(133, 33, 36),
               greenWide = th::argb(28, 82, 27), blueWide = th::argb(55, 55, 164), redWide = th::argb(146, 36, 40);

struct Probe {
  int x, y;                      // reference units
  std::optional<th::Argb> tile;  // the tile's centre colour there; none = the picture alone
};

struct Inputs {
  th::Bitmap32 picture{800, 600, kPicture};
  th::Bitmap32 logo{64, 32, th::argb(250, 250, 10)};
  th::Bitmap32 photo{40, 50, th::argb(10, 200, 230)};
  punch::BackdropInputs in;
  explicit Inputs(int speedRating) {
    in.picture = &picture;
    in.tiles = {&punch::tilePicture(Tile::GreenBG),    &punch::tilePicture(Tile::BlueBG),
                &punch::tilePicture(Tile::RedBG),      &punch::tilePicture(Tile::GreenWideBG),
                &punch::tilePicture(Tile::BlueWideBG), &punch::tilePicture(Tile::RedWideBG)};
    in.logo = &logo;
    in.speedRating = speedRating;
  }
};

void expectNear(th::Argb got, th::Argb want, const std::string& what) {
  for (int shift : {16, 8, 0})
    EXPECT_LE(std::abs(channel(got, shift) - channel(want, shift)), 2)
        << what << std::hex << ": got 0x" << got << ", want 0x" << want;
}

}  // namespace

TEST(PaintBackground, TilesHaveTheirCentreColours) {
  const struct {
    Tile tile;
    int w, h;
    th::Argb centre;
  } tiles[] = {{Tile::GreenBG, 512, 512, green},        {Tile::BlueBG, 512, 512, blue},
               {Tile::RedBG, 512, 512, red},          {Tile::GreenWideBG, 1024, 128, greenWide},
               {Tile::BlueWideBG, 1024, 128, blueWide}, {Tile::RedWideBG, 1024, 128, redWide}};
  for (const auto& t : tiles) {
    const th::Bitmap32& b = punch::tilePicture(t.tile);
    EXPECT_EQ(b.width(), t.w);
    EXPECT_EQ(b.height(), t.h);
    EXPECT_EQ(b.pixel(t.w / 2, t.h / 2), t.centre) << punch::tileName(t.tile);
    EXPECT_EQ(b.drawMode, th::DrawMode::Blend);
    EXPECT_EQ(b.masterAlpha, 160);
    // Raised: the lit top edge is lighter than the shaded bottom one.
    EXPECT_GT(channel(b.pixel(t.w / 2, 2), 8), channel(b.pixel(t.w / 2, t.h - 3), 8)) << punch::tileName(t.tile);
  }
}

TEST(PaintBackground, EveryModeAtTwoPanelSizes) {
  const std::vector<Probe> bottom = {{90, 705, green}, {934, 705, green}, {512, 705, blueWide}};  // speed rating 1
  struct Case {
    Backdrop mode;
    std::vector<Probe> probes;
  } cases[] = {
      {Backdrop::Employee,
       {{712, 100, redWide},
        {512, 415, blueWide},
        {90, 705, green},
        {934, 705, green},
        {512, 705, redWide},
        {512, 630, std::nullopt}}},
      {Backdrop::Password, {{512, 107, greenWide}, {512, 415, redWide}, {512, 200, std::nullopt}}},
      {Backdrop::Activity,
       {{90, 45, green}, {270, 45, blue}, {692, 45, greenWide}, {512, 366, redWide}, {512, 100, std::nullopt}}},
      {Backdrop::Location, {{270, 135, blue}, {692, 135, greenWide}, {512, 411, redWide}, {20, 190, std::nullopt}}},
      {Backdrop::ChooseChecklist, {{90, 135, green}, {512, 411, redWide}}},
      {Backdrop::SKU, {{270, 225, blue}, {90, 225, green}, {512, 456, redWide}}},
      {Backdrop::Bin, {{270, 225, blue}, {512, 456, std::nullopt}}},  // no equipment list: no list box
      {Backdrop::Checklist, {{512, 40, red}, {512, 160, green}, {512, 441, blue}}},
      {Backdrop::Super, {{512, 300, std::nullopt}, {512, 45, std::nullopt}}},
      {Backdrop::ThankYou, {{165, 415, green}, {512, 107, greenWide}, {627, 415, blue}}},  // placeholder
  };
  for (auto [W, H] : {std::pair{1024, 768}, std::pair{1920, 1080}}) {
    Inputs inputs(1);
    for (const auto& c : cases) {
      const th::Bitmap32 bg = punch::composeBackdrop(c.mode, W, H, inputs.in);
      ASSERT_EQ(bg.width(), W);
      ASSERT_EQ(bg.height(), H);
      std::vector<Probe> probes = c.probes;
      if (c.mode != Backdrop::Employee) probes.insert(probes.end(), bottom.begin(), bottom.end());
      for (const Probe& p : probes) {
        const int x = punch::roundEven(p.x * W / 1024.0L), y = punch::roundEven(p.y * H / 768.0L);
        const std::string what = "mode " + std::to_string(static_cast<int>(c.mode)) + " at " + std::to_string(W) + "x" +
                                 std::to_string(H) + " (" + std::to_string(p.x) + "," + std::to_string(p.y) + ")";
        if (p.tile)
          expectNear(bg.pixel(x, y), over(*p.tile), what);
        else
          EXPECT_EQ(bg.pixel(x, y), kPicture) << what;
      }
    }
    // The idle screen's logo is drawn whole, opaque, over its box.
    EXPECT_EQ(punch::composeBackdrop(Backdrop::Employee, W, H, inputs.in).pixel(200 * W / 1024, 97 * H / 768),
              th::argb(250, 250, 10));
  }
}

TEST(PaintBackground, BottomCentreBoxFollowsTheSpeedRating) {
  const struct {
    int rating;
    std::optional<th::Argb> tile;
  } cases[] = {{0, greenWide}, {1, blueWide}, {2, redWide}, {3, std::nullopt}};
  for (const auto& c : cases) {
    Inputs inputs(c.rating);
    const th::Argb got = punch::composeBackdrop(Backdrop::Password, 1024, 768, inputs.in).pixel(512, 705);
    if (c.tile)
      expectNear(got, over(*c.tile), "rating " + std::to_string(c.rating));
    else
      EXPECT_EQ(got, kPicture);
    // The idle screen's is red whatever the rating.
    expectNear(punch::composeBackdrop(Backdrop::Employee, 1024, 768, inputs.in).pixel(512, 705), over(redWide), "idle");
  }
}

TEST(PaintBackground, BinListBoxOnlyForEquipment) {
  Inputs inputs(0);
  inputs.in.equipmentList = true;
  expectNear(punch::composeBackdrop(Backdrop::Bin, 1024, 768, inputs.in).pixel(512, 456), over(redWide), "bin");
}

TEST(PaintBackground, ThankYouPhotoFillsItsFramedBox) {
  struct Case {
    int W, H;
  } cases[] = {{1024, 768}, {1440, 900}, {1280, 1024}};
  for (const auto& c : cases) {
    Inputs inputs(0);
    inputs.in.photo = &inputs.photo;
    const th::Bitmap32 bg = punch::composeBackdrop(Backdrop::ThankYou, c.W, c.H, inputs.in);
    const th::Rect box = punch::refRect(punch::photoBox(c.W, c.H), c.W, c.H);
    const std::string what = std::to_string(c.W) + "x" + std::to_string(c.H);
    // The photograph is stretched over the whole box, corner to corner ...
    for (auto [x, y] : {std::pair{box.left, box.top}, std::pair{box.right - 1, box.bottom - 1},
                        std::pair{(box.left + box.right) / 2, (box.top + box.bottom) / 2}})
      EXPECT_EQ(bg.pixel(x, y), th::argb(10, 200, 230)) << what << " (" << x << "," << y << ")";
    // ... inside a red frame, and the picture shows beyond the frame.
    const th::Argb frame = bg.pixel(box.left - 3, (box.top + box.bottom) / 2);
    EXPECT_GT(channel(frame, 16), channel(frame, 8) + 20) << what;
    EXPECT_EQ(bg.pixel(punch::refRect({0, 0, 20, 0}, c.W, c.H).right, c.H / 2), kPicture) << what;
  }
}

TEST(PaintBackground, QuantityScreenOnTheStartUpPictureAt1024x768) {
  const th::Bitmap32 startup(800, 600, kPicture);  // the host's start-up picture is 800 x 600
  const punch::QuantityTiles tiles{&punch::tilePicture(Tile::GreenBG),   &punch::tilePicture(Tile::RedBG),
                                   &punch::tilePicture(Tile::PathLabel), &punch::tilePicture(Tile::DataEntry),
                                   &punch::tilePicture(Tile::PathText2), &punch::tilePicture(Tile::ActivityImage)};
  const th::Bitmap32 bg = punch::composeQuantityBackdrop(startup, tiles);
  ASSERT_EQ(bg.width(), 1024);
  ASSERT_EQ(bg.height(), 768);
  // The fixed boxes of the 1024 x 768 layout, the right-hand ones included.
  const th::Argb bottomRight = bg.pixel(900, 720);  // the top-left corner of the green tile: greener than red
  EXPECT_GT(channel(bottomRight, 8), channel(bottomRight, 16) + 20);
  EXPECT_GT(channel(bg.pixel(900, 400), 16), channel(kPicture, 16));  // the red list box reaches x 979
  EXPECT_EQ(bg.pixel(1000, 400), kPicture);
}

// A kept background with the worker's parts drawn over it is the background composed afresh, as the
// speed rating, the photograph and the site's picture change between paints of one display.
TEST(PaintBackground, KeptBackgroundsEqualFreshOnes) {
  constexpr int W = 640, H = 400;
  const Backdrop modes[] = {Backdrop::Employee, Backdrop::Password,  Backdrop::Activity,
                            Backdrop::Location, Backdrop::ChooseChecklist, Backdrop::Bin,
                            Backdrop::SKU,      Backdrop::Checklist, Backdrop::Super, Backdrop::ThankYou};
  punch::BackdropCache cache;
  th::Bitmap32 display;
  Inputs inputs(0);
  for (int pass = 0; pass < 2; ++pass) {
    if (pass == 1) inputs.picture.fillRect({0, 0, 400, 300}, th::argb(20, 40, 220));  // a new site picture
    for (Backdrop mode : modes)
      for (int rating : {0, 1, 2, 7})
        for (bool photo : {false, true}) {
          inputs.in.speedRating = rating;
          inputs.in.photo = photo ? &inputs.photo : nullptr;
          inputs.in.equipmentList = photo;
          cache.show(mode, W, H, inputs.in, display);
          EXPECT_TRUE(th::test::samePixels(display, punch::composeBackdrop(mode, W, H, inputs.in)))
              << "mode " << static_cast<int>(mode) << ", rating " << rating << ", photo " << photo << ", pass " << pass;
        }
  }
}

// A picture smaller than 800 x 600 leaves the rest black, and a translucent one lies over black.
TEST(PaintBackground, SmallOrTranslucentPictureLiesOverBlack) {
  constexpr int W = 1024, H = 768;
  Inputs small(0);
  small.picture = th::Bitmap32(400, 300, kPicture);
  const th::Bitmap32 a = punch::composeBackdrop(Backdrop::Super, W, H, small.in);
  EXPECT_EQ(a.pixel(200, 200), kPicture);
  EXPECT_EQ(a.pixel(700, 500), th::argb(0, 0, 0));
  Inputs translucent(0);
  translucent.picture = th::Bitmap32(800, 600, th::argb(200, 100, 50, 128));
  expectNear(punch::composeBackdrop(Backdrop::Super, W, H, translucent.in).pixel(512, 300), th::argb(100, 50, 25),
             "translucent");
}

// The memory got ahead for the first background leaves the display as it is and is never shown as
// a background; every mode shown after it, with the worker's parts of that paint and after the
// site's picture changed, is the background composed then.
TEST(PaintBackground, MemoryGotAheadShowsAsComposedAtThePaint) {
  constexpr int W = 640, H = 400;
  Inputs inputs(0);
  punch::BackdropCache cache;
  th::Bitmap32 display(W, H, th::argb(1, 2, 3));
  cache.reserve(W, H);
  EXPECT_EQ(display.pixel(W / 2, H / 2), th::argb(1, 2, 3));
  for (bool newPicture : {false, true}) {
    if (newPicture) inputs.picture.fillRect({0, 0, 800, 600}, th::argb(20, 40, 220));
    inputs.in.speedRating = newPicture ? 2 : 1;
    inputs.in.photo = newPicture ? &inputs.photo : nullptr;
    for (Backdrop mode : {Backdrop::Activity, Backdrop::Location, Backdrop::ThankYou, Backdrop::Super}) {
      cache.show(mode, W, H, inputs.in, display);
      const th::Bitmap32 fresh = punch::composeBackdrop(mode, W, H, inputs.in);
      EXPECT_EQ(th::test::differingPixels(display, fresh), 0)
          << "mode " << static_cast<int>(mode) << ", new picture " << newPicture;
    }
  }
}
