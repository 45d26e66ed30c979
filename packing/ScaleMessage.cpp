/*
 * Reads a scale's fixed-layout message into its unit, motion flag and weight text, and recovers a
 * message from the tail of a noisy frame. It also converts between decimal text and numbers
 * without the locale. shownNumber and groupedNumber both round through fixedDigits, so a compared
 * value matches its label.
 */
#include "packing/ScaleMessage.h"

#include <charconv>
#include <cmath>
#include <stdexcept>

#include "platform/sys/Text.h"

namespace packing {

ScaleMessage parseScaleMessage(const std::string& text) {
  ScaleMessage m;
  const size_t k = text.find('K');
  // One-based: a "K" at index 9 gives 10.
  m.kPosition = k == std::string::npos ? 0 : static_cast<int>(k) + 1;
  const std::string unit = text.size() >= 11 ? text.substr(9, 2) : "";
  m.valid = unit == "KG" || unit == "KN";
  if (!m.valid) return m;
  m.moving = text.size() >= 12 && text[11] == 'M';
  // A valid message has "K" at index 9, so k is at most 9 here; the first character is skipped,
  // e.g. k=9 takes characters 1 to 8.
  m.weightText = k >= 1 ? th::text::trim(text.substr(1, k - 1)) : "";
  m.negative = m.weightText.find('-') != std::string::npos;
  return m;
}

std::string messageAfterNoise(const std::string& text) {
  constexpr size_t kUnitAt = 9, kLongest = 14;
  // Tries each "K" from the second-last character back, only while the message from k-9 to the end
  // fits 14 characters: a 20-character text tries k=18 down to 15.
  for (size_t k = text.size() < 2 ? 0 : text.size() - 2; k >= kUnitAt && k + kLongest >= text.size() + kUnitAt; --k) {
    if (text[k] != 'K' || (text[k + 1] != 'G' && text[k + 1] != 'N')) continue;
    const std::string m = text.substr(k - kUnitAt);
    // Needs no earlier "K" in the candidate.
    if (m.size() <= kLongest && m.find('K') == kUnitAt) return m;
  }
  return "";
}

std::optional<double> parseDecimal(const std::string& text) {
  std::string t = th::text::trim(text);
  if (!t.empty() && t[0] == '+') t.erase(0, 1);
  if (t.empty()) return std::nullopt;
  double v = 0;
  auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  // Trailing characters ("5.5x", "1.2.3") and infinities are rejected.
  if (ec != std::errc() || end != t.data() + t.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

namespace {
// The digits of |v| with the given decimals; "0" for a number too long to show.
std::string fixedDigits(double v, int decimals) {
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::fixed, decimals);
  return ec == std::errc() ? std::string(buf, end) : "0";
}
}  // namespace

double shownNumber(double v, int decimals) {
  const double shown = parseDecimal(fixedDigits(v, decimals)).value_or(0.0);
  return v < 0 ? -shown : shown;
}

std::string groupedNumber(double v, int decimals) {
  std::string s = fixedDigits(v, decimals);
  size_t point = s.find('.');
  if (point == std::string::npos) point = s.size();
  std::string grouped;
  for (size_t i = 0; i < point; ++i) {
    // For "1234567" (point 7), commas go before indices 1 and 4: "1,234,567".
    if (i > 0 && (point - i) % 3 == 0) grouped += ',';
    grouped += s[i];
  }
  s = grouped + s.substr(point);
  // A value that rounds to zero shows no sign.
  const bool negative = v < 0 && s.find_first_not_of("0.,") != std::string::npos;
  return negative ? "-" + s : s;
}

std::string shortestDecimal(double v) {
  if (!std::isfinite(v)) throw std::invalid_argument("not a number");
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
  if (ec != std::errc()) throw std::invalid_argument("number too long");
  return std::string(buf, end);
}

}  // namespace packing
