// Bitmap32: blending, stretching, clipping and the picture formats.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "platform/ui/Bitmap32.h"
#include "tests/support/Pixels.h"

namespace th {
namespace {

// Written by Qt's JPEG writer: 16 x 16, left half RGB (200, 40, 40), right half (40, 40, 200).
const std::vector<uint8_t> kColourJpeg = {
    0xff,0xd8,0xff,0xe0,0x00,0x10,0x4a,0x46,0x49,0x46,0x00,0x01,0x01,0x01,0x00,0x64,0x00,0x64,0x00,0x00,
    0xff,0xdb,0x00,0x43,0x00,0x02,0x01,0x01,0x01,0x01,0x01,0x02,0x01,0x01,0x01,0x02,0x02,0x02,0x02,0x02,
    0x04,0x03,0x02,0x02,0x02,0x02,0x05,0x04,0x04,0x03,0x04,0x06,0x05,0x06,0x06,0x06,0x05,0x06,0x06,0x06,
    0x07,0x09,0x08,0x06,0x07,0x09,0x07,0x06,0x06,0x08,0x0b,0x08,0x09,0x0a,0x0a,0x0a,0x0a,0x0a,0x06,0x08,
    0x0b,0x0c,0x0b,0x0a,0x0c,0x09,0x0a,0x0a,0x0a,0xff,0xdb,0x00,0x43,0x01,0x02,0x02,0x02,0x02,0x02,0x02,
    0x05,0x03,0x03,0x05,0x0a,0x07,0x06,0x07,0x0a,0x0a,0x0a,0x0a,0x0a,0x0a,0x0a,0x0a,0x0a,0x0a,0x0a,0x0a,
    0x0a,0x0a,0x0a,0x0a,0x0a,0x0a,0x0a,0x0a,0x0a,0x0a,0x0a,0x0a,0x0a,0x0a,0x0a,0x0a,0x0a,0x0a,0x0a,0x0a,
    0x0a,0x0a,0x0a,0x0a,0x0a,0x0a,0x0a,0x0a,0x0a,0x0a,0x0a,0x0a,0x0a,0x0a,0x0a,0x0a,0x0a,0x0a,0xff,0xc0,
    0x00,0x11,0x08,0x00,0x10,0x00,0x10,0x03,0x01,0x22,0x00,0x02,0x11,0x01,0x03,0x11,0x01,0xff,0xc4,0x00,
    0x1f,0x00,0x00,0x01,0x05,0x01,0x01,0x01,0x01,0x01,0x01,0x00,0x00,0x00,0x00,0x00,0x00,0x00,0x00,0x01,
    0x02,0x03,0x04,0x05,0x06,0x07,0x08,0x09,0x0a,0x0b,0xff,0xc4,0x00,0xb5,0x10,0x00,0x02,0x01,0x03,0x03,
    0x02,0x04,0x03,0x05,0x05,0x04,0x04,0x00,0x00,0x01,0x7d,0x01,0x02,0x03,0x00,0x04,0x11,0x05,0x12,0x21,
    0x31,0x41,0x06,0x13,0x51,0x61,0x07,0x22,0x71,0x14,0x32,0x81,0x91,0xa1,0x08,0x23,0x42,0xb1,0xc1,0x15,
    0x52,0xd1,0xf0,0x24,0x33,0x62,0x72,0x82,0x09,0x0a,0x16,0x17,0x18,0x19,0x1a,0x25,0x26,0x27,0x28,0x29,
    0x2a,0x34,0x35,0x36,0x37,0x38,0x39,0x3a,0x43,0x44,0x45,0x46,0x47,0x48,0x49,0x4a,0x53,0x54,0x55,0x56,
    0x57,0x58,0x59,0x5a,0x63,0x64,0x65,0x66,0x67,0x68,0x69,0x6a,0x73,0x74,0x75,0x76,0x77,0x78,0x79,0x7a,
    0x83,0x84,0x85,0x86,0x87,0x88,0x89,0x8a,0x92,0x93,0x94,0x95,0x96,0x97,0x98,0x99,0x9a,0xa2,0xa3,0xa4,
    0xa5,0xa6,0xa7,0xa8,0xa9,0xaa,0xb2,0xb3,0xb4,0xb5,0xb6,0xb7,0xb8,0xb9,0xba,0xc2,0xc3,0xc4,0xc5,0xc6,
    0xc7,0xc8,0xc9,0xca,0xd2,0xd3,0xd4,0xd5,0xd6,0xd7,0xd8,0xd9,0xda,0xe1,0xe2,0xe3,0xe4,0xe5,0xe6,0xe7,
    0xe8,0xe9,0xea,0xf1,0xf2,0xf3,0xf4,0xf5,0xf6,0xf7,0xf8,0xf9,0xfa,0xff,0xc4,0x00,0x1f,0x01,0x00,0x03,
    0x01,0x01,0x01,0x01,0x01,0x01,0x01,0x01,0x01,0x00,0x00,0x00,0x00,0x00,0x00,0x01,0x02,0x03,0x04,0x05,
    0x06,0x07,0x08,0x09,0x0a,0x0b,0xff,0xc4,0x00,0xb5,0x11,0x00,0x02,0x01,0x02,0x04,0x04,0x03,0x04,0x07,
    0x05,0x04,0x04,0x00,0x01,0x02,0x77,0x00,0x01,0x02,0x03,0x11,0x04,0x05,0x21,0x31,0x06,0x12,0x41,0x51,
    0x07,0x61,0x71,0x13,0x22,0x32,0x81,0x08,0x14,0x42,0x91,0xa1,0xb1,0xc1,0x09,0x23,0x33,0x52,0xf0,0x15,
    0x62,0x72,0xd1,0x0a,0x16,0x24,0x34,0xe1,0x25,0xf1,0x17,0x18,0x19,0x1a,0x26,0x27,0x28,0x29,0x2a,0x35,
    0x36,0x37,0x38,0x39,0x3a,0x43,0x44,0x45,0x46,0x47,0x48,0x49,0x4a,0x53,0x54,0x55,0x56,0x57,0x58,0x59,
    0x5a,0x63,0x64,0x65,0x66,0x67,0x68,0x69,0x6a,0x73,0x74,0x75,0x76,0x77,0x78,0x79,0x7a,0x82,0x83,0x84,
    0x85,0x86,0x87,0x88,0x89,0x8a,0x92,0x93,0x94,0x95,0x96,0x97,0x98,0x99,0x9a,0xa2,0xa3,0xa4,0xa5,0xa6,
    0xa7,0xa8,0xa9,0xaa,0xb2,0xb3,0xb4,0xb5,0xb6,0xb7,0xb8,0xb9,0xba,0xc2,0xc3,0xc4,0xc5,0xc6,0xc7,0xc8,
    0xc9,0xca,0xd2,0xd3,0xd4,0xd5,0xd6,0xd7,0xd8,0xd9,0xda,0xe2,0xe3,0xe4,0xe5,0xe6,0xe7,0xe8,0xe9,0xea,
    0xf2,0xf3,0xf4,0xf5,0xf6,0xf7,0xf8,0xf9,0xfa,0xff,0xda,0x00,0x0c,0x03,0x01,0x00,0x02,0x11,0x03,0x11,
    0x00,0x3f,0x00,0xf9,0x7e,0xbc,0x1e,0xbd,0xe2,0xbc,0x1e,0xbf,0x6a,0xfa,0x1e,0xff,0x00,0xcc,0xef,0xfe,
    0xe5,0xbf,0xf7,0x60,0xfe,0x86,0xfa,0x54,0xff,0x00,0xcc,0x9f,0xfe,0xe6,0x3f,0xf7,0x01,0xff,0xd9,
};  // 659 bytes
const std::vector<uint8_t> kGreyJpeg = {
    0xff,0xd8,0xff,0xe0,0x00,0x10,0x4a,0x46,0x49,0x46,0x00,0x01,0x01,0x01,0x00,0x64,0x00,0x64,0x00,0x00,
    0xff,0xdb,0x00,0x43,0x00,0x02,0x01,0x01,0x01,0x01,0x01,0x02,0x01,0x01,0x01,0x02,0x02,0x02,0x02,0x02,
    0x04,0x03,0x02,0x02,0x02,0x02,0x05,0x04,0x04,0x03,0x04,0x06,0x05,0x06,0x06,0x06,0x05,0x06,0x06,0x06,
    0x07,0x09,0x08,0x06,0x07,0x09,0x07,0x06,0x06,0x08,0x0b,0x08,0x09,0x0a,0x0a,0x0a,0x0a,0x0a,0x06,0x08,
    0x0b,0x0c,0x0b,0x0a,0x0c,0x09,0x0a,0x0a,0x0a,0xff,0xc0,0x00,0x0b,0x08,0x00,0x08,0x00,0x08,0x01,0x01,
    0x11,0x00,0xff,0xc4,0x00,0x1f,0x00,0x00,0x01,0x05,0x01,0x01,0x01,0x01,0x01,0x01,0x00,0x00,0x00,0x00,
    0x00,0x00,0x00,0x00,0x01,0x02,0x03,0x04,0x05,0x06,0x07,0x08,0x09,0x0a,0x0b,0xff,0xc4,0x00,0xb5,0x10,
    0x00,0x02,0x01,0x03,0x03,0x02,0x04,0x03,0x05,0x05,0x04,0x04,0x00,0x00,0x01,0x7d,0x01,0x02,0x03,0x00,
    0x04,0x11,0x05,0x12,0x21,0x31,0x41,0x06,0x13,0x51,0x61,0x07,0x22,0x71,0x14,0x32,0x81,0x91,0xa1,0x08,
    0x23,0x42,0xb1,0xc1,0x15,0x52,0xd1,0xf0,0x24,0x33,0x62,0x72,0x82,0x09,0x0a,0x16,0x17,0x18,0x19,0x1a,
    0x25,0x26,0x27,0x28,0x29,0x2a,0x34,0x35,0x36,0x37,0x38,0x39,0x3a,0x43,0x44,0x45,0x46,0x47,0x48,0x49,
    0x4a,0x53,0x54,0x55,0x56,0x57,0x58,0x59,0x5a,0x63,0x64,0x65,0x66,0x67,0x68,0x69,0x6a,0x73,0x74,0x75,
    0x76,0x77,0x78,0x79,0x7a,0x83,0x84,0x85,0x86,0x87,0x88,0x89,0x8a,0x92,0x93,0x94,0x95,0x96,0x97,0x98,
    0x99,0x9a,0xa2,0xa3,0xa4,0xa5,0xa6,0xa7,0xa8,0xa9,0xaa,0xb2,0xb3,0xb4,0xb5,0xb6,0xb7,0xb8,0xb9,0xba,
    0xc2,0xc3,0xc4,0xc5,0xc6,0xc7,0xc8,0xc9,0xca,0xd2,0xd3,0xd4,0xd5,0xd6,0xd7,0xd8,0xd9,0xda,0xe1,0xe2,
    0xe3,0xe4,0xe5,0xe6,0xe7,0xe8,0xe9,0xea,0xf1,0xf2,0xf3,0xf4,0xf5,0xf6,0xf7,0xf8,0xf9,0xfa,0xff,0xda,
    0x00,0x08,0x01,0x01,0x00,0x00,0x3f,0x00,0x2b,0xff,0xd9,
};  // 331 bytes
// Written with ARGB: each channel within this of the colour encoded (JPEG is lossy).
constexpr int kJpegTolerance = 8;

int channel(Argb p, int shift) { return static_cast<int>((p >> shift) & 255); }

void expectNear(Argb got, Argb want, int tolerance) {
  for (int sh : {0, 8, 16, 24})
    EXPECT_NEAR(channel(got, sh), channel(want, sh), tolerance) << std::hex << got << " vs " << want;
}

// A 24-bit BMP written by hand, bottom-up rows padded to four bytes.
std::vector<uint8_t> bmp24(int w, int h, const std::vector<Argb>& pixels) {
  // Each row takes three bytes per pixel, rounded up to a multiple of four. For example, w = 3
  // gives 9 bytes, padded to 12.
  const int stride = (w * 3 + 3) & ~3;
  // The pixel data starts after a 14-byte file header and a 40-byte info header. A 3 x 2 picture
  // therefore has 54 + 12 * 2 = 78 bytes.
  const uint32_t size = 54 + stride * h;
  std::vector<uint8_t> b(size, 0);
  // Writes a 32-bit value little-endian, low byte first, at the given offset.
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
  };
  // The signature, then the file size at offset 2 and the pixel data offset at 10. Fields that are
  // never written, such as compression, stay zero from the vector's initialisation.
  b[0] = 'B', b[1] = 'M';
  put32(2, size);
  put32(10, 54);
  put32(14, 40);
  put32(18, w);
  // The height is written as a positive number, which marks the rows as bottom-up.
  put32(22, h);
  // One plane and 24 bits per pixel. No palette follows, so the pixels begin straight after the 54
  // header bytes.
  b[26] = 1, b[28] = 24;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const Argb p = pixels[y * w + x];
      // Source row y lands at file row h - 1 - y because the file is bottom-up. The padding bytes
      // at the end of each row stay zero.
      uint8_t* d = &b[54 + (h - 1 - y) * stride + x * 3];
      // The bytes go in order p & 255, then p >> 8, then p >> 16, so the top byte (the alpha) is
      // dropped. The BmpLoads test expects these bytes to come back as the same argb colour.
      d[0] = p & 255, d[1] = (p >> 8) & 255, d[2] = (p >> 16) & 255;
    }
  return b;
}

// Builds a uniform w x h bitmap with a draw mode and master alpha, so each test can state in one
// call how a source is drawn. By default master is 255, which leaves only the pixel alpha in play.
Bitmap32 solid(int w, int h, Argb colour, DrawMode mode, uint8_t master = 255) {
  Bitmap32 b(w, h, colour);
  b.drawMode = mode;
  b.masterAlpha = master;
  return b;
}

// ---- blending -------------------------------------------------------------------------------

// The tiles of the punch screen: opaque white at master alpha 160 over black is exactly 160 grey.
TEST(Bitmap32Blend, MasterAlpha160OverBlackGivesGrey160) {
  // No colour is passed here, and the expected grey of 160 shows that such a destination blends as
  // black.
  Bitmap32 dst(40, 30);
  const Bitmap32 tile = solid(8, 8, argb(255, 255, 255), DrawMode::Blend, 160);
  // Stretches the 8 x 8 tile over all 40 x 30 pixels, a scale of 5 across and 3.75 down. The
  // result must be the same uniform grey whatever source pixel each destination pixel lands on.
  dst.draw(Rect{0, 0, 40, 30}, Rect{0, 0, 8, 8}, tile);
  // Checks both corners and an interior point.
  for (auto [x, y] : {std::pair{0, 0}, {39, 29}, {17, 11}}) EXPECT_EQ(dst.pixel(x, y), argb(160, 160, 160));
}

// Each channel is dst + (src - dst) * a / 255 rounded, a = srcAlpha * master / 255 rounded.
TEST(Bitmap32Blend, ChannelsMixByAlphaTimesMasterAlpha) {
  struct Case {
    Argb src;
    uint8_t master;
    Argb dst;
    Argb want;
  } cases[] = {
      {argb(100, 200, 50), 160, argb(0, 0, 0), argb(63, 125, 31)},          // 62.7, 125.5, 31.4
      {argb(0, 0, 0), 160, argb(255, 255, 255), argb(95, 95, 95)},          // 95.0
      {argb(255, 255, 255, 128), 255, argb(0, 0, 0), argb(128, 128, 128)},  // pixel alpha alone
      {argb(255, 255, 255, 128), 160, argb(0, 0, 0), argb(80, 80, 80)},     // 128 * 160 / 255 = 80.3
      {argb(255, 0, 0, 255), 255, argb(0, 0, 255), argb(255, 0, 0)},        // full alpha replaces
      {argb(255, 255, 255, 0), 255, argb(1, 2, 3), argb(1, 2, 3)},          // transparent leaves alone
      {argb(255, 255, 255), 0, argb(1, 2, 3), argb(1, 2, 3)},               // master 0 leaves alone
      // A translucent destination gains coverage: a + dA * (255 - a) / 255.
      {argb(255, 255, 255), 160, argb(0, 0, 0, 0), argb(160, 160, 160, 160)},
      {argb(255, 255, 255), 160, argb(0, 0, 0, 100), argb(160, 160, 160, 197)},
  };
  // Each case blends a 2 x 2 source over a 2 x 2 destination. Checking pixel (1, 1) covers more
  // than just the origin.
  for (const Case& c : cases) {
    Bitmap32 dst(2, 2, c.dst);
    // Worked example for the first case: a = 255 * 160 / 255 = 160, so red = 0 + 100 * 160 / 255 =
    // 62.7, which rounds to 63. For the last case, coverage = 160 + 100 * 95 / 255 = 197.25, which
    // rounds to 197.
    dst.draw(0, 0, solid(2, 2, c.src, DrawMode::Blend, c.master));
    // std::dec is needed because std::hex stays set on the stream after printing the source
    // colour.
    EXPECT_EQ(dst.pixel(1, 1), c.want) << std::hex << c.src << " @" << std::dec << int(c.master);
  }
}

// Opaque mode stores the source pixel as it is, including its alpha of 40, and ignores the master
// alpha of 100. Only the one destination pixel under the 1 x 1 source changes.
TEST(Bitmap32Blend, OpaqueCopiesThePixelAndIgnoresMasterAlpha) {
  Bitmap32 dst(3, 3, argb(9, 9, 9));
  dst.draw(1, 1, solid(1, 1, argb(10, 20, 30, 40), DrawMode::Opaque, 100));
  EXPECT_EQ(dst.pixel(1, 1), argb(10, 20, 30, 40));
  EXPECT_EQ(dst.pixel(0, 0), argb(9, 9, 9));
  EXPECT_EQ(dst.pixel(2, 2), argb(9, 9, 9));
}

// Layers composed in order, as the backgrounds are: each tile over the result of the ones before.
TEST(Bitmap32Blend, LaterTilesLieOverEarlierOnes) {
  Bitmap32 dst(4, 1);
  // First layer: red at master alpha 160 over all four pixels, giving (160, 0, 0).
  dst.draw(Rect{0, 0, 4, 1}, Rect{0, 0, 1, 1}, solid(1, 1, argb(255, 0, 0), DrawMode::Blend, 160));
  // Second layer: blue over pixels 2 and 3 only. Red keeps 160 * (255 - 160) / 255 = 59.6, which
  // rounds to 60, and blue gains 255 * 160 / 255 = 160.
  dst.draw(Rect{2, 0, 4, 1}, Rect{0, 0, 1, 1}, solid(1, 1, argb(0, 0, 255), DrawMode::Blend, 160));
  EXPECT_EQ(dst.pixel(0, 0), argb(160, 0, 0));
  EXPECT_EQ(dst.pixel(3, 0), argb(60, 0, 160));  // 160 * 95 / 255 = 59.6
}

// A composition drawn a row at a time gives the pixels of its draws made one after another: stretched
// up and down, opaque, blended (with per-pixel alpha), smooth, overlapping, partly off the picture.
TEST(Bitmap32Blend, LayersGiveThePixelsOfTheirDrawsInOrder) {
  // Each pixel is derived from its coordinates and a seed, so the layers differ from each other.
  // The alpha runs from 128 to 255, which makes Blend exercise per-pixel alpha as well as master
  // alpha.
  const auto gradient = [](int w, int h, DrawMode mode, uint8_t alpha, Resampler resampler, int seed) {
    Bitmap32 b(w, h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        b.setPixel(x, y, argb((x * 7 + seed) & 255, (y * 5 + seed) & 255, (x * y + seed) & 255, 128 + ((x + y) & 127)));
    b.drawMode = mode;
    b.masterAlpha = alpha;
    b.resampler = resampler;
    return b;
  };
  const Bitmap32 picture = gradient(80, 60, DrawMode::Opaque, 255, Resampler::Nearest, 3);
  const Bitmap32 tile = gradient(51, 51, DrawMode::Blend, 160, Resampler::Nearest, 9);
  const Bitmap32 band = gradient(102, 13, DrawMode::Blend, 200, Resampler::Nearest, 17);
  const Bitmap32 smooth = gradient(20, 20, DrawMode::Blend, 255, Resampler::Smooth, 29);
  // Each Layer gives a destination rectangle, a source rectangle and a source pointer. A null
  // pointer is skipped, as the loop below mirrors.
  const std::vector<Bitmap32::Layer> layers{
      {Rect{0, 0, 190, 107}, Rect{0, 0, 80, 60}, &picture},     // stretched up over the whole picture
      {Rect{10, 5, 60, 95}, Rect{0, 0, 51, 51}, &tile},         // across and down
      {Rect{40, 50, 230, 80}, Rect{0, 1, 102, 12}, &band},      // overlapping the tile, beyond the right edge
      {Rect{-15, 70, 35, 120}, Rect{0, 0, 20, 20}, &smooth},    // beyond the left and bottom edges
      {Rect{100, 10, 125, 30}, Rect{0, 0, 51, 51}, nullptr},    // none: left out
      {Rect{120, 0, 150, 40}, Rect{10, 10, 30, 30}, &picture},  // opaque, over the rest
  };
  // Both targets start from the same background, so any difference can only come from how the
  // layers are composed.
  Bitmap32 inRows(190, 107, argb(9, 9, 9)), oneByOne(190, 107, argb(9, 9, 9));
  // drawLayers composes the same layers in a single pass.
  inRows.drawLayers(layers);
  // The reference result: one draw per non-null layer, in list order.
  for (const Bitmap32::Layer& l : layers)
    if (l.src) oneByOne.draw(l.to, l.from, *l.src);
  // The two results must match exactly, with zero differing pixels. That means the row-wise path
  // must round every blend and every stretch exactly as draw does.
  EXPECT_EQ(test::differingPixels(inRows, oneByOne), 0);
}

// A panel-sized picture has memory of its own: a copy shares it until either is written, and each
// keeps its pixels when the other is written or let go.
TEST(Bitmap32Pixels, APanelSizedPictureAndItsCopiesKeepTheirOwnPixels) {
  // The original is held by a unique_ptr so that it can be released later while its copies stay
  // alive.
  auto original = std::make_unique<Bitmap32>(1920, 1080, argb(1, 2, 3));
  Bitmap32 copy = *original;
  // Equal content keys show the copy still shares the original's pixels.
  EXPECT_EQ(copy.contentKey(), original->contentKey());
  // Writing the top half of the original must leave the copy's pixels as they were.
  original->fillRect(Rect{0, 0, 1920, 540}, argb(200, 100, 50));
  EXPECT_EQ(copy.pixel(10, 10), argb(1, 2, 3));
  EXPECT_EQ(original->pixel(10, 10), argb(200, 100, 50));
  // A second copy, taken after the write, so it shows the top half changed and the bottom half
  // unchanged.
  Bitmap32 reused = *original;
  // Destroys the original. The pixels of reused must survive this.
  original.reset();
  EXPECT_EQ(reused.pixel(1919, 1079), argb(1, 2, 3));
  EXPECT_EQ(reused.pixel(0, 0), argb(200, 100, 50));
  reused.allocate(1920, 1080);  // its own now: kept, pixels as they were
  EXPECT_EQ(reused.pixel(0, 0), argb(200, 100, 50));
}

// ---- stretching and clipping ----------------------------------------------------------------

// Nearest takes the source pixel under each destination pixel's centre.
TEST(Bitmap32Stretch, NearestPicksThePixelUnderEachCentre) {
  // The source's red channel holds its x position, so each destination pixel shows which source
  // pixel it took.
  Bitmap32 src(3, 1);
  for (int x = 0; x < 3; ++x) src.setPixel(x, 0, argb(x, 0, 0));
  Bitmap32 up(7, 1);
  up.draw(Rect{0, 0, 7, 1}, Rect{0, 0, 3, 1}, src);
  // Destination centre x + 0.5 maps to source position (x + 0.5) * 3 / 7. For example, x = 3 gives
  // 1.5, which falls in pixel 1, and x = 5 gives 2.36, which falls in pixel 2.
  const int wantUp[] = {0, 0, 1, 1, 1, 2, 2};
  for (int x = 0; x < 7; ++x) EXPECT_EQ(up.pixel(x, 0), argb(wantUp[x], 0, 0)) << x;

  Bitmap32 wide(6, 1);
  for (int x = 0; x < 6; ++x) wide.setPixel(x, 0, argb(x, 0, 0));
  Bitmap32 down(3, 1);
  // The scale is 2, so centres x + 0.5 map to source positions 1, 3 and 5, which pick the odd
  // pixels.
  down.draw(Rect{0, 0, 3, 1}, Rect{0, 0, 6, 1}, wide);  // centres 1, 3, 5
  for (int x = 0; x < 3; ++x) EXPECT_EQ(down.pixel(x, 0), argb(2 * x + 1, 0, 0)) << x;

  // A part of the source into a part of the destination, in two dimensions.
  Bitmap32 grid(4, 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) grid.setPixel(x, y, argb(x, y, 7));
  Bitmap32 dst(10, 10, argb(1, 1, 1));
  // Rect holds left, top, right and bottom, with right and bottom exclusive. Destination (5, 8) is
  // local (3, 5). Its source is x = 1 + 3.5 / 2 = 2.75, giving 2, and y = 1 + 5.5 / 2 = 3.75,
  // giving 3.
  dst.draw(Rect{2, 3, 6, 9}, Rect{1, 1, 3, 4}, grid);  // 2 x 3 pixels to 4 x 6
  EXPECT_EQ(dst.pixel(2, 3), argb(1, 1, 7));
  EXPECT_EQ(dst.pixel(5, 8), argb(2, 3, 7));
  EXPECT_EQ(dst.pixel(4, 5), argb(2, 2, 7));
  // Pixels just left of, right of and below the destination rectangle keep the background. This
  // shows that right 6 and bottom 9 are not drawn.
  EXPECT_EQ(dst.pixel(1, 3), argb(1, 1, 1));
  EXPECT_EQ(dst.pixel(6, 8), argb(1, 1, 1));
  EXPECT_EQ(dst.pixel(5, 9), argb(1, 1, 1));
}

TEST(Bitmap32Stretch, ClipsAtTheDestinationEdgesKeepingTheScale) {
  Bitmap32 src(4, 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) src.setPixel(x, y, argb(x, y, 0));
  Bitmap32 dst(4, 4, argb(9, 9, 9));
  // The rectangle is 4 x 4 from a 4 x 4 source, so the scale stays 1. The visible pixel (0, 0) is
  // local (2, 2), so it takes source (2, 2) rather than squeezing the whole source in.
  dst.draw(Rect{-2, -2, 2, 2}, Rect{0, 0, 4, 4}, src);
  EXPECT_EQ(dst.pixel(0, 0), argb(2, 2, 0));
  EXPECT_EQ(dst.pixel(1, 1), argb(3, 3, 0));
  EXPECT_EQ(dst.pixel(2, 2), argb(9, 9, 9));

  // The scale is 2. Destination (2, 2) and (3, 3) are local (0, 0) and (1, 1), and both fall in
  // source pixel (0, 0).
  dst.draw(Rect{2, 2, 10, 10}, Rect{0, 0, 4, 4}, src);  // twice the size, mostly outside
  EXPECT_EQ(dst.pixel(2, 2), argb(0, 0, 0));
  EXPECT_EQ(dst.pixel(3, 3), argb(0, 0, 0));
  EXPECT_EQ(dst.pixel(1, 1), argb(3, 3, 0));  // the earlier draw, untouched

  dst.draw(Rect{100, 0, 104, 4}, Rect{0, 0, 4, 4}, src);  // wholly outside: nothing
  // A zero-width destination draws nothing.
  dst.draw(Rect{0, 0, 0, 4}, Rect{0, 0, 4, 4}, src);      // empty: nothing
  // Pixel (3, 0) lies outside every draw above, since the second draw starts at y = 2.
  EXPECT_EQ(dst.pixel(3, 0), argb(9, 9, 9));
}

// A source rectangle larger than the picture draws only where the picture is, at the same scale.
TEST(Bitmap32Stretch, SourceAreaBeyondThePictureLeavesTheRestAlone) {
  Bitmap32 small(2, 2, argb(50, 60, 70));
  Bitmap32 dst(8, 4, argb(9, 9, 9));
  // The horizontal scale is 2. Source x 0 and 1 fill destination x 0 to 3, and source x 2 and 3
  // lie beyond the 2-pixel picture, so destination x 4 to 7 keep the background.
  dst.draw(Rect{0, 0, 8, 4}, Rect{0, 0, 4, 2}, small);  // the background's 800 x 600 of a smaller picture
  EXPECT_EQ(dst.pixel(0, 0), argb(50, 60, 70));
  EXPECT_EQ(dst.pixel(3, 3), argb(50, 60, 70));
  EXPECT_EQ(dst.pixel(4, 0), argb(9, 9, 9));
  EXPECT_EQ(dst.pixel(7, 3), argb(9, 9, 9));

  Bitmap32 dst2(4, 2, argb(9, 9, 9));
  // The scale is 1. Destination x 0 and 1 map to source x -2 and -1, outside the picture, and
  // destination x 2 maps to source x 0.
  dst2.draw(Rect{0, 0, 4, 2}, Rect{-2, 0, 2, 2}, small);  // starts left of the picture
  EXPECT_EQ(dst2.pixel(1, 1), argb(9, 9, 9));
  EXPECT_EQ(dst2.pixel(2, 0), argb(50, 60, 70));
}

TEST(Bitmap32Stretch, SmoothInterpolatesBetweenPixelCentres) {
  Bitmap32 src(2, 1);
  src.setPixel(0, 0, argb(255, 0, 0));
  src.setPixel(1, 0, argb(0, 0, 255));
  src.resampler = Resampler::Smooth;
  Bitmap32 dst(4, 1);
  // Destination centre x maps to source position (x + 0.5) / 2 - 0.5. That gives -0.25, 0.25, 0.75
  // and 1.25, so pixel 1 is 0.75 red, which is 191.25 and rounds to 191, and 0.25 blue, which is
  // 63.75 and rounds to 64.
  dst.draw(Rect{0, 0, 4, 1}, Rect{0, 0, 2, 1}, src);
  EXPECT_EQ(dst.pixel(0, 0), argb(255, 0, 0));  // edges clamp to the end pixels
  EXPECT_EQ(dst.pixel(1, 0), argb(191, 0, 64));  // a quarter of the way
  EXPECT_EQ(dst.pixel(2, 0), argb(64, 0, 191));
  EXPECT_EQ(dst.pixel(3, 0), argb(0, 0, 255));

  // A flat picture stays flat, blended as a whole.
  Bitmap32 flat = solid(3, 3, argb(255, 255, 255), DrawMode::Blend, 160);
  flat.resampler = Resampler::Smooth;
  Bitmap32 big(50, 50);
  // Interpolating equal neighbours gives the same colour again. Every pixel is then the same 160
  // blend as in the first blending test, even at the clamped edges.
  big.draw(Rect{0, 0, 50, 50}, Rect{0, 0, 3, 3}, flat);
  for (auto [x, y] : {std::pair{0, 0}, {49, 49}, {25, 13}}) EXPECT_EQ(big.pixel(x, y), argb(160, 160, 160));
}

TEST(Bitmap32Stretch, DrawingIntoItselfReadsTheOriginalPixels) {
  Bitmap32 b(4, 1);
  for (int x = 0; x < 4; ++x) b.setPixel(x, 0, argb(x, 0, 0));
  // The draw overlaps itself, shifted one pixel right. If it read pixels already written, every
  // pixel would become 0. The expected 0, 1, 2 show it reads the pixels as they were before the
  // draw.
  b.draw(Rect{1, 0, 4, 1}, Rect{0, 0, 3, 1}, b);
  EXPECT_EQ(b.pixel(1, 0), argb(0, 0, 0));
  EXPECT_EQ(b.pixel(2, 0), argb(1, 0, 0));
  EXPECT_EQ(b.pixel(3, 0), argb(2, 0, 0));
}

TEST(Bitmap32Pixels, OutsideReadsZeroAndWritesNothing) {
  Bitmap32 b(2, 2, argb(1, 2, 3));
  // Both coordinates lie outside the 2 x 2 bitmap, so the writes are dropped.
  b.setPixel(-1, 0, argb(9, 9, 9));
  b.setPixel(2, 1, argb(9, 9, 9));
  EXPECT_EQ(b.pixel(-1, 0), 0u);
  EXPECT_EQ(b.pixel(0, 2), 0u);
  // Clipped to the bitmap, this rectangle covers only pixel (1, 0).
  b.fillRect(Rect{1, -5, 9, 1}, argb(4, 5, 6));
  EXPECT_EQ(b.pixel(1, 0), argb(4, 5, 6));
  EXPECT_EQ(b.pixel(0, 0), argb(1, 2, 3));
  EXPECT_EQ(b.pixel(1, 1), argb(1, 2, 3));
  // After the move, the new bitmap holds the pixels and the old one reports empty.
  Bitmap32 moved = std::move(b);
  EXPECT_TRUE(b.empty());  // NOLINT(bugprone-use-after-move): a moved-from bitmap is empty
  EXPECT_EQ(moved.pixel(1, 0), argb(4, 5, 6));
}

// ---- picture formats ------------------------------------------------------------------------

class Bitmap32Files : public ::testing::Test {
 protected:
  // The folder name joins the run's random seed and the test name, so tests in one run get
  // separate folders, as do runs with different seeds.
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("bitmap_test_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
  }
  // Deletes the folder and all the files the test wrote.
  void TearDown() override { std::filesystem::remove_all(dir_); }
  // Writes the bytes in binary mode and returns the path. The stream is a temporary, so it is
  // closed and flushed before the path is returned and read back.
  std::string write(const std::string& name, const std::vector<uint8_t>& bytes) {
    const auto path = (dir_ / name).string();
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return path;
  }
  std::filesystem::path dir_;
};

TEST_F(Bitmap32Files, PngKeepsEveryChannelExactly) {
  Bitmap32 b(3, 2, argb(1, 2, 3));
  b.setPixel(2, 1, argb(10, 20, 30, 40));
  Bitmap32 back;
  // Round trip through encodePng and loadFromBytes. The checks below expect every channel back
  // exactly, including the alpha of 40.
  ASSERT_TRUE(back.loadFromBytes(b.encodePng()));
  EXPECT_EQ(back.width(), 3);
  EXPECT_EQ(back.height(), 2);
  EXPECT_EQ(back.pixel(0, 0), argb(1, 2, 3));
  EXPECT_EQ(back.pixel(2, 1), argb(10, 20, 30, 40));

  const auto path = (dir_ / "shot.png").string();
  ASSERT_TRUE(b.savePng(path));
  Bitmap32 fromFile;
  ASSERT_TRUE(fromFile.loadFromFile(path));
  EXPECT_EQ(fromFile.pixel(2, 1), argb(10, 20, 30, 40));
  // A default-constructed bitmap has no pixels, and saving it must fail.
  EXPECT_FALSE(Bitmap32().savePng((dir_ / "empty.png").string()));
}

TEST_F(Bitmap32Files, BmpLoads) {
  Bitmap32 b;
  // The pixels are given top row first. The expected (1, 1) = argb(4, 5, 6) shows the loader
  // undoes the bottom-up row order.
  ASSERT_TRUE(b.loadFromBytes(bmp24(3, 2, {argb(255, 0, 0), argb(0, 255, 0), argb(0, 0, 255),
                                          argb(1, 2, 3), argb(4, 5, 6), argb(7, 8, 9)})));
  EXPECT_EQ(b.width(), 3);
  EXPECT_EQ(b.height(), 2);
  EXPECT_EQ(b.pixel(0, 0), argb(255, 0, 0));
  EXPECT_EQ(b.pixel(2, 0), argb(0, 0, 255));
  EXPECT_EQ(b.pixel(1, 1), argb(4, 5, 6));
}

TEST_F(Bitmap32Files, JpegDecodesFromBytesAndFiles) {
  Bitmap32 b;
  ASSERT_TRUE(b.loadFromBytes(kColourJpeg));
  EXPECT_EQ(b.width(), 16);
  EXPECT_EQ(b.height(), 16);
  // The two sample points lie well inside the left and right halves, away from the boundary
  // between the colours.
  expectNear(b.pixel(2, 2), argb(200, 40, 40), kJpegTolerance);
  expectNear(b.pixel(13, 13), argb(40, 40, 200), kJpegTolerance);

  Bitmap32 grey;
  // This also exercises loadFromFile on a .jpeg name.
  ASSERT_TRUE(grey.loadFromFile(write("grey.jpeg", kGreyJpeg)));
  EXPECT_EQ(grey.width(), 8);
  // A tighter tolerance than kJpegTolerance is used for this uniform picture.
  expectNear(grey.pixel(4, 4), argb(128, 128, 128), 2);
}

// The format is told by the first bytes, not by the name.
TEST_F(Bitmap32Files, FormatIsSniffedNotTakenFromTheName) {
  Bitmap32 b;
  // The .png name holds JPEG bytes, and the load still succeeds with the JPEG's size.
  ASSERT_TRUE(b.loadFromFile(write("really-a-jpeg.png", kColourJpeg)));
  EXPECT_EQ(b.width(), 16);
  // The reverse case: PNG bytes under a .jpg name.
  ASSERT_TRUE(b.loadFromFile(write("really-a-png.jpg", Bitmap32(5, 1).encodePng())));
  EXPECT_EQ(b.width(), 5);
}

TEST_F(Bitmap32Files, UndecodableInputLeavesTheBitmapUnchanged) {
  // Cut inside the compressed data, after every header: libjpeg itself would fill the rest with grey.
  const uint8_t sosMarker[] = {0xFF, 0xDA};
  // Offset of the first 0xFF 0xDA pair in the fixture.
  const size_t sos = std::search(kColourJpeg.begin(), kColourJpeg.end(), sosMarker, sosMarker + 2) - kColourJpeg.begin();
  // Makes sure enough bytes follow the pair for the cut below to fall between the pair and the
  // end.
  ASSERT_LT(sos + 20, kColourJpeg.size());
  // Cuts halfway through the bytes that follow sos + 14, so the data ends partway through.
  const size_t cut = sos + 14 + (kColourJpeg.size() - sos - 14) / 2;
  std::vector<uint8_t> truncated(kColourJpeg.begin(), kColourJpeg.begin() + cut);
  // Keeps only the first half of the bytes before the pair.
  std::vector<uint8_t> cutInTables(kColourJpeg.begin(), kColourJpeg.begin() + sos / 2);
  std::vector<uint8_t> headerOnly(kColourJpeg.begin(), kColourJpeg.begin() + 20);
  std::vector<uint8_t> garbageJpeg = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0, 1, 2, 3};
  std::vector<uint8_t> png = Bitmap32(4, 4).encodePng();
  // The first half of a valid PNG.
  std::vector<uint8_t> truncatedPng(png.begin(), png.begin() + png.size() / 2);
  std::vector<uint8_t> text = {'h', 'e', 'l', 'l', 'o'};
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  } cases[] = {{"truncated jpeg", truncated}, {"jpeg cut in its tables", cutInTables}, {"jpeg header only", headerOnly}, {"garbage jpeg", garbageJpeg},
               {"truncated png", truncatedPng}, {"text", text}, {"nothing", {}}};
  for (const Case& c : cases) {
    // Each case starts from a known 2 x 3 bitmap. A failed load must keep its size and its pixels.
    Bitmap32 b(2, 3, argb(7, 8, 9));
    EXPECT_FALSE(b.loadFromBytes(c.bytes)) << c.what;
    EXPECT_EQ(b.width(), 2) << c.what;
    EXPECT_EQ(b.height(), 3) << c.what;
    EXPECT_EQ(b.pixel(1, 2), argb(7, 8, 9)) << c.what;
  }
  Bitmap32 b(2, 3, argb(7, 8, 9));
  // A file that does not exist fails the same way.
  EXPECT_FALSE(b.loadFromFile((dir_ / "missing.png").string()));
  EXPECT_FALSE(b.loadFromFile(write("broken.jpg", truncated)));
  EXPECT_EQ(b.pixel(1, 2), argb(7, 8, 9));
}

}  // namespace
}  // namespace th

// The content key says when pixels changed: reading never changes it, writing always does, and a
// copy keeps its original's key until one of them is written.
TEST(Bitmap32Pixels, ContentKeyChangesOnlyWithThePixels) {
  th::Bitmap32 b(8, 8, th::argb(1, 2, 3));
  const int64_t key = b.contentKey();
  EXPECT_EQ(b.pixel(3, 3), th::argb(1, 2, 3));
  // A bitmap filled with a three-argument argb colour reports opaque.
  EXPECT_TRUE(b.opaque());
  EXPECT_EQ(b.contentKey(), key);
  th::Bitmap32 copy = b;
  EXPECT_EQ(copy.contentKey(), key);
  // Writing a pixel with alpha 9 both changes the key and makes opaque() false.
  copy.setPixel(0, 0, th::argb(9, 9, 9, 9));
  EXPECT_NE(copy.contentKey(), key);
  EXPECT_FALSE(copy.opaque());
  // The original keeps its key after its copy is written.
  EXPECT_EQ(b.contentKey(), key);
  b.fillRect({0, 0, 2, 2}, th::argb(4, 5, 6));
  EXPECT_NE(b.contentKey(), key);
}
