#pragma once
// A 32-bit picture: the backgrounds, tiles, logos and photographs of the terminal. Drawing one bitmap
// into another follows the source's draw mode, master alpha and resampler, as the screens expect.
// The pixels live in a QImage inside; no Qt type shows here.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace th {

// Edges as given, so a rectangle may be empty (right <= left), inverted or far outside any picture;
// sizes and sums are worked out wide and held within int.
struct Rect {
  int left = 0, top = 0, right = 0, bottom = 0;
  int width() const { return narrow(static_cast<long long>(right) - left); }
  int height() const { return narrow(static_cast<long long>(bottom) - top); }
  bool empty() const { return right <= left || bottom <= top; }
  static Rect xywh(int x, int y, int w, int h) {
    return Rect{x, y, narrow(static_cast<long long>(x) + w), narrow(static_cast<long long>(y) + h)};
  }
  bool operator==(const Rect&) const = default;

 private:
  static int narrow(long long v) { return static_cast<int>(std::clamp<long long>(v, INT_MIN, INT_MAX)); }
};

// The part of r inside a picture of width x height; Rect{} when nothing of it is inside. Every
// drawing of the platform goes through this before it touches a pixel.
Rect clipRect(const Rect& r, int width, int height);

// 0xAARRGGBB.
using Argb = uint32_t;
constexpr Argb argb(int r, int g, int b, int a = 255) {
  return (static_cast<Argb>(a & 255) << 24) | (static_cast<Argb>(r & 255) << 16) |
         (static_cast<Argb>(g & 255) << 8) | static_cast<Argb>(b & 255);
}

enum class DrawMode { Opaque, Blend };
enum class Resampler { Nearest, Smooth };

class Bitmap32 {
 public:
  Bitmap32();
  Bitmap32(int width, int height, Argb fill = argb(0, 0, 0));
  Bitmap32(const Bitmap32&);
  Bitmap32& operator=(const Bitmap32&);
  Bitmap32(Bitmap32&&) noexcept;
  Bitmap32& operator=(Bitmap32&&) noexcept;
  ~Bitmap32();

  int width() const;
  int height() const;
  bool empty() const;
  // Changes whenever the pixels change (a copy shares its original's key until either is written).
  int64_t contentKey() const;
  void setSize(int width, int height, Argb fill = argb(0, 0, 0));
  // The size with the pixels left as the memory holds them: for a picture about to be drawn over whole.
  void allocate(int width, int height);
  bool opaque() const;  // every pixel's alpha is 255
  void clear(Argb colour);
  Argb pixel(int x, int y) const;  // 0 outside
  void setPixel(int x, int y, Argb colour);
  void fillRect(const Rect& r, Argb colour);  // what lies outside the picture is left out
  Rect clip(const Rect& r) const { return clipRect(r, width(), height()); }

  // How this bitmap is drawn when it is the source of draw().
  DrawMode drawMode = DrawMode::Opaque;
  uint8_t masterAlpha = 255;
  Resampler resampler = Resampler::Nearest;

  // Stretches src's rectangle `from` into this bitmap's rectangle `to`, clipped to this bitmap.
  void draw(const Rect& to, const Rect& from, const Bitmap32& src);
  void draw(int x, int y, const Bitmap32& src);  // whole source, unscaled

  // One draw of a composition: src's rectangle `from` into `to`, by src's settings.
  struct Layer {
    Rect to, from;
    const Bitmap32* src = nullptr;  // nullptr or empty: left out
  };
  // The layers drawn in order, a row of this bitmap at a time: each row is finished while it is in
  // the cache instead of the whole picture passing through memory once per layer. The same pixels
  // as drawing them one after another (a layer drawn from this bitmap itself reads it as it was
  // before the first layer).
  void drawLayers(const std::vector<Layer>& layers);

  // PNG and BMP through Qt, JPEG through libjpeg; false (and the bitmap unchanged) when undecodable.
  bool loadFromFile(const std::string& path);
  bool loadFromBytes(const std::vector<uint8_t>& bytes);
  bool savePng(const std::string& path) const;
  std::vector<uint8_t> encodePng() const;

  struct Impl;
  Impl& impl() { return *impl_; }  // for the Qt back-end only
  const Impl& impl() const { return *impl_; }

 private:
  std::unique_ptr<Impl> impl_;
};

// A rectangle in pixels of a 1024 x 1024 design square, in the pixels of `picture` (a square tile
// drawn smaller than the design's, say).
Rect squareTileRect(const Bitmap32& picture, const Rect& designPixels);

}  // namespace th
