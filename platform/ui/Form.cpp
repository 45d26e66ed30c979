/*
 * Builds a form and its components from JSON design data, then binds the events the design names.
 * The constructor hides the form, registers it with the application and loads the design. Loading
 * reads the form's own properties, makes each component with the factory of its kind, and records
 * each event as a pending binding. bindEvents() must run after every on() registration: it
 * resolves the pending bindings, then runs OnCreate and shows a form designed visible. Showing,
 * hiding and closing coordinate the application's active form, the window system and the form's
 * events, each dispatched through app().dispatch.
 */
#include "platform/ui/Form.h"

#include <algorithm>
#include <cctype>
#include <mutex>

#include "platform/sys/Text.h"
#include "platform/ui/Chart.h"
#include "platform/ui/Grid.h"
#include "platform/ui/Timer.h"

namespace th {

namespace {

// Only "On" followed by an upper-case letter marks an event: "OnTimer" does, while "On" alone and
// "Online" do not.
bool isEventKey(const std::string& k) { return k.size() > 2 && k[0] == 'O' && k[1] == 'n' && std::isupper(static_cast<unsigned char>(k[2])); }

template <typename T>
ComponentFactory controlFactory() {
  // The reader names the component, so finish() reports any key that applyDesign did not consume,
  // e.g. a misspelt property.
  return [](const std::string& name, Form* owner, const nlohmann::json& design) -> std::unique_ptr<Component> {
    auto c = std::make_unique<T>(name, owner);
    PropertyReader r(design, "component " + name);
    c->applyDesign(r);
    r.finish();
    return c;
  };
}

// GridStyle is not a Control, so it reads its few keys itself; without "font" the style keeps its
// default font.
std::unique_ptr<Component> gridStyleFactory(const std::string& name, Form* owner, const nlohmann::json& design) {
  auto s = std::make_unique<GridStyle>(name, owner);
  PropertyReader r(design, "component " + name);
  r.getColor("color", s->color);
  r.getColor("textColor", s->textColor);
  if (r.has("font")) {
    Font f;
    readFont(r, "font", f);
    s->font = f;
  }
  r.finish();
  return s;
}

void registerBuiltinKinds() {
  static std::once_flag once;
  // call_once registers the built-in kinds a single time, however many forms are built and from
  // whichever thread.
  std::call_once(once, [] {
    registerComponentKind("Label", controlFactory<Label>());
    registerComponentKind("Panel", controlFactory<Panel>());
    registerComponentKind("Memo", controlFactory<Memo>());
    registerComponentKind("Image", controlFactory<Image>());
    registerComponentKind("PaintBox", controlFactory<PaintBox>());
    registerComponentKind("Grid", controlFactory<Grid>());
    registerComponentKind("Chart", controlFactory<Chart>());
    registerComponentKind("GridStyle", gridStyleFactory);
    registerComponentKind("Timer", [](const std::string& name, Form* owner, const nlohmann::json& design) {
      auto t = std::make_unique<Timer>(name, owner);
      PropertyReader r(design, "component " + name);
      // Each value starts from the timer's current one, so a setter runs only for a key the design
      // actually gives.
      int i = t->interval();
      if (r.get("interval", i)) t->setInterval(i);
      bool e = t->enabled();
      if (r.get("enabled", e)) t->setEnabled(e);
      int tag = 0;
      if (r.get("tag", tag)) t->setTag(tag);
      r.finish();
      return std::unique_ptr<Component>(std::move(t));
    });
  });
}

nlohmann::json parseDesign(const std::string& name) {
  // Two distinct errors: no source is registered at all, or no registered source has this form's
  // file.
  if (!designSourcesRegistered())
    throw std::runtime_error("form " + name + ": no design source registered (a program registers its designs before it makes a form)");
  std::string_view text = formDesign(name);
  if (text.empty()) throw std::runtime_error("form " + name + ": no design forms/" + name + ".json in the program");
  try {
    return nlohmann::json::parse(text);
  } catch (const std::exception& e) {
    throw std::runtime_error("form " + name + ": forms/" + name + ".json: " + e.what());
  }
}

}  // namespace

void throwComponentError(const Form& form, const std::string& name, const Component* found, const char* wanted) {
  // A null found means the name is missing; otherwise the component exists but is of another kind,
  // and wanted holds the typeid name of the expected type.
  if (!found) throw std::runtime_error("form " + form.name() + " has no component \"" + name + "\"");
  throw std::runtime_error("form " + form.name() + ": component \"" + name + "\" is a " + found->kind() +
                           ", not the kind the code expects (" + wanted + ")");
}

// parseDesign runs before the delegated constructor, so a missing or malformed design throws
// before the form registers with the application.
Form::Form(const std::string& name) : Form(name, parseDesign(name)) {}

Form::Form(const std::string& name, const nlohmann::json& design) : Control(name, nullptr) {
  Control::setVisible(false);
  setColor(clBtnFace);
  registerBuiltinKinds();
  // The catch below undoes this addForm and drops the components already made, so a failed design
  // leaves no half-built form registered with the application.
  app().addForm(this);
  try {
    load(design);
  } catch (...) {
    components_.clear();
    app().removeForm(this);
    throw;
  }
}

Form::~Form() {
  // Children first: they point at their parents, and timers leave the loop.
  while (!components_.empty()) components_.pop_back();
  app().removeForm(this);
}

void Form::load(const nlohmann::json& design) {
  const std::string what = "form " + name();
  if (!design.is_object()) throw std::runtime_error(what + ": design is not an object");
  nlohmann::json props = nlohmann::json::object();
  for (auto it = design.begin(); it != design.end(); ++it) {
    // "components" is read after the form's properties, "form" is checked against the form's name
    // below, and "class" is ignored.
    if (it.key() == "components" || it.key() == "form" || it.key() == "class") continue;
    if (isEventKey(it.key())) {
      if (!it.value().is_string()) throw std::runtime_error(what + ": " + it.key() + " must name a handler");
      // Form-level events target the form itself; they are only recorded here and resolved later
      // by bindEvents.
      pending_.push_back({this, what, it.key(), it.value().get<std::string>()});
      continue;
    }
    if (it.key() == "visible") {
      // A form designed visible shows once its handlers are bound.
      if (!it.value().is_boolean()) throw std::runtime_error(what + ": \"visible\" must be true or false");
      showOnBind_ = it.value().get<bool>();
      continue;
    }
    // Every other key becomes a property, so an unknown form property makes r.finish() throw.
    props[it.key()] = it.value();
  }
  if (design.contains("form") && design["form"] != name())
    throw std::runtime_error(what + ": design is of form " + design["form"].dump());
  PropertyReader r(props, what);
  applyDesign(r);
  r.finish();

  if (!design.contains("components")) return;
  const auto& list = design["components"];
  if (!list.is_array()) throw std::runtime_error(what + ": \"components\" must be an array");
  for (const auto& c : list) {
    if (!c.is_object() || !c.contains("name") || !c["name"].is_string() || !c.contains("kind") ||
        !c["kind"].is_string())
      throw std::runtime_error(what + ": every component needs a \"name\" and a \"kind\": " + c.dump());
    std::string cname = c["name"], ckind = c["kind"];
    std::string cwhat = what + ": component " + cname;
    // Names collide regardless of case: a second "clock" after "Clock" throws.
    if (byName_.count(th::text::lower(cname))) throw std::runtime_error(cwhat + " is designed twice");
    const ComponentFactory* factory = componentFactory(ckind);
    if (!factory) throw std::runtime_error(cwhat + ": unknown component kind \"" + ckind + "\"");

    Control* parent = this;
    if (c.contains("parent")) {
      if (!c["parent"].is_string()) throw std::runtime_error(cwhat + ": \"parent\" must be a name");
      // The parent is looked up among the components made so far, so it must come earlier in the
      // array.
      Component* p = findComponent(c["parent"].get<std::string>());
      parent = dynamic_cast<Control*>(p);
      if (!p) throw std::runtime_error(cwhat + ": parent " + c["parent"].dump() + " is not designed before it");
      // The parent exists but is either not a Control or refuses children.
      if (!parent || !parent->acceptsChildren())
        throw std::runtime_error(cwhat + ": parent " + c["parent"].dump() + " cannot hold components");
    }

    nlohmann::json props = nlohmann::json::object();
    std::vector<std::pair<std::string, std::string>> events;
    // Every non-event key, including name, kind and parent, goes to the factory; the reader counts
    // those three as read.
    for (auto it = c.begin(); it != c.end(); ++it) {
      if (isEventKey(it.key())) {
        if (!it.value().is_string()) throw std::runtime_error(cwhat + ": " + it.key() + " must name a handler");
        events.emplace_back(it.key(), it.value().get<std::string>());
      } else {
        props[it.key()] = it.value();
      }
    }
    std::unique_ptr<Component> made;
    try {
      made = (*factory)(cname, this, props);
    } catch (const std::exception& e) {
      // A factory error is prefixed with the form's name; the factory's own reader already names
      // the component.
      throw std::runtime_error(what + ": " + e.what());
    }
    if (!made) throw std::runtime_error(cwhat + ": kind \"" + ckind + "\" made nothing");
    if (!events.empty()) {
      auto* b = dynamic_cast<Bindable*>(made.get());
      // A component with designed events must implement Bindable, otherwise the design is
      // rejected.
      if (!b) throw std::runtime_error(cwhat + ": kind \"" + ckind + "\" has no events");
      for (auto& [ev, h] : events) pending_.push_back({b, cwhat, ev, h});
    }
    auto* ctl = dynamic_cast<Control*>(made.get());
    if (c.contains("parent") && !ctl) throw std::runtime_error(cwhat + ": only visible components have a parent");
    // The name is registered before setParent, so later components can use this one as their
    // parent.
    byName_[th::text::lower(cname)] = made.get();
    components_.push_back(std::move(made));
    if (ctl) ctl->setParent(parent);
  }
}

// A later registration under the same name replaces the earlier one. Form's own events keep the
// copies taken in bindEvent.
void Form::on(const std::string& handlerName, Handler h) { handlers_[handlerName] = std::move(h); }

void Form::bindEvents() {
  for (const auto& p : pending_) {
    bool known = false;
    try {
      // A Bindable may throw through Form::handler when the name is unregistered or has another
      // signature; the error is prefixed with the component and event.
      known = p.target->bindEvent(p.event, *this, p.handler);
    } catch (const std::exception& e) {
      throw std::runtime_error(p.what + ": " + p.event + ": " + e.what());
    }
    // On the first failure pending_ is kept and bound_ stays false, and OnCreate does not run.
    if (!known) throw std::runtime_error(p.what + ": no event " + p.event);
  }
  pending_.clear();
  bound_ = true;
  // OnCreate runs only after every binding succeeded, and before a form designed visible is shown.
  if (onCreate) app().dispatch(name() + ".OnCreate", onCreate);
  if (showOnBind_) show();
}

bool Form::bindEvent(const std::string& event, Form& form, const std::string& handler) {
  NotifyHandler* n = nullptr;
  if (event == "OnCreate") n = &onCreate;
  else if (event == "OnShow") n = &onShow;
  else if (event == "OnHide") n = &onHide;
  else if (event == "OnActivate") n = &onActivate;
  else if (event == "OnDeactivate") n = &onDeactivate;
  else if (event == "OnResize") n = &onResize;
  else if (event == "OnDestroy") n = &onDestroy;
  if (n) {
    *n = form.handler<NotifyHandler>(handler);
    return true;
  }
  if (event == "OnClose") {
    onClose = form.handler<CloseHandler>(handler);
    return true;
  }
  if (event == "OnKeyDown") {
    onKeyDown = form.handler<KeyHandler>(handler);
    return true;
  }
  // Returning false makes bindEvents report "no event" for this name.
  return false;
}

void Form::applyDesign(PropertyReader& r) {
  // The shared Control properties are read first; getEnum accepts any case, while "position" must
  // match exactly.
  Control::applyDesign(r);
  std::string c;
  if (r.get("caption", c)) setCaption(c);
  r.getEnum<BorderStyle>("borderStyle", borderStyle_,
                         {{"none", BorderStyle::None}, {"single", BorderStyle::Single},
                          {"sizeable", BorderStyle::Sizeable}, {"dialog", BorderStyle::Dialog}});
  r.getEnum<WindowState>("windowState", windowState_,
                         {{"normal", WindowState::Normal}, {"minimized", WindowState::Minimized},
                          {"maximized", WindowState::Maximized}});
  r.get("keyPreview", keyPreview_);
  r.get("minWidth", minWidth_);
  r.get("minHeight", minHeight_);
  std::string position;
  if (r.get("position", position)) {
    if (position != "designed" && position != "screenCenter") r.fail("position", "expected designed or screenCenter");
    screenCentred_ = position == "screenCenter";
  }
  // Bounds were applied before the minimums were read, so they are set again now that a minimum is
  // known.
  if (minWidth_ > 0 || minHeight_ > 0) setBounds(left(), top(), width(), height());
  r.get("alphaBlend", alphaBlend_);
  int a = alphaBlendValue_;
  if (r.get("alphaBlendValue", a)) {
    // A design value outside 0..255 is an error, whereas setAlphaBlendValue clamps: 300 becomes
    // 255.
    if (a < 0 || a > 255) r.fail("alphaBlendValue", "expected 0-255");
    alphaBlendValue_ = a;
  }
}

bool Form::setAlphaBlend(bool on) { return change(alphaBlend_, on); }
bool Form::setAlphaBlendValue(int v) { return change(alphaBlendValue_, std::clamp(v, 0, 255)); }

Component* Form::findComponent(const std::string& name) const {
  auto it = byName_.find(th::text::lower(name));
  return it == byName_.end() ? nullptr : it->second;
}

// Follows the same naming rule as designed components: a case-insensitive duplicate throws.
// Without a parent, a Control is placed on the form itself.
Component& Form::addComponent(std::unique_ptr<Component> c, Control* parent) {
  if (!c) throw std::runtime_error("form " + name() + ": no component to add");
  if (byName_.count(th::text::lower(c->name())))
    throw std::runtime_error("form " + name() + " already has a component \"" + c->name() + "\"");
  Component& ref = *c;
  byName_[th::text::lower(c->name())] = c.get();
  components_.push_back(std::move(c));
  if (auto* ctl = dynamic_cast<Control*>(&ref)) ctl->setParent(parent ? parent : this);
  return ref;
}

bool Form::setCaption(const std::string& c) { return change(caption_, c); }
bool Form::setBorderStyle(BorderStyle b) { return change(borderStyle_, b); }

bool Form::setWindowState(WindowState w) {
  if (!change(windowState_, w)) return false;
  // The new state is applied to the screen only while the form is shown; showing a hidden form
  // applies it later.
  if (visible()) fitToScreen();
  return true;
}

void Form::constrainSize(int& width, int& height) const {
  // For example, a minimum of 300 raises a requested width of 200 to 300; a minimum of 0 leaves
  // any non-negative size unchanged.
  width = std::max(width, minWidth_);
  height = std::max(height, minHeight_);
}

void Form::fitToScreen() {
  // Only Maximized changes the bounds: they become the whole screen.
  if (windowState_ == WindowState::Maximized) setBounds(0, 0, screen().width, screen().height);
}

bool Form::setVisible(bool v) {
  if (v == visible()) {
    // Showing a form that is already visible only brings it to the front, and reports no change.
    if (v) bringToFront();
    return false;
  }
  if (v) {
    // The active form is recorded before showing, so activation events fire only if this form
    // became active and was not active already.
    Form* before = app().activeForm();
    fitToScreen();
    Control::setVisible(true);
    app().moveToFront(this);
    if (auto* ws = app().windowSystem()) ws->formShown(*this);
    if (onShow) app().dispatch(name() + ".OnShow", onShow);
    if (active() && before != this) {  // OnShow may have hidden it again or shown another
      if (before) before->deactivated();
      activated();
    }
  } else {
    Form* before = app().activeForm();
    Control::setVisible(false);
    if (auto* ws = app().windowSystem()) ws->formHidden(*this);
    // Hiding the active form deactivates it, then activates whichever form the application now
    // treats as active, if any.
    if (before == this) {
      deactivated();
      if (Form* next = app().activeForm()) next->activated();
    }
    if (onHide) app().dispatch(name() + ".OnHide", onHide);
  }
  return true;
}

void Form::bringToFront() {
  if (!visible()) return;
  app().raiseForm(this);
  if (auto* ws = app().windowSystem()) ws->formRaised(*this);
}

bool Form::active() const { return app().activeForm() == this; }

void Form::close() {
  // Without an OnClose handler, or when the handler leaves the value unchanged, closing hides the
  // form.
  CloseAction action = CloseAction::Hide;
  if (onClose) app().dispatch(name() + ".OnClose", [&] { onClose(action); });
  switch (action) {
    case CloseAction::None:
      return;
    case CloseAction::Minimize:
      setWindowState(WindowState::Minimized);
      return;
    case CloseAction::Hide:
      hide();
      if (app().mainForm() == this) app().terminate();
      return;
    // Free also hides and may end the loop, then hands the form to app().release.
    case CloseAction::Free:
      hide();
      if (app().mainForm() == this) app().terminate();
      app().release(this);
      return;
  }
}

void Form::keyDown(uint16_t& key, ShiftState shift) {
  // With key preview off and an active control, OnKeyDown is skipped and the key goes straight to
  // the control. A handler that sets key to 0 keeps it from the control.
  if ((keyPreview_ || !activeControl_) && onKeyDown) onKeyDown(key, shift);
  if (key != 0 && activeControl_ && activeControl_ != this) activeControl_->keyDown(key, shift);
}

void Form::activated() {
  if (onActivate) app().dispatch(name() + ".OnActivate", onActivate);
}

void Form::deactivated() {
  if (onDeactivate) app().dispatch(name() + ".OnDeactivate", onDeactivate);
}

void Form::fireDestroy() {
  // The flag ensures OnDestroy runs at most once, whichever caller reaches it first.
  if (destroyed_) return;
  destroyed_ = true;
  if (onDestroy) app().dispatch(name() + ".OnDestroy", onDestroy);
}

void Form::resized() {
  Control::resized();
  // The children's layout follows every change of an aligned child; the form's own event only a
  // change of its size (a handler that shows a child would otherwise run inside itself).
  if (width() == resizedWidth_ && height() == resizedHeight_) return;
  resizedWidth_ = width();
  resizedHeight_ = height();
  // OnResize fires only when the size differs from the last one reported; the first call always
  // fires because the stored size starts at -1.
  if (onResize) app().dispatch(name() + ".OnResize", onResize);
}

}  // namespace th
