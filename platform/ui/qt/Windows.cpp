#include "platform/ui/Windows.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QBackingStore>
#include <QWindow>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

#include "platform/ui/Form.h"
#include "platform/ui/Render.h"
#include "platform/ui/qt/Bitmap32Impl.h"
#include "platform/ui/qt/Gui.h"
#include "platform/ui/qt/KeyMap.h"

namespace th {

namespace {

// Depth of events being delivered to our windows and of their paints: a window let go while one of
// its own events or paints runs (a key that hides its form) is deleted only once none runs.
int g_inWindowEvent = 0;
struct InWindowEvent {
  InWindowEvent() { ++g_inWindowEvent; }
  ~InWindowEvent() { --g_inWindowEvent; }
};

class FormWindow final : public QWindow {
 public:
  explicit FormWindow(Form& f) : form_(f), store_(this) {
    setSurfaceType(QSurface::RasterSurface);
    setTitle(QString::fromStdString(f.caption()));
  }
  void update() {
    pending_ = true;
    requestUpdate();
  }
  void paintIfPending() {
    if (pending_) paint();
  }
  // Paints at once, outside the event loop (a handler that lets no message run shows its progress).
  void paintNow() { paint(); }
  void showing() { firstFrameDue_ = true; }

 protected:
  bool event(QEvent* e) override {
    const InWindowEvent depth;
    if (e->type() == QEvent::UpdateRequest) {
      paint();
      return true;
    }
    return QWindow::event(e);
  }
  void exposeEvent(QExposeEvent*) override {
    if (isExposed()) paint();
  }

  void paint() {
    if (!isExposed() || width() <= 0 || height() <= 0) return;
    const InWindowEvent depth;  // a paint handler may hide forms and let messages run
    pending_ = false;
    const QRect all(0, 0, width(), height());
    if (store_.size() != all.size()) store_.resize(all.size());
    store_.beginPaint(all);
    // The form is drawn straight into the window's own pixels when they are 32-bit words of the
    // form's size (an opaque form's straight-alpha words are those words as they stand): no picture
    // of the window's size kept beside them, no copy per frame.
    auto* pixels = dynamic_cast<QImage*>(store_.paintDevice());
    // A translucent form is blended over the forms beneath it here, in our pixels: a window opacity
    // would need a compositor, which a kiosk's bare X server (or no X at all) lacks.
    const bool over = drawnOverOthers(form_);
    if (!over && pixels && form_.width() == width() && form_.height() == height() && pixels->size() == all.size() &&
        pixels->devicePixelRatio() == 1.0 &&
        (pixels->format() == QImage::Format_RGB32 || pixels->format() == QImage::Format_ARGB32_Premultiplied)) {
      Bitmap32 onto;
      onto.impl().image = QImage(pixels->bits(), pixels->width(), pixels->height(), pixels->bytesPerLine(),
                                 Bitmap32::Impl::kFormat);
      renderForm(form_, onto);
      picture_ = Bitmap32();
    } else {
      renderScreen(form_, picture_);
      // Read as RGB32 (the same words, the form's picture being opaque), it is copied, not converted.
      const QImage& drawn = picture_.impl().image;
      const QImage opaque(drawn.constBits(), drawn.width(), drawn.height(), drawn.bytesPerLine(), QImage::Format_RGB32);
      QPainter p(store_.paintDevice());
      p.setCompositionMode(QPainter::CompositionMode_Source);
      p.drawImage(0, 0, opaque);
    }
    store_.endPaint();
    store_.flush(all);
    if (firstFrameDue_) {
      firstFrameDue_ = false;
      app().firstFrameShown(form_);
    }
  }

  void keyPressEvent(QKeyEvent* e) override {
    VirtualKey k = toVirtualKey(*e);
    if (k.code == 0) return;
    ShiftState s = (k.shift ? ssShift : 0) | (k.alt ? ssAlt : 0) | (k.ctrl ? ssCtrl : 0);
    app().keyDown(static_cast<uint16_t>(k.code), s);
  }

  // The pointer: a click goes to the front-most control under it that takes clicks.
  void mousePressEvent(QMouseEvent* e) override { pointer(*e, false); }
  void mouseDoubleClickEvent(QMouseEvent* e) override { pointer(*e, true); }

  void resizeEvent(QResizeEvent*) override {
    // A window not yet placed (a full-screen window without a window manager, say) reports an
    // empty size first; the form keeps the size it has until the real one comes.
    if (width() <= 0 || height() <= 0) return;
    if (form_.width() != width() || form_.height() != height())
      form_.setBounds(form_.left(), form_.top(), width(), height());
  }

  void closeEvent(QCloseEvent* e) override {
    e->ignore();  // the form decides (OnClose), after this event
    Form* f = &form_;
    app().post([f] {
      const auto& all = app().forms();
      if (std::find(all.begin(), all.end(), f) != all.end()) f->close();
    });
  }

 private:
  void pointer(const QMouseEvent& e, bool dbl) {
    if (e.button() != Qt::LeftButton) return;
    const QPoint p = e.position().toPoint();
    for (Control* c = form_.controlAt(p.x(), p.y()); c; c = c->parent()) {
      if (dbl ? !c->onDblClick : !c->onClick) continue;
      dbl ? c->dblClick() : c->click();
      return;
    }
  }

  Form& form_;
  QBackingStore store_;
  Bitmap32 picture_;  // only where the window's pixels cannot be drawn into directly
  bool pending_ = false;  // a repaint was asked for and has not been drawn
  bool firstFrameDue_ = false;  // shown, and not yet drawn since
};

class QtWindows final : public WindowSystem {
 public:
  explicit QtWindows(const WindowOptions& o) : options_(o) {
    dispatcher_ = QAbstractEventDispatcher::instance(QCoreApplication::instance()->thread());
    timer_.setSingleShot(true);
  }
  ~QtWindows() override { windows_.clear(); }

  void formShown(Form& f) override {
    auto& owned = windows_[&f];
    if (!owned) owned = std::make_unique<FormWindow>(f);
    // Not the map's slot: a paint during the show may hide the form and take its window out of it.
    FormWindow* w = owned.get();
    w->showing();
    w->setTitle(QString::fromStdString(f.caption()));
    if (f.minWidth() > 0 || f.minHeight() > 0) w->setMinimumSize(QSize(f.minWidth(), f.minHeight()));
    if (fullScreen(f)) {
      showFullScreen(*w);
    } else {
      w->setFlag(Qt::FramelessWindowHint, !options_.desktop && f.borderStyle() == BorderStyle::None);
      w->resize(std::max(f.width(), 1), std::max(f.height(), 1));
      // A form centred on the screen is centred on the real one (a desktop's forms are laid out for
      // a screen of the desktop size); a borderless window (the kiosk's) stands where the form says.
      if (f.screenCentred()) {
        if (QScreen* sc = w->screen()) {
          const QRect s = sc->availableGeometry();
          w->setPosition(s.left() + std::max(0, (s.width() - w->width()) / 2),
                         s.top() + std::max(0, (s.height() - w->height()) / 2));
        }
      } else if (!options_.desktop && f.borderStyle() == BorderStyle::None) {
        w->setPosition(f.left(), f.top());
      }
      if (f.windowState() == WindowState::Minimized)
        w->showMinimized();
      else
        w->showNormal();
    }
    // Mapping a window again keeps its old place in the stack: under the punch screen raised since.
    w->raise();
    w->requestActivate();
  }
  // A hidden form's window goes, with its full-screen pixels (8 MB at 1920 x 1080): a supervisor's
  // views would otherwise each keep theirs. The next show makes a new one.
  void formHidden(Form& f) override {
    if (auto it = windows_.find(&f); it != windows_.end()) {
      it->second->hide();
      retired_.push_back(std::move(it->second));
      windows_.erase(it);
      letRetiredGo();
    }
    coversChanged(f, false);
  }
  void formRaised(Form& f) override {
    if (auto* w = find(f)) {
      w->raise();
      w->requestActivate();
    }
  }
  void formChanged(Form& f) override {
    if (auto* w = find(f)) {
      if (w->title().toStdString() != f.caption()) w->setTitle(QString::fromStdString(f.caption()));
      coversChanged(f, false);
      // A view takes the punch screen's window state in its OnShow, after its window was made: a
      // kiosk's view maximized there fills the screen as the punch screen does.
      const bool isFull = (w->windowStates() & Qt::WindowFullScreen) != 0;
      if (fullScreen(f) && !isFull) {
        showFullScreen(*w);
      } else if (w->width() != f.width() || w->height() != f.height()) {
        // The screen decides the size of a full-screen window.
        if (!(w->windowStates() & (Qt::WindowFullScreen | Qt::WindowMaximized)))
          w->resize(std::max(f.width(), 1), std::max(f.height(), 1));
      }
      if (w->isExposed()) w->update();
    }
  }
  void formRepaintNow(Form& f) override {
    if (auto* w = find(f); w && w->isExposed()) w->paintNow();
    coversChanged(f, true);
  }
  void formDestroyed(Form& f) override { windows_.erase(&f); }

  void processEvents() override {
    letRetiredGo();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
  }
  void waitForEvents(int64_t maxMs) override {
    letRetiredGo();
    timer_.start(static_cast<int>(std::clamp<int64_t>(maxMs, 0, 1 << 30)));
    dispatcher_->processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    timer_.stop();
  }
  void wake() override { dispatcher_->wakeUp(); }
  void paintPending() {
    // A paint may hide forms, which takes their windows out of the map: the forms are listed first.
    std::vector<Form*> forms;
    for (const auto& [form, window] : windows_) forms.push_back(form);
    for (Form* f : forms)
      if (FormWindow* w = find(*f)) w->paintIfPending();
  }

 private:
  // The translucent forms in front of f show it through: their windows paint again with it.
  void coversChanged(Form& f, bool now) {
    for (Form* above : app().forms()) {
      if (above == &f) break;
      if (!above->visible() || !drawnOverOthers(*above)) continue;
      if (auto* w = find(*above); w && w->isExposed()) now ? w->paintNow() : w->update();
    }
  }
  bool fullScreen(const Form& f) const { return !options_.desktop && f.windowState() == WindowState::Maximized; }
  static void showFullScreen(FormWindow& w) {
    // Without a window manager (a kiosk's bare X server) nobody else sizes a full-screen window.
    if (QScreen* sc = w.screen()) w.setGeometry(sc->geometry());
    w.showFullScreen();
  }
  void letRetiredGo() {
    if (g_inWindowEvent == 0) retired_.clear();
  }
  FormWindow* find(Form& f) {
    auto it = windows_.find(&f);
    return it == windows_.end() ? nullptr : it->second.get();
  }
  WindowOptions options_;
  QAbstractEventDispatcher* dispatcher_ = nullptr;
  QTimer timer_;
  std::map<Form*, std::unique_ptr<FormWindow>> windows_;
  std::vector<std::unique_ptr<FormWindow>> retired_;  // hidden, deleted when no event of theirs runs
};

// Not a static object: a lost X display makes Xlib end the process with exit(), and windows deleted
// by the static destructors then, after Qt's own thread storage is gone, crash the terminal.
QtWindows* g_windows = nullptr;

}  // namespace

void startWindows(const WindowOptions& options) {
  qt::ensureGuiApplication();
  if (options.desktop) {
    screen().width = options.desktopWidth;
    screen().height = options.desktopHeight;
  } else if (QScreen* s = QGuiApplication::primaryScreen()) {
    screen().width = s->geometry().width();
    screen().height = s->geometry().height();
  }
  if (!options.applicationTitle.empty()) {
    QGuiApplication::setApplicationDisplayName(QString::fromStdString(options.applicationTitle));
    QCoreApplication::setApplicationName(QString::fromStdString(options.applicationTitle));
  }
  app().setWindowSystem(nullptr);
  delete g_windows;
  g_windows = new QtWindows(options);
  app().setWindowSystem(g_windows);
  // Forms already showing get their windows now.
  for (Form* f : app().forms())
    if (f->visible()) g_windows->formShown(*f);
}

bool windowsUnseen() {
  return g_windows && app().windowSystem() == g_windows && QGuiApplication::platformName() == QStringLiteral("offscreen");
}

void paintPendingWindows() {
  if (g_windows && app().windowSystem() == g_windows) g_windows->paintPending();
}

void stopWindows() {
  app().setWindowSystem(nullptr);
  delete g_windows;
  g_windows = nullptr;
}

}  // namespace th
