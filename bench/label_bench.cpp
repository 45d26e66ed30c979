// Painting a form whose labels hold megabyte captions (a configuration row of that size read into a
// caption): a frame costs what the labels show, not what their captions hold.
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>
#include <string>

#include "platform/ui/Form.h"
#include "platform/ui/Render.h"

namespace {

void BM_FrameWithMegabyteCaptions(benchmark::State& state) {
  th::Form f("Big", nlohmann::json::parse(R"({"width": 1024, "height": 768, "color": "clBlack", "components": [
      {"name": "Line", "kind": "Label", "left": 10, "top": 10, "width": 1000, "height": 30,
       "font": {"name": "Tahoma", "size": 12, "color": "clWhite"}},
      {"name": "Wrapped", "kind": "Label", "left": 10, "top": 60, "width": 1000, "height": 400, "wordWrap": true,
       "font": {"name": "Tahoma", "size": 12, "color": "clWhite"}}]})"));
  std::string words;
  while (words.size() < (1u << 20)) words += "response ";
  f.component<th::Label>("Line").setCaption(std::string(1 << 20, 'R'));
  f.component<th::Label>("Wrapped").setCaption(words);
  th::Bitmap32 frame;
  for (auto _ : state) {
    th::renderForm(f, frame);
    benchmark::DoNotOptimize(frame.pixel(20, 20));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FrameWithMegabyteCaptions)->Unit(benchmark::kMillisecond);

}  // namespace
