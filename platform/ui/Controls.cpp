/*
 * Builds the control tree: each control keeps its bounds in its parent's coordinates, its children
 * in stacking order, and a count of aligned children so that layout runs only when some exist.
 * Every property write goes through change() or changed(), which bump the change count and ask the
 * window system to redraw the owning form when it is visible. Resizing a control, or adding,
 * removing, hiding or realigning a child, reruns resized(), whose setBounds calls carry the layout
 * down into nested aligned children. The applyDesign overrides call the base first and write each
 * property only when its key is present.
 */
#include "platform/ui/Controls.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/Form.h"

namespace th {

Control::Control(std::string name, Form* owner) : Component(std::move(name), owner) {}

// Children are detached, not deleted, so none keeps a pointer to a freed parent; the parent drops
// this control and, if it was aligned, lowers its aligned count to keep layout in step.
Control::~Control() {
  for (Control* c : children_) c->parent_ = nullptr;
  if (parent_) {
    auto& s = parent_->children_;
    s.erase(std::remove(s.begin(), s.end(), this), s.end());
    if (align_ != Align::None) --parent_->alignedChildren_;
  }
}

// A control without an owner is taken to be the form itself; one without an owner that is not a
// Form gives nullptr.
Form* Control::form() const {
  if (owner()) return owner();
  return dynamic_cast<Form*>(const_cast<Control*>(this));
}

// Does nothing for a hidden form or when no window system runs, so loading and headless use need
// no window.
void Control::invalidate() {
  Form* f = form();
  if (f && f->visible() && app().windowSystem()) app().windowSystem()->formChanged(*f);
}

void Control::repaint() {
  Form* f = form();
  if (f && f->visible() && app().windowSystem()) app().windowSystem()->formRepaintNow(*f);
}

void Control::changed() {
  ++changes_;
  invalidate();
}

bool Control::setLeft(int v) { return setBounds(v, top(), width(), height()); }
bool Control::setTop(int v) { return setBounds(left(), v, width(), height()); }
bool Control::setWidth(int v) { return setBounds(left(), top(), v, height()); }
bool Control::setHeight(int v) { return setBounds(left(), top(), width(), v); }

// The size is limited by constrainSize and then kept at zero or more; an equal rectangle writes
// nothing, and only a change of width or height (not a move) lays out the children again.
bool Control::setBounds(int l, int t, int w, int h) {
  constrainSize(w, h);
  Rect r = Rect::xywh(l, t, std::max(w, 0), std::max(h, 0));
  if (r == bounds_) return false;
  bool sized = r.width() != bounds_.width() || r.height() != bounds_.height();
  bounds_ = r;
  changed();
  if (sized) resized();
  return true;
}

bool Control::setVisible(bool v) {
  if (!change(visible_, v)) return false;
  if (parent_) parent_->resized();  // aligned siblings take up the room
  return true;
}

bool Control::showing() const {
  for (const Control* c = this; c; c = c->parent_)
    if (!c->visible_) return false;
  return true;
}

bool Control::setColor(Argb c) { return change(color_, c); }

bool Control::setAlign(Align a) {
  const bool aligned = align_ != Align::None;
  if (!change(align_, a)) return false;
  // Adds one, subtracts one or keeps the count: None to Top gives 1 - 0, Left to None gives 0 - 1,
  // Top to Left gives 1 - 1.
  if (parent_) parent_->alignedChildren_ += (a != Align::None) - aligned;
  if (parent_) parent_->resized();
  return true;
}

// Leaves the old parent and lays it out again before joining the new one on top of its stacking
// order; both parents' aligned counts follow this control's alignment.
void Control::setParent(Control* p) {
  if (p == parent_) return;
  if (parent_) {
    auto& s = parent_->children_;
    s.erase(std::remove(s.begin(), s.end(), this), s.end());
    if (align_ != Align::None) --parent_->alignedChildren_;
    parent_->resized();
  }
  parent_ = p;
  if (p) {
    p->children_.push_back(this);
    if (align_ != Align::None) ++p->alignedChildren_;
    p->resized();
  }
  changed();
}

// Adds the offsets of every ancestor except the root, whose own position is not part of form
// coordinates.
Rect Control::formRect() const {
  Rect r = bounds_;
  for (const Control* p = parent_; p && p->parent_ != nullptr; p = p->parent_) {
    r.left += p->left();
    r.right += p->left();
    r.top += p->top();
    r.bottom += p->top();
  }
  // The form itself is the origin, whatever its position on the screen.
  if (!parent_ && dynamic_cast<const Form*>(this)) return Rect::xywh(0, 0, width(), height());
  return r;
}

// Aligned children in design order: top and bottom bands first, then left and right, then one
// client child taking what is left (as the system's layout did).
void Control::resized() {
  if (alignedChildren_ == 0) return;
  Rect room = Rect::xywh(0, 0, width(), height());
  // The passes run in this order so bands take the full width first: in a 200x100 control, a Top
  // child 20 high gets (0,0,200,20), a Left child 30 wide then gets (0,20,30,80), and a Client
  // child gets (30,20,170,80); hidden children take no room.
  for (Align pass : {Align::Top, Align::Bottom, Align::Left, Align::Right, Align::Client}) {
    for (Control* c : children_) {
      if (c->align_ != pass || !c->visible_) continue;
      switch (pass) {
        case Align::Top:
          c->setBounds(room.left, room.top, room.width(), c->height());
          room.top += c->height();
          break;
        case Align::Bottom:
          c->setBounds(room.left, room.bottom - c->height(), room.width(), c->height());
          room.bottom -= c->height();
          break;
        case Align::Left:
          c->setBounds(room.left, room.top, c->width(), room.height());
          room.left += c->width();
          break;
        case Align::Right:
          c->setBounds(room.right - c->width(), room.top, c->width(), room.height());
          room.right -= c->width();
          break;
        case Align::Client:
          c->setBounds(room.left, room.top, room.width(), room.height());
          break;
        case Align::None:
          break;
      }
    }
  }
}

void Control::keyDown(uint16_t& key, ShiftState shift) {
  if (onKeyDown) onKeyDown(key, shift);
}

// Starts from the current values so a missing key keeps them, and sets all four bounds in one call
// so there is a single change and a single layout.
void Control::applyDesign(PropertyReader& r) {
  int l = left(), t = top(), w = width(), h = height();
  r.get("left", l);
  r.get("top", t);
  r.get("width", w);
  r.get("height", h);
  setBounds(l, t, w, h);
  bool v = visible_;
  if (r.get("visible", v)) setVisible(v);
  Argb c = color_;
  if (r.getColor("color", c)) setColor(c);
  int tag = 0;
  if (r.get("tag", tag)) setTag(tag);
  Align a = align_;
  if (r.getEnum<Align>("align", a,
                       {{"none", Align::None}, {"top", Align::Top}, {"bottom", Align::Bottom},
                        {"left", Align::Left}, {"right", Align::Right}, {"client", Align::Client}}))
    setAlign(a);
}

// Returns false for an event this class does not know so the caller can report it; subclasses try
// their own events first and fall back here, as PaintBox does.
bool Control::bindEvent(const std::string& event, Form& form, const std::string& handler) {
  if (event == "OnKeyDown") onKeyDown = form.handler<KeyHandler>(handler);
  else if (event == "OnClick") onClick = form.handler<NotifyHandler>(handler);
  else if (event == "OnDblClick") onDblClick = form.handler<NotifyHandler>(handler);
  else return false;
  return true;
}

void Control::click() {
  // Runs the handler through the application's dispatch point under the control's name plus
  // ".OnClick", not directly.
  if (onClick) app().dispatch(name() + ".OnClick", onClick);
}

void Control::dblClick() {
  if (onDblClick) app().dispatch(name() + ".OnDblClick", onDblClick);
}

// Searches from the last added child, which lies on top, and recurses with the point moved into
// that child's coordinates; a point on no visible child returns this control.
Control* Control::controlAt(int x, int y) {
  for (auto it = children_.rbegin(); it != children_.rend(); ++it) {
    Control* c = *it;
    const Rect& b = c->bounds_;
    if (c->visible_ && x >= b.left && x < b.right && y >= b.top && y < b.bottom) return c->controlAt(x - c->left(), y - c->top());
  }
  return this;
}

// Reads the nested font object with its own reader, so an unknown key inside it throws with "
// font" added to the context; a missing key leaves the font as it was.
void readFont(PropertyReader& r, const std::string& key, Font& font) {
  const nlohmann::json* v = r.raw(key);
  if (!v) return;
  PropertyReader f(*v, r.what() + " font");
  f.get("name", font.name);
  f.get("size", font.size);
  f.getColor("color", font.color);
  if (const auto* s = f.raw("style")) {
    if (!s->is_array()) f.fail("style", "expected an array of \"bold\", \"italic\", \"underline\", \"strikeout\"");
    // A given style list replaces the old style entirely; an empty array clears it, and a
    // non-string entry fails as an unknown style.
    font.style = 0;
    for (const auto& e : *s) {
      std::string n = e.is_string() ? e.get<std::string>() : "";
      if (equalsIgnoreCase(n, "bold")) font.style |= fsBold;
      else if (equalsIgnoreCase(n, "italic")) font.style |= fsItalic;
      else if (equalsIgnoreCase(n, "underline")) font.style |= fsUnderline;
      else if (equalsIgnoreCase(n, "strikeout")) font.style |= fsStrikeOut;
      else f.fail("style", "unknown style " + e.dump());
    }
  }
  f.finish();
}

// ---- Label

Label::Label(std::string name, Form* owner) : Control(std::move(name), owner) {}

bool Label::setCaption(const std::string& c) { return change(caption_, c); }
bool Label::setFont(const Font& f) { return change(font_, f); }
bool Label::setFontName(const std::string& n) { Font f = font_; f.name = n; return setFont(f); }
bool Label::setFontSize(int points) { Font f = font_; f.size = points; return setFont(f); }
bool Label::setFontStyle(FontStyle s) { Font f = font_; f.style = s; return setFont(f); }
bool Label::setFontColor(Argb c) { Font f = font_; f.color = c; return setFont(f); }
bool Label::setAlignment(HAlign a) { return change(alignment_, a); }
bool Label::setLayout(VAlign v) { return change(layout_, v); }
bool Label::setWordWrap(bool w) { return change(wordWrap_, w); }
bool Label::setTransparent(bool t) { return change(transparent_, t); }

void Label::applyDesign(PropertyReader& r) {
  Control::applyDesign(r);
  std::string c;
  if (r.get("caption", c)) setCaption(c);
  // The font is set every time, but setFont writes only when readFont changed something.
  Font f = font_;
  readFont(r, "font", f);
  setFont(f);
  HAlign a = alignment_;
  if (r.getEnum<HAlign>("alignment", a, {{"left", HAlign::Left}, {"center", HAlign::Center}, {"right", HAlign::Right}}))
    setAlignment(a);
  VAlign v = layout_;
  if (r.getEnum<VAlign>("layout", v, {{"top", VAlign::Top}, {"center", VAlign::Center}, {"bottom", VAlign::Bottom}}))
    setLayout(v);
  // One flag serves the three keys; each setter runs only when its key is present.
  bool b = false;
  if (r.get("wordWrap", b)) setWordWrap(b);
  if (r.get("transparent", b)) setTransparent(b);
  if (r.get("shrinkToFit", b)) setShrinkToFit(b);
}

bool Label::setShrinkToFit(bool on) { return change(shrinkToFit_, on); }

// ---- Panel

Panel::Panel(std::string name, Form* owner) : Control(std::move(name), owner) {}
bool Panel::setCaption(const std::string& c) { return change(caption_, c); }
bool Panel::setFont(const Font& f) { return change(font_, f); }

void Panel::applyDesign(PropertyReader& r) {
  Control::applyDesign(r);
  std::string c;
  if (r.get("caption", c)) setCaption(c);
  Font f = font_;
  readFont(r, "font", f);
  setFont(f);
}

// ---- Memo

Memo::Memo(std::string name, Form* owner) : Control(std::move(name), owner) { setColor(clWhite); }

void Memo::setLines(std::vector<std::string> lines) {
  if (lines == lines_) return;
  lines_ = std::move(lines);
  changed();
}
// Always counts as a change, even for an empty or repeated line.
void Memo::addLine(const std::string& line) {
  lines_.push_back(line);
  changed();
}
void Memo::clear() {
  if (lines_.empty()) return;
  lines_.clear();
  changed();
}
bool Memo::setFont(const Font& f) { return change(font_, f); }

void Memo::applyDesign(PropertyReader& r) {
  Control::applyDesign(r);
  std::vector<std::string> l;
  if (r.getLines("lines", l)) setLines(l);
  bool follow = false;
  if (r.get("followEnd", follow)) setFollowEnd(follow);
  bool see = false;
  if (r.get("transparent", see)) setTransparent(see);
  Font f = font_;
  readFont(r, "font", f);
  setFont(f);
}

// ---- Image

Image::Image(std::string name, Form* owner) : Control(std::move(name), owner) {}

void Image::setPicture(const Bitmap32& b) {
  picture_ = b;
  changed();
}
bool Image::setStretch(bool v) { return change(stretch_, v); }
bool Image::setCenter(bool v) { return change(center_, v); }
bool Image::setProportional(bool v) { return change(proportional_, v); }

// A picture with no pixels gives an empty rectangle; otherwise the drawn size is natural,
// stretched, or scaled by the smaller of the two ratios.
Rect Image::pictureRect() const {
  int pw = picture_.width(), ph = picture_.height();
  int w = width(), h = height();
  if (pw <= 0 || ph <= 0) return Rect{};
  int dw = pw, dh = ph;
  if (stretch_) {
    dw = w;
    dh = h;
    if (proportional_) {
      // Example: a 200x100 picture in a 100x100 control scales by min(0.5, 1.0) = 0.5 to 100x50,
      // and centring places it at (0,25).
      double s = std::min(static_cast<double>(w) / pw, static_cast<double>(h) / ph);
      dw = static_cast<int>(std::lround(pw * s));
      dh = static_cast<int>(std::lround(ph * s));
    }
  } else if (proportional_ && (pw > w || ph > h)) {  // only ever shrinks
    double s = std::min(static_cast<double>(w) / pw, static_cast<double>(h) / ph);
    dw = static_cast<int>(std::lround(pw * s));
    dh = static_cast<int>(std::lround(ph * s));
  }
  // Proportional stretching centres even without center, since one side of the picture may then be
  // shorter than the control.
  bool centred = center_ || (proportional_ && stretch_);
  int x = centred ? (w - dw) / 2 : 0;
  int y = centred ? (h - dh) / 2 : 0;
  return Rect::xywh(x, y, dw, dh);
}

void Image::applyDesign(PropertyReader& r) {
  Control::applyDesign(r);
  bool b = false;
  if (r.get("stretch", b)) setStretch(b);
  if (r.get("center", b)) setCenter(b);
  if (r.get("proportional", b)) setProportional(b);
  std::string file;
  // The file must be among the design files and decode as a picture; either failure throws with
  // the property named.
  if (r.get("picture", file)) {
    std::string_view bytes = designFile(file);
    if (bytes.empty()) r.fail("picture", "no file forms/" + file + " in the program");
    Bitmap32 pic;
    if (!pic.loadFromBytes(std::vector<uint8_t>(bytes.begin(), bytes.end())))
      r.fail("picture", "forms/" + file + " is not a picture");
    picture_ = std::move(pic);
  }
  r.getEnum<DrawMode>("drawMode", picture_.drawMode, {{"opaque", DrawMode::Opaque}, {"blend", DrawMode::Blend}});
  int alpha = picture_.masterAlpha;
  if (r.get("masterAlpha", alpha)) {
    // Checked before narrowing to uint8_t so that, say, 300 fails instead of wrapping.
    if (alpha < 0 || alpha > 255) r.fail("masterAlpha", "expected 0-255");
    picture_.masterAlpha = static_cast<uint8_t>(alpha);
  }
  r.getEnum<Resampler>("resampler", picture_.resampler,
                       {{"nearest", Resampler::Nearest}, {"smooth", Resampler::Smooth}});
  // Always counts as a change, since the picture fields above are written directly rather than
  // through change().
  changed();
}

// ---- PaintBox

PaintBox::PaintBox(std::string name, Form* owner) : Control(std::move(name), owner) {}

bool PaintBox::bindEvent(const std::string& event, Form& form, const std::string& handler) {
  if (event == "OnPaint") {
    onPaint = form.handler<PaintHandler>(handler);
    return true;
  }
  return Control::bindEvent(event, form, handler);
}

}  // namespace th
