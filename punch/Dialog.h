#pragma once
// What the steps of the keypad dialogue (activity, location, part of a path, bin, SKU, quantity,
// checklist, password) share: the keys every step reads, and the small edits of the entry labels.
#include <cstdint>
#include <optional>
#include <string>

#include "platform/ui/Controls.h"
#include "punch/Mode.h"

class TEmployee;

namespace punch::dialog {

// The idle screen's hot keys (47, 106, 151): every entry step ignores them.
bool ignoredKey(uint16_t key);
// The digit of a keypad key typed with an empty shift state; -1 for any other key.
int typedDigit(uint16_t key, th::ShiftState shift);

// Digits kept in the entry: `digits` := the digits trimmed with the digit after them, cut to `max`
// characters; the label shows them, repainted.
void appendDigit(std::string& digits, th::Label& l, int digit, std::size_t max);
void clear(th::Label& l);         // caption '', repainted
void clearAndHide(th::Label& l);  // caption '', hidden, repainted
void hideLabel(th::Label& l);     // hidden, repainted
void showLabel(th::Label& l);     // visible, repainted

// A range text of the configuration ("101-140"): its first and last three characters, trimmed text,
// as numbers; nothing when either end is not three digits.
struct Range {
  int64_t lo = 0, hi = 0;
};
std::optional<Range> parseRange(const std::string& text);
// A number of the configuration as the database reads it into an INTEGER: 1 to 9 digits.
bool configNumber(const std::string& text);

// Before a checklist's questions: the entries of the other steps hidden, the list slots parked, and
// pending messages run.
void hideForChecklist(TEmployee& e);

// A step that leads on to Partial or Quantity passes through "MODE: Transition"; both captions are
// logged bare. `entry` (the next step's label) is made visible in between.
void passTransition(TEmployee& e, th::Label& entry, Mode next);

}  // namespace punch::dialog
