#include "punch/paint/PaintBackground.h"

#include <algorithm>

#include "punch/paint/PaintTiles.h"
#include "punch/paint/ScreenLayout.h"

namespace punch {

namespace {

constexpr th::Rect kBandRows{0, 8, 1024, 120};  // a band without most of its top and bottom edge

// Whether the site's picture is opaque, worked out once per picture rather than at every change of
// mode (a look at each of its pixels).
bool opaque(const th::Bitmap32& picture) {
  thread_local int64_t key = 0;
  thread_local bool answer = false;
  if (picture.contentKey() != key) {
    answer = picture.opaque();
    key = picture.contentKey();
  }
  return answer;
}

// Gathers a background's draws and makes them a row at a time (Bitmap32::drawLayers).
class Composer {
 public:
  // The site's picture stretched over a bitmap of the panel's size; `reuse` gives its pixels when it is
  // of that size and not shared, so a background composed again needs no fresh memory.
  Composer(int W, int H, const th::Bitmap32* pic, th::Bitmap32 reuse = {})
      : W_(W), H_(H), owned_(std::move(reuse)), out_(owned_) {
    const bool hasPicture = pic && !pic->empty();
    // An opaque picture that covers the whole panel is copied, not blended, onto memory not cleared
    // first: the same pixels at a fraction of the work.
    const bool covers = hasPicture && pic->width() >= 800 && pic->height() >= 600 && opaque(*pic);
    owned_.allocate(W, H);
    if (!covers) owned_.clear(th::argb(0, 0, 0));  // black, as the design picture is
    if (!hasPicture) return;
    picture_ = *pic;  // shares the pixels; only the draw settings are its own
    picture_.drawMode = covers ? th::DrawMode::Opaque : th::DrawMode::Blend;
    picture_.masterAlpha = 255;
    picture_.resampler = pic->resampler;
    layers_.push_back({th::Rect{0, 0, W_, H_}, th::Rect{0, 0, 800, 600}, &picture_});
  }
  explicit Composer(th::Bitmap32& onto) : W_(onto.width()), H_(onto.height()), out_(onto) {}
  ~Composer() { finish(); }

  void whole(const th::Bitmap32* tile, const th::Rect& ref) {
    if (tile && !tile->empty())
      layers_.push_back({refRect(ref, W_, H_), th::Rect{0, 0, tile->width(), tile->height()}, tile});
  }
  void rows(const th::Bitmap32* band, const th::Rect& ref) {
    if (band && !band->empty()) layers_.push_back({refRect(ref, W_, H_), kBandRows, band});
  }
  // Panel pixels drawn 1:1 with their top-left at `at`.
  void at(const th::Bitmap32& pixels, const th::Rect& at) {
    layers_.push_back({at, th::Rect{0, 0, pixels.width(), pixels.height()}, &pixels});
  }
  void finish() {
    if (!layers_.empty()) out_.drawLayers(layers_);
    layers_.clear();
  }
  th::Bitmap32 take() {
    finish();
    return std::move(owned_);
  }

 private:
  int W_, H_;
  th::Bitmap32 owned_, picture_;
  th::Bitmap32& out_;
  std::vector<th::Bitmap32::Layer> layers_;
};

// B1 and B2; the bottom-centre box is one of the worker's parts.
void bottomBoxes(Composer& c, const BackdropInputs& in) {
  c.whole(in.tiles.green, {0, 642, 180, 768});
  c.whole(in.tiles.green, {845, 642, 1024, 768});
}

void headerRows(Composer& c, const BackdropInputs& in, int count) {
  for (int k = 0; k < count; ++k) {
    const int top = 90 * k, bottom = 90 * (k + 1);
    c.whole(in.tiles.green, {0, top, 180, bottom});
    c.whole(in.tiles.blue, {180, top, 360, bottom});
    c.whole(in.tiles.greenWide, {360, top, 1024, bottom});
  }
}

// The bottom-centre box and the thank-you photograph (or its placeholder) depend on the worker; every
// other box of a mode depends only on the panel and the pictures. Nothing a mode draws after them
// overlaps them, so they may be drawn last over a kept copy of the rest.
bool hasWorkerParts(Backdrop mode) { return mode != Backdrop::Employee; }

th::Rect frameRef(int W, int H) {
  const th::Rect box = photoBox(W, H);
  return {box.left - 10, box.top - 10, box.right + 10, box.bottom + 10};
}
constexpr th::Rect kPlaceholderRef{25, 259, 305, 571};

void workerParts(Composer& c, Backdrop mode, int W, int H, const BackdropInputs& in) {
  if (!hasWorkerParts(mode)) return;
  const th::Bitmap32* band = in.speedRating == 0   ? in.tiles.greenWide
                             : in.speedRating == 1 ? in.tiles.blueWide
                             : in.speedRating == 2 ? in.tiles.redWide
                                                   : nullptr;
  c.whole(band, {180, 642, 845, 768});
  if (mode != Backdrop::ThankYou) return;
  const bool photo = in.photo && !in.photo->empty();
  const th::Rect ref = photo ? frameRef(W, H) : kPlaceholderRef;
  c.whole(photo ? in.tiles.red : in.tiles.green, ref);
  if (photo) c.whole(in.photo, photoBox(W, H));
}

// Everything of a mode but its worker's parts.
void modeBase(Composer& c, Backdrop mode, const BackdropInputs& in) {
  const BackdropTiles& t = in.tiles;
  switch (mode) {
    case Backdrop::Employee:
      c.whole(t.green, {0, 0, 400, 199});
      c.rows(t.redWide, {400, 0, 1024, 199});
      c.rows(t.blueWide, {100, 215, 924, 615});
      c.whole(t.green, {0, 642, 180, 768});
      c.whole(t.green, {845, 642, 1024, 768});
      c.whole(t.redWide, {180, 642, 845, 768});  // always red on the idle screen
      c.whole(in.logo, {15, 10, 385, 185});
      break;
    case Backdrop::Password:
      bottomBoxes(c, in);
      c.whole(t.greenWide, {180, 27, 844, 188});
      c.rows(t.redWide, {100, 215, 924, 615});
      break;
    case Backdrop::Activity:
      bottomBoxes(c, in);
      headerRows(c, in, 1);
      c.rows(t.redWide, {45, 110, 979, 622});
      break;
    case Backdrop::Location:
    case Backdrop::ChooseChecklist:
      bottomBoxes(c, in);
      headerRows(c, in, 2);
      c.rows(t.redWide, {45, 200, 979, 622});
      break;
    case Backdrop::SKU:
      bottomBoxes(c, in);
      headerRows(c, in, 3);
      c.rows(t.redWide, {45, 290, 979, 622});
      break;
    case Backdrop::Partial:
      bottomBoxes(c, in);
      headerRows(c, in, 3);
      break;
    case Backdrop::Bin:
      bottomBoxes(c, in);
      headerRows(c, in, 3);
      if (in.equipmentList) c.rows(t.redWide, {45, 290, 979, 622});
      break;
    case Backdrop::Checklist:
      bottomBoxes(c, in);
      c.whole(t.red, {0, 0, 1024, 80});
      c.whole(t.green, {0, 80, 1024, 240});
      c.whole(t.blue, {0, 240, 1024, 642});
      break;
    case Backdrop::Super:
      bottomBoxes(c, in);
      break;
    case Backdrop::ThankYou:
      bottomBoxes(c, in);
      c.whole(t.greenWide, {180, 27, 844, 188});
      c.whole(t.blue, {330, 215, 924, 615});
      break;
  }
}

// What a picture contributes to a kept background: its pixels and how it is drawn.
struct PictureKey {
  int64_t content = 0;
  int mode = 0, alpha = 0, resampler = 0;
  bool operator==(const PictureKey&) const = default;
};
PictureKey keyOf(const th::Bitmap32* b) {
  if (!b || b->empty()) return {};
  return {b->contentKey(), static_cast<int>(b->drawMode), b->masterAlpha, static_cast<int>(b->resampler)};
}

}  // namespace

th::Bitmap32 composeBackdrop(Backdrop mode, int W, int H, const BackdropInputs& in) {
  Composer c(W, H, in.picture);
  modeBase(c, mode, in);
  workerParts(c, mode, W, H, in);
  return c.take();
}

struct BackdropCache::Key {
  Backdrop mode;
  int W, H;
  bool equipmentList;
  PictureKey picture, logo, tiles[6];
  bool reserved = false;  // memory only, for the next background composed at a paint
  bool operator==(const Key&) const = default;
};

// The worker's parts of a mode are drawn into its kept picture itself, which the display then shares:
// no panel-sized copy per paint and none beside the kept ones. What lies under those parts is kept
// apart so the next paint starts from the mode's own background again.
struct BackdropCache::Entry {
  Key key;
  th::Bitmap32 base;  // the mode's background with the worker's parts of its last paint
  struct Under {
    th::Rect at;
    th::Bitmap32 pixels;
  };
  std::vector<Under> under;
};

namespace {

th::Rect joined(const th::Rect& a, const th::Rect& b) {
  return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

// The panel rectangles the worker's parts of a mode may cover.
std::vector<th::Rect> workerRects(Backdrop mode, int W, int H) {
  if (!hasWorkerParts(mode)) return {};
  std::vector<th::Rect> rects{refRect({180, 642, 845, 768}, W, H)};
  if (mode == Backdrop::ThankYou) {
    th::Rect left = joined(refRect(frameRef(W, H), W, H), refRect(kPlaceholderRef, W, H));
    left = joined(left, refRect(photoBox(W, H), W, H));
    rects.push_back(left);
  }
  for (th::Rect& r : rects) r = {std::max(r.left, 0), std::max(r.top, 0), std::min(r.right, W), std::min(r.bottom, H)};
  return rects;
}

}  // namespace

BackdropCache::BackdropCache() = default;
BackdropCache::~BackdropCache() = default;

BackdropCache::Key BackdropCache::keyOf(Backdrop mode, int W, int H, const BackdropInputs& in) {
  const BackdropTiles& t = in.tiles;
  Key key{mode, W, H, mode == Backdrop::Bin && in.equipmentList, punch::keyOf(in.picture),
          mode == Backdrop::Employee ? punch::keyOf(in.logo) : PictureKey{},
          {punch::keyOf(t.green), punch::keyOf(t.blue), punch::keyOf(t.red), punch::keyOf(t.greenWide),
           punch::keyOf(t.blueWide), punch::keyOf(t.redWide)}};
  if (in.tilesKey != 0)
    for (PictureKey& k : key.tiles) k = PictureKey{in.tilesKey};
  return key;
}

BackdropCache::Entry& BackdropCache::kept(Backdrop mode, int W, int H, const BackdropInputs& in,
                                          th::Bitmap32 spare) {
  const Key key = keyOf(mode, W, H, in);
  if (!entries_.empty() && entries_.front().key == key) return entries_.front();
  // A kept picture of another panel size is of no further use.
  std::erase_if(entries_, [&](const Entry& e) { return e.key.W != W || e.key.H != H; });
  // A background composed at its paint takes the place and the memory of the one composed at the
  // paint before.
  Entry old{};
  if (!entries_.empty()) {
    old = std::move(entries_.back());
    entries_.pop_back();
  }
  if (old.base.empty()) old.base = std::move(spare);
  Composer c(W, H, in.picture, std::move(old.base));
  modeBase(c, mode, in);
  Entry entry{key, c.take(), {}};
  for (const th::Rect& r : workerRects(mode, W, H)) {
    if (r.width() <= 0 || r.height() <= 0) continue;
    th::Bitmap32 pixels;
    if (entry.under.size() < old.under.size()) pixels = std::move(old.under[entry.under.size()].pixels);
    pixels.allocate(r.width(), r.height());
    pixels.draw(th::Rect{0, 0, r.width(), r.height()}, r, entry.base);
    entry.under.push_back({r, std::move(pixels)});
  }
  entries_.insert(entries_.begin(), std::move(entry));
  return entries_.front();
}

void BackdropCache::reserve(int W, int H) {
  if (!entries_.empty()) return;
  Entry entry{};
  entry.key.W = W;
  entry.key.H = H;
  entry.key.reserved = true;
  entry.base.allocate(W, H);
  entry.base.clear(th::argb(0, 0, 0));  // its pages are got now, not at the paint
  entries_.push_back(std::move(entry));
}

void BackdropCache::show(Backdrop mode, int W, int H, const BackdropInputs& in, th::Bitmap32& display) {
  th::Bitmap32 own = std::move(display);
  const auto atPaint = entries_.begin();
  if (mode == Backdrop::Super) {
    // The menu and the status screen write over the whole picture at every paint: their background
    // is composed into the display's own pixels each time instead of being kept beside them, so the
    // menu holds one full-screen picture, not two. The background composed at the paint before goes;
    // its memory serves when the display has none of its own.
    if (atPaint != entries_.end()) {
      th::Bitmap32 spare = std::move(atPaint->base);
      entries_.erase(atPaint);
      if (own.width() != W || own.height() != H) own = std::move(spare);
    }
    Composer c(W, H, in.picture, std::move(own));
    modeBase(c, mode, in);
    workerParts(c, mode, W, H, in);
    display = c.take();
  } else {
    // The display's hold on a kept picture goes first: the parts below are then drawn into the kept
    // picture itself rather than into a copy. After the menu, which keeps none, the menu's own
    // pixels take the new background.
    if (atPaint != entries_.end()) own = th::Bitmap32();
    Entry& entry = kept(mode, W, H, in, std::move(own));
    {
      Composer over(entry.base);
      for (const Entry::Under& u : entry.under) over.at(u.pixels, u.at);
      workerParts(over, mode, W, H, in);
    }
    display = entry.base;  // shares the pixels
  }
  display.drawMode = th::DrawMode::Opaque;
  display.masterAlpha = 255;
  display.resampler = th::Resampler::Nearest;
}

void BackdropCache::clear() { entries_.clear(); }

th::Bitmap32 composeQuantityBackdrop(const th::Bitmap32& startupPicture, const QuantityTiles& t) {
  // The old coordinates are pixels of a 1024 x 768 picture; the start-up picture (800 x 600 here)
  // is stretched to that size first so the boxes land where they were laid out.
  th::Bitmap32 out(kDesignWidth, kDesignHeight);
  if (!startupPicture.empty()) {
    th::Bitmap32 p = startupPicture;
    p.drawMode = th::DrawMode::Opaque;
    out.draw(th::Rect{0, 0, kDesignWidth, kDesignHeight}, th::Rect{0, 0, p.width(), p.height()}, p);
  }
  const auto put = [&](const th::Bitmap32* tile, const th::Rect& from, const th::Rect& to) {
    if (tile && !tile->empty()) out.draw(to, from, *tile);
  };
  const auto square = [&](const th::Bitmap32* tile, const th::Rect& from, const th::Rect& to) {
    if (tile && !tile->empty()) put(tile, squareTileRect(*tile, from), to);
  };
  square(t.green, {0, 0, 199, 199}, {845, 642, 1023, 767});
  square(t.green, {0, 0, 199, 199}, {0, 642, 179, 767});
  square(t.red, {0, 0, 599, 199}, {180, 642, 844, 767});
  for (int y : {0, 90}) {
    put(t.pathLabel, {0, 0, 179, 89}, {0, y, 180, y + 90});
    put(t.dataEntry, {0, 0, 179, 89}, {180, y, 360, y + 90});
    put(t.pathText2, {0, 0, 662, 89}, {360, y, 1023, y + 90});
  }
  put(t.activityImage, {0, 0, 932, 511}, {45, 200, 979, 622});
  return out;
}

}  // namespace punch
