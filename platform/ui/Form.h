#pragma once
// A form: a window's worth of components built from its design data (<Name>.json of a design source
// the program registered, platform/ui/DesignSource.h), with events bound by handler name. A program's
// form is a subclass:
//
//   class TDemo : public th::Form {
//    public:
//     TDemo() : Form("Demo") {            // builds every component of forms/Demo.json
//       on("Timer1Timer", [this] { Timer1Timer(); });
//       on("FormKeyDown", th::KeyHandler([this](uint16_t& k, th::ShiftState s) { FormKeyDown(k, s); }));
//       bindEvents();                      // throws for a handler the design names but nobody registered
//     }
//     th::Label& Clock = component<th::Label>("Clock");   // throws when missing or of another kind
//   };
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <vector>

#include "platform/ui/Controls.h"
#include "platform/ui/DesignSource.h"

namespace th {

enum class BorderStyle { None, Single, Sizeable, Dialog };
enum class WindowState { Normal, Minimized, Maximized };

class Form : public Control {
 public:
  // Builds the form from its design <name>.json; throws when no registered source has one or when
  // the design names an unknown kind, property, parent or event.
  explicit Form(const std::string& name);
  // Builds the form from the given design (tests, forms made in code with an empty object).
  Form(const std::string& name, const nlohmann::json& design);
  ~Form() override;
  const char* kind() const override { return "Form"; }
  bool acceptsChildren() const override { return true; }

  // Registers a handler the design may bind to by name.
  void on(const std::string& handlerName, Handler h);
  // Binds every event the design names to the registered handlers (throws naming the first unknown
  // one), then runs OnCreate.
  void bindEvents();
  bool eventsBound() const { return bound_; }
  // The registered handler of that name and signature; throws when missing or of another signature.
  template <typename T>
  const T& handler(const std::string& name) const;

  // Components in design order; lookup by name ignores case, as the system's names did.
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
  Component* findComponent(const std::string& name) const;
  template <typename T>
  T& component(const std::string& name) const;
  // Adds a component made in code (after the designed ones, on top of them).
  Component& addComponent(std::unique_ptr<Component> c, Control* parent = nullptr);

  const std::string& caption() const { return caption_; }
  bool setCaption(const std::string& c);
  BorderStyle borderStyle() const { return borderStyle_; }
  bool setBorderStyle(BorderStyle b);
  WindowState windowState() const { return windowState_; }
  bool setWindowState(WindowState w);
  // Translucency of the whole window: alphaBlendValue 0 (invisible) to 255 (opaque), applied only
  // while alphaBlend is on.
  bool alphaBlend() const { return alphaBlend_; }
  bool setAlphaBlend(bool on);
  int alphaBlendValue() const { return alphaBlendValue_; }
  bool setAlphaBlendValue(int v);  // clamped to 0..255
  // The least client size ("minWidth", "minHeight"; 0: none): the form is never laid out smaller,
  // and its window asks not to be made smaller.
  int minWidth() const { return minWidth_; }
  int minHeight() const { return minHeight_; }
  // "position": "screenCenter": the window stands centred on its screen; otherwise where the form says.
  bool screenCentred() const { return screenCentred_; }
  bool keyPreview() const { return keyPreview_; }
  void setKeyPreview(bool k) { keyPreview_ = k; }
  Control* activeControl() const { return activeControl_; }
  void setActiveControl(Control* c) { activeControl_ = c; }

  // Showing a form puts it in front; hiding one activates the next visible form.
  bool setVisible(bool v) override;
  void show() { setVisible(true); }
  void hide() { setVisible(false); }
  // Asks OnClose; unless it answers None the form hides (closing the main form ends the loop). An
  // answer of Free also frees it once the loop pass ends (Application::release): its timers and
  // ports go with it and OnDestroy runs; the code that holds its global clears it there.
  void close();
  void bringToFront();
  bool active() const;

  // A key for this form: OnKeyDown first when key preview is on or no control is active, then the
  // active control unless the handler swallowed the key (set it to 0).
  void keyDown(uint16_t& key, ShiftState shift) override;

  NotifyHandler onCreate, onShow, onHide, onActivate, onDeactivate, onResize, onDestroy;
  CloseHandler onClose;
  KeyHandler onKeyDown;
  // Offered each key as it arrives while this form is in front, before the key joins the queue: a
  // quit key asks for the end there (askToEnd) and answers true, so it never waits its turn behind
  // a key being handled. Any other key answers false and keeps its place in the order typed.
  std::function<bool(uint16_t key, ShiftState shift)> onEndKey;
  bool bindEvent(const std::string& event, Form& form, const std::string& handler) override;
  void applyDesign(PropertyReader& r) override;

  // For Application: the form came to the front or left it.
  void activated();
  void deactivated();
  // Runs OnDestroy (a subclass's destructor or the program's shutdown calls it while handlers live).
  void fireDestroy();

 protected:
  void resized() override;
  void constrainSize(int& width, int& height) const override;

 private:
  void load(const nlohmann::json& design);
  void fitToScreen();

  struct PendingBinding {
    Bindable* target;
    std::string what, event, handler;
  };
  std::vector<std::unique_ptr<Component>> components_;
  std::map<std::string, Component*> byName_;  // lower-case names
  std::map<std::string, Handler> handlers_;
  std::vector<PendingBinding> pending_;
  bool bound_ = false;
  std::string caption_;
  BorderStyle borderStyle_ = BorderStyle::Sizeable;
  WindowState windowState_ = WindowState::Normal;
  bool keyPreview_ = false;
  int minWidth_ = 0, minHeight_ = 0;
  bool screenCentred_ = false;
  bool alphaBlend_ = false;
  int alphaBlendValue_ = 255;
  Control* activeControl_ = nullptr;
  bool destroyed_ = false;
  bool showOnBind_ = false;
  int resizedWidth_ = -1, resizedHeight_ = -1;  // the size OnResize last fired for
};

[[noreturn]] void throwComponentError(const Form& form, const std::string& name, const Component* found,
                                      const char* wanted);

template <typename T>
T& Form::component(const std::string& name) const {
  Component* c = findComponent(name);
  auto* t = dynamic_cast<T*>(c);
  if (!t) throwComponentError(*this, name, c, typeid(T).name());
  return *t;
}

template <typename T>
const T& Form::handler(const std::string& name) const {
  auto it = handlers_.find(name);
  if (it == handlers_.end())
    throw std::runtime_error("form " + this->name() + ": no handler registered for \"" + name + "\"");
  const T* h = std::get_if<T>(&it->second);
  if (!h) throw std::runtime_error("form " + this->name() + ": handler \"" + name + "\" has another signature");
  return *h;
}

}  // namespace th
