// Mode Location: the worker types the three-digit path from the list the activity step prepared.
// Mode Partial: one key 1 to 4, the quarters of the path the work covered.
#include "platform/db/Sql.h"
#include "platform/sys/Text.h"
#include "punch/Dialog.h"
#include "punch/Employee.h"
#include "punch/paint/PaintSupport.h"

using namespace punch::dialog;
using punch::paint::fieldInt;
using punch::paint::fieldText;

void TEmployee::sectionLocation(uint16_t& key, th::ShiftState shift) {
  TTHMain& h = *THMain;
  if (ignoredKey(key)) return;
  if (isCancelKey(key)) {
    if (th::text::trim(entry.pathDigits).empty()) {
      h.LogEventQuiet("[KEY] Backspace");
      h.LogEventQuiet("[LOC] << " + modeCaption(mode()));
      for (th::Label* l : {&Location, &LocationDescription, &LocationText}) clearAndHide(*l);
      for (th::Label* l : {&ActivityDescription, &ActivityNumber, &ActivityText}) clear(*l);
      entry.forgetPath();
      entry.forgetActivity();
      setMode(mode::Activity);
      ClockMode.invalidate();
      h.LogEventQuiet("[LOC] >>> " + modeCaption(mode()));
      DrawActivityElements();
    } else {
      for (th::Label* l : {&Location, &LocationDescription, &Bin}) clear(*l);
      entry.forgetPath();
      entry.forgetBin();
    }
    return;
  }
  if (const int d = typedDigit(key, shift); d >= 0) appendDigit(entry.pathDigits, Location, d, 3);

  const std::string location = th::text::trim(entry.pathDigits);
  if (location.size() != 3) return;
  th::db::Query& paths = LocationPaths;
  const bool found = paths.active() && th::sql::isDigits(location) && paths.locate({"PATH"}, {std::stoll(location)});
  if (!found) {
    h.LogEventQuiet("[LOC] Location Not Found [" + location + "]");
    PlayBadTone();
    LocationDescription.setCaption(h.txt(Txt::LocationNotFound));
    LocationDescription.invalidate();
    return;
  }
  enterPath(location);
  std::string label = fieldText(paths, "PATHLABEL");
  if (label.empty()) label = "Path " + location;
  entry.pathName = label;
  LocationDescription.setCaption(label);
  showLabel(LocationDescription);
  h.LogEventQuiet("[LOC] Location Found: " + location + " / " + label);
  PlayGoodTone();

  th::db::Query& activity = activityRow();
  th::db::Query& rules = LocationRules;
  const auto asks = [&](const char* column) { return fieldInt(activity, column, 0) == 1; };
  const auto eitherAsks = [&](const char* column) { return asks(column) || fieldInt(rules, column, 0) == 1; };
  // The next entry's label shows before the mode changes, as the step leads on.
  const auto enter = [&](th::Label& entry, punch::Mode next) {
    h.LogEventQuiet("[LOC] <<< " + modeCaption(mode()));
    showLabel(entry);
    setMode(next);
    ClockMode.invalidate();
    h.LogEventQuiet("[LOC] >>> " + modeCaption(mode()));
  };
  if (asks("QUERYPARTIAL")) {
    enter(Partial, mode::Partial);
    DrawPartialElements();
  } else if (asks("QUERYQUANTITY")) {
    enter(Quantity, mode::Quantity);
    DrawQuantityElements();
  } else if (eitherAsks("QUERYBIN") || fieldInt(activity, "QUALITY_ROLE", 0) == 3) {
    setMode("[LOC] ", mode::Bin);
    DrawBinElements();
  } else if (eitherAsks("QUERYSKU")) {
    setMode("[LOC] ", mode::SKU);
    DrawSKUElements();
  } else {
    ProcessPunch();
  }
}

namespace {
const char* quarterText(char digit) {
  switch (digit) {
    case '1': return "One-Quarter Path";
    case '2': return "Half Path";
    case '3': return "Three-Quarter Path";
    case '4': return "Full Path";
    default: return "";
  }
}
}  // namespace

void TEmployee::sectionPartial(uint16_t& key, th::ShiftState shift) {
  TTHMain& h = *THMain;
  if (ignoredKey(key)) return;
  if (isCancelKey(key)) {
    entry.part = 0;
    if (entry.partDigits.empty()) {
      clearAndHide(Partial);
      clearAndHide(PartialDescription);
      if (fieldInt(activityRow(), "QUERYLOCATION", 0) == 0) {
        // Back to the activity with its number still entered: the next key looks it up again.
        for (const punch::Mode m : {mode::Transition, mode::Activity}) {
          setMode(m);
          h.LogEventQuiet(modeCaption(mode()));
        }
        ClockMode.invalidate();
        DrawActivityElements();
      } else {
        backToLocation("[PRT] ");
      }
    } else {
      entry.partDigits.clear();
      clear(Partial);
    }
    return;
  }
  if (const int d = typedDigit(key, shift); d >= 1 && d <= 4) appendDigit(entry.partDigits, Partial, d, 3);

  const std::string part = th::text::trim(entry.partDigits);
  if (part.size() != 1) {
    PlayBadTone();
    return;
  }
  entry.part = part[0] - '0';
  PartialDescription.setCaption(quarterText(part[0]));
  showLabel(PartialDescription);
  PlayGoodTone();
  if (fieldInt(activityRow(), "QUERYQUANTITY", 0) == 1) {
    // The quantity is typed where the part of the path stood: the quantity's label shows instead,
    // so the digits typed are seen (the part stays in its caption for the punch).
    hideLabel(PartialDescription);
    hideLabel(Partial);
    passTransition(*this, Quantity, mode::Quantity);
    BackImage.invalidate();
    // The quantity screen is painted here too, as from the activity and location steps.
    DrawQuantityElements();
  } else {
    ProcessPunch();
  }
}
