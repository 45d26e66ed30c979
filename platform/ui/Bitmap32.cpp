#include "platform/ui/Bitmap32.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QString>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <utility>

#include <sys/mman.h>

// The x86 vector paths are chosen at run time where the processor has AVX2; other targets, and a
// build with TALLYHORN_VECTOR_CODE off, have only the plain loops.
#if (defined(__x86_64__) || defined(__i386__)) && !defined(TH_PLAIN_PIXELS)
#define TH_X86_VECTORS 1
#include <immintrin.h>
#else
#define TH_X86_VECTORS 0
#endif

// libjpeg's headers expect stdio's types declared first.
#include <jerror.h>
#include <jpeglib.h>

#include "platform/ui/qt/Bitmap32Impl.h"

namespace th {

namespace {

constexpr QImage::Format kFormat = Bitmap32::Impl::kFormat;

// x / 255 rounded to nearest, exact for 0 <= x <= 65535 (every product of two bytes).
inline uint32_t div255(uint32_t x) {
  x += 128;
  return (x + (x >> 8)) >> 8;
}

inline uint32_t* row(QImage& img, int y) { return reinterpret_cast<uint32_t*>(img.scanLine(y)); }
inline const uint32_t* row(const QImage& img, int y) {
  return reinterpret_cast<const uint32_t*>(img.constScanLine(y));
}

// Source pixel s over destination d with effective alpha a (source alpha times master alpha):
// each colour channel is d + (s - d) * a / 255, rounded; the alpha channel a + dA * (255 - a) / 255.
// Colours are straight, so an opaque destination stays opaque and its colour is a plain mix.
inline uint32_t blendPixel(uint32_t s, uint32_t d, uint32_t a) {
  // Two channels per word, 16 bits each: red with blue, and (for the alpha rule) 255 with green.
  const uint32_t na = 255 - a;
  uint32_t rb = (s & 0xFF00FFu) * a + (d & 0xFF00FFu) * na + 0x800080u;
  rb = ((rb + ((rb >> 8) & 0xFF00FFu)) >> 8) & 0xFF00FFu;
  uint32_t ag = (0xFF0000u | ((s >> 8) & 0xFFu)) * a + ((d >> 8) & 0xFF00FFu) * na + 0x800080u;
  ag = ((ag + ((ag >> 8) & 0xFF00FFu)) >> 8) & 0xFF00FFu;
  return rb | (ag << 8);
}

// One axis of a stretch: which destination pixels are drawn and where each samples the source.
// Destination pixel centre dx + 0.5 maps to source coordinate from0 + (dx + 0.5 - to0) * fromLen / toLen.
// Pixels whose source point falls outside the source picture are left alone, which is the same as
// clipping the source rectangle to the picture and shrinking the destination in proportion.
struct Axis {
  int first = 0;          // first destination pixel drawn
  std::vector<int> i0;    // nearest: the source pixel; smooth: the lower neighbour
  std::vector<int> i1;    // smooth only: the upper neighbour
  std::vector<int> w;     // smooth only: weight of i1, 0..256
};

bool makeAxis(int to0, int to1, int from0, int from1, int dstLen, int srcLen, bool smooth, Axis& ax) {
  const long long toLen = static_cast<long long>(to1) - to0, fromLen = static_cast<long long>(from1) - from0;
  if (toLen <= 0 || fromLen <= 0 || dstLen <= 0 || srcLen <= 0) return false;
  const int lo = std::max(from0, 0), hi = std::min(from1, srcLen);  // usable source pixels
  if (lo >= hi) return false;
  const int d0 = std::max(to0, 0), d1 = std::min(to1, dstLen);
  ax.first = -1;
  const double scale = static_cast<double>(fromLen) / static_cast<double>(toLen);
  for (int d = d0; d < d1; ++d) {
    const double centre = from0 + (d + 0.5 - to0) * scale;
    if (centre < lo || centre >= hi) {
      if (ax.first >= 0) break;  // past the usable part: the rest is outside too
      continue;
    }
    if (ax.first < 0) ax.first = d;
    if (!smooth) {
      ax.i0.push_back(std::clamp(static_cast<int>(std::floor(centre)), lo, hi - 1));
    } else {
      const double u = centre - 0.5;
      const int base = static_cast<int>(std::floor(u));
      int wt = static_cast<int>(std::lround((u - base) * 256.0));
      int a = base, b = base + 1;
      if (wt == 256) { a = b; wt = 0; }
      ax.i0.push_back(std::clamp(a, lo, hi - 1));
      ax.i1.push_back(std::clamp(b, lo, hi - 1));
      ax.w.push_back(wt);
    }
  }
  return ax.first >= 0;
}

// Bilinear sample from two rows, weights in 1/256.
inline uint32_t bilinear(const uint32_t* r0, const uint32_t* r1, int x0, int x1, int wx, int wy) {
  const uint32_t iwx = 256 - wx, iwy = 256 - wy;
  uint32_t out = 0;
  for (int sh = 0; sh < 32; sh += 8) {
    const uint32_t top = ((r0[x0] >> sh) & 255) * iwx + ((r0[x1] >> sh) & 255) * wx;
    const uint32_t bot = ((r1[x0] >> sh) & 255) * iwx + ((r1[x1] >> sh) & 255) * wx;
    const uint32_t c = (top * iwy + bot * wy + 32768) >> 16;
    out |= c << sh;
  }
  return out;
}

// ---- JPEG through libjpeg -------------------------------------------------------------------

struct JpegError {
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
  bool dataMissing = false;
};

[[noreturn]] void jpegErrorExit(j_common_ptr cinfo) {
  std::longjmp(reinterpret_cast<JpegError*>(cinfo->err)->jump, 1);
}

// Warnings say the picture decoded, but some are about missing data, which libjpeg fills with grey:
// such a picture counts as undecodable. Cosmetic ones (stray bytes between markers) are accepted.
void jpegMessage(j_common_ptr cinfo, int level) {
  if (level >= 0) return;  // trace messages
  auto* err = reinterpret_cast<JpegError*>(cinfo->err);
  const int code = err->mgr.msg_code;
  if (code == JWRN_JPEG_EOF || code == JWRN_HIT_MARKER || code == JWRN_MUST_RESYNC) err->dataMissing = true;
}

// Larger pictures than this are refused rather than allocated (as Qt's own readers do, 256 MB).
constexpr uint64_t kMaxPixels = 64ull * 1024 * 1024;

// Decodes into *out (in the caller's frame, so nothing here is left half-built by a long jump).
bool decodeJpeg(const uint8_t* data, size_t size, QImage* out) {
  jpeg_decompress_struct cinfo;
  JpegError err;
  cinfo.err = jpeg_std_error(&err.mgr);
  err.mgr.error_exit = jpegErrorExit;
  err.mgr.emit_message = jpegMessage;
  jpeg_create_decompress(&cinfo);
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&cinfo);
    *out = QImage();
    return false;
  }
  jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
  if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK) {
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
  cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRA;  // Format_ARGB32 in memory: B, G, R, A
#else
  cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_ARGB;
#endif
  jpeg_start_decompress(&cinfo);
  const uint64_t w = cinfo.output_width, h = cinfo.output_height;
  if (w == 0 || h == 0 || w * h > kMaxPixels) {
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  *out = QImage(static_cast<int>(w), static_cast<int>(h), kFormat);
  if (out->isNull()) {
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  JSAMPARRAY cmykRow = nullptr;
  if (cmyk) cmykRow = (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE, w * 4, 1);
  // Adobe writes CMYK inverted (0 = full ink); that is what almost every CMYK JPEG carries.
  const bool inverted = cinfo.saw_Adobe_marker;
  while (cinfo.output_scanline < cinfo.output_height) {
    const int y = static_cast<int>(cinfo.output_scanline);
    if (!cmyk) {
      JSAMPROW dest = out->scanLine(y);
      jpeg_read_scanlines(&cinfo, &dest, 1);
      continue;
    }
    jpeg_read_scanlines(&cinfo, cmykRow, 1);
    uint32_t* d = row(*out, y);
    const JSAMPLE* s = cmykRow[0];
    for (uint64_t x = 0; x < w; ++x, s += 4) {
      uint32_t c = s[0], m = s[1], yy = s[2], k = s[3];
      if (!inverted) { c = 255 - c; m = 255 - m; yy = 255 - yy; k = 255 - k; }
      d[x] = 0xFF000000u | (div255(c * k) << 16) | (div255(m * k) << 8) | div255(yy * k);
    }
  }
  jpeg_finish_decompress(&cinfo);
  const bool missing = err.dataMissing;
  jpeg_destroy_decompress(&cinfo);
  if (missing) {
    *out = QImage();
    return false;
  }
  return true;
}

// One row of blending, the source already gathered: branch-free (an alpha of 255 gives the source,
// 0 the destination, exactly) so the compiler runs it on vectors, with AVX2 where the processor has it.
// The AVX2 clone is chosen by a resolver that runs while the program is loaded, before a sanitizer's
// runtime is up, so sanitized builds take the plain one.
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__) || !TH_X86_VECTORS
#define TH_BLEND_CLONES
#else
#define TH_BLEND_CLONES target_clones("avx2", "default"),
#endif
__attribute__((TH_BLEND_CLONES optimize("O3"))) void blendRow(uint32_t* d, const uint32_t* s, int n, uint32_t master) {
  for (int i = 0; i < n; ++i) {
    const uint32_t src = s[i];
    const uint32_t a = div255((src >> 24) * master);
    d[i] = blendPixel(src, d[i], a);
  }
}

// The source of one draw, ready to be drawn a destination row at a time.
struct Stretch {
  QImage src;  // holds the source's pixels while it is drawn, even when it is the destination
  Axis ax, ay;
  bool smooth = false, blend = false;
  uint32_t master = 255;
  std::vector<uint32_t> gathered;  // nearest: the stretched source row last gathered
  int gatheredRow = -1;

  int rows() const { return static_cast<int>(ay.i0.size()); }
};

bool makeStretch(const Rect& to, const Rect& from, const Bitmap32& src, int dstW, int dstH, Stretch& st) {
  if (src.empty() || (src.drawMode == DrawMode::Blend && src.masterAlpha == 0)) return false;
  const QImage& sImg = src.impl().image;
  st.smooth = src.resampler == Resampler::Smooth;
  if (!makeAxis(to.left, to.right, from.left, from.right, dstW, sImg.width(), st.smooth, st.ax)) return false;
  if (!makeAxis(to.top, to.bottom, from.top, from.bottom, dstH, sImg.height(), st.smooth, st.ay)) return false;
  st.src = sImg;
  st.blend = src.drawMode == DrawMode::Blend;
  st.master = src.masterAlpha;
  return true;
}

// out[i] = s[idx[i]]: a nearest stretch of one row. With AVX2 eight pixels are gathered at once.
#if TH_X86_VECTORS
__attribute__((target("avx2"))) void gatherRowAvx2(uint32_t* out, const uint32_t* s, const int* idx, int n) {
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m256i at = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(idx + i));
    const __m256i pixels = _mm256_i32gather_epi32(reinterpret_cast<const int*>(s), at, 4);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), pixels);
  }
  for (; i < n; ++i) out[i] = s[idx[i]];
}
#endif

void gatherRow(uint32_t* out, const uint32_t* s, const int* idx, int n) {
#if TH_X86_VECTORS
  static const bool avx2 = __builtin_cpu_supports("avx2");
  if (avx2) {
    gatherRowAvx2(out, s, idx, n);
    return;
  }
#endif
  for (int i = 0; i < n; ++i) out[i] = s[idx[i]];
}

// Row j of the stretch into destination row d (already offset to the first pixel drawn). A nearest
// source row is gathered once for all the destination rows that sample it.
template <bool Smooth, bool Blend>
void stretchRow(uint32_t* d, Stretch& st, int j) {
  const int nx = static_cast<int>(st.ax.i0.size());
  const int* xi0 = st.ax.i0.data();
  const uint32_t* s0 = row(std::as_const(st.src), st.ay.i0[static_cast<size_t>(j)]);
  if constexpr (!Smooth) {
    if (!Blend && nx > 0 && xi0[nx - 1] - xi0[0] == nx - 1) {  // unscaled: the row as it is
      std::memcpy(d, s0 + xi0[0], static_cast<size_t>(nx) * sizeof(uint32_t));
      return;
    }
    if (st.gatheredRow != st.ay.i0[static_cast<size_t>(j)]) {
      st.gathered.resize(static_cast<size_t>(nx));
      gatherRow(st.gathered.data(), s0, xi0, nx);
      st.gatheredRow = st.ay.i0[static_cast<size_t>(j)];
    }
    if constexpr (Blend)
      blendRow(d, st.gathered.data(), nx, st.master);
    else
      std::memcpy(d, st.gathered.data(), static_cast<size_t>(nx) * sizeof(uint32_t));
  } else {
    const uint32_t* s1 = row(std::as_const(st.src), st.ay.i1[static_cast<size_t>(j)]);
    const int wy = st.ay.w[static_cast<size_t>(j)];
    const int* xi1 = st.ax.i1.data();
    const int* xw = st.ax.w.data();
    for (int i = 0; i < nx; ++i) {
      const uint32_t s = bilinear(s0, s1, xi0[i], xi1[i], xw[i], wy);
      if constexpr (!Blend) {
        d[i] = s;
      } else {
        const uint32_t a = st.master == 255 ? (s >> 24) : div255((s >> 24) * st.master);
        if (a == 255)
          d[i] = s;
        else if (a != 0)
          d[i] = blendPixel(s, d[i], a);
      }
    }
  }
}

void stretchRowAt(QImage& dImg, Stretch& st, int j) {
  uint32_t* d = row(dImg, st.ay.first + j) + st.ax.first;
  if (st.smooth)
    st.blend ? stretchRow<true, true>(d, st, j) : stretchRow<true, false>(d, st, j);
  else
    st.blend ? stretchRow<false, true>(d, st, j) : stretchRow<false, false>(d, st, j);
}

// A picture of a panel's size gets memory of its own that the kernel may back with huge pages: its
// first drawing then faults in a few pages instead of two thousand (about 4 ms at 1920 x 1080 on a
// cold first paint). Smaller pictures, and a kernel that will not, take Qt's own allocation.
struct Mapping {
  void* at;
  size_t length;
};

QImage newImage(int width, int height) {
  constexpr size_t kHuge = size_t{2} << 20;
  const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
  if (bytes < 2 * kHuge) return QImage(width, height, kFormat);
  const size_t length = (bytes + 4095) & ~size_t{4095};
  void* raw = ::mmap(nullptr, length + kHuge, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) return QImage(width, height, kFormat);
  // Start on a huge-page boundary; what lies before it and after the picture goes back at once.
  const uintptr_t first = reinterpret_cast<uintptr_t>(raw), start = (first + kHuge - 1) & ~(kHuge - 1);
  if (start > first) ::munmap(raw, start - first);
  ::munmap(reinterpret_cast<void*>(start + length), first + kHuge - start);  // never 0: start < first + kHuge
  void* at = reinterpret_cast<void*>(start);
  ::madvise(at, length, MADV_HUGEPAGE);
  auto* mapping = new Mapping{at, length};
  QImage image(static_cast<uchar*>(at), width, height, width * 4, kFormat,
               [](void* m) {
                 auto* mine = static_cast<Mapping*>(m);
                 ::munmap(mine->at, mine->length);
                 delete mine;
               },
               mapping);
  if (image.isNull()) {  // Qt refused it (and left the memory to us)
    ::munmap(at, length);
    delete mapping;
    return QImage(width, height, kFormat);
  }
  return image;
}

}  // namespace

// ---- life cycle -----------------------------------------------------------------------------

Bitmap32::Bitmap32() : impl_(std::make_unique<Impl>()) {}

Bitmap32::Bitmap32(int width, int height, Argb fill) : Bitmap32() { setSize(width, height, fill); }

Bitmap32::Bitmap32(const Bitmap32& o)
    : drawMode(o.drawMode), masterAlpha(o.masterAlpha), resampler(o.resampler),
      impl_(std::make_unique<Impl>(*o.impl_)) {}

Bitmap32& Bitmap32::operator=(const Bitmap32& o) {
  if (this != &o) {
    *impl_ = *o.impl_;
    drawMode = o.drawMode;
    masterAlpha = o.masterAlpha;
    resampler = o.resampler;
  }
  return *this;
}

// A moved-from bitmap is empty, not broken.
Bitmap32::Bitmap32(Bitmap32&& o) noexcept
    : drawMode(o.drawMode), masterAlpha(o.masterAlpha), resampler(o.resampler), impl_(std::make_unique<Impl>()) {
  impl_->image.swap(o.impl_->image);
}

Bitmap32& Bitmap32::operator=(Bitmap32&& o) noexcept {
  if (this != &o) {
    impl_->image = std::move(o.impl_->image);
    o.impl_->image = QImage();
    drawMode = o.drawMode;
    masterAlpha = o.masterAlpha;
    resampler = o.resampler;
  }
  return *this;
}

Bitmap32::~Bitmap32() = default;

// ---- pixels ---------------------------------------------------------------------------------

int Bitmap32::width() const { return impl_->image.width(); }
int Bitmap32::height() const { return impl_->image.height(); }
bool Bitmap32::empty() const { return impl_->image.isNull(); }
int64_t Bitmap32::contentKey() const { return impl_->image.cacheKey(); }

void Bitmap32::setSize(int width, int height, Argb fill) {
  if (width <= 0 || height <= 0) {
    impl_->image = QImage();
    return;
  }
  impl_->image = newImage(width, height);
  impl_->image.fill(fill);
}

void Bitmap32::allocate(int width, int height) {
  if (width <= 0 || height <= 0) {
    impl_->image = QImage();
    return;
  }
  if (impl_->image.width() != width || impl_->image.height() != height || !impl_->image.isDetached())
    impl_->image = newImage(width, height);
}

bool Bitmap32::opaque() const {
  const int w = width(), h = height();
  for (int y = 0; y < h; ++y) {
    const uint32_t* r = row(std::as_const(impl_->image), y);
    uint32_t all = 0xFF000000u;
    for (int x = 0; x < w; ++x) all &= r[x];
    if ((all & 0xFF000000u) != 0xFF000000u) return false;
  }
  return true;
}

void Bitmap32::clear(Argb colour) {
  if (!empty()) impl_->image.fill(colour);
}

Argb Bitmap32::pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= width() || y >= height()) return 0;
  return row(std::as_const(impl_->image), y)[x];
}

void Bitmap32::setPixel(int x, int y, Argb colour) {
  if (x < 0 || y < 0 || x >= width() || y >= height()) return;
  row(impl_->image, y)[x] = colour;
}

Rect clipRect(const Rect& r, int width, int height) {
  const Rect c{std::max(r.left, 0), std::max(r.top, 0), std::min(r.right, width), std::min(r.bottom, height)};
  return c.empty() ? Rect{} : c;
}

void Bitmap32::fillRect(const Rect& r, Argb colour) {
  const Rect c = clip(r);
  for (int y = c.top; y < c.bottom; ++y) std::fill(row(impl_->image, y) + c.left, row(impl_->image, y) + c.right, colour);
}

// ---- drawing --------------------------------------------------------------------------------

void Bitmap32::draw(const Rect& to, const Rect& from, const Bitmap32& src) { drawLayers({{to, from, &src}}); }

void Bitmap32::drawLayers(const std::vector<Layer>& layers) {
  if (empty()) return;
  std::vector<Stretch> stretches;
  stretches.reserve(layers.size());
  int top = height(), bottom = 0;
  for (const Layer& l : layers) {
    Stretch st;
    if (!l.src || !makeStretch(l.to, l.from, *l.src, width(), height(), st)) continue;
    top = std::min(top, st.ay.first);
    bottom = std::max(bottom, st.ay.first + st.rows());
    stretches.push_back(std::move(st));
  }
  for (int y = top; y < bottom; ++y)
    for (Stretch& st : stretches)
      if (y >= st.ay.first && y < st.ay.first + st.rows()) stretchRowAt(impl_->image, st, y - st.ay.first);
}

void Bitmap32::draw(int x, int y, const Bitmap32& src) {
  draw(Rect::xywh(x, y, src.width(), src.height()), Rect{0, 0, src.width(), src.height()}, src);
}

// ---- files ----------------------------------------------------------------------------------

bool Bitmap32::loadFromBytes(const std::vector<uint8_t>& bytes) {
  static constexpr uint8_t png[] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  const auto starts = [&](const uint8_t* magic, size_t n) {
    return bytes.size() >= n && std::memcmp(bytes.data(), magic, n) == 0;
  };
  static constexpr uint8_t bmp[] = {'B', 'M'};
  static constexpr uint8_t jpg[] = {0xFF, 0xD8, 0xFF};
  QImage img;
  if (starts(png, sizeof png) || starts(bmp, sizeof bmp)) {
    const char* fmt = bytes[0] == 'B' ? "BMP" : "PNG";
    if (!img.loadFromData(bytes.data(), static_cast<int>(std::min<size_t>(bytes.size(), INT32_MAX)), fmt))
      return false;
  } else if (starts(jpg, sizeof jpg)) {
    if (!decodeJpeg(bytes.data(), bytes.size(), &img)) return false;
  } else {
    return false;
  }
  if (img.isNull()) return false;
  impl_->adopt(img);
  return true;
}

bool Bitmap32::loadFromFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return false;
  return loadFromBytes(bytes);
}

std::vector<uint8_t> Bitmap32::encodePng() const {
  if (empty()) return {};
  QByteArray data;
  QBuffer buffer(&data);
  buffer.open(QIODevice::WriteOnly);
  if (!impl_->image.save(&buffer, "PNG")) return {};
  return std::vector<uint8_t>(data.begin(), data.end());
}

bool Bitmap32::savePng(const std::string& path) const {
  if (empty()) return false;
  return impl_->image.save(QString::fromStdString(path), "PNG");
}

Rect squareTileRect(const Bitmap32& picture, const Rect& r) {
  const auto scaled = [](int v, int size) { return static_cast<int>(std::lround(v * size / 1024.0)); };
  return {scaled(r.left, picture.width()), scaled(r.top, picture.height()), scaled(r.right, picture.width()),
          scaled(r.bottom, picture.height())};
}

}  // namespace th
