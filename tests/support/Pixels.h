#pragma once
// Comparing pictures pixel for pixel, for the tests of backgrounds composed in different ways.
#include "platform/ui/Bitmap32.h"

namespace th::test {

// How many pixels differ; every pixel of both when the sizes differ.
inline int differingPixels(const Bitmap32& a, const Bitmap32& b) {
  if (a.width() != b.width() || a.height() != b.height())
    return a.width() * a.height() + b.width() * b.height();
  int differing = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) differing += a.pixel(x, y) != b.pixel(x, y);
  return differing;
}

inline bool samePixels(const Bitmap32& a, const Bitmap32& b) { return differingPixels(a, b) == 0; }

// Text is drawn smoothed: its strokes are the colour, or near it where a face's thin stems leave few
// pixels fully covered.
inline bool nearColour(Argb pixel, Argb colour, int tolerance = 64) {
  for (int shift : {16, 8, 0}) {
    const int a = static_cast<int>((pixel >> shift) & 0xFF), b = static_cast<int>((colour >> shift) & 0xFF);
    if (a - b > tolerance || b - a > tolerance) return false;
  }
  return true;
}

}  // namespace th::test
