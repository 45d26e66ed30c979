#pragma once
// The visible components of a form. Their state is their properties; every setter writes only when
// the value differs, says whether it did, and then marks the control for repainting. Children lie
// over their parent in design order and are clipped to it. Only platform/ui/qt draws them.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/ui/Bitmap32.h"
#include "platform/ui/Component.h"
#include "platform/ui/Design.h"

namespace th {

enum class Align { None, Top, Bottom, Left, Right, Client };
enum class HAlign { Left, Center, Right };
enum class VAlign { Top, Center, Bottom };

using FontStyle = uint8_t;
constexpr FontStyle fsBold = 1;
constexpr FontStyle fsItalic = 2;
constexpr FontStyle fsUnderline = 4;
constexpr FontStyle fsStrikeOut = 8;

struct Font {
  std::string name = "Tahoma";
  int size = 8;  // points; drawn at 96 DPI
  FontStyle style = 0;
  Argb color = argb(0, 0, 0);
  bool operator==(const Font&) const = default;
};

// Standard colours by their system names.
constexpr Argb clBlack = argb(0, 0, 0), clWhite = argb(255, 255, 255), clRed = argb(255, 0, 0),
               clLime = argb(0, 255, 0), clBlue = argb(0, 0, 255), clYellow = argb(255, 255, 0),
               clGreen = argb(0, 128, 0), clNavy = argb(0, 0, 128), clMaroon = argb(128, 0, 0),
               clGray = argb(128, 128, 128), clSilver = argb(192, 192, 192), clBtnFace = argb(240, 240, 240);

class Control : public Component, public Bindable {
 public:
  Control(std::string name, Form* owner);
  ~Control() override;

  int left() const { return bounds_.left; }
  int top() const { return bounds_.top; }
  int width() const { return bounds_.width(); }
  int height() const { return bounds_.height(); }
  Rect bounds() const { return bounds_; }  // in the parent's client coordinates
  bool setLeft(int v);
  bool setTop(int v);
  bool setWidth(int v);
  bool setHeight(int v);
  bool setBounds(int left, int top, int width, int height);

  bool visible() const { return visible_; }
  virtual bool setVisible(bool v);
  // Visible, and every parent too.
  bool showing() const;

  Argb color() const { return color_; }
  bool setColor(Argb c);
  Align align() const { return align_; }
  bool setAlign(Align a);

  Control* parent() const { return parent_; }
  void setParent(Control* p);  // appended on top of p's children; nullptr detaches
  const std::vector<Control*>& children() const { return children_; }
  virtual bool acceptsChildren() const { return false; }
  // Bounds in the form's client coordinates.
  Rect formRect() const;
  Form* form() const;

  // Marks the control for repainting (the form's window repaints at its next chance).
  void invalidate();
  // Repaints the form's window now, before the handler goes on, without letting any message run:
  // for what must show during a long step that lets nothing else run (a search's progress).
  void repaint();
  // Number of writes that changed a property (for checks that a repaint left a control alone).
  uint64_t changes() const { return changes_; }

  // Keys given to this control when it is the form's active control.
  KeyHandler onKeyDown;
  virtual void keyDown(uint16_t& key, ShiftState shift);
  // A click (or double click) of the pointer on the control, through the dispatch point.
  NotifyHandler onClick, onDblClick;
  void click();
  void dblClick();
  // The front-most visible control under the point (this control's client coordinates), or this.
  Control* controlAt(int x, int y);

  // Design: left, top, width, height, visible, color, align, tag; subclasses add theirs.
  virtual void applyDesign(PropertyReader& r);
  bool bindEvent(const std::string& event, Form& form, const std::string& handler) override;

 protected:
  template <typename T>
  bool change(T& field, const T& value) {
    if (field == value) return false;
    field = value;
    changed();
    return true;
  }
  void changed();
  virtual void resized();  // lays out aligned children again
  // The least size the control allows; setBounds keeps to it.
  virtual void constrainSize(int& /*width*/, int& /*height*/) const {}

 private:
  Rect bounds_ = Rect::xywh(0, 0, 100, 20);
  bool visible_ = true;
  Argb color_ = clBtnFace;
  Align align_ = Align::None;
  Control* parent_ = nullptr;
  std::vector<Control*> children_;
  int alignedChildren_ = 0;  // a form of hundreds of placed labels lays out nothing at each change
  uint64_t changes_ = 0;
};

// Font design entry: {"name": "Tahoma", "size": 12, "style": ["bold"], "color": "clWhite"}.
void readFont(PropertyReader& r, const std::string& key, Font& font);

class Label : public Control {
 public:
  Label(std::string name, Form* owner);
  const char* kind() const override { return "Label"; }

  const std::string& caption() const { return caption_; }
  bool setCaption(const std::string& c);
  const Font& font() const { return font_; }
  bool setFont(const Font& f);
  bool setFontName(const std::string& n);
  bool setFontSize(int points);
  bool setFontStyle(FontStyle s);
  bool setFontColor(Argb c);
  HAlign alignment() const { return alignment_; }
  bool setAlignment(HAlign a);
  VAlign layout() const { return layout_; }
  bool setLayout(VAlign v);
  bool wordWrap() const { return wordWrap_; }
  bool setWordWrap(bool w);
  bool transparent() const { return transparent_; }
  bool setTransparent(bool t);
  // A caption too wide (or, wrapped, too tall) for the label is drawn in a smaller size that fits,
  // not cut; the font's own size stays as set.
  bool shrinkToFit() const { return shrinkToFit_; }
  bool setShrinkToFit(bool on);

  // "shrinkToFit": true; the rest as their setters.
  void applyDesign(PropertyReader& r) override;

 private:
  std::string caption_;
  Font font_;
  HAlign alignment_ = HAlign::Left;
  VAlign layout_ = VAlign::Top;
  bool wordWrap_ = false;
  bool transparent_ = false;
  bool shrinkToFit_ = false;
};

class Panel : public Control {
 public:
  Panel(std::string name, Form* owner);
  const char* kind() const override { return "Panel"; }
  bool acceptsChildren() const override { return true; }

  const std::string& caption() const { return caption_; }  // drawn centred
  bool setCaption(const std::string& c);
  const Font& font() const { return font_; }
  bool setFont(const Font& f);
  void applyDesign(PropertyReader& r) override;

 private:
  std::string caption_;
  Font font_;
};

class Memo : public Control {
 public:
  Memo(std::string name, Form* owner);
  const char* kind() const override { return "Memo"; }

  const std::vector<std::string>& lines() const { return lines_; }
  void setLines(std::vector<std::string> lines);
  void addLine(const std::string& line);
  void clear();
  const Font& font() const { return font_; }
  bool setFont(const Font& f);
  // A running log keeps its newest lines in view; other memos show their first lines.
  bool followEnd() const { return followEnd_; }
  bool setFollowEnd(bool on) { return change(followEnd_, on); }
  // A transparent memo shows what lies under it instead of its colour.
  bool transparent() const { return transparent_; }
  bool setTransparent(bool on) { return change(transparent_, on); }
  // "followEnd": true for a running log; "transparent": true.
  void applyDesign(PropertyReader& r) override;

 private:
  std::vector<std::string> lines_;
  Font font_;
  bool followEnd_ = false;
  bool transparent_ = false;
};

// Shows a picture: at its top-left, centred, or stretched to the control (proportional keeps the
// picture's shape, centred in the control), drawn with the picture's own mode, alpha and resampler.
class Image : public Control {
 public:
  Image(std::string name, Form* owner);
  const char* kind() const override { return "Image"; }

  const Bitmap32& picture() const { return picture_; }
  // The picture to change in place; call invalidate() after.
  Bitmap32& picture() { return picture_; }
  void setPicture(const Bitmap32& b);
  bool stretch() const { return stretch_; }
  bool setStretch(bool v);
  bool center() const { return center_; }
  bool setCenter(bool v);
  bool proportional() const { return proportional_; }
  bool setProportional(bool v);
  // Where the picture lands inside the control (control coordinates).
  Rect pictureRect() const;

  // "picture": a file of a registered design source ("pictures/GreenBG.png", DesignSource.h);
  // "drawMode": "opaque"|"blend", "masterAlpha": 0-255, "resampler": "nearest"|"smooth".
  void applyDesign(PropertyReader& r) override;

 private:
  Bitmap32 picture_;
  bool stretch_ = false, center_ = false, proportional_ = false;
};

// Custom painting: OnPaint draws into a canvas of the box's size that starts as what lies below it.
class PaintBox : public Control {
 public:
  PaintBox(std::string name, Form* owner);
  const char* kind() const override { return "PaintBox"; }
  PaintHandler onPaint;
  bool bindEvent(const std::string& event, Form& form, const std::string& handler) override;
};

}  // namespace th
