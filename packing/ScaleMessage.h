#pragma once
// What a scale sends: one message of up to 14 characters, the unit "KG" or "KN" at position 10
// (counted from 1), the weight text before the first "K", and an "M" after the unit while the pan is
// still moving.
#include <optional>
#include <string>

namespace packing {

struct ScaleMessage {
  bool valid = false;      // "KG" or "KN" at position 10
  int kPosition = 0;       // position of the first "K" (0: none), shown for an invalid message
  std::string weightText;  // as received, blanks trimmed
  bool moving = false;     // "KGM" or "KNM" at position 10
  bool negative = false;   // the weight text holds "-"
};

ScaleMessage parseScaleMessage(const std::string& text);

// The scale's message at the end of a framed text that is too long to be one (line noise ran into
// it): from its start, nine characters before its unit, to its end; "" when the text ends in none.
std::string messageAfterNoise(const std::string& text);

// The number a text holds when it is one whole decimal number ("5.500", "-0.010", "+6"); nullopt
// for anything else (blanks inside, two points, "1e3" is allowed as the system's conversion did).
std::optional<double> parseDecimal(const std::string& text);

// A number with "," between thousands and "." before the given decimals, whatever the locale.
std::string groupedNumber(double v, int decimals);
// The number groupedNumber shows: v rounded to the given decimals.
double shownNumber(double v, int decimals);
// The shortest decimal text of a number ("5000", "5000.5"), as the case row writes grams.
std::string shortestDecimal(double v);

}  // namespace packing
