// DB2 scalar functions as SQLite user functions, on the embedded text forms of dates and times.
// A value DB2 would refuse (INTEGER('abc'), a date that is not one) fails the statement as DB2 does.
#include "platform/db/Db2Functions.h"

#include <sqlite3.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

#include "platform/db/DateText.h"
#include "platform/sys/Text.h"

namespace th::db {

namespace {

// Uses the byte count, so text containing NUL bytes is copied whole. A value without text gives
// "".
std::string textOf(sqlite3_value* v) {
  const unsigned char* t = sqlite3_value_text(v);
  return t ? std::string(reinterpret_cast<const char*>(t), static_cast<size_t>(sqlite3_value_bytes(v))) : "";
}

// The message is appended piece by piece rather than summed from a temporary: GCC 12 takes the move of
// a short temporary string for a copy past its buffer (-Warray-bounds, a false positive). A DB2
// function given a value it cannot take refuses the statement, as DB2 refuses it.
template <class... Pieces>
void fail(sqlite3_context* c, const Pieces&... pieces) {
  // SQLite keeps its own copy of the message, so the local string may go out of scope. The
  // MISMATCH code replaces the generic error code set by sqlite3_result_error.
  std::string m;
  (m.append(pieces), ...);
  sqlite3_result_error(c, m.c_str(), -1);
  sqlite3_result_error_code(c, SQLITE_MISMATCH);
}

void resultText(sqlite3_context* c, const std::string& s) {
  // SQLITE_TRANSIENT makes SQLite copy the bytes before the temporary string is destroyed.
  sqlite3_result_text(c, s.c_str(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
}

// The decimal value DB2 would hold: binary noise of a product such as 0.29*100 removed before
// truncation, so INTEGER(PAYROLL*100) cuts exactly to cents.
double exactish(double x) {
  // Snaps to the nearest integer only within a tolerance relative to the size of x. Example:
  // 0.29*100 = 28.999999999999996 lies within 1e-9*29 of 29, so truncation gives 29, not 28.
  double r = std::nearbyint(x);
  if (std::fabs(x - r) <= 1e-9 * std::max(1.0, std::fabs(x))) return r;
  return x;
}

double truncDecimals(double x, int s) {
  // Example: 1.239 with s 2 gives 123.9, truncated to 123, and the result is 1.23. A negative s
  // truncates to tens, hundreds and so on.
  double scale = std::pow(10.0, s);
  double y = exactish(x * scale);
  return std::trunc(y) / scale;
}

bool numericText(std::string t, double& out) {
  // Accepts surrounding spaces, an optional sign, digits with an optional point (at least one
  // digit in all) and an optional exponent that must have digits. "1." and ".5" pass; "1e", "+"
  // and "1 2" fail.
  size_t a = t.find_first_not_of(' '), b = t.find_last_not_of(' ');
  if (a == std::string::npos) return false;
  t = t.substr(a, b - a + 1);
  size_t i = 0;
  if (t[i] == '+' || t[i] == '-') ++i;
  size_t digits = 0;
  while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i]))) ++i, ++digits;
  if (i < t.size() && t[i] == '.') {
    ++i;
    while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i]))) ++i, ++digits;
  }
  if (!digits) return false;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    size_t ed = 0;
    while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i]))) ++i, ++ed;
    if (!ed) return false;
  }
  if (i != t.size()) return false;
  out = std::strtod(t.c_str(), nullptr);
  return true;
}

// A number from an argument, DB2-style: numbers as they are, numeric texts parsed, others refused.
bool numberArg(sqlite3_context* c, sqlite3_value* v, const char* fn, double& d, bool& isInt, int64_t& i) {
  // Only SQLITE_INTEGER sets isInt and i. A numeric text is always read as a double, even "12", so
  // callers treat it as a decimal.
  switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
      i = sqlite3_value_int64(v);
      d = static_cast<double>(i);
      isInt = true;
      return true;
    case SQLITE_FLOAT:
      d = sqlite3_value_double(v);
      isInt = false;
      return true;
    case SQLITE_TEXT: {
      std::string t = textOf(v);
      if (numericText(t, d)) {
        isInt = false;
        return true;
      }
      fail(c, fn, ": '", t, "' is not a valid number (DB2 SQLSTATE 22018)");
      return false;
    }
    default:
      fail(c, fn, ": argument is not a number");
      return false;
  }
}

bool stampArg(sqlite3_context* c, sqlite3_value* v, const char* fn, dt::Stamp& st) {
  // Only text can hold a date; an integer or real argument is refused even when it looks like one.
  if (sqlite3_value_type(v) == SQLITE_TEXT) {
    auto p = dt::parse(textOf(v));
    if (p) {
      st = *p;
      return true;
    }
    fail(c, fn, ": '", textOf(v), "' is not a date, time or timestamp (DB2 SQLSTATE 22007)");
    return false;
  }
  fail(c, fn, ": argument is not a date, time or timestamp");
  return false;
}

bool anyNull(int n, sqlite3_value** a) {
  for (int i = 0; i < n; ++i)
    if (sqlite3_value_type(a[i]) == SQLITE_NULL) return true;
  return false;
}

// Relies on the enclosing function's parameters being named c, n and a. If any argument is NULL
// the result is NULL and nothing else runs.
#define NULLS_GIVE_NULL                \
  if (anyNull(n, a)) {                 \
    sqlite3_result_null(c);            \
    return;                            \
  }

void fnDur(sqlite3_context* c, int n, sqlite3_value** a) {
  NULLS_GIVE_NULL
  dt::Stamp st;
  // The four arguments are the date text, the amount, the unit name and an integer factor for the
  // amount.
  if (sqlite3_value_type(a[0]) != SQLITE_TEXT || !dt::parse(textOf(a[0]))) {
    fail(c, "labelled duration " + textOf(a[2]) + " applied to '" + textOf(a[0]) +
                "', which is not a date, time or timestamp");
    return;
  }
  st = *dt::parse(textOf(a[0]));
  double d;
  bool isInt;
  int64_t iv;
  if (!numberArg(c, a[1], "labelled duration", d, isInt, iv)) return;
  // A fractional amount is cut toward zero after exactish: 2.7 gives 2, and -2.7 gives -2.
  int64_t k = isInt ? iv : static_cast<int64_t>(std::trunc(exactish(d)));  // DECIMAL(15,0)
  k *= sqlite3_value_int64(a[3]);
  try {
    resultText(c, dt::format(dt::addDuration(st, k, textOf(a[2]))));
  } catch (const std::exception& e) {
    // A DbError from addDuration, such as a DATE with an HOUR unit or a result past year 9999,
    // fails the statement.
    fail(c, e.what());
  }
}

void fnTimestamp(sqlite3_context* c, int n, sqlite3_value** a) {
  NULLS_GIVE_NULL
  dt::Stamp d, t;
  // Two arguments take the date of a date or timestamp and the time of a time. A time of 24:00:00
  // gives 00:00:00 of the same date: ('2024-05-01','24:00:00') gives '2024-05-01 00:00:00'.
  if (n == 2) {
    if (!stampArg(c, a[0], "TIMESTAMP", d) || !stampArg(c, a[1], "TIMESTAMP", t)) return;
    if (d.kind == dt::Kind::Time) {
      fail(c, "TIMESTAMP: first argument '" + textOf(a[0]) + "' is not a date");
      return;
    }
    if (t.kind != dt::Kind::Time) {
      fail(c, "TIMESTAMP: second argument '" + textOf(a[1]) + "' is not a time");
      return;
    }
    d.kind = dt::Kind::Timestamp;
    d.hour = t.hour == 24 ? 0 : t.hour;
    d.minute = t.minute;
    d.second = t.second;
    resultText(c, dt::formatTimestamp(d));
    return;
  }
  std::string s = textOf(a[0]);
  // A 14-digit text is read as yyyymmddhhmmss: '20240501123000' becomes '2024-05-01 12:30:00'.
  if (sqlite3_value_type(a[0]) == SQLITE_TEXT && s.size() == 14 && s.find_first_not_of("0123456789") == std::string::npos)
    s = s.substr(0, 4) + "-" + s.substr(4, 2) + "-" + s.substr(6, 2) + " " + s.substr(8, 2) + ":" + s.substr(10, 2) +
        ":" + s.substr(12, 2);
  auto p = dt::parse(s);
  // A plain date passes this check and is written with time 00:00:00, because Stamp's hour, minute
  // and second default to 0. Any fraction is dropped.
  if (!p || p->kind == dt::Kind::Time) {
    fail(c, "TIMESTAMP: '" + textOf(a[0]) + "' is not a timestamp (DB2 SQLSTATE 22007)");
    return;
  }
  resultText(c, dt::formatTimestamp(*p));
}

void fnDate(sqlite3_context* c, int n, sqlite3_value** a) {
  NULLS_GIVE_NULL
  int type = sqlite3_value_type(a[0]);
  // Counts days with 1 meaning 0001-01-01, so k 1 maps to daysFromCivil(1,1,1) itself.
  if (type == SQLITE_INTEGER) {  // DAYS value
    int64_t k = sqlite3_value_int64(a[0]);
    if (k < 1 || k > 3652059) {
      fail(c, "DATE: " + std::to_string(k) + " is outside 1 to 3652059");
      return;
    }
    dt::Stamp s;
    dt::civilFromDays(k - 1 + dt::daysFromCivil(1, 1, 1), s.year, s.month, s.day);
    resultText(c, dt::formatDate(s));
    return;
  }
  std::string t = textOf(a[0]);
  // Seven digits are read as a year followed by a day of that year: '2024060' is January 1 plus 59
  // days, giving 2024-02-29.
  if (type == SQLITE_TEXT && t.size() == 7 && t.find_first_not_of("0123456789") == std::string::npos) {
    dt::Stamp s;  // yyyynnn
    int y = std::stoi(t.substr(0, 4)), dd = std::stoi(t.substr(4));
    dt::civilFromDays(dt::daysFromCivil(y, 1, 1) + dd - 1, s.year, s.month, s.day);
    resultText(c, dt::formatDate(s));
    return;
  }
  dt::Stamp s;
  if (!stampArg(c, a[0], "DATE", s)) return;
  if (s.kind == dt::Kind::Time) {
    fail(c, "DATE: '" + t + "' is a time, not a date");
    return;
  }
  // A timestamp gives its date part, and the time is dropped.
  resultText(c, dt::formatDate(s));
}

void fnTime(sqlite3_context* c, int n, sqlite3_value** a) {
  NULLS_GIVE_NULL
  dt::Stamp s;
  if (!stampArg(c, a[0], "TIME", s)) return;
  if (s.kind == dt::Kind::Date) {
    fail(c, "TIME: '" + textOf(a[0]) + "' is a date, not a time");
    return;
  }
  resultText(c, dt::formatTime(s));
}

template <int64_t Lo, int64_t Hi>
void fnInteger(sqlite3_context* c, int n, sqlite3_value** a) {
  NULLS_GIVE_NULL
  const char* fn = Hi == 32767 ? "SMALLINT" : Hi == std::numeric_limits<int64_t>::max() ? "BIGINT" : "INTEGER";
  if (sqlite3_value_type(a[0]) == SQLITE_TEXT) {
    // A date text gives yyyymmdd as a number ('2024-05-01' gives 20240501), and a time text gives
    // hhmmss. A timestamp text falls through to numberArg and is refused there as not a number.
    auto st = dt::parse(textOf(a[0]));
    if (st && st->kind == dt::Kind::Date) {
      sqlite3_result_int64(c, st->year * 10000LL + st->month * 100 + st->day);
      return;
    }
    if (st && st->kind == dt::Kind::Time) {
      sqlite3_result_int64(c, st->hour * 10000LL + st->minute * 100 + st->second);
      return;
    }
  }
  double d;
  bool isInt;
  int64_t iv;
  if (!numberArg(c, a[0], fn, d, isInt, iv)) return;
  if (!isInt) {
    double t = std::trunc(exactish(d));
    // The ±9.2e18 bound keeps the cast below within int64_t. A NaN also fails, because both
    // comparisons are false.
    if (!(t >= -9.2e18 && t <= 9.2e18)) {
      fail(c, fn, ": value out of range (DB2 SQLSTATE 22003)");
      return;
    }
    iv = static_cast<int64_t>(t);
  }
  // Checks the target type's own range: SMALLINT(40000) fails here even though it fits int64_t.
  if (iv < Lo || iv > Hi) {
    fail(c, fn, ": ", std::to_string(iv), " is out of range (DB2 SQLSTATE 22003)");
    return;
  }
  sqlite3_result_int64(c, iv);
}

void fnDouble(sqlite3_context* c, int n, sqlite3_value** a) {
  NULLS_GIVE_NULL
  double d;
  bool isInt;
  int64_t iv;
  if (!numberArg(c, a[0], "DOUBLE", d, isInt, iv)) return;
  sqlite3_result_double(c, d);
}

void fnDecimal(sqlite3_context* c, int n, sqlite3_value** a) {
  NULLS_GIVE_NULL
  int p = n >= 2 ? sqlite3_value_int(a[1]) : 15, s = n >= 3 ? sqlite3_value_int(a[2]) : 0;
  if (p < 1 || p > 31 || s < 0 || s > p) {
    fail(c, "DECIMAL: invalid precision or scale");
    return;
  }
  double d;
  bool isInt;
  int64_t iv;
  if (!numberArg(c, a[0], "DECIMAL", d, isInt, iv)) return;
  // Integers are not cut to the scale. Reals and numeric texts are truncated to s decimals.
  double v = isInt ? static_cast<double>(iv) : truncDecimals(d, s);
  // Checks that the integer part fits in p-s digits. Example: DECIMAL(123.45,4,2) allows 10^2, and
  // 123 is not below 100, so it fails.
  if (std::fabs(std::trunc(v)) >= std::pow(10.0, p - s)) {
    fail(c, "DECIMAL: value does not fit DECIMAL(" + std::to_string(p) + "," + std::to_string(s) +
                ") (DB2 SQLSTATE 22003)");
    return;
  }
  // With scale 0 the value is returned as an integer, keeping the exact int64 when the input was
  // one. Otherwise it is returned as a real.
  if (s == 0 && std::fabs(v) < 9e18)
    sqlite3_result_int64(c, isInt ? iv : static_cast<int64_t>(v));
  else
    sqlite3_result_double(c, v);
}

void fnChar(sqlite3_context* c, int n, sqlite3_value** a) {
  // Only the first argument is checked for NULL here.
  if (sqlite3_value_type(a[0]) == SQLITE_NULL) {
    sqlite3_result_null(c);
    return;
  }
  int type = sqlite3_value_type(a[0]);
  if (type == SQLITE_INTEGER) {
    // DB2: the integer left-aligned in a CHAR(11) (CHAR(20) beyond 32 bits).
    int64_t v = sqlite3_value_int64(a[0]);
    std::string s = std::to_string(v);
    size_t w = (v >= INT32_MIN && v <= INT32_MAX) ? 11 : 20;
    s.resize(std::max(w, s.size()), ' ');
    resultText(c, s);
    return;
  }
  if (type == SQLITE_FLOAT) {
    fail(c, "CHAR of a decimal or floating-point value is not supported by the embedded database");
    return;
  }
  std::string s = textOf(a[0]);
  if (n == 2) {
    // A text second argument is a date or time format name. Any other second argument is read as a
    // length.
    if (sqlite3_value_type(a[1]) == SQLITE_TEXT) {
      std::string f = textOf(a[1]);
      auto st = dt::parse(s);
      if (!st) {
        fail(c, "CHAR: '" + s + "' is not a date, time or timestamp");
        return;
      }
      char b[40];
      if (st->kind == dt::Kind::Date) {
        // Example for a date: '2024-05-01' in USA format gives 05/01/2024, and in EUR gives
        // 01.05.2024.
        if (f == "ISO" || f == "JIS") std::snprintf(b, sizeof b, "%04d-%02d-%02d", st->year, st->month, st->day);
        else if (f == "USA") std::snprintf(b, sizeof b, "%02d/%02d/%04d", st->month, st->day, st->year);
        else if (f == "EUR") std::snprintf(b, sizeof b, "%02d.%02d.%04d", st->day, st->month, st->year);
        else {
          fail(c, "CHAR: format " + f + " is not supported by the embedded database");
          return;
        }
      } else if (st->kind == dt::Kind::Time) {
        // For a time, ISO and EUR use dots and JIS uses colons. USA gives a 12-hour clock without
        // seconds: 13:05 gives "01:05 PM", and hour 0 gives 12 AM.
        if (f == "ISO" || f == "EUR") std::snprintf(b, sizeof b, "%02d.%02d.%02d", st->hour, st->minute, st->second);
        else if (f == "JIS") std::snprintf(b, sizeof b, "%02d:%02d:%02d", st->hour, st->minute, st->second);
        else if (f == "USA")
          std::snprintf(b, sizeof b, "%02d:%02d %s", st->hour % 12 == 0 ? 12 : st->hour % 12, st->minute,
                        st->hour < 12 ? "AM" : "PM");
        else {
          fail(c, "CHAR: format " + f + " is not supported by the embedded database");
          return;
        }
      } else {
        fail(c, "CHAR: a timestamp takes no format");
        return;
      }
      resultText(c, b);
      return;
    }
    int len = sqlite3_value_int(a[1]);
    if (len < 1 || len > 254) {
      fail(c, "CHAR: invalid length");
      return;
    }
    // Pads with spaces or cuts to exactly len characters.
    s.resize(static_cast<size_t>(len), ' ');
  }
  resultText(c, s);
}

void fnVarchar(sqlite3_context* c, int n, sqlite3_value** a) {
  if (sqlite3_value_type(a[0]) == SQLITE_NULL) {
    sqlite3_result_null(c);
    return;
  }
  if (sqlite3_value_type(a[0]) == SQLITE_FLOAT) {
    fail(c, "VARCHAR of a decimal or floating-point value is not supported by the embedded database");
    return;
  }
  std::string s = textOf(a[0]);
  if (n == 2) {
    int len = sqlite3_value_int(a[1]);
    // Only shortens the text and never pads it. A negative length gives an empty string.
    if (static_cast<int>(s.size()) > len) s.resize(static_cast<size_t>(std::max(len, 0)));
  }
  resultText(c, s);
}

void fnDigits(sqlite3_context* c, int n, sqlite3_value** a) {
  NULLS_GIVE_NULL
  double d;
  bool isInt;
  int64_t iv;
  if (!numberArg(c, a[0], "DIGITS", d, isInt, iv)) return;
  if (!isInt) {
    fail(c, "DIGITS of a decimal value is not supported by the embedded database (its precision is unknown)");
    return;
  }
  // Takes the magnitude without negating INT64_MIN directly: -(iv+1) stays in range and 1 is added
  // once it is unsigned. Example: -42 gives 42, written "0000000042". The sign is not written.
  uint64_t u = iv < 0 ? static_cast<uint64_t>(-(iv + 1)) + 1 : static_cast<uint64_t>(iv);
  std::string s = std::to_string(u);
  // Pads with zeros to 10 digits within the 32-bit range and to 19 digits beyond it.
  size_t w = (iv >= INT32_MIN && iv <= INT32_MAX) ? 10 : 19;
  if (s.size() < w) s.insert(0, w - s.size(), '0');
  resultText(c, s);
}

void fnValue(sqlite3_context* c, int n, sqlite3_value** a) {
  // Returns the first non-NULL argument unchanged, with its own type. It is registered with -1 so
  // any number of arguments is taken.
  for (int i = 0; i < n; ++i)
    if (sqlite3_value_type(a[i]) != SQLITE_NULL) {
      sqlite3_result_value(c, a[i]);
      return;
    }
  sqlite3_result_null(c);
}

// The order here must match the order of the names array in fnPart, which is indexed by this
// value.
enum class Part { Year, Month, Day, Hour, Minute, Second, DayOfWeek, DayOfWeekIso, DayOfYear, Week, WeekIso, Days,
                  Quarter, MidnightSeconds, JulianDay };

template <Part P>
void fnPart(sqlite3_context* c, int n, sqlite3_value** a) {
  NULLS_GIVE_NULL
  static const char* names[] = {"YEAR", "MONTH", "DAY", "HOUR", "MINUTE", "SECOND", "DAYOFWEEK", "DAYOFWEEK_ISO",
                                "DAYOFYEAR", "WEEK", "WEEK_ISO", "DAYS", "QUARTER", "MIDNIGHT_SECONDS", "JULIAN_DAY"};
  const char* fn = names[static_cast<int>(P)];
  dt::Stamp s;
  if (!stampArg(c, a[0], fn, s)) return;
  // Hour, Minute, Second and MidnightSeconds need a time part and refuse a DATE. A timestamp
  // passes both checks.
  bool needsDate = P == Part::Year || P == Part::Month || P == Part::Day || P == Part::DayOfWeek ||
                   P == Part::DayOfWeekIso || P == Part::DayOfYear || P == Part::Week || P == Part::WeekIso ||
                   P == Part::Days || P == Part::Quarter || P == Part::JulianDay;
  if (needsDate && s.kind == dt::Kind::Time) {
    fail(c, fn, ": '", textOf(a[0]), "' is a time, not a date");
    return;
  }
  if (!needsDate && s.kind == dt::Kind::Date) {
    fail(c, fn, ": '", textOf(a[0]), "' is a date, not a time");
    return;
  }
  int64_t r = 0;
  switch (P) {
    case Part::Year: r = s.year; break;
    case Part::Month: r = s.month; break;
    case Part::Day: r = s.day; break;
    case Part::Hour: r = s.hour; break;
    case Part::Minute: r = s.minute; break;
    case Part::Second: r = s.second; break;
    case Part::DayOfWeek: r = dt::dayOfWeek(s); break;
    // Turns Sunday=1 into ISO order: Sunday 1 becomes (1+5)%7+1 = 7, and Monday 2 becomes 1.
    case Part::DayOfWeekIso: r = (dt::dayOfWeek(s) + 5) % 7 + 1; break;
    case Part::DayOfYear: r = dt::dayOfYear(s); break;
    case Part::Week: {
      // Weeks begin on Sunday; January 1 is always in week 1.
      dt::Stamp j = s;
      j.month = 1;
      j.day = 1;
      // Shifts the day of the year by January 1's weekday. Example for 2024, where January 1 is a
      // Monday (2): January 1 gives (0+1)/7+1 = 1, and Sunday January 7 gives (6+1)/7+1 = 2.
      r = (dt::dayOfYear(s) - 1 + (dt::dayOfWeek(j) - 1)) / 7 + 1;
      break;
    }
    case Part::WeekIso: {
      int64_t days = dt::daysFromCivil(s.year, s.month, s.day);
      int wd = (dt::dayOfWeek(s) + 5) % 7 + 1;  // 1 = Monday
      // The Thursday of the date's Monday-based week decides the ISO year. Example: Friday
      // 2021-01-01 has Thursday 2020-12-31, which is 365 days after 2020-01-01, so 365/7+1 gives
      // week 53.
      int64_t thursday = days - wd + 4;
      int y, m, d;
      dt::civilFromDays(thursday, y, m, d);
      r = (thursday - dt::daysFromCivil(y, 1, 1)) / 7 + 1;
      break;
    }
    // Counts from 1 for 0001-01-01.
    case Part::Days: r = dt::daysFromCivil(s.year, s.month, s.day) - dt::daysFromCivil(1, 1, 1) + 1; break;
    case Part::Quarter: r = (s.month - 1) / 3 + 1; break;
    // 24:00:00 gives 86400.
    case Part::MidnightSeconds: r = s.hour * 3600 + s.minute * 60 + s.second; break;
    // Offsets the 1970-based count, so 1970-01-01 gives 2440588.
    case Part::JulianDay: r = dt::daysFromCivil(s.year, s.month, s.day) + 2440588; break;
  }
  sqlite3_result_int64(c, r);
}

void fnConcat(sqlite3_context* c, int n, sqlite3_value** a) {
  NULLS_GIVE_NULL
  resultText(c, textOf(a[0]) + textOf(a[1]));
}

void fnUcase(sqlite3_context* c, int n, sqlite3_value** a) {
  NULLS_GIVE_NULL
  resultText(c, th::text::upper(textOf(a[0])));
}
void fnLcase(sqlite3_context* c, int n, sqlite3_value** a) {
  NULLS_GIVE_NULL
  resultText(c, th::text::lower(textOf(a[0])));
}

template <bool Left>
void fnSide(sqlite3_context* c, int n, sqlite3_value** a) {
  NULLS_GIVE_NULL
  std::string s = textOf(a[0]);
  int64_t k = sqlite3_value_int64(a[1]);
  // A length longer than the text is clamped to the whole text: RIGHT('abc',5) gives 'abc'. Only a
  // negative length fails.
  if (k < 0 || k > static_cast<int64_t>(s.size())) {
    if (k < 0) {
      fail(c, Left ? "LEFT" : "RIGHT", ": negative length");
      return;
    }
    k = static_cast<int64_t>(s.size());
  }
  resultText(c, Left ? s.substr(0, static_cast<size_t>(k)) : s.substr(s.size() - static_cast<size_t>(k)));
}

// LOCATE(search, source [, start]) and POSSTR(source, search): 1-based position, 0 when absent.
void fnLocate(sqlite3_context* c, int n, sqlite3_value** a) {
  NULLS_GIVE_NULL
  std::string needle = textOf(a[0]), hay = textOf(a[1]);
  // A start below 1 counts as 1. A start past the end finds nothing and the result is 0.
  size_t from = n == 3 ? static_cast<size_t>(std::max<int64_t>(1, sqlite3_value_int64(a[2])) - 1) : 0;
  size_t p = hay.find(needle, from);
  sqlite3_result_int64(c, p == std::string::npos ? 0 : static_cast<int64_t>(p) + 1);
}
void fnPosstr(sqlite3_context* c, int n, sqlite3_value** a) {
  NULLS_GIVE_NULL
  size_t p = textOf(a[0]).find(textOf(a[1]));
  sqlite3_result_int64(c, p == std::string::npos ? 0 : static_cast<int64_t>(p) + 1);
}

void fnTruncate(sqlite3_context* c, int n, sqlite3_value** a) {
  NULLS_GIVE_NULL
  double d;
  bool isInt;
  int64_t iv;
  if (!numberArg(c, a[0], "TRUNCATE", d, isInt, iv)) return;
  int s = n == 2 ? sqlite3_value_int(a[1]) : 0;
  // An integer with a non-negative scale is returned unchanged. A negative scale goes through
  // truncDecimals and returns a real: TRUNCATE(1234,-2) gives 1200.0.
  if (isInt && s >= 0) {
    sqlite3_result_int64(c, iv);
    return;
  }
  sqlite3_result_double(c, truncDecimals(d, s));
}

template <bool Day>
void fnName(sqlite3_context* c, int n, sqlite3_value** a) {
  NULLS_GIVE_NULL
  static const char* days[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
  static const char* months[] = {"January", "February", "March",     "April",   "May",      "June",
                                 "July",    "August",   "September", "October", "November", "December"};
  dt::Stamp s;
  if (!stampArg(c, a[0], Day ? "DAYNAME" : "MONTHNAME", s)) return;
  if (s.kind == dt::Kind::Time) {
    fail(c, "DAYNAME/MONTHNAME of a time");
    return;
  }
  // dayOfWeek runs from 1 (Sunday), so subtracting 1 indexes days from Sunday.
  resultText(c, Day ? days[dt::dayOfWeek(s) - 1] : months[s.month - 1]);
}

// n is the number of arguments the name is registered for, and -1 means any number.
struct Def {
  const char* name;
  int n;
  void (*f)(sqlite3_context*, int, sqlite3_value**);
};

}  // namespace

// Each name and argument count pair is a separate SQLite registration, which is why timestamp,
// decimal and others appear more than once. Registering a name and count that SQLite already has,
// such as date or time with one argument, replaces SQLite's own function on this connection.
// SQLITE_DETERMINISTIC lets SQLite treat equal arguments as giving equal results.
void registerDb2Functions(sqlite3* db) {
  constexpr int64_t I32L = INT32_MIN, I32H = INT32_MAX;
  static const Def defs[] = {
      {"th_dur", 4, fnDur},
      {"timestamp", 1, fnTimestamp},
      {"timestamp", 2, fnTimestamp},
      {"date", 1, fnDate},
      {"time", 1, fnTime},
      {"integer", 1, fnInteger<I32L, I32H>},
      {"int", 1, fnInteger<I32L, I32H>},
      {"smallint", 1, fnInteger<-32768, 32767>},
      {"bigint", 1, fnInteger<std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max()>},
      {"double", 1, fnDouble},
      {"float", 1, fnDouble},
      {"real", 1, fnDouble},
      {"decimal", 1, fnDecimal},
      {"decimal", 2, fnDecimal},
      {"decimal", 3, fnDecimal},
      {"dec", 1, fnDecimal},
      {"dec", 2, fnDecimal},
      {"dec", 3, fnDecimal},
      {"char", 1, fnChar},
      {"char", 2, fnChar},
      {"varchar", 1, fnVarchar},
      {"varchar", 2, fnVarchar},
      {"digits", 1, fnDigits},
      {"value", -1, fnValue},
      {"year", 1, fnPart<Part::Year>},
      {"month", 1, fnPart<Part::Month>},
      {"day", 1, fnPart<Part::Day>},
      {"hour", 1, fnPart<Part::Hour>},
      {"minute", 1, fnPart<Part::Minute>},
      {"second", 1, fnPart<Part::Second>},
      {"dayofweek", 1, fnPart<Part::DayOfWeek>},
      {"dayofweek_iso", 1, fnPart<Part::DayOfWeekIso>},
      {"dayofyear", 1, fnPart<Part::DayOfYear>},
      {"week", 1, fnPart<Part::Week>},
      {"week_iso", 1, fnPart<Part::WeekIso>},
      {"days", 1, fnPart<Part::Days>},
      {"quarter", 1, fnPart<Part::Quarter>},
      {"midnight_seconds", 1, fnPart<Part::MidnightSeconds>},
      {"julian_day", 1, fnPart<Part::JulianDay>},
      {"concat", 2, fnConcat},
      {"ucase", 1, fnUcase},
      {"lcase", 1, fnLcase},
      {"th_left", 2, fnSide<true>},
      {"th_right", 2, fnSide<false>},
      {"locate", 2, fnLocate},
      {"locate", 3, fnLocate},
      {"posstr", 2, fnPosstr},
      {"truncate", 1, fnTruncate},
      {"truncate", 2, fnTruncate},
      {"trunc", 1, fnTruncate},
      {"trunc", 2, fnTruncate},
      {"dayname", 1, fnName<true>},
      {"monthname", 1, fnName<false>},
  };
  for (const auto& d : defs)
    sqlite3_create_function_v2(db, d.name, d.n, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, d.f, nullptr,
                               nullptr, nullptr);
}

}  // namespace th::db
