#pragma once
// The text forms of dates and times in the embedded database ('YYYY-MM-DD', 'HH:MM:SS',
// 'YYYY-MM-DD HH:MM:SS') and the calendar arithmetic of DB2 on them.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/sys/Clock.h"

namespace th::db::dt {

enum class Kind { Date, Time, Timestamp };

struct Stamp {
  Kind kind = Kind::Date;
  int year = 1, month = 1, day = 1, hour = 0, minute = 0, second = 0;
  int micro = 0;  // read from DB2's forms; never written
};

// Reads 'YYYY-MM-DD', 'HH:MM:SS' / 'HH.MM.SS', 'YYYY-MM-DD HH:MM:SS[.ffffff]',
// 'YYYY-MM-DD-HH.MM.SS[.ffffff]' and 'YYYY-MM-DDTHH:MM:SS'; nullopt for anything else or an
// invalid calendar value.
std::optional<Stamp> parse(std::string_view s);
std::string format(const Stamp& s);  // in the stamp's own kind
std::string formatDate(const Stamp& s);
std::string formatTime(const Stamp& s);
std::string formatTimestamp(const Stamp& s);

int64_t daysFromCivil(int y, int m, int d);  // days since 1970-01-01
void civilFromDays(int64_t z, int& y, int& m, int& d);
int daysInMonth(int y, int m);
int dayOfWeek(const Stamp& s);  // 1 = Sunday .. 7 = Saturday
int dayOfYear(const Stamp& s);

// DB2 labelled-duration arithmetic; unit is upper-case singular or plural ("DAYS", "HOUR").
// Throws DbError for a unit the kind does not take.
Stamp addDuration(const Stamp& s, int64_t n, const std::string& unit);

Stamp fromLocal(const LocalTime& lt, Kind k);
LocalTime toLocalTime(const Stamp& s);

}  // namespace th::db::dt
