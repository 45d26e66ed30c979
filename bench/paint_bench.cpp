// Composing and painting each punch screen at 1920 x 1080 on the real punch screen (its design and
// TEmployee) over the embedded demo site: background, regions, lists with their queries, the idle
// summary with its query, the thank-you screen with the photograph's look-up. The goal is one frame
// (16 ms) per repaint.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "bench/BenchTerminal.h"
#include "platform/db/Query.h"
#include "platform/ui/Render.h"
#include "punch/paint/PaintBackground.h"
#include "punch/paint/PaintTiles.h"
#include "punch/paint/ScreenPainter.h"
#include "tests/support/punch/ChosenActivity.h"

namespace {

// The painters of the benchmark terminal's punch screen, with the queries and captions as the mode
// sections leave them for worker 1001 and activity 110.
struct Site {
  TEmployee* screen = nullptr;
  std::unique_ptr<punch::ScreenPainter> painter;

  Site() {
    screen = benchTerminal().screen;
    painter = std::make_unique<punch::ScreenPainter>(*screen, screen->entry, screen->screenState);
    prepare();
  }

  // The queries and captions as the mode sections leave them for worker 1001 and activity 110.
  void prepare() {
    TEmployee& e = *screen;
    th::Bitmap32 bg(800, 600, th::argb(30, 90, 50));
    bg.drawMode = th::DrawMode::Blend;
    e.ImageBG.setPicture(bg);
    THMain->CorporateBG.setPicture(th::Bitmap32(328, 164, th::argb(240, 240, 235)));
    th::test::chooseActivity110(e);
    // A photograph of the worker, 260 x 292 as a PNG, so the thank-you screen decodes one.
    th::Bitmap32 portrait(260, 292);
    for (int y = 0; y < 292; ++y) portrait.fillRect(th::Rect{0, y, 260, y + 1}, th::argb(y / 2, 120, 200 - y / 2));
    th::db::Query insert("BenchPhoto");
    insert.setDatabaseName("DEMO");
    insert.setLines({th::test::photoInsert(1001, portrait.encodePng())});
    THMain->RunQuery("ERR-BENCH", insert, RunType::Execute);
    e.enterPath("105");
    e.LastActivity1A.setTag(0);
  }
};

Site& site() {
  static Site s;
  return s;
}

void paint(benchmark::State& state, const std::function<void(punch::ScreenPainter&)>& fn) {
  Site& s = site();
  fn(*s.painter);  // the first paint sizes and places everything
  for (auto _ : state) fn(*s.painter);
  state.SetLabel(std::to_string(s.screen->Panel1.width()) + "x" + std::to_string(s.screen->Panel1.height()));
}

// The window's path: the painter, then the form rendered into the window's own picture (kept from
// frame to frame, as the window keeps it), which is what a kiosk shows.
void frame(benchmark::State& state, const std::function<void(punch::ScreenPainter&)>& fn) {
  Site& s = site();
  static th::Bitmap32 window;
  fn(*s.painter);
  th::renderForm(*s.screen, window);
  for (auto _ : state) {
    fn(*s.painter);
    th::renderForm(*s.screen, window);
  }
  state.SetLabel(std::to_string(window.width()) + "x" + std::to_string(window.height()));
}

void BM_FrameIdle(benchmark::State& st) {
  site().screen->IdleSummary.setTag(0);
  frame(st, [](punch::ScreenPainter& p) { p.DrawMainElements(); });
}
void BM_FrameIdleWithSummary(benchmark::State& st) {
  frame(st, [](punch::ScreenPainter& p) {
    p.screen().component<th::db::Query>("SDQuery48").setTag(1);
    p.DrawMainElements();
  });
}
void BM_FramePassword(benchmark::State& st) {
  frame(st, [](punch::ScreenPainter& p) { p.DrawPassElements(); });
}
void BM_FrameThankYou(benchmark::State& st) {
  frame(st, [](punch::ScreenPainter& p) { p.DrawThankYouElements(); });
}
void BM_FrameActivity(benchmark::State& st) {
  frame(st, [](punch::ScreenPainter& p) { p.DrawActivityElements(); });
}
void BM_FrameLocation(benchmark::State& st) {
  frame(st, [](punch::ScreenPainter& p) { p.DrawLocationElements(); });
}
void BM_FrameBin(benchmark::State& st) {
  frame(st, [](punch::ScreenPainter& p) { p.DrawBinElements(); });
}

// The first paint of a mode after start-up: a painter that has kept nothing yet, so the background
// is composed into fresh memory.
void BM_FrameFirstPaintIdle(benchmark::State& st) {
  Site& s = site();
  s.screen->IdleSummary.setTag(0);
  static th::Bitmap32 window;
  for (auto _ : st) {
    punch::ScreenPainter fresh(*s.screen, s.screen->entry, s.screen->screenState);
    fresh.DrawMainElements();
    th::renderForm(*s.screen, window);
  }
}
void BM_FrameFirstPaintActivity(benchmark::State& st) {
  Site& s = site();
  static th::Bitmap32 window;
  for (auto _ : st) {
    punch::ScreenPainter fresh(*s.screen, s.screen->entry, s.screen->screenState);
    fresh.DrawActivityElements();
    th::renderForm(*s.screen, window);
  }
}

// The first paint of a mode after start-up as the program has it: the launch got the memory of the
// backgrounds and the idle screen was shown (neither timed). Every mode, the thank-you one too,
// composes its background into the picture the idle screen used.
void firstPaintAfterLaunch(benchmark::State& st, void (punch::ScreenPainter::*draw)()) {
  Site& s = site();
  static th::Bitmap32 window;
  for (auto _ : st) {
    auto fresh = std::make_unique<punch::ScreenPainter>(*s.screen, s.screen->entry, s.screen->screenState);
    fresh->prepareBackgrounds();
    // The idle screen stands between the launch and the first worker (its clock repaints it).
    fresh->DrawMainElements();
    th::renderForm(*s.screen, window);
    const auto start = std::chrono::steady_clock::now();
    ((*fresh).*draw)();
    th::renderForm(*s.screen, window);
    st.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
}
void BM_FrameFirstPaintAfterLaunchActivity(benchmark::State& st) {
  firstPaintAfterLaunch(st, &punch::ScreenPainter::DrawActivityElements);
}
void BM_FrameFirstPaintAfterLaunchLocation(benchmark::State& st) {
  firstPaintAfterLaunch(st, &punch::ScreenPainter::DrawLocationElements);
}
void BM_FrameFirstPaintAfterLaunchThankYou(benchmark::State& st) {
  firstPaintAfterLaunch(st, &punch::ScreenPainter::DrawThankYouElements);
}
void BM_FrameFirstPaintAfterLaunchBin(benchmark::State& st) {
  firstPaintAfterLaunch(st, &punch::ScreenPainter::DrawBinElements);
}
void BM_FrameFirstPaintAfterLaunchPassword(benchmark::State& st) {
  firstPaintAfterLaunch(st, &punch::ScreenPainter::DrawPassElements);
}

void BM_PaintIdle(benchmark::State& st) {
  site().screen->IdleSummary.setTag(0);
  paint(st, [](punch::ScreenPainter& p) { p.DrawMainElements(); });
}
void BM_PaintIdleWithSummary(benchmark::State& st) {
  paint(st, [](punch::ScreenPainter& p) {
    p.screen().component<th::db::Query>("SDQuery48").setTag(1);
    p.DrawMainElements();
  });
}
void BM_PaintPassword(benchmark::State& st) {
  paint(st, [](punch::ScreenPainter& p) { p.DrawPassElements(); });
}
void BM_PaintThankYou(benchmark::State& st) {
  paint(st, [](punch::ScreenPainter& p) { p.DrawThankYouElements(); });
}
void BM_PaintActivity(benchmark::State& st) {
  paint(st, [](punch::ScreenPainter& p) { p.DrawActivityElements(); });
}
void BM_PaintLocation(benchmark::State& st) {
  paint(st, [](punch::ScreenPainter& p) { p.DrawLocationElements(); });
}
void BM_PaintChooseChecklist(benchmark::State& st) {
  paint(st, [](punch::ScreenPainter& p) { p.DrawChooseChecklistElements(); });
}
void BM_PaintBin(benchmark::State& st) {
  paint(st, [](punch::ScreenPainter& p) { p.DrawBinElements(); });
}
void BM_PaintSKU(benchmark::State& st) {
  paint(st, [](punch::ScreenPainter& p) { p.DrawSKUElements(); });
}
void BM_PaintChecklist(benchmark::State& st) {
  paint(st, [](punch::ScreenPainter& p) { p.DrawChecklistElements(); });
}
void BM_PaintQuantity(benchmark::State& st) {
  paint(st, [](punch::ScreenPainter& p) { p.DrawQuantityElements(); });
}

// The background alone, for the share of the paint it takes.
void BM_ComposeActivityBackground(benchmark::State& st) {
  punch::ScreenPainter& p = *site().painter;
  for (auto _ : st) benchmark::DoNotOptimize(p.composeBackground(punch::Backdrop::Activity).pixel(960, 540));
}

BENCHMARK(BM_FrameIdle)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameIdleWithSummary)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FramePassword)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameThankYou)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameActivity)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameLocation)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameBin)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameFirstPaintIdle)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameFirstPaintActivity)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameFirstPaintAfterLaunchActivity)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameFirstPaintAfterLaunchLocation)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameFirstPaintAfterLaunchThankYou)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameFirstPaintAfterLaunchBin)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameFirstPaintAfterLaunchPassword)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintIdle)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintIdleWithSummary)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintPassword)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintThankYou)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintActivity)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintLocation)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintChooseChecklist)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintBin)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintSKU)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintChecklist)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintQuantity)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ComposeActivityBackground)->Unit(benchmark::kMillisecond);
// The punch's road from the activities to the locations and back, a frame each: every frame a change
// of mode, its background composed at the paint into the picture the mode before used.
void BM_FrameModeChange(benchmark::State& st) {
  bool activity = false;
  frame(st, [&](punch::ScreenPainter& p) {
    activity = !activity;
    activity ? p.DrawActivityElements() : p.DrawLocationElements();
  });
}
BENCHMARK(BM_FrameModeChange)->Unit(benchmark::kMillisecond);

}  // namespace
