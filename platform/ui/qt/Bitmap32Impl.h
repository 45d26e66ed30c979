#pragma once
// The inside of th::Bitmap32, for the Qt back-end only (renderer, windows, screenshots).
//
// `image` holds the pixels as QImage::Format_ARGB32: straight (not premultiplied) 0xAARRGGBB words,
// exactly the values Bitmap32::pixel() returns, so reading a pixel never loses precision. An empty
// bitmap holds a null QImage. QPainter draws this format directly (it converts internally); to put a
// picture made elsewhere into a bitmap, use adopt(), which converts it to the stored format.
#include <QImage>

#include "platform/ui/Bitmap32.h"

struct th::Bitmap32::Impl {
  QImage image;  // Format_ARGB32 or null

  static constexpr QImage::Format kFormat = QImage::Format_ARGB32;

  void adopt(const QImage& picture) {
    image = picture.isNull() ? QImage() : picture.convertToFormat(kFormat);
  }
};
