/*
 * Shared helpers of the keypad dialogue's entry steps: key filters, label edits that each end in a
 * repaint, parsing of configuration ranges and numbers, and the screen changes before a checklist
 * and between steps.
 */
#include "punch/Dialog.h"

#include "platform/db/Sql.h"
#include "platform/sys/Text.h"
#include "platform/ui/Application.h"
#include "platform/ui/Keys.h"
#include "punch/Employee.h"

namespace punch::dialog {

bool ignoredKey(uint16_t key) { return key == th::vk::Help || key == th::vk::Multiply || key == th::vk::Oem151; }

int typedDigit(uint16_t key, th::ShiftState shift) { return shift == 0 ? keypadDigit(key, shift) : -1; }

void appendDigit(std::string& digits, th::Label& l, int digit, std::size_t max) {
  // Trimmed, then cut to max: with max 3, "12" becomes "123", but "123" stays "123", so a digit
  // typed once the entry is full is dropped.
  digits = (th::text::trim(digits) + char('0' + digit)).substr(0, max);
  l.setCaption(digits);
  l.invalidate();
}

void clear(th::Label& l) {
  l.setCaption("");
  l.invalidate();
}

void clearAndHide(th::Label& l) {
  l.setCaption("");
  l.setVisible(false);
  l.invalidate();
}

void hideLabel(th::Label& l) {
  l.setVisible(false);
  l.invalidate();
}

void showLabel(th::Label& l) {
  l.setVisible(true);
  l.invalidate();
}

std::optional<Range> parseRange(const std::string& text) {
  const std::string t = th::text::trim(text);
  if (t.size() < 3) return std::nullopt;
  // Only the ends are read, so "101-140" gives 101 and 140; a three-character text such as "123"
  // gives the range 123 to 123.
  const std::string lo = t.substr(0, 3), hi = t.substr(t.size() - 3);
  if (!th::sql::isDigits(lo, 3) || !th::sql::isDigits(hi, 3)) return std::nullopt;
  return Range{std::stoll(lo), std::stoll(hi)};
}

// Nine digits keep the value at most 999,999,999, below the bound of a 32-bit signed integer.
bool configNumber(const std::string& text) { return text.size() <= 9 && th::sql::isDigits(text); }

void hideForChecklist(TEmployee& e) {
  for (th::Label* l : {&e.ChooseChecklist, &e.ChooseChecklistText, &e.ChooseChecklistDescription, &e.Bin, &e.BinText,
                       &e.BinDescription, &e.ActivityNumber, &e.ActivityText, &e.ActivityDescription, &e.Location,
                       &e.LocationText, &e.LocationDescription})
    hideLabel(*l);
  e.ClearLabels(1);
  th::app().processMessages();
}

void passTransition(TEmployee& e, th::Label& entry, Mode next) {
  TTHMain& h = *THMain;
  e.setMode(mode::Transition);
  h.LogEventQuiet(modeCaption(e.mode()));
  showLabel(entry);
  e.setMode(next);
  e.ClockMode.invalidate();
  h.LogEventQuiet(modeCaption(e.mode()));
  // The quantity step shows its own screen whichever step leads to it, so the worker never types
  // the quantity over the remains of the screen before.
  if (next == mode::Quantity) e.DrawQuantityElements();
}

}  // namespace punch::dialog
