// DB2 statements on the embedded database, with the results DB2 gives.
#include "DbFixture.h"
#include "platform/sys/Text.h"

using namespace th;
using th::test::localTime;

namespace {

struct Case {
  SystemTime now;
  const char* sql;  // lines separated by "\n" become template lines
  const char* want;
};

std::vector<std::string> splitLines(const std::string& s) {
  std::vector<std::string> out;
  size_t p = 0;
  for (;;) {
    size_t n = s.find('\n', p);
    out.push_back(s.substr(p, n == std::string::npos ? n : n - p));
    if (n == std::string::npos) return out;
    p = n + 1;
  }
}

class Db2Dialect : public test::DbFixture {
 protected:
  std::string first(const Case& c) {
    clock->setNow(c.now);
    db->disconnect();
    // A fresh Database: its server clock starts at the case's instant.
    db = std::make_unique<db::Database>("ClockDatabase");
    db->setDatabaseName("TEST");
    db::Query q("SDQuery1");
    q.setDatabaseName("TEST");
    q.setLines(splitLines(c.sql));
    q.open();
    std::string out = q.recordCount() ? q.field(0).asString() : "<no row>";
    for (q.next(); !q.eof(); q.next()) out += "|" + q.field(0).asString();
    return out;
  }
};

TEST_F(Db2Dialect, StatementsGiveDb2Results) {
  const SystemTime feb28 = localTime(2024, 2, 28, 10, 0, 0), jan31 = localTime(2024, 1, 31, 9, 15, 0),
                   mar6 = localTime(2024, 3, 6, 0, 30, 5), mar1 = localTime(2024, 3, 1, 10, 0, 0);
  const Case cases[] = {
      // Special registers and labelled durations across a month end and a leap day.
      {feb28, "SELECT CURRENT DATE + 1 DAY FROM SYSIBM.SYSDUMMY1", "2024-02-29"},
      {feb28, "SELECT CURRENT DATE + 2\nDAYS FROM SYSIBM.SYSDUMMY1", "2024-03-01"},
      {mar1, "SELECT CURRENT DATE-1 DAY FROM SYSIBM.SYSDUMMY1", "2024-02-29"},
      {mar1, "SELECT current date - 07 days FROM SYSIBM.SYSDUMMY1", "2024-02-23"},
      {jan31, "SELECT CURRENT DATE + 1 MONTH FROM SYSIBM.SYSDUMMY1", "2024-02-29"},
      {jan31, "SELECT CURRENT DATE + 1 MONTH - 1 DAY FROM SYSIBM.SYSDUMMY1", "2024-02-28"},
      {feb28, "SELECT DATE('2024-02-29') + 1 YEAR FROM SYSIBM.SYSDUMMY1", "2025-02-28"},
      {mar1, "SELECT current timestamp - 16 HOURS FROM SYSIBM.SYSDUMMY1", "2024-02-29 18:00:00"},
      {mar6, "SELECT CURRENT TIME - 1 HOUR FROM SYSIBM.SYSDUMMY1", "23:30:05"},
      {mar6, "SELECT timestamp(current date, CURRENT TIME - 1 HOUR) FROM SYSIBM.SYSDUMMY1", "2024-03-06 23:30:05"},
      {feb28, "SELECT TIMESTAMP(CURRENT DATE, CURRENT TIME) FROM SYSIBM.SYSDUMMY1", "2024-02-28 10:00:00"},
      {feb28, "SELECT TIMESTAMP('2024-03-06', '07:30:00') FROM SYSIBM.SYSDUMMY1", "2024-03-06 07:30:00"},
      {feb28, "SELECT coalesce(TIMESTAMP(CURRENT DATE, CURRENT TIME),'1899-12-13 23:59:59') SERVERTIME FROM SYSIBM.SYSDUMMY1",
       "2024-02-28 10:00:00"},
      // Week arithmetic: Sunday is 1; the week start of a date.
      {feb28, "SELECT DAYOFWEEK('2024-03-03') FROM SYSIBM.SYSDUMMY1", "1"},
      {feb28, "SELECT DAYOFWEEK('2024-03-09 12:00:00') FROM SYSIBM.SYSDUMMY1", "7"},
      {mar6, "SELECT (CURRENT DATE - (DAYOFWEEK(CURRENT DATE)-1+ 210) DAYS) FROM SYSIBM.SYSDUMMY1", "2023-08-06"},
      {feb28, "SELECT DAYS('2024-03-01') - DAYS('2024-02-28') FROM SYSIBM.SYSDUMMY1", "2"},
      {feb28, "SELECT DAYS('0001-01-01') FROM SYSIBM.SYSDUMMY1", "1"},
      {feb28, "SELECT WEEK('2024-01-06'), WEEK('2024-01-07') FROM SYSIBM.SYSDUMMY1", "1"},
      {feb28, "SELECT WEEK('2024-01-07') FROM SYSIBM.SYSDUMMY1", "2"},
      // Scalar functions.
      {feb28, "SELECT INTEGER(' 42 ') FROM SYSIBM.SYSDUMMY1", "42"},
      {feb28, "SELECT INTEGER('12.7'), 0 FROM SYSIBM.SYSDUMMY1", "12"},
      {feb28, "SELECT INTEGER(-12.7) FROM SYSIBM.SYSDUMMY1", "-12"},
      {feb28, "SELECT INTEGER(0.29*100)/100.0 FROM SYSIBM.SYSDUMMY1", "0.29"},
      {feb28, "SELECT INTEGER(8.7*100)/100.0 FROM SYSIBM.SYSDUMMY1", "8.7"},
      {feb28, "SELECT DECIMAL(12.345, 5, 2) FROM SYSIBM.SYSDUMMY1", "12.34"},
      {feb28, "SELECT DIGITS(42) FROM SYSIBM.SYSDUMMY1", "0000000042"},
      {feb28, "SELECT CHAR(42) || '|' FROM SYSIBM.SYSDUMMY1", "42         |"},
      {feb28, "SELECT CHAR(CURRENT DATE, USA) FROM SYSIBM.SYSDUMMY1", "02/28/2024"},
      {feb28, "SELECT VALUE(NULL, 5) FROM SYSIBM.SYSDUMMY1", "5"},
      {feb28, "SELECT CAST('2024-02-28' AS DATE) + 1 DAY FROM SYSIBM.SYSDUMMY1", "2024-02-29"},
      {feb28, "SELECT YEAR(CURRENT DATE) * 100 + MONTH(CURRENT DATE) FROM SYSIBM.SYSDUMMY1", "202402"},
      {feb28, "SELECT HOUR(CURRENT TIME) , MINUTE(CURRENT TIMESTAMP) FROM SYSIBM.SYSDUMMY1", "10"},
      {feb28, "SELECT LEFT('ABCDEF', 4) FROM SYSIBM.SYSDUMMY1", "ABCD"},
      {feb28, "SELECT 'x' CONCAT 'y' FROM SYSIBM.SYSDUMMY1", "xy"},
      // Compound selects with parenthesised members, DB2's precedence of INTERSECT, FETCH FIRST.
      {feb28, "(SELECT 1 A FROM SYSIBM.SYSDUMMY1)\nUNION\n(SELECT 2 A FROM SYSIBM.SYSDUMMY1)\nORDER BY A", "1|2"},
      {feb28, "SELECT 3 FROM SYSIBM.SYSDUMMY1 WHERE 2 IN ((SELECT 1 FROM SYSIBM.SYSDUMMY1) UNION (SELECT 2 FROM SYSIBM.SYSDUMMY1))", "3"},
      {feb28, "(SELECT 1 A FROM SYSIBM.SYSDUMMY1 WHERE 1 IN ((SELECT 1 FROM SYSIBM.SYSDUMMY1) UNION (SELECT 2 FROM SYSIBM.SYSDUMMY1)))\n"
              "INTERSECT\n(SELECT 1 A FROM SYSIBM.SYSDUMMY1)", "1"},
      {feb28, "SELECT 1 A FROM SYSIBM.SYSDUMMY1 UNION SELECT 2 FROM SYSIBM.SYSDUMMY1 INTERSECT SELECT 2 FROM SYSIBM.SYSDUMMY1 ORDER BY 1",
       "1|2"},
      {feb28, "SELECT GROUPTYPE FROM (VALUES (3), (1), (2)) AS T(GROUPTYPE) ORDER BY GROUPTYPE\nFETCH FIRST 2 ROWS ONLY", "1|2"},
      {feb28, "SELECT 1 FROM SYSIBM.SYSDUMMY1 FETCH FIRST ROW ONLY WITH UR", "1"},
      // NULL sorts last ascending and first descending.
      {feb28, "SELECT X FROM (VALUES (2), (NULL), (1)) AS T(X) ORDER BY X", "1|2|"},
      {feb28, "SELECT X FROM (VALUES (2), (NULL), (1)) AS T(X) ORDER BY X DESC", "|2|1"},
      // Literals that look like keywords stay literals.
      {feb28, "SELECT 'CURRENT DATE - 1 DAY' FROM SYSIBM.SYSDUMMY1", "CURRENT DATE - 1 DAY"},
  };
  for (const auto& c : cases) {
    try {
      EXPECT_EQ(first(c), c.want) << c.sql;
    } catch (const db::DbError& e) {
      ADD_FAILURE() << c.sql << ": " << e.what();
    }
  }
}

// ... and each is a refusal of the statement, not a database that is away: trying it again would
// meet the same answer.
TEST_F(Db2Dialect, ConstructsItCannotSpeakFailNamingThem) {
  const struct {
    const char* sql;
    const char* named;
  } cases[] = {
      {"SELECT INTEGER('abc') FROM SYSIBM.SYSDUMMY1", "'abc' is not a valid number"},
      {"SELECT CURRENT SCHEMA FROM SYSIBM.SYSDUMMY1", "CURRENT SCHEMA"},
      {"SELECT 5 - 1 DAYS FROM SYSIBM.SYSDUMMY1", "labelled duration DAYS"},
      {"SELECT CURRENT DATE + 1 HOUR FROM SYSIBM.SYSDUMMY1", "DATE takes no labelled duration in HOUR"},
      {"MERGE INTO KWX2.LUTS USING X ON 1=1", "MERGE"},
      {"SELECT CHAR(1.5) FROM SYSIBM.SYSDUMMY1", "CHAR of a decimal"},
      {"SELECT 1 FROM SYSIBM.SYSDUMMY1; DELETE FROM KWX2.LUTS", "more than one statement"},
  };
  for (const auto& c : cases) {
    try {
      scalar(c.sql);
      ADD_FAILURE() << "no error for " << c.sql;
    } catch (const db::DbError& e) {
      EXPECT_NE(std::string(e.what()).find(c.named), std::string::npos) << e.what();
      EXPECT_EQ(e.kind(), db::DbError::Kind::Refused) << e.what();
    }
  }
}

// A statement is translated once per shape: the same statement with other values in it gives each
// time its own values' result, and a value the shape cannot take still fails naming it.
TEST_F(Db2Dialect, AStatementWrittenAgainWithOtherValuesGivesItsOwnResult) {
  const SystemTime feb28 = localTime(2024, 2, 28, 10, 0, 0), mar1 = localTime(2024, 3, 1, 10, 0, 0);
  const Case cases[] = {
      {feb28, "SELECT DATE '2024-02-28' + 1 DAY FROM SYSIBM.SYSDUMMY1", "2024-02-29"},
      {feb28, "SELECT DATE '2023-02-28' + 1 DAY FROM SYSIBM.SYSDUMMY1", "2023-03-01"},
      {feb28, "SELECT X FROM (VALUES (1), (2), (3)) AS T(X) ORDER BY X FETCH FIRST 2 ROWS ONLY", "1|2"},
      {feb28, "SELECT X FROM (VALUES (1), (2), (3)) AS T(X) ORDER BY X FETCH FIRST 1 ROWS ONLY", "1"},
      {feb28, "SELECT 'O''Neil' || CHAR(CURRENT DATE, ISO) FROM SYSIBM.SYSDUMMY1", "O'Neil2024-02-28"},
      {mar1, "SELECT 'Cruz' || CHAR(CURRENT DATE, ISO) FROM SYSIBM.SYSDUMMY1", "Cruz2024-03-01"},
  };
  for (const auto& c : cases) EXPECT_EQ(first(c), c.want) << c.sql;
  try {
    scalar("SELECT DATE 'soon' + 1 DAY FROM SYSIBM.SYSDUMMY1");
    ADD_FAILURE() << "no error for a malformed date";
  } catch (const db::DbError& e) {
    EXPECT_NE(std::string(e.what()).find("invalid DATE literal 'soon'"), std::string::npos) << e.what();
  }
}

// A statement is prepared once per shape and its values bound at each use: a value keeps what it
// means in the statement as written (a number after ORDER BY or GROUP BY is a column's number, a
// text compares as text, a number as a number), an expression column keeps its name with its values
// in it, and a statement that takes no parameters (DDL) still takes its literals.
TEST_F(Db2Dialect, BoundValuesMeanWhatTheyMeantWrittenIntoTheStatement) {
  const SystemTime feb28 = localTime(2024, 2, 28, 10, 0, 0);
  const char* rows = "(VALUES (2, 'a'), (1, 'c'), (3, 'b'), (1, 'b')) AS T(A, B)";
  const std::string in = std::string("SELECT A, B FROM ") + rows;
  const std::string count = std::string("SELECT COUNT(*), A, B FROM ") + rows;
  const std::string cases[][2] = {
      {in + " ORDER BY 1, 2", "1|1|2|3"},
      {in + " ORDER BY 2, 1", "2|1|3|1"},
      {in + " ORDER BY 2 DESC, 1 FETCH FIRST 3 ROWS ONLY", "1|1|3"},
      {in + " WHERE A IN (SELECT A FROM (SELECT A, B FROM " + rows + " ORDER BY 2 FETCH FIRST 1 ROW ONLY)) ORDER BY 1", "2"},
      {count + " GROUP BY 2 ORDER BY 1 DESC", "2|1|1"},
      {count + " GROUP BY 3 ORDER BY 1 DESC", "2|1|1"},
      {"SELECT COUNT(*) FROM SYSIBM.SYSDUMMY1 WHERE '10' > '9'", "0"},
      {"SELECT COUNT(*) FROM SYSIBM.SYSDUMMY1 WHERE 10 > 9", "1"},
      {"SELECT 007 + 1 FROM SYSIBM.SYSDUMMY1", "8"},
      {"SELECT 1.5 * 3 FROM SYSIBM.SYSDUMMY1", "4.5"},
      {"SELECT '007' || 'x' FROM SYSIBM.SYSDUMMY1", "007x"},
      {"SELECT 'it''s' || '' FROM SYSIBM.SYSDUMMY1", "it's"},
      {"SELECT X AS 'Y' FROM (VALUES (5)) AS T(X)", "5"},  // texts the embedded database reads as names
      {"SELECT X 'Y' FROM (VALUES (5)) AS T(X)", "5"},
      {"SELECT CASE WHEN X > 1 THEN 'big' ELSE 'small' END 'Y' FROM (VALUES (5)) AS T(X)", "big"},
  };
  for (const auto& c : cases) {
    try {
      EXPECT_EQ(first({feb28, c[0].c_str(), ""}), c[1]) << c[0];
    } catch (const db::DbError& e) {
      ADD_FAILURE() << c[0] << ": " << e.what();
    }
  }

  exec("INSERT INTO KWX2.LUTS (GROUPTYPE, LOOKUP) VALUES (4, 1)");
  for (const char* extra : {"'Demo'", "'Other'"}) {
    db::Query q("SDQuery2");
    q.setDatabaseName("TEST");
    q.setLines({std::string("SELECT MAX(GROUPTYPE) + 100, ") + extra + " || 'x', CURRENT DATE FROM KWX2.LUTS"});
    q.open();
    EXPECT_EQ(q.fieldName(0), "MAX(GROUPTYPE) + 100");
    EXPECT_EQ(q.fieldName(1), th::text::upper(extra) + " || 'X'");  // the layer names fields in capitals
    EXPECT_EQ(q.fieldName(2), "'2024-02-28'");
    EXPECT_EQ(q.field(0).asString(), "104");
  }

  exec("CREATE TABLE KWX2.EXTRA (A INTEGER DEFAULT 5 CHECK (A < 100), B VARCHAR(4) DEFAULT 'none')");
  exec("INSERT INTO KWX2.EXTRA (A) VALUES (7)");
  EXPECT_EQ(scalar("SELECT B || A FROM KWX2.EXTRA"), "none7");
  EXPECT_THROW(exec("INSERT INTO KWX2.EXTRA (A) VALUES (100)"), db::DbError);
}

TEST_F(Db2Dialect, ServerClockFollowsTheProcessClockButNotItsSetting) {
  EXPECT_EQ(scalar("SELECT CURRENT TIMESTAMP FROM SYSIBM.SYSDUMMY1"), "2024-02-28 10:00:00");
  clock->advance(90 * 60 * 1000);
  EXPECT_EQ(scalar("SELECT CURRENT TIMESTAMP FROM SYSIBM.SYSDUMMY1"), "2024-02-28 11:30:00");
  // The terminal setting its clock (time sync) must not move the server's.
  clock->setNow(localTime(2024, 2, 28, 15, 0, 0));
  db->disconnect();
  EXPECT_EQ(scalar("SELECT CURRENT TIMESTAMP FROM SYSIBM.SYSDUMMY1"), "2024-02-28 11:30:00");
}

TEST_F(Db2Dialect, OneReadingOfTheClockPerStatement) {
  exec("INSERT INTO KWX2.LUTS (GROUPTYPE, LOOKUP) VALUES (1, 1), (1, 2), (1, 3)");
  db::Query q("SDQuery34");
  q.setDatabaseName("TEST");
  q.setLines({"SELECT LOOKUP, CURRENT TIMESTAMP AS COMPARETIME,", "TIMESTAMP(CURRENT DATE, CURRENT TIME) T2 FROM KWX2.LUTS"});
  q.open();
  ASSERT_EQ(q.recordCount(), 3);
  for (; !q.eof(); q.next()) {
    EXPECT_EQ(q.field("comparetime").asString(), "2024-02-28 10:00:00");
    EXPECT_EQ(q.field("T2").asString(), q.field("COMPARETIME").asString());
  }
}

}  // namespace
