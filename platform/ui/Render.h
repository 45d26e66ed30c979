#pragma once
// Drawing a form as its components say: children over their parent in design order, clipped to it;
// labels with their font (points at 96 DPI), colours, alignment, word wrap and transparency; images
// with their picture's draw mode; paint boxes through their OnPaint. The crash reporter's
// screenshot and the test fixture's snapshots come from here; windows show the same pixels.
#include <optional>
#include <string>

#include "platform/ui/Bitmap32.h"

namespace th {

class Form;
class Control;
struct Font;

// A bitmap of the form's client size.
Bitmap32 renderForm(const Form& form);
// Into an existing bitmap, resized to the form's client size.
void renderForm(const Form& form, Bitmap32& into);
// The form as the screen shows it: a translucent form (alpha blend on, below 255) over what the
// visible forms beneath it show, blended in our own pixels so that no compositor is needed and every
// display shows the same; any other form as renderForm draws it.
Bitmap32 renderScreen(const Form& form);
void renderScreen(const Form& form, Bitmap32& into);
// Whether renderScreen draws the form over those beneath it.
bool drawnOverOthers(const Form& form);
// The front form as the screen shows it, as PNG bytes; empty when no form is visible.
std::vector<uint8_t> screenshotPng();

// Text written on a bitmap as a canvas writes a clipped text: `clip` is filled with `brush`, then the
// text is drawn with its top-left corner at (x, y) in the font's colour, cut at the rectangle.
void textRect(Bitmap32& target, const Rect& clip, int x, int y, const std::string& text, const Font& font,
              Argb brush);
// Text written on a bitmap as a canvas's TextOut: its top-left corner at (x, y), on `brush` when given
// (else over what is there); `upwards` turns it 90 degrees so that it reads from bottom to top, the
// origin then being its bottom-left corner.
void textOut(Bitmap32& target, int x, int y, const std::string& text, const Font& font,
             std::optional<Argb> brush = std::nullopt, bool upwards = false);
// The width in pixels the text takes in the font.
int textWidth(const std::string& text, const Font& font);

}  // namespace th
