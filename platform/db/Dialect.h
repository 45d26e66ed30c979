#pragma once
// DB2 SQL of the query templates, translated for the embedded SQLite database at statement level
// (on tokens, so constructs may straddle template lines and touch without blanks).
#include <string>

#include "platform/sys/Clock.h"

namespace th::db {

// `now` is the server clock read once for the statement (local time): every special register of the
// statement has that instant. Throws DbError naming a construct the embedded database cannot speak.
// The translation of a statement's shape (the statement with its literals left out) is kept: a
// statement written again with other values is not translated again.
std::string translateDb2(const std::string& sql, const LocalTime& now);

}  // namespace th::db
