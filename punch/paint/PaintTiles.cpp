#include "punch/paint/PaintTiles.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "platform/ui/Form.h"

namespace punch {

namespace {

struct TileLook {
  const char* name;
  int width, height, bevel;
  int r, g, b;  // the centre colour
};

// The square tiles are only ever drawn stretched to their box, so half the design's 1024 x 1024 looks
// the same and keeps 9 MB less at any panel size.
constexpr std::array<TileLook, 10> kLooks{{
    {"GreenBG", 512, 512, 16, 25, 75, 25},
    {"BlueBG", 512, 512, 16, 52, 51, 154},
    {"RedBG", 512, 512, 16, 133, 33, 36},
    {"GreenWideBG", 1024, 128, 12, 28, 82, 27},
    {"BlueWideBG", 1024, 128, 12, 55, 55, 164},
    {"RedWideBG", 1024, 128, 12, 146, 36, 40},
    {"PathLabel", 180, 90, 6, 40, 190, 40},
    {"DataEntry", 180, 90, 6, 40, 80, 230},
    {"PathText2", 663, 90, 6, 40, 190, 40},
    {"ActivityImage", 934, 512, 12, 215, 40, 40},
}};

int clampByte(double v) { return std::clamp(static_cast<int>(std::lround(v)), 0, 255); }

th::Argb tilePixel(const TileLook& t, int x, int y) {
  const int w = t.width, h = t.height;
  // 1.2 at the top, 1.0 at the middle row, 0.8 at the bottom: gentle enough that the rows about
  // the middle keep the centre colour.
  const double shade = 1.2 - 0.4 * y / h;
  double cr = t.r * shade, cg = t.g * shade, cb = t.b * shade;
  const int dl = x, dt = y, dr = w - 1 - x, db = h - 1 - y;
  const int nearest = std::min({dl, dt, dr, db});
  if (nearest < t.bevel) {
    const double depth = 1.0 - static_cast<double>(nearest) / t.bevel;  // 1 at the outer edge
    if (nearest == dt || nearest == dl) {                               // lit edges: towards white
      const double k = 0.25 + 0.35 * depth;
      cr += (255 - cr) * k;
      cg += (255 - cg) * k;
      cb += (255 - cb) * k;
    } else {  // shadowed edges
      const double k = 0.75 - 0.35 * depth;
      cr *= k;
      cg *= k;
      cb *= k;
    }
  }
  return th::argb(clampByte(cr), clampByte(cg), clampByte(cb));
}

void settle(th::Bitmap32& b) {
  b.drawMode = th::DrawMode::Blend;
  b.masterAlpha = 160;
  b.resampler = th::Resampler::Nearest;
}

th::Bitmap32 makeTile(const TileLook& t) {
  th::Bitmap32 b;
  b.allocate(t.width, t.height);  // every pixel is written below
  const int w = t.width, h = t.height, bevel = t.bevel;
  for (int y = 0; y < h; ++y) {
    if (y < bevel || y >= h - bevel || w <= 2 * bevel) {
      for (int x = 0; x < w; ++x) b.setPixel(x, y, tilePixel(t, x, y));
      continue;
    }
    // Inside the bevel a row is one colour: only its two edges are worked out pixel by pixel.
    for (int x = 0; x < bevel; ++x) b.setPixel(x, y, tilePixel(t, x, y));
    for (int x = w - bevel; x < w; ++x) b.setPixel(x, y, tilePixel(t, x, y));
    b.fillRect(th::Rect{bevel, y, w - bevel, y + 1}, tilePixel(t, bevel, y));
  }
  settle(b);
  return b;
}


std::array<th::Bitmap32, kLooks.size()>& madeTiles() {
  static std::array<th::Bitmap32, kLooks.size()> made;
  return made;
}

// The image holds the tile made here (a copy shares its pixels and key), or none.
bool holdsOwnTile(const th::Image& image, size_t i) {
  const th::Bitmap32& b = image.picture();
  return b.empty() || (!madeTiles()[i].empty() && b.contentKey() == madeTiles()[i].contentKey());
}

}  // namespace

const char* tileName(Tile t) { return kLooks[static_cast<size_t>(t)].name; }

const th::Bitmap32& tilePicture(Tile t) {
  th::Bitmap32& b = madeTiles()[static_cast<size_t>(t)];
  if (b.empty()) b = makeTile(kLooks[static_cast<size_t>(t)]);
  return b;
}

int64_t ownTilesKey(const th::Form& screen) {
  for (size_t i = 0; i < kLooks.size(); ++i) {
    const auto* image = dynamic_cast<const th::Image*>(screen.findComponent(kLooks[i].name));
    if (image && !holdsOwnTile(*image, i)) return 0;
  }
  return 1;
}

void installTiles(th::Form& screen) {
  for (size_t i = 0; i < kLooks.size(); ++i) {
    auto* image = dynamic_cast<th::Image*>(screen.findComponent(kLooks[i].name));
    if (!image) continue;
    if (image->picture().empty()) image->setPicture(tilePicture(static_cast<Tile>(i)));
    settle(image->picture());
  }
}

}  // namespace punch
