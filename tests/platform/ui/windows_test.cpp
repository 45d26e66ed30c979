// Forms in real windows (Qt's offscreen platform here): keys arrive as virtual-key codes, a closed
// window asks its form, and the loop keeps running timers under the virtual clock.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPixmap>
#include <QScreen>
#include <QWindow>

#include "platform/ui/Form.h"
#include "platform/ui/Timer.h"
#include "platform/ui/Windows.h"
#include "tests/support/Terminal.h"

namespace th {
namespace {

using nlohmann::json;

QWindow* windowOf(const Form& f) {
  for (QWindow* w : QGuiApplication::topLevelWindows())
    if (w->isVisible() && w->title().toStdString() == f.caption()) return w;
  return nullptr;
}

TEST(Windows, KeysCloseAndTimersGoThroughTheLoop) {
  test::Terminal term;
  startWindows(WindowOptions{true, 640, 480, {}});
  EXPECT_EQ(screen().width, 640);

  Form f("W", json::parse(R"({"caption": "Window test", "windowState": "maximized", "keyPreview": true,
      "OnKeyDown": "FormKeyDown", "OnClose": "FormClose",
      "components": [{"name": "T", "kind": "Timer", "interval": 100, "OnTimer": "TTimer"}]})"));
  std::vector<std::string> log;
  int ticks = 0;
  f.on("FormKeyDown", KeyHandler([&](uint16_t& k, ShiftState s) { log.push_back(std::to_string(k) + "/" + std::to_string(s)); }));
  f.on("FormClose", CloseHandler([&](CloseAction& a) { log.push_back("close"); a = CloseAction::Hide; }));
  f.on("TTimer", [&] { ++ticks; });
  f.bindEvents();
  app().setMainForm(&f);
  f.show();
  EXPECT_EQ(f.bounds(), Rect::xywh(0, 0, 640, 480));

  QWindow* w = windowOf(f);
  ASSERT_NE(w, nullptr);
  // Shift+1 on a US keyboard: X11 key code 10, keysym "exclam".
  QKeyEvent shift1(QEvent::KeyPress, Qt::Key_Exclam, Qt::ShiftModifier, 10, 0x21, 0, "!");
  QCoreApplication::sendEvent(w, &shift1);
  QKeyEvent pad5(QEvent::KeyPress, Qt::Key_5, Qt::KeypadModifier, 84, 0xffb5, 0x10, "5");
  QCoreApplication::sendEvent(w, &pad5);

  term.pass(1000);
  EXPECT_EQ(ticks, 10);

  w->close();  // the form decides, in the loop
  term.pass(10);
  EXPECT_EQ(log, (std::vector<std::string>{"49/1", "101/0", "close"}));
  EXPECT_FALSE(f.visible());
  EXPECT_TRUE(app().terminated());  // the main form closed
  stopWindows();
}

// A desktop window is never laid out below its form's least size, stands centred on the screen when
// its form says so, and carries the program's title beside its own caption.
TEST(Windows, LeastSizeCentringAndTheProgramsTitle) {
  test::Terminal term;
  WindowOptions options{true, 640, 480, "Tallyhorn"};
  startWindows(options);
  EXPECT_EQ(QGuiApplication::applicationDisplayName().toStdString(), "Tallyhorn");
  Form f("L", json::parse(R"({"caption": "Window least", "width": 400, "height": 300, "minWidth": 320,
      "minHeight": 240, "position": "screenCenter", "borderStyle": "single"})"));
  f.show();
  term.pass(50);
  QWindow* w = windowOf(f);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->minimumSize(), QSize(320, 240));
  const QRect screen = w->screen()->availableGeometry();
  EXPECT_EQ(w->position(), QPoint(screen.left() + (screen.width() - 400) / 2, screen.top() + (screen.height() - 300) / 2));
  f.setBounds(0, 0, 200, 100);  // as a window made smaller asks
  EXPECT_EQ(f.width(), 320);
  EXPECT_EQ(f.height(), 240);
  f.setBounds(0, 0, 500, 350);
  EXPECT_EQ(f.width(), 500);
  f.hide();
  stopWindows();
}

// The window shows the form's own pixels, drawn into the window's pixels every frame: a panel over
// the form, then the panel's new colour once it changed.
TEST(Windows, TheWindowShowsTheFormsPixels) {
  test::Terminal term;
  startWindows(WindowOptions{true, 640, 480, {}});
  Form f("S", json::parse(R"({"caption": "Window pixels", "width": 200, "height": 100, "color": [0, 0, 128],
      "components": [{"name": "P", "kind": "Panel", "left": 10, "top": 20, "width": 50, "height": 30,
                      "color": [200, 0, 0]}]})"));
  f.show();
  term.pass(50);
  QWindow* w = windowOf(f);
  ASSERT_NE(w, nullptr);
  const auto shown = [&] { return w->screen()->grabWindow(w->winId()).toImage(); };
  QImage a = shown();
  ASSERT_GE(a.width(), 100);
  EXPECT_EQ(a.pixel(20, 30) & 0xFFFFFFu, 0xC80000u);  // the panel
  EXPECT_EQ(a.pixel(100, 80) & 0xFFFFFFu, 0x000080u);  // the form around it
  f.component<Panel>("P").setColor(argb(0, 150, 0));
  f.component<Panel>("P").invalidate();
  QEvent frame(QEvent::UpdateRequest);  // the platform's frame tick, which runs on real time
  QCoreApplication::sendEvent(w, &frame);
  EXPECT_EQ(shown().pixel(20, 30) & 0xFFFFFFu, 0x009600u);
  f.hide();
  stopWindows();
}

// A translucent form is blended over the form beneath it in the window's own pixels, so a display
// without a compositor (this offscreen one, a kiosk's bare X server) shows it as any other does; a
// repaint at once shows a new opacity before any frame tick, and a change beneath shows through.
TEST(Windows, ATranslucentFormShowsTheFormBeneathThroughItsOwnPixels) {
  test::Terminal term;
  startWindows(WindowOptions{true, 640, 480, {}});
  Form under("U", json::parse(R"({"caption": "Beneath", "width": 200, "height": 100, "color": [255, 255, 255],
      "borderStyle": "none",
      "components": [{"name": "P", "kind": "Panel", "left": 10, "top": 20, "width": 50, "height": 30,
                      "color": [200, 0, 0]}]})"));
  Form over("O", json::parse(R"({"caption": "Overlay", "width": 200, "height": 100, "color": [0, 0, 0],
      "borderStyle": "none", "alphaBlend": true, "alphaBlendValue": 128})"));
  under.show();
  over.show();
  term.pass(50);
  QWindow* w = windowOf(over);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->opacity(), 1.0);  // no window opacity: nothing here would honour it
  const auto shown = [&](int x, int y) { return w->screen()->grabWindow(w->winId()).toImage().pixel(x, y) & 0xFFFFFFu; };
  EXPECT_EQ(shown(100, 80), 0x7F7F7Fu);  // half of white
  EXPECT_EQ(shown(20, 30), 0x640000u);   // half of the panel

  over.setAlphaBlendValue(0);
  over.repaint();
  EXPECT_EQ(shown(100, 80), 0xFFFFFFu);
  over.setAlphaBlendValue(255);
  over.repaint();
  EXPECT_EQ(shown(100, 80), 0x000000u);

  over.setAlphaBlendValue(128);
  under.component<Panel>("P").setColor(argb(0, 200, 0));
  QEvent frame(QEvent::UpdateRequest);
  QCoreApplication::sendEvent(w, &frame);
  EXPECT_EQ(shown(20, 30), 0x006400u);
  over.hide();
  under.hide();
  stopWindows();
}

// A wait that runs no messages (a restart's command box held for seconds) starts with the window
// showing what the form asked to repaint, not the frame before it.
TEST(Windows, ASleepShowsTheRepaintAskedForBeforeIt) {
  test::Terminal term;
  startWindows(WindowOptions{true, 640, 480, {}});
  Form f("S", json::parse(R"({"caption": "Window sleep", "width": 200, "height": 100, "color": [0, 0, 128],
      "components": [{"name": "P", "kind": "Panel", "left": 10, "top": 20, "width": 50, "height": 30,
                      "color": [200, 0, 0]}]})"));
  f.show();
  term.pass(50);
  QWindow* w = windowOf(f);
  ASSERT_NE(w, nullptr);
  const auto shown = [&] { return w->screen()->grabWindow(w->winId()).toImage(); };
  ASSERT_EQ(shown().pixel(20, 30) & 0xFFFFFFu, 0xC80000u);
  f.component<Panel>("P").setColor(argb(0, 150, 0));
  f.component<Panel>("P").invalidate();
  app().sleep(5000);
  EXPECT_EQ(shown().pixel(20, 30) & 0xFFFFFFu, 0x009600u);
  f.hide();
  stopWindows();
}

// A hidden form gives its window back (a supervisor's views each held a full-screen one): also when
// its own key hides it while that key is being delivered, and when the handler lets messages run
// first. Shown again, the form gets a new window that shows its pixels.
TEST(Windows, AHiddenFormGivesItsWindowBackAndAShowMakesANewOne) {
  test::Terminal term;
  startWindows(WindowOptions{true, 640, 480, {}});
  Form f("V", json::parse(R"({"caption": "Window view", "width": 200, "height": 100, "color": [0, 0, 128],
      "OnKeyDown": "FormKeyDown", "keyPreview": true,
      "components": [{"name": "P", "kind": "Panel", "left": 10, "top": 20, "width": 50, "height": 30,
                      "color": [200, 0, 0]}]})"));
  f.on("FormKeyDown", KeyHandler([&](uint16_t&, ShiftState) {
    f.hide();
    app().processMessages();
  }));
  f.bindEvents();
  const auto windows = [] { return QGuiApplication::topLevelWindows().size(); };
  const auto before = windows();
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    f.show();
    term.pass(50);
    QWindow* w = windowOf(f);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(windows(), before + 1);
    EXPECT_EQ(w->screen()->grabWindow(w->winId()).toImage().pixel(20, 30) & 0xFFFFFFu, 0xC80000u);
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, 36, 0xff0d, 0, "\r");
    QCoreApplication::sendEvent(w, &enter);  // hides the form inside the window's own event
    EXPECT_FALSE(f.visible());
    term.pass(10);
    EXPECT_EQ(windows(), before);
  }
  stopWindows();
}

// A form hidden by its own paint (a handler that gives up its view and lets messages run) keeps its
// window until the paint is over, then gives it back; the windows drawn after it still paint.
TEST(Windows, AFormHiddenWhileItsWindowPaintsLetsTheWindowGoAfterThePaint) {
  test::Terminal term;
  startWindows(WindowOptions{true, 640, 480, {}});
  Form under("U", json::parse(R"({"caption": "Window under", "width": 200, "height": 100, "color": [0, 100, 0]})"));
  Form f("H", json::parse(R"({"caption": "Window hides", "width": 200, "height": 100, "color": [0, 0, 128],
      "components": [{"name": "Box", "kind": "PaintBox", "left": 0, "top": 0, "width": 20, "height": 20,
                      "OnPaint": "BoxPaint"}]})"));
  int paints = 0;
  f.on("BoxPaint", PaintHandler([&](Bitmap32& canvas) {
         canvas.fillRect(Rect::xywh(0, 0, 20, 20), clWhite);
         if (++paints == 2) {
           f.hide();
           app().processMessages();
         }
       }));
  f.bindEvents();
  const auto windows = [] { return QGuiApplication::topLevelWindows().size(); };
  const auto before = windows();
  under.show();
  f.show();
  term.pass(50);
  ASSERT_EQ(windows(), before + 2);
  f.component<PaintBox>("Box").invalidate();
  under.invalidate();
  paintPendingWindows();  // the box's second paint hides its form
  EXPECT_EQ(paints, 2);
  EXPECT_FALSE(f.visible());
  term.pass(10);
  EXPECT_EQ(windows(), before + 1);
  QWindow* w = windowOf(under);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->screen()->grabWindow(w->winId()).toImage().pixel(20, 30) & 0xFFFFFFu, 0x006400u);
  under.hide();
  stopWindows();
}

// A view takes the punch screen's window state and bounds in its OnShow, after its window was made:
// on a kiosk (no window manager) a view maximized there fills the screen, and keeps the screen's size.
TEST(Windows, AFormMaximizedInItsOnShowFillsTheScreen) {
  test::Terminal term;
  startWindows(WindowOptions{});
  Form view("V", json::parse(R"({"caption": "Window view maximized", "width": 300, "height": 200,
      "OnShow": "FormShow"})"));
  view.on("FormShow", [&] {
    view.setWindowState(WindowState::Maximized);
    view.setBounds(0, 0, screen().width, screen().height);
  });
  view.bindEvents();
  view.show();
  term.pass(50);
  QWindow* w = windowOf(view);
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(w->windowStates() & Qt::WindowFullScreen);
  EXPECT_EQ(w->size(), QSize(screen().width, screen().height));
  EXPECT_EQ(view.bounds(), Rect::xywh(0, 0, screen().width, screen().height));
  view.hide();
  stopWindows();
}

// A lost X display makes Xlib end the process with exit(): the windows still standing then must not
// crash the terminal on their way out (a crash is reported and looks like a fault of ours).
TEST(WindowsDeathTest, AnExitWithWindowsStandingEndsWithItsOwnStatus) {
  EXPECT_EXIT(
      {
        test::Terminal term;
        startWindows(WindowOptions{});
        Form* f = new Form("X", json::parse(R"({"caption": "Window at exit", "width": 200, "height": 100})"));
        f->show();
        term.pass(20);
        std::exit(1);
      },
      ::testing::ExitedWithCode(1), "");
}

// A form shown is heard once it has reached the screen, with the time since the key that opened it;
// its later repaints are not heard, a new show is.
TEST(Windows, AFormsFirstFrameIsHeardOncePerShowWithTheTimeSinceTheKey) {
  test::Terminal term;
  startWindows(WindowOptions{true, 640, 480, {}});
  Form menu("M", json::parse(R"({"caption": "Window menu", "width": 200, "height": 100, "keyPreview": true,
      "OnKeyDown": "FormKeyDown"})"));
  Form view("V", json::parse(R"({"caption": "Window opened", "width": 200, "height": 100})"));
  menu.on("FormKeyDown", KeyHandler([&](uint16_t&, ShiftState) {
    app().sleep(30);  // the view's own work before it shows
    view.show();
  }));
  menu.bindEvents();
  std::vector<std::pair<std::string, int64_t>> heard;
  app().setFirstFrameHook([&](const std::string& form, int64_t ms) { heard.emplace_back(form, ms); });
  menu.show();
  term.pass(50);
  heard.clear();
  app().keyDown(13);
  term.pass(20);
  EXPECT_EQ(heard, (std::vector<std::pair<std::string, int64_t>>{{"V", 30}}));
  view.invalidate();
  paintPendingWindows();
  term.pass(20);
  EXPECT_EQ(heard.size(), 1u);
  view.hide();
  term.pass(10);
  view.show();
  term.pass(20);
  ASSERT_EQ(heard.size(), 2u);
  EXPECT_EQ(heard[1].first, "V");
  EXPECT_GE(heard[1].second, 30);
  view.hide();
  menu.hide();
  stopWindows();
}

}  // namespace
}  // namespace th
