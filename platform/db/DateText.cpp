/*
 * Converts between calendar dates and a signed day count from 1970-01-01, reads and writes the
 * embedded database's date and time text forms, and applies DB2 labelled-duration arithmetic to
 * them. parse() trims surrounding spaces and fills a Stamp whose kind follows the shape of the
 * text; format() and its helpers write that Stamp back and drop any fraction. addDuration() copies
 * the Stamp and works on the copy by months (YEAR, MONTH), by day count (DAY) or by seconds (HOUR,
 * MINUTE, SECOND). toLocalTime() and fromLocal() carry Stamps to and from the platform's
 * LocalTime.
 */
#include "platform/db/DateText.h"

#include <cstdio>

#include "platform/db/Types.h"

namespace th::db::dt {

// Counts years from March, so the leap day falls at the end of each year. Eras are 400-year blocks
// of 146097 days, and the last subtraction makes 1970-01-01 day 0. Example: 2000-03-01 gives y
// 2000, era 5, yoe 0, doy 0, so 5*146097 - 719468 = 11017.
int64_t daysFromCivil(int y, int m, int d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

// Inverse of daysFromCivil. z is moved to the March-based origin and split into eras with floor
// division, so days before the origin still land in the right era. The year is raised by one when
// the month is January or February.
void civilFromDays(int64_t z, int& y, int& m, int& d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t yy = static_cast<int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int>(yy + (m <= 2));
}

int daysInMonth(int y, int m) {
  static const int n[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Gregorian leap rule: 2000 is a leap year, 1900 is not.
  if (m == 2 && ((y % 4 == 0 && y % 100 != 0) || y % 400 == 0)) return 29;
  return n[m - 1];
}

namespace {
// Reads exactly len decimal digits at pos. A sign, a space or too short a text gives false, and
// out is left unchanged.
bool num(std::string_view s, size_t pos, size_t len, int& out) {
  if (pos + len > s.size()) return false;
  int v = 0;
  for (size_t i = pos; i < pos + len; ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    v = v * 10 + (s[i] - '0');
  }
  out = v;
  return true;
}
bool parseTimeAt(std::string_view s, size_t p, Stamp& st) {
  // HH:MM:SS or HH.MM.SS, then an optional fraction.
  if (!num(s, p, 2, st.hour) || p + 8 > s.size()) return false;
  char sep = s[p + 2];
  if ((sep != ':' && sep != '.') || s[p + 5] != sep) return false;
  if (!num(s, p + 3, 2, st.minute) || !num(s, p + 6, 2, st.second)) return false;
  size_t q = p + 8;
  if (q < s.size()) {
    // A fraction must be '.' followed by 1 to 6 digits reaching the end of the text. Any other
    // trailing character makes the parse fail.
    if (s[q] != '.' || q + 1 >= s.size() || s.size() - q - 1 > 6) return false;
    int micro = 0, digits = 0;
    for (size_t i = q + 1; i < s.size(); ++i) {
      if (s[i] < '0' || s[i] > '9') return false;
      micro = micro * 10 + (s[i] - '0');
      ++digits;
    }
    while (digits++ < 6) micro *= 10;
    st.micro = micro;
  }
  if (st.hour > 24 || st.minute > 59 || st.second > 59) return false;
  // Hour 24 is accepted only as 24:00:00 exactly.
  if (st.hour == 24 && (st.minute || st.second || st.micro)) return false;
  return true;
}
}  // namespace

std::optional<Stamp> parse(std::string_view s) {
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  Stamp st;
  // A text of 8 to 15 characters whose third character is ':' or '.' is read as a time. A
  // stand-alone time may not carry a nonzero fraction; a fraction of all zeros passes.
  if (s.size() >= 8 && s.size() <= 15 && (s[2] == ':' || s[2] == '.')) {
    st.kind = Kind::Time;
    if (!parseTimeAt(s, 0, st) || st.micro) return std::nullopt;
    return st;
  }
  if (s.size() < 10 || s[4] != '-' || s[7] != '-') return std::nullopt;
  if (!num(s, 0, 4, st.year) || !num(s, 5, 2, st.month) || !num(s, 8, 2, st.day)) return std::nullopt;
  // Year 0 is refused, and the day is checked against the real month length, so 2023-02-29 gives
  // nullopt.
  if (st.month < 1 || st.month > 12 || st.day < 1 || st.day > daysInMonth(st.year, st.month) || st.year < 1)
    return std::nullopt;
  if (s.size() == 10) {
    st.kind = Kind::Date;
    return st;
  }
  // After the date, ' ', '-' or 'T' must introduce the time, and parseTimeAt then requires a full
  // HH:MM:SS from position 11.
  if (s[10] != ' ' && s[10] != '-' && s[10] != 'T') return std::nullopt;
  st.kind = Kind::Timestamp;
  if (!parseTimeAt(s, 11, st)) return std::nullopt;
  return st;
}

std::string formatDate(const Stamp& s) {
  char b[32];
  std::snprintf(b, sizeof b, "%04d-%02d-%02d", s.year, s.month, s.day);
  return b;
}
std::string formatTime(const Stamp& s) {
  char b[32];
  std::snprintf(b, sizeof b, "%02d:%02d:%02d", s.hour, s.minute, s.second);
  return b;
}
std::string formatTimestamp(const Stamp& s) { return formatDate(s) + " " + formatTime(s); }
std::string format(const Stamp& s) {
  switch (s.kind) {
    case Kind::Date: return formatDate(s);
    case Kind::Time: return formatTime(s);
    default: return formatTimestamp(s);
  }
}

int dayOfWeek(const Stamp& s) {
  int64_t d = daysFromCivil(s.year, s.month, s.day);  // 1970-01-01 was a Thursday
  // Adding 7 before the final modulo keeps negative day counts positive. Example: 1970-01-01 has d
  // 0, so (0+7+4)%7 = 4 plus 1 gives 5, Thursday.
  int w = static_cast<int>(((d % 7) + 7 + 4) % 7);      // 0 = Sunday
  return w + 1;
}

int dayOfYear(const Stamp& s) {
  // Example: 2024-03-01 lies 60 days after 2024-01-01, giving 61.
  return static_cast<int>(daysFromCivil(s.year, s.month, s.day) - daysFromCivil(s.year, 1, 1)) + 1;
}

namespace {
std::string singular(std::string u) {
  // Drops one trailing 'S', so "DAYS" matches "DAY"; a unit of a single "S" is kept.
  if (u.size() > 1 && u.back() == 'S') u.pop_back();
  return u;
}
void addMonths(Stamp& s, int64_t n) {
  // Works in whole months since year 0 and uses floor division for negative totals. Example:
  // 2024-01-31 plus 1 gives month 2 of 2024, and the day is clamped to 29.
  int64_t m = static_cast<int64_t>(s.year) * 12 + (s.month - 1) + n;
  int64_t y = m >= 0 ? m / 12 : (m - 11) / 12;
  s.year = static_cast<int>(y);
  s.month = static_cast<int>(m - y * 12) + 1;
  if (s.year < 1 || s.year > 9999) throw DbError("date arithmetic leaves the range of DB2 dates");
  // DB2 keeps the day, clamped to the last day of the resulting month.
  int dim = daysInMonth(s.year, s.month);
  if (s.day > dim) s.day = dim;
}
void addSeconds(Stamp& s, int64_t secs) {
  int64_t days = daysFromCivil(s.year, s.month, s.day);
  int64_t t = days * 86400 + s.hour * 3600 + s.minute * 60 + s.second + secs;
  // Floor division keeps r in 0..86399 when t is negative, so a time before midnight takes the
  // previous day.
  int64_t d = t >= 0 ? t / 86400 : (t - 86399) / 86400;
  int64_t r = t - d * 86400;
  civilFromDays(d, s.year, s.month, s.day);
  if (s.year < 1 || s.year > 9999) throw DbError("date arithmetic leaves the range of DB2 dates");
  s.hour = static_cast<int>(r / 3600);
  s.minute = static_cast<int>(r / 60 % 60);
  s.second = static_cast<int>(r % 60);
}
}  // namespace

Stamp addDuration(const Stamp& in, int64_t n, const std::string& unitIn) {
  Stamp s = in;
  std::string unit = singular(unitIn);
  // 24:00:00 is treated as 00:00:00 of the same date before any arithmetic.
  if (s.hour == 24) s.hour = 0;
  if (s.kind == Kind::Time) {
    int64_t k = unit == "HOUR" ? 3600 : unit == "MINUTE" ? 60 : unit == "SECOND" ? 1 : 0;
    if (!k) throw DbError("a TIME takes no labelled duration in " + unitIn);
    // TIME arithmetic is modulo 24 hours.
    int64_t t = (s.hour * 3600 + s.minute * 60 + s.second + (n % 86400) * k) % 86400;
    if (t < 0) t += 86400;
    s.hour = static_cast<int>(t / 3600);
    s.minute = static_cast<int>(t / 60 % 60);
    s.second = static_cast<int>(t % 60);
    return s;
  }
  if (unit == "YEAR") {
    addMonths(s, n * 12);
  } else if (unit == "MONTH") {
    addMonths(s, n);
  } else if (unit == "DAY") {
    int64_t d = daysFromCivil(s.year, s.month, s.day) + n;
    civilFromDays(d, s.year, s.month, s.day);
    if (s.year < 1 || s.year > 9999) throw DbError("date arithmetic leaves the range of DB2 dates");
  } else if (s.kind == Kind::Date) {
    throw DbError("a DATE takes no labelled duration in " + unitIn);
  } else if (unit == "HOUR") {
    addSeconds(s, n * 3600);
  } else if (unit == "MINUTE") {
    addSeconds(s, n * 60);
  } else if (unit == "SECOND") {
    addSeconds(s, n);
  } else {
    throw DbError("labelled duration " + unitIn + " is not supported by the embedded database");
  }
  return s;
}

Stamp fromLocal(const LocalTime& lt, Kind k) {
  Stamp s;
  s.kind = k;
  s.year = lt.year;
  s.month = lt.month;
  s.day = lt.day;
  s.hour = lt.hour;
  s.minute = lt.minute;
  s.second = lt.second;
  return s;
}

LocalTime toLocalTime(const Stamp& s) {
  LocalTime lt;
  if (s.kind == Kind::Time) {
    // A stand-alone TIME is placed on 1899-12-30 in the LocalTime.
    lt.year = 1899;
    lt.month = 12;
    lt.day = 30;
  } else {
    lt.year = s.year;
    lt.month = s.month;
    lt.day = s.day;
  }
  // A DATE leaves the clock fields of lt as LocalTime initialises them.
  if (s.kind != Kind::Date) {
    lt.hour = s.hour;
    lt.minute = s.minute;
    lt.second = s.second;
    lt.msec = s.micro / 1000;
  }
  return lt;
}

}  // namespace th::db::dt
