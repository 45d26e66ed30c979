#pragma once
// DB2 SQL of the query templates, translated for the embedded SQLite database at statement level
// (on tokens, so constructs may straddle template lines and touch without blanks).
#include <functional>
#include <string>
#include <vector>

#include "platform/db/Types.h"
#include "platform/sys/Clock.h"

namespace th::db {

// `now` is the server clock read once for the statement (local time): every special register of the
// statement has that instant. Throws DbError naming a construct the embedded database cannot speak.
// The translation of a statement's shape (the statement with its literals left out) is kept: a
// statement written again with other values is not translated again.
std::string translateDb2(const std::string& sql, const LocalTime& now);

// The same translation with the statement's own values (its literals and the clock's registers) as
// parameters ?1, ?2 ... of the text, so a statement written again with other values has the same
// text and its prepared form serves again. Values whose meaning is in the text stay there: every
// value of an ORDER BY or GROUP BY list, a text after AS or right after an operand (a name to the
// embedded database), a number with a fraction or exponent, and all of a statement other than a
// query or a change. `valueTexts` holds what each parameter writes in translateDb2's text (an
// expression column is named by its text). `now` is read only when the statement reads the clock.
struct BoundDb2 {
  std::string sql;
  std::vector<Value> values;
  std::vector<std::string> valueTexts;
};
BoundDb2 translateDb2Bound(const std::string& sql, const std::function<LocalTime()>& now);

// The statement with every text it writes cut to its column's width (INSERT ... VALUES and
// UPDATE ... SET of a table of the embedded schema, whose widths are DB2's): a text over the width
// is refused by DB2 (SQLSTATE 22001), and a terminal's row is worth more than a name's tail. A value
// that is one text literal is cut, to whole characters; every other statement is as it stands.
std::string fitTextsToColumns(const std::string& sql);

}  // namespace th::db
