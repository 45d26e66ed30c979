#pragma once
// SQL literals: the only way a value enters a query line. Every helper returns complete literal text
// ready to stand on a line of its own; a value a helper does not accept throws BadLiteral and never
// reaches the statement.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/sys/Clock.h"

namespace th::sql {

class BadLiteral : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

// Decimal digits with a leading "-" for negatives: integer(42) == "42".
std::string integer(std::int64_t v);
// Quoted text, every single quote doubled: text("O'Neil") == "'O''Neil'". A NUL character throws.
std::string text(std::string_view s);
// Fixed-point with "." whatever the locale: number(5.5, 3) == "5.500". NaN and infinity throw.
std::string number(double v, int decimals);
// A run of ASCII digits returned unchanged (leading zeros kept: digits("0123") == "0123"), for the
// "0" + digits convention. Anything else (empty, blanks, signs, other characters) throws BadLiteral.
std::string digits(std::string_view s);
// True when s is a non-empty run of ASCII digits (of exactly `length` characters when length > 0).
bool isDigits(std::string_view s, std::size_t length = 0);
// Parses a comma list from configuration ("21, 22,23") into numbers (optional leading "-").
// Malformed entries are left out and appended to *rejected (to be logged by the caller); empty
// entries are skipped silently.
std::vector<std::int64_t> intList(std::string_view text, std::vector<std::string>* rejected = nullptr);
// The numbers joined with "," for an IN (...) list; an empty list gives "NULL" so "IN (NULL)" matches
// nothing instead of being a syntax error.
std::string list(const std::vector<std::int64_t>& values);
// Quoted local date, time and timestamp in the database's text forms: '2026-03-01', '07:30:00',
// '2026-03-01 07:30:00' (milliseconds dropped).
std::string date(SystemTime t);
std::string time(SystemTime t);
std::string timestamp(SystemTime t);
std::string date(const LocalTime& t);
std::string time(const LocalTime& t);
std::string timestamp(const LocalTime& t);

}  // namespace th::sql
