/*
 * Checks the sql literal helpers: texts are quoted with their single quotes doubled, digit strings
 * and numbers are checked before they become SQL, and malformed list entries are set aside rather
 * than passed on.
 */
#include <gtest/gtest.h>

#include "platform/db/Sql.h"

using namespace th;

TEST(SqlLiterals, TextDoublesQuotes) {
  EXPECT_EQ(sql::text("O'Neil"), "'O''Neil'");
  EXPECT_EQ(sql::text("''"), "''''''");
  EXPECT_THROW(sql::text(std::string("a\0b", 3)), sql::BadLiteral);
}

TEST(SqlLiterals, DigitsRefuseEverythingElse) {
  EXPECT_EQ(sql::digits("0123"), "0123");
  for (const char* bad : {"", "12a", " 12", "12 ", "-1", "1.5", "1;DROP TABLE X", "１２"})
    EXPECT_THROW(sql::digits(bad), sql::BadLiteral) << bad;
  EXPECT_TRUE(sql::isDigits("1234", 4));
  EXPECT_FALSE(sql::isDigits("123", 4));
}

TEST(SqlLiterals, NumbersUseAPointAlways) {
  EXPECT_EQ(sql::number(5.5, 3), "5.500");
  EXPECT_EQ(sql::number(-0.0001, 2), "0.00");
  EXPECT_EQ(sql::integer(-42), "-42");
  EXPECT_THROW(sql::number(0.0 / 0.0, 1), sql::BadLiteral);
}

TEST(SqlLiterals, IntListLeavesOutMalformedEntries) {
  std::vector<std::string> bad;
  // Entries are split at commas and trimmed, so " 21" gives 21. The empty piece in "22,," is
  // dropped without a report, while "x3", "4 5" and the injected tail are put in bad instead.
  auto v = sql::intList(" 21, 22,,x3, 4 5,-7,0) OR (1=1", &bad);
  EXPECT_EQ(v, (std::vector<std::int64_t>{21, 22, -7}));
  EXPECT_EQ(bad, (std::vector<std::string>{"x3", "4 5", "0) OR (1=1"}));
  EXPECT_EQ(sql::list(v), "21,22,-7");
  EXPECT_EQ(sql::list({}), "NULL");
}
