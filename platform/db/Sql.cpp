/*
 * Builds SQL literal text from values: quoted strings, integers, fixed-decimal numbers, digit-only
 * codes, integer lists, and quoted date, time and timestamp values. Text and number formatting
 * throw BadLiteral instead of producing a literal they cannot express.
 */
#include "platform/db/Sql.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace th::sql {

std::string integer(std::int64_t v) { return std::to_string(v); }

// Each quote is doubled, so O'Neil gives 'O''Neil'; any NUL character throws.
std::string text(std::string_view s) {
  std::string out;
  out.reserve(s.size() + 2);
  out += '\'';
  for (char c : s) {
    if (c == '\0') throw BadLiteral("SQL text literal contains a NUL character");
    if (c == '\'') out += '\'';
    out += c;
  }
  out += '\'';
  return out;
}

std::string number(double v, int decimals) {
  if (!std::isfinite(v)) throw BadLiteral("SQL number literal is not finite");
  // Infinities and NaN throw, as do decimals outside 0 to 15; 400 bytes holds any finite double in
  // fixed form with 15 decimals.
  if (decimals < 0 || decimals > 15) throw BadLiteral("SQL number literal: decimals out of range");
  char buf[400];
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
  if (r.ec != std::errc()) throw BadLiteral("SQL number literal too long");
  std::string out(buf, r.ptr);
  // A result made only of '-', '0' and '.' loses its sign: -0.001 with 2 decimals gives "-0.00",
  // then "0.00".
  if (out == "-0" || out.find_first_not_of("-0.") == std::string::npos) {
    if (!out.empty() && out[0] == '-') out.erase(0, 1);  // no "-0.00"
  }
  return out;
}

bool isDigits(std::string_view s, std::size_t length) {
  // A length of 0 accepts any non-empty run; otherwise the size must match exactly, and empty text
  // is false.
  if (s.empty() || (length && s.size() != length)) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

std::string digits(std::string_view s) {
  if (!isDigits(s)) throw BadLiteral("not a run of ASCII digits: \"" + std::string(s.substr(0, 40)) + "\"");
  return std::string(s);
}

// Splits on commas and trims spaces, tabs and line breaks from each piece. Empty pieces are
// skipped silently; a piece that is not digits with an optional leading '-', or that overflows
// int64, goes to rejected when given. "3, x,,-4" gives {3, -4} and rejects "x"; "+5" is rejected.
std::vector<std::int64_t> intList(std::string_view text, std::vector<std::string>* rejected) {
  std::vector<std::int64_t> out;
  size_t pos = 0;
  // Using <= gives the piece after a trailing comma a turn; pos then reaches size + 1 and the loop
  // ends.
  while (pos <= text.size()) {
    size_t comma = text.find(',', pos);
    if (comma == std::string_view::npos) comma = text.size();
    std::string_view e = text.substr(pos, comma - pos);
    while (!e.empty() && (e.front() == ' ' || e.front() == '\t' || e.front() == '\r' || e.front() == '\n'))
      e.remove_prefix(1);
    while (!e.empty() && (e.back() == ' ' || e.back() == '\t' || e.back() == '\r' || e.back() == '\n'))
      e.remove_suffix(1);
    if (!e.empty()) {
      std::string_view d = e;
      if (d.front() == '-') d.remove_prefix(1);
      std::int64_t v = 0;
      auto r = std::from_chars(e.data(), e.data() + e.size(), v);
      if (isDigits(d) && r.ec == std::errc() && r.ptr == e.data() + e.size())
        out.push_back(v);
      else if (rejected)
        rejected->emplace_back(e);
    }
    pos = comma + 1;
  }
  return out;
}

std::string list(const std::vector<std::int64_t>& values) {
  // An empty list gives the literal NULL rather than empty text; {1, 2} gives "1,2".
  if (values.empty()) return "NULL";
  std::string out;
  for (size_t i = 0; i < values.size(); ++i) {
    if (i) out += ',';
    out += std::to_string(values[i]);
  }
  return out;
}

namespace {
std::string fmt(const char* f, const LocalTime& t) {
  char buf[64];
  // All six fields are passed every time; a format that uses only the first three ignores the
  // rest.
  std::snprintf(buf, sizeof buf, f, t.year, t.month, t.day, t.hour, t.minute, t.second);
  return buf;
}
}  // namespace

std::string date(const LocalTime& t) { return fmt("'%04d-%02d-%02d'", t); }
std::string time(const LocalTime& t) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "'%02d:%02d:%02d'", t.hour, t.minute, t.second);
  return buf;
}
std::string timestamp(const LocalTime& t) { return fmt("'%04d-%02d-%02d %02d:%02d:%02d'", t); }
// SystemTime overloads convert to local time first, so the literal shows the local wall-clock
// time.
std::string date(SystemTime t) { return date(toLocal(t)); }
std::string time(SystemTime t) { return time(toLocal(t)); }
std::string timestamp(SystemTime t) { return timestamp(toLocal(t)); }

}  // namespace th::sql
