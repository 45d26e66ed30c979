// TMap: the map painted into its buffer (house boxes with their average panels, paths with their
// bars, worker ticks and average ticks) and the labels of the path under the cursor.
#include <cmath>

#include "platform/ui/Render.h"
#include "supervisor/Map.h"

namespace {

// Plain 8-point Arial Narrow in the given colour, used for every house text.
th::Font textFont(th::Argb colour) { return th::Font{.name = "Arial Narrow", .size = 8, .style = 0, .color = colour}; }

// Two nested rectangles: the frame colour, then the fill shrunk by one.
void box(th::Bitmap32& b, int l, int t, int r, int bottom, th::Argb fore, th::Argb back) {
  b.fillRect(th::Rect{l, t, r, bottom}, fore);
  // The fill is inset by one pixel on each side, which leaves a one-pixel frame.
  b.fillRect(th::Rect{l + 1, t + 1, r - 1, bottom - 1}, back);
}

// Scales a value to pixels: 1.5 hours of a 3-hour maximum over a 100-pixel span gives 50. The
// caller must keep maximum from being 0.
int scaled(double value, double maximum, int span) { return static_cast<int>(std::lround(value / maximum * span)); }

constexpr th::Rect kBuffer{0, 0, 1024, 560};  // the map's own pixels

}  // namespace

void TMap::MapPaint(th::Bitmap32& canvas) {
  // Nothing is drawn unless FPainting is set. Before the first repaintMap the buffer is empty and
  // the map area shows black.
  if (!FPainting) return;
  if (FBuffer.empty())
    canvas.fillRect(kBuffer, th::clBlack);  // not drawn yet
  else
    canvas.draw(0, 0, FBuffer);
}

void TMap::repaintMap() {
  if (!FPainting) return;
  // The 1024 by 560 buffer is sized once and cleared on each repaint. Elements are painted in slot
  // order, so later ones cover earlier ones. Invalidating PaintBox1 brings MapPaint to copy the
  // buffer.
  if (FBuffer.empty()) FBuffer.setSize(kBuffer.width(), kBuffer.height());
  FBuffer.clear(th::clBlack);
  for (int i = 0; i <= mapslot::LastElement; ++i) paintElement(FBuffer, MapElements[static_cast<size_t>(i)]);
  PaintBox1.invalidate();
}

void TMap::showPathInfo(const TMapElement& e) {
  // The path's back colour also recolours the cxStyle5 grid style, and the punch grid is
  // invalidated to show it.
  PathCaption.setCaption(e.Caption);
  PathCaption.setColor(e.BackColour);
  PathVariety.setCaption(e.VarietyName);
  PathVariety.setColor(e.BackColour);
  for (const char* name : {"cxStyle5"})
    if (auto* s = dynamic_cast<th::GridStyle*>(findComponent(name))) s->color = e.BackColour;
  Punches.invalidate();
  PathArea.setCaption(mapNumber(e.Area, 2) + " m2");
  // Seven plant categories, each with its count and, when the path has an area, the count per
  // square metre; for example, 1200 plants on 40 m2 gives 30 per m2.
  for (int k = 0; k < 7; ++k) {
    const double plants = e.Plants[static_cast<size_t>(k)];
    // A path without a path row has no area: no density then.
    const std::string density = e.Area != 0 ? mapNumber(plants / e.Area, 2) + " / m2" : "";
    CategoryValues[static_cast<size_t>(k)]->setCaption(mapNumber(plants, 0) + " plants  " + density);
  }
}

void TMap::paintElement(th::Bitmap32& b, const TMapElement& e) {
  // Only houses and paths are painted; other slots, such as the averages and maxima, hold data
  // only.
  switch (e.Kind) {
    case mkHouseRight:
    case mkHouseLeft: return paintHouseBox(b, e);
    case mkPath: return paintPath(b, e);
    default: return;
  }
}

double TMap::varietyAverage(int base, int variety) const {
  // Reads Hours from the slot base + variety; a variety outside 0 to Varieties - 1 gives 0.
  return variety >= 0 && variety < mapslot::Varieties ? MapElements[static_cast<size_t>(base + variety)].Hours : 0.0;
}

void TMap::paintHouseBox(th::Bitmap32& b, const TMapElement& e) {
  auto minutes = [](double hours) { return mapNumber(hours * 60, 0); };
  box(b, e.Left, e.Top, e.Right, e.Bottom, e.ForeColour, e.BackColour);
  const bool right = e.Kind == mkHouseRight;
  // A right house writes its variety at the top left; a left house right-aligns it, starting
  // textWidth plus 8 pixels left of the right edge.
  if (right) {
    th::textOut(b, e.Left + 4, e.Top + 4, e.VarietyName, textFont(th::clWhite));
  } else {
    const th::Font f = textFont(th::clWhite);
    th::textRect(b, th::Rect{e.Left + 4, e.Top + 4, e.Right - 4, e.Bottom - 4},
                 e.Right - 8 - th::textWidth(e.VarietyName, f), e.Top + 4, e.VarietyName, f, e.BackColour);
  }
  // Panel A (the greenhouse average) next to the box, panel B (the map average) beyond it.
  const int a = right ? e.Right + 1 : e.Left - 160;
  const int bx = right ? e.Right + 161 : e.Left - 320;
  // The texts stand 4 pixels into panels A and B on the right, 5 pixels in on the left.
  const int aText = right ? e.Right + 5 : e.Left - 155, bText = right ? e.Right + 165 : e.Left - 315;
  box(b, a, e.Top, a + 159, e.Bottom, e.ForeColour, e.BackColour);
  th::textOut(b, aText, e.Top + 4,
              "GH+Variety AVG: " + minutes(varietyAverage(mapslot::GreenhouseAverage, e.Variety)) + " minutes",
              textFont(th::clYellow));
  box(b, bx, e.Top, bx + 159, e.Bottom, e.ForeColour, e.BackColour);
  th::textOut(b, bText, e.Top + 4,
              "Map+Variety AVG: " + minutes(varietyAverage(mapslot::MapAverage, e.Variety)) + " minutes",
              textFont(Orange));
}

void TMap::paintPath(th::Bitmap32& b, const TMapElement& e) {
  const double greenhouseMax = MapElements[mapslot::GreenhouseMax].Hours;
  const double mapMax = MapElements[mapslot::MapMax].Hours;
  const bool selected = e.Selected != 0;
  // Label mode 2 writes the path number with three digits under the path: white when selected,
  // silver otherwise.
  if (e.LabelMode == 2) {
    char number[8];
    std::snprintf(number, sizeof number, "%03d", e.Path);
    th::Font f{.name = "Arial", .size = 8, .style = 0, .color = selected ? th::clWhite : th::clSilver};
    th::textOut(b, e.Left - 2, e.Bottom + 24, number, f, th::clBlack, true);
  }
  if (!selected) {
    box(b, e.Left, e.Top, e.Right, e.Bottom, e.ForeColour, e.BackColour);
  } else {
    // The selected path refreshes the path labels while it paints. Its white frame reaches 8
    // pixels above the top as a marker.
    showPathInfo(e);
    b.fillRect(th::Rect{e.Left - 1, e.Top - 8, e.Right + 1, e.Bottom + 1}, th::clWhite);
    b.fillRect(th::Rect{e.Left + 1, e.Top + 1, e.Right - 1, e.Bottom - 1}, e.BackColour);
  }
  // The bar grows up from the bottom over the inner height, scaled against the greenhouse maximum;
  // with no maximum no bar is drawn.
  const int span = e.Bottom - e.Top - 2;
  if (greenhouseMax != 0) {
    const int h = scaled(e.Hours, greenhouseMax, span);
    GradientFillRect(b, th::Rect{e.Left + 1, e.Bottom - 1 - h, e.Right - 1, e.Bottom - 1}, th::clNavy, SkyBlue, 1, 32);
  }
  // One white tick per worker, 10, 13, 16 and so on up to 25 pixels below the top; more than six
  // workers still show six.
  for (int k = 1; k <= 6; ++k) {
    const int t = 10 + 3 * (k - 1);
    if (e.Workers >= k) b.fillRect(th::Rect{e.Left + 1, e.Top + t, e.Right - 1, e.Top + t + 1}, th::clWhite);
  }
  // Variety 0 draws no average ticks. The yellow tick is the greenhouse average against
  // greenhouseMax and the orange one the map average against mapMax; each needs both values
  // nonzero. With label mode 2 the ticks reach further left.
  if (e.Variety > 0 && e.Variety < mapslot::Varieties) {
    const double gh = varietyAverage(mapslot::GreenhouseAverage, e.Variety);
    if (gh != 0 && greenhouseMax != 0) {
      const int y = e.Bottom - 1 - scaled(gh, greenhouseMax, span);
      b.fillRect(th::Rect{e.LabelMode == 2 ? e.Left - 8 : e.Left - 4, y, e.Right + 4, y + 1}, th::clYellow);
    }
    const double all = varietyAverage(mapslot::MapAverage, e.Variety);
    if (all != 0 && mapMax != 0) {
      const int y = e.Bottom - 1 - scaled(all, mapMax, span);
      b.fillRect(th::Rect{e.LabelMode == 2 ? e.Left - 4 : e.Left - 2, y, e.Right + 4, y + 1}, Orange);
    }
  }
}
