#pragma once
// The punch screen is laid out once, for 1024 x 768 units, and fitted to its panel on every paint:
// boxes by the panel's scale factors, labels by fractions of the panel, fonts by divisors of its
// height. Every conversion to whole pixels or points rounds halves to the even neighbour.
#include <vector>

#include "platform/ui/Bitmap32.h"

namespace punch {

constexpr int kDesignWidth = 1024;
constexpr int kDesignHeight = 768;

// Nearest whole number, halves to even (12.5 -> 12, 13.5 -> 14).
int roundEven(long double v);
// Round(n x f): a fraction of a panel side, in extended precision.
int frac(long double f, int n);
// A distance from the far edge: n - Round(n x f) (labels anchored to the bottom or the right).
int fromEnd(long double f, int n);

// A rectangle of the reference layout (left, top, right, bottom) in pixels of a W x H panel; each
// coordinate is scaled and rounded on its own, so shared reference edges stay shared.
th::Rect refRect(const th::Rect& reference, int W, int H);

// The punch screen's font rules (ScaleFont0 ... ScaleFont9 without 7): the panel height over the
// rule's divisor, rounded, or the rule's minimum when the quotient is below it. k outside the table
// throws std::out_of_range.
int scaleFont(int k, int panelHeight);
// The pick-list font: Round(H / 48), at least `minimum` (3 or 4 by list).
int listFont(int panelHeight, int minimum);

// The thank-you photograph box in reference units: 260 : 292 on screen whatever the panel's shape,
// centred on (165, 415).
th::Rect photoBox(int W, int H);

// The numbered pick lists: where slot n (1-based) of each list stands.
enum class PickList { Activities, Locations, Equipment, Checklists };
struct SlotPlace {
  int numberLeft = 0;  // the N label
  int textLeft = 0;    // the T label: numberLeft + Round(0.045 W)
  int top = 0;
};
SlotPlace slotPlace(PickList list, int slot, int W, int H);
// Three columns at Round(0.065 W), Round(0.33 W), Round(0.66 W); the third takes every slot after
// the second break.
int slotColumnBreak(PickList list, int column);  // slot after which column 1 or 2 ends
int slotFirstTop(PickList list, int H);
int listFontMinimum(PickList list);

}  // namespace punch
