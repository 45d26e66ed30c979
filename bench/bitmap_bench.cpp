// Composing a punch-screen background at 1920 x 1080: the site picture stretched over the panel,
// then six translucent tiles (master alpha 160) stretched over it, as every mode's painter does.
#include <benchmark/benchmark.h>

#include "platform/ui/Bitmap32.h"

namespace {

th::Bitmap32 tile(int w, int h, th::Argb centre, th::Resampler resampler) {
  th::Bitmap32 b(w, h, centre);
  // A bevel and a gradient, so the pixels are not all one value.
  for (int y = 0; y < h; ++y) b.fillRect(th::Rect{0, y, w, y + 1}, th::argb(25 + y * 40 / h, 75 - y * 40 / h, 25));
  b.fillRect(th::Rect{0, 0, w, h / 32}, th::argb(90, 160, 90));
  b.drawMode = th::DrawMode::Blend;
  b.masterAlpha = 160;
  b.resampler = resampler;
  return b;
}

void composeBackground(benchmark::State& state, th::Resampler resampler) {
  th::Bitmap32 picture(800, 600, th::argb(30, 60, 90));
  picture.drawMode = th::DrawMode::Blend;
  picture.resampler = resampler;
  const th::Bitmap32 box = tile(1024, 1024, th::argb(25, 75, 25), resampler);
  const th::Bitmap32 band = tile(1024, 128, th::argb(28, 82, 27), resampler);
  const int W = 1920, H = 1080;
  // Destinations of a typical mode: two large boxes, a header band and the three bottom boxes.
  const th::Rect boxes[] = {{19, 76, 956, 960}, {964, 76, 1900, 960}, {0, 903, 337, 1080}, {1584, 903, 1920, 1080}};
  const th::Rect bands[] = {{0, 0, 1920, 70}, {337, 903, 1584, 1080}};
  for (auto _ : state) {
    th::Bitmap32 bg(W, H);
    bg.draw(th::Rect{0, 0, W, H}, th::Rect{0, 0, 800, 600}, picture);
    for (const th::Rect& r : boxes) bg.draw(r, th::Rect{0, 0, 1024, 1024}, box);
    for (const th::Rect& r : bands) bg.draw(r, th::Rect{0, 8, 1024, 120}, band);
    benchmark::DoNotOptimize(bg.pixel(W / 2, H / 2));
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_ComposeBackgroundNearest(benchmark::State& s) { composeBackground(s, th::Resampler::Nearest); }
void BM_ComposeBackgroundSmooth(benchmark::State& s) { composeBackground(s, th::Resampler::Smooth); }
BENCHMARK(BM_ComposeBackgroundNearest)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ComposeBackgroundSmooth)->Unit(benchmark::kMillisecond);

}  // namespace
