/*
 * Converts the 1024 x 768 design layout into pixels and points of the real panel: fractions of a
 * side, scaled reference rectangles, font sizes from the panel height, the photograph box and the
 * places of pick-list slots. Every whole-number result passes through roundEven, which forces
 * round-to-nearest-even for one call and then puts back the caller's rounding mode. The per-list
 * table is indexed by the PickList value, so its four rows must keep the enum's order.
 */
#include "punch/paint/ScreenLayout.h"

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <stdexcept>

namespace punch {

int roundEven(long double v) {
  // The default rounding mode is to nearest, ties to even; say so rather than trust the caller's.
  const int saved = std::fegetround();
  // The environment is changed only when the caller's mode differs, and the same test restores it
  // below, so callers running another mode keep it.
  if (saved != FE_TONEAREST) std::fesetround(FE_TONEAREST);
  // nearbyintl follows the current mode without raising inexact, so here 12.5 gives 12 and 13.5
  // gives 14.
  const long double r = std::nearbyintl(v);
  if (saved != FE_TONEAREST) std::fesetround(saved);
  return static_cast<int>(r);
}

int frac(long double f, int n) { return roundEven(static_cast<long double>(n) * f); }

int fromEnd(long double f, int n) { return n - frac(f, n); }

th::Rect refRect(const th::Rect& r, int W, int H) {
  const double sx = static_cast<double>(W) / kDesignWidth;
  const double sy = static_cast<double>(H) / kDesignHeight;
  // Example: a 1280-wide panel gives sx = 1.25, so a reference left edge of 180 becomes 225
  // wherever it appears.
  return th::Rect{roundEven(r.left * sx), roundEven(r.top * sy), roundEven(r.right * sx), roundEven(r.bottom * sy)};
}

int scaleFont(int k, int panelHeight) {
  struct Rule {
    int divisor, minimum;
  };
  static constexpr Rule rules[10] = {{64, 3}, {56, 3}, {44, 3}, {36, 3}, {28, 4},
                                     {24, 4}, {20, 4}, {0, 0},  {6, 8},  {4, 8}};
  // Rule 7 has divisor 0 and is refused like any index outside 0..9, which is why the painter has
  // no ScaleFont7.
  if (k < 0 || k > 9 || rules[k].divisor == 0) throw std::out_of_range("no font rule " + std::to_string(k));
  const long double q = static_cast<long double>(panelHeight) / rules[k].divisor;
  // Example: a 768-high panel under rule 0 gives 768 / 64 = 12; a 150-high panel gives 2.34, below
  // the minimum 3, so 3.
  return q >= rules[k].minimum ? roundEven(q) : rules[k].minimum;
}

int listFont(int panelHeight, int minimum) {
  // Example: H = 768 gives 16; H = 100 gives 2, raised to the list's minimum.
  return std::max(minimum, roundEven(static_cast<long double>(panelHeight) / 48));
}

th::Rect photoBox(int W, int H) {
  const double a = static_cast<double>(W) / H;
  const double d = static_cast<double>(kDesignWidth) / kDesignHeight;
  double bw = 260, bh = 292;
  // On screen the box measures bw x sx by bh x sy, whose ratio is (bw / bh) x (a / d). A panel no
  // wider than the design shrinks bh by a / d, and a wider one shrinks bw by d / a, so 260 : 292
  // survives. Example: 1280 x 1024 gives bh = trunc(292 x 0.9375) = 273.
  if (d >= a)
    bh = std::min(292.0, std::trunc(292 * a / d));
  else
    bw = std::min(260.0, std::trunc(260 * d / a));
  return th::Rect{static_cast<int>(std::trunc(165 - bw / 2)), static_cast<int>(std::trunc(415 - bh / 2)),
                  static_cast<int>(std::trunc(165 + bw / 2)), static_cast<int>(std::trunc(415 + bh / 2))};
}

namespace {
struct ListRule {
  long double firstTop;
  int break1, break2;
  int fontMinimum;
};
const ListRule& rule(PickList list) {
  static constexpr ListRule rules[] = {
      {0.155L, 18, 36, 3},  // activities
      {0.27L, 15, 30, 4},   // locations
      {0.385L, 12, 24, 3},  // equipment
      {0.27L, 18, 36, 3},   // checklists
  };
  // No bounds check: list must be one of the four enumerators.
  return rules[static_cast<int>(list)];
}
}  // namespace

int slotColumnBreak(PickList list, int column) { return column == 1 ? rule(list).break1 : rule(list).break2; }
int slotFirstTop(PickList list, int H) { return frac(rule(list).firstTop, H); }
int listFontMinimum(PickList list) { return rule(list).fontMinimum; }

SlotPlace slotPlace(PickList list, int slot, int W, int H) {
  const ListRule& r = rule(list);
  static constexpr long double columns[] = {0.065L, 0.33L, 0.66L};
  int column = 0, first = 1;
  // Example, Locations (breaks 15 and 30) with H = 768: slot 20 falls in column 1 with first slot
  // 16. Its top is 207 + 4 x 27 = 315, since Round(0.27 x 768) = 207 and Round(0.035 x 768) = 27.
  if (slot > r.break2) {
    column = 2;
    first = r.break2 + 1;
  } else if (slot > r.break1) {
    column = 1;
    first = r.break1 + 1;
  }
  SlotPlace p;
  p.numberLeft = frac(columns[column], W);
  // The 0.045 W offset is rounded separately and added, so the gap between the N and T labels is
  // the same whole number in every column.
  p.textLeft = p.numberLeft + frac(0.045L, W);
  p.top = frac(r.firstTop, H) + (slot - first) * frac(0.035L, H);
  return p;
}

}  // namespace punch
