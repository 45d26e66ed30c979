#pragma once
struct sqlite3;
namespace th::db {
// INTEGER, DECIMAL, CHAR, DIGITS, VALUE, DATE, TIME, TIMESTAMP, DAYS, DAYOFWEEK, WEEK, ... and the
// labelled-duration helper th_dur, on one connection.
void registerDb2Functions(sqlite3* db);
}  // namespace th::db
