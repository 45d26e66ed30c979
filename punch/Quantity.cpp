// Mode Quantity: three digits (5 pieces are typed 0, 0, 5), shown with the activity's unit; the last
// step before the punch.
#include "platform/sys/Text.h"
#include "punch/Dialog.h"
#include "punch/Employee.h"
#include "punch/paint/PaintSupport.h"

using namespace punch::dialog;
using punch::paint::fieldInt;
using punch::paint::fieldText;

// The cancel key works in two stages. When digits are typed, it clears them and stays here. When
// none are typed, it leaves the mode: to the part of the path if the activity row's QUERYPARTIAL
// is 1, otherwise to the location if QUERYLOCATION is 1, otherwise to the activity list.
// QUERYPARTIAL is tested first.
void TEmployee::sectionQuantity(uint16_t& key, th::ShiftState shift) {
  TTHMain& h = *THMain;
  if (ignoredKey(key)) return;
  if (isCancelKey(key)) {
    entry.quantity = 0;
    if (!entry.quantityDigits.empty()) {
      entry.quantityDigits.clear();
      clear(Quantity);
      return;
    }
    clearAndHide(Quantity);
    clearAndHide(QuantityDescription);
    th::db::Query& activity = activityRow();
    if (fieldInt(activity, "QUERYPARTIAL", 0) == 1) {
      // The mode passes through Transition before Partial is set, and each change is logged.
      setMode(mode::Transition);
      h.LogEventQuiet(modeCaption(mode()));
      for (th::Label* l : {&Partial, &PartialDescription}) {
        clear(*l);
        showLabel(*l);
      }
      entry.part = 0;
      entry.partDigits.clear();
      setMode(mode::Partial);
      ClockMode.invalidate();
      h.LogEventQuiet(modeCaption(mode()));
    } else if (fieldInt(activity, "QUERYLOCATION", 0) == 1) {
      backToLocation("[QTY] ");
    } else {
      setMode(mode::Activity);
      ClockMode.invalidate();
      h.LogEventQuiet(modeCaption(mode()));
      DrawActivityElements();
    }
    return;
  }
  if (const int d = typedDigit(key, shift); d >= 0) appendDigit(entry.quantityDigits, Quantity, d, 3);

  const std::string quantity = th::text::trim(entry.quantityDigits);
  // Fewer than three digits, or a key that is not a digit, only waits for the next key.
  if (quantity.size() != 3) return;
  // For example, the digits 0, 0, 5 give "005", stored as 5; the caption shows "005" followed by
  // the activity's UNITS.
  entry.quantity = std::stoll(quantity);
  QuantityDescription.setCaption(quantity + " " + fieldText(activityRow(), "UNITS"));
  showLabel(QuantityDescription);
  PlayGoodTone();
  BackImage.invalidate();
  ProcessPunch();
}
