// th-demo-form: the platform's demonstration form in a window. It shows the clock ticking on a
// timer, a tile drawn with blending over a painted backdrop, and every key typed as its Windows
// virtual-key code with the shift state.
//
//   th-demo-form [--fullscreen | --window WxH] [--snapshot file.png]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>

#include "forms/Embedded.h"
#include "platform/sys/Clock.h"
#include "platform/ui/Form.h"
#include "platform/ui/Keys.h"
#include "platform/ui/Render.h"
#include "platform/ui/Windows.h"

namespace {

class TDemo : public th::Form {
 public:
  TDemo() : Form("Demo") {
    on("FormShow", [this] { TimerClockTimer(); });
    on("TimerClockTimer", [this] { TimerClockTimer(); });
    on("FormKeyDown", th::KeyHandler([this](uint16_t& key, th::ShiftState shift) { FormKeyDown(key, shift); }));
    on("BackdropPaint", th::PaintHandler([](th::Bitmap32& canvas) { BackdropPaint(canvas); }));
    bindEvents();
  }

  th::Label& Clock = component<th::Label>("Clock");
  th::Label& LastKey = component<th::Label>("LastKey");
  th::Label& KeyHistory = component<th::Label>("KeyHistory");

 private:
  void TimerClockTimer() {
    if (Clock.setCaption(th::formatTime("ddd  yyyy-mm-dd  hh:nn:ss", th::clock().now()))) Clock.invalidate();
  }

  void FormKeyDown(uint16_t& key, th::ShiftState shift) {
    if (key == th::vk::letter('q') && (shift & th::ssCtrl)) {
      th::app().terminate();
      return;
    }
    std::string text = std::to_string(key);
    if (shift & th::ssShift) text += " + Shift";
    if (shift & th::ssAlt) text += " + Alt";
    if (shift & th::ssCtrl) text += " + Ctrl";
    LastKey.setCaption(text);
    history_.push_front(text);
    if (history_.size() > 24) history_.pop_back();
    std::string all;
    for (const auto& h : history_) all += (all.empty() ? "" : ",  ") + h;
    KeyHistory.setCaption(all);
  }

  // Diagonal bands of colour, so the blended tile above shows what lies beneath it.
  static void BackdropPaint(th::Bitmap32& canvas) {
    const th::Argb bands[] = {th::argb(90, 20, 20), th::argb(20, 20, 90), th::argb(20, 80, 80), th::argb(70, 70, 20)};
    for (int y = 0; y < canvas.height(); y += 4)
      for (int x = 0; x < canvas.width(); x += 4)
        canvas.fillRect(th::Rect::xywh(x, y, 4, 4), bands[((x + y) / 96) % 4]);
  }

  std::deque<std::string> history_;
};

}  // namespace

int main(int argc, char** argv) {
  th::WindowOptions options;
  options.desktop = true;
  std::string snapshot;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--fullscreen")) {
      options.desktop = false;
    } else if (!std::strcmp(argv[i], "--window") && i + 1 < argc) {
      if (std::sscanf(argv[++i], "%dx%d", &options.desktopWidth, &options.desktopHeight) != 2) {
        std::fprintf(stderr, "th-demo-form: --window wants WIDTHxHEIGHT\n");
        return 2;
      }
    } else if (!std::strcmp(argv[i], "--snapshot") && i + 1 < argc) {
      snapshot = argv[++i];
    } else {
      std::fprintf(stderr, "usage: th-demo-form [--fullscreen | --window WxH] [--snapshot file.png]\n");
      return 2;
    }
  }
  forms::registerDesigns();  // the example's design is the program's forms/Demo.json
  try {
    if (!snapshot.empty()) {  // render once, headless
      th::screen() = {options.desktopWidth, options.desktopHeight};
      TDemo demo;
      demo.show();
      return th::renderForm(demo).savePng(snapshot) ? 0 : 1;
    }
    th::startWindows(options);
    TDemo demo;
    demo.show();
    th::app().run();
    th::stopWindows();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "th-demo-form: %s\n", e.what());
    return 1;
  }
  return 0;
}
