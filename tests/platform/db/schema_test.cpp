// The schema files, the demo site and the punch insert of the terminal on them.
#include <sqlite3.h>

#include "DbFixture.h"
#include "platform/db/Dialect.h"

using namespace th;

namespace {

class SchemaTest : public test::DbFixture {};

// Each file is opened read-only straight through the sqlite3 C API rather than the query classes,
// so the count comes from the file itself.
TEST_F(SchemaTest, EverySchemaFileAppliesToAnEmptyFolder) {
  // The fixture made the files from the compiled-in schema; count the tables each one holds.
  const struct {
    const char* file;
    int tables;
  } want[] = {{"kwx2.db", 44}, {"vantrell.db", 7}, {"ax.db", 1}};
  for (auto& w : want) {
    sqlite3* h = nullptr;
    ASSERT_EQ(sqlite3_open_v2((dir + "/" + w.file).c_str(), &h, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    // The type filter leaves views, indexes and triggers in sqlite_master out of the count.
    sqlite3_prepare_v2(h, "SELECT count(*) FROM sqlite_master WHERE type='table'", -1, &st, nullptr);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(st, 0), w.tables) << w.file;
    sqlite3_finalize(st);
    sqlite3_close(h);
  }
}

// The punch row as the terminal writes it: 44 values on their own lines, lookups inside the insert.
std::vector<std::string> punchLines(const std::string& table, int worker, int activity, int pathNo) {
  // Worker and activity get a leading zero, as in "01031", so their literals look like the
  // terminal's. L stays bare where a path is compared as written and gets a zero where one is
  // added below. G fixes greenhouse 1. F and W are the fiscal year and week of today's WKS period,
  // or 0 when no period covers today.
  const std::string E = "0" + std::to_string(worker), A = "0" + std::to_string(activity), L = std::to_string(pathNo),
                    G = "1", F = "COALESCE((SELECT FISCALYEAR FROM KWX2.PERIOD WHERE STARTDATE <= CURRENT DATE AND ENDDATE >= CURRENT DATE AND CATEGORY='WKS'),0)",
                    W = "COALESCE((SELECT WEEKNO FROM KWX2.PERIOD WHERE STARTDATE <= CURRENT DATE AND ENDDATE >= CURRENT DATE AND CATEGORY='WKS'),0)";
  // Builds one PATHS lookup for the current greenhouse, year, week and path, falling back to dflt.
  // For SECTION the MIN(...) runs straight into FROM with no space, while every other column gets
  // one, so both spellings reach the parser.
  auto path = [&](const std::string& col, const std::string& p, const char* dflt = "0") {
    return "COALESCE((SELECT MIN(" + col + ")" + (col == "SECTION" ? "" : " ") + "FROM KWX2.PATHS WHERE GREENHOUSE=" + G +
           " AND FISCALYEAR=" + F + " AND WEEKNO=" + W + " AND PATH=" + p + ")," + dflt + ")";
  };
  // A shared tail: PREMIUM, ACTIVITYRATE and PCTINCREASE each put their own SELECT in front of it,
  // reading the premium row in force today for this worker and activity, or 0.0 when there is
  // none.
  const std::string prem = " FROM KWX2.PREMIUM WHERE EMPLOYEE=" + E + " AND ACTIVITY=" + A +
                           " AND EFFECTIVEDATE <= CURRENT DATE AND EFFECTIVEENDDATE >= CURRENT DATE),0.0)";
  const std::string skill = "COALESCE((SELECT SKILL FROM KWX2.SKILL WHERE EMPLOYEE=" + E + " AND ACTIVITY=" + A + "),0)";
  // Built once and reused inside each metric lookup, so METRICS is keyed by the same variety the
  // row stores.
  const std::string variety = path("VARIETY", "0" + L);
  auto metric = [&](const char* col) {
    return std::string("COALESCE((SELECT ") + col + " FROM KWX2.METRICS WHERE ACTIVITY=" + A + " AND VARIETY=" + variety +
           " AND SKILL=" + skill + "),0)";
  };
  // The first 23 values, in the order of the header below. "-1" and "012" land in DURATION_SECS
  // and UNITS.
  std::vector<std::string> v = {
      E, "TIMESTAMP(CURRENT DATE, CURRENT TIME)", "CURRENT DATE", "TIMESTAMP(CURRENT DATE, CURRENT TIME)", "CURRENT DATE", F, W,
      "'00:00:00'", "-1", "012", skill, A, "COALESCE((SELECT PREMIUM" + prem, "COALESCE((SELECT ACTIVITYRATE" + prem,
      "COALESCE((SELECT PCTINCREASE" + prem, G, path("SUPERVISOR", "0" + L), variety, "12", path("SECTION", L),
      path("BAY", L), "0" + L, path("AREA", L, "0.0")};
  // PLANTS_0 to PLANTS_6: seven lookups, with k running from 0 to 6 inclusive.
  for (int k = 0; k <= 6; ++k) v.push_back(path("PLANTS_" + std::to_string(k), L));
  for (const char* m : {"MINTIME", "MAXTIME", "MINUNITS", "MAXUNITS"}) v.push_back(metric(m));
  v.push_back("COALESCE((SELECT SHIFT FROM KWX2.EMPLOYEESHIFT_V_CURRENT WHERE EMPLOYEE=" + E + "),0)");
  // COST takes the pay rate with the latest start date before today and cuts it to cents by
  // integer truncation, not by rounding.
  v.push_back("COALESCE((SELECT INTEGER(PAYROLL*100)/100.0 FROM KWX2.EMPLOYEEPAY WHERE EMPLOYEE=" + E +
              " AND PAYROLLGROUP2 = 0 AND STARTDATE=(SELECT MAX(STARTDATE) FROM KWX2.EMPLOYEEPAY WHERE STARTDATE < CURRENT DATE AND EMPLOYEE=" +
              E + ")),0.0)");
  v.push_back("COALESCE((SELECT TEAM FROM KWX2.EMPLOYEETEAM_V_CURRENT WHERE EMPLOYEE=" + E + "),0)");
  // The last seven values: TIMETYPE 0, the SKU quoted through sql::text, WEIGHT, PATHPORTION,
  // STATION 0101, MODIFIED now and MODIFIER 'CLOCK'.
  for (const std::string& x : {std::string("0"), sql::text("PICK-" + std::to_string(7)), std::string("0"), std::string("01"),
                               std::string("0101"), std::string("TIMESTAMP(CURRENT DATE, CURRENT TIME)"), sql::text("CLOCK")})
    v.push_back(x);
  // The header names 44 columns, and v holds exactly 44 values in the same order. Adding a column
  // means adding its value at the matching place.
  std::vector<std::string> lines = {"INSERT INTO " + table +
                                    " (EMPLOYEE,STARTING,STARTDATE,ENDING,ENDDATE,FISCALYEAR,WEEKNO,DURATION_TIME,DURATION_SECS,UNITS,"
                                    "SKILL,ACTIVITY,PREMIUM,ACTIVITYRATE,PCTINCREASE,GREENHOUSE,SUPERVISOR,VARIETY,PHASE,SECTION,BAY,PATH,"
                                    "AREA,PLANTS_0,PLANTS_1,PLANTS_2,PLANTS_3,PLANTS_4,PLANTS_5,PLANTS_6,MINTIME,MAXTIME,MINUNITS,MAXUNITS,"
                                    "SHIFT,COST,TEAM,TIMETYPE,SKU,WEIGHT,PATHPORTION,STATION,MODIFIED,MODIFIER) VALUES("};
  // Each value and each separating comma takes a line of its own, so 44 values give 44 + 43 lines,
  // plus the header and the closing parenthesis: 89.
  for (size_t i = 0; i < v.size(); ++i) {
    if (i) lines.push_back(",");
    lines.push_back(v[i]);
  }
  lines.push_back(")");
  return lines;
}

TEST_F(SchemaTest, DemoSiteTakesThePunchInsertAndKeepsOneCurrentRowPerWorker) {
  start(test::localTime(2026, 3, 3, 11, 20, 0), true);
  db::Query ins("SDQuery5");
  ins.setDatabaseName("TEST");
  ins.setLines(punchLines("KWX2.WORKDATA", 1031, 110, 130));
  // Guards the shape built by punchLines: a value missing or added changes this count before the
  // insert runs.
  ASSERT_EQ(ins.lines().size(), 89u);
  EXPECT_EQ(ins.execute(), 1);
  db::Query q("Check");
  q.setDatabaseName("TEST");
  q.setLines({"SELECT STARTING, FISCALYEAR, WEEKNO, SKILL, VARIETY, SECTION, AREA, MINTIME, SHIFT, COST, TEAM, SKU, STATION",
              "FROM KWX2.WORKDATA WHERE EMPLOYEE=01031 AND STARTDATE=CURRENT DATE AND TIMETYPE=0"});
  q.open();
  ASSERT_EQ(q.recordCount(), 1);
  EXPECT_EQ(q.field("STARTING").asString(), "2026-03-03 11:20:00");
  EXPECT_EQ(q.field("FISCALYEAR").asInteger(), 2026);
  EXPECT_EQ(q.field("WEEKNO").asInteger(), 10);  // 2026-03-01 (Sunday) starts week 10
  EXPECT_GT(q.field("SKILL").asInteger(), 0);
  // The demo site's variety for a path follows 1 + path % 4, so path 130 gives 1 + 2 = 3.
  EXPECT_EQ(q.field("VARIETY").asInteger(), 1 + 130 % 4);
  EXPECT_EQ(q.field("SECTION").asInteger(), 3);
  EXPECT_DOUBLE_EQ(q.field("AREA").asFloat(), 412.5);
  EXPECT_GT(q.field("MINTIME").asInteger(), 0);
  EXPECT_EQ(q.field("SHIFT").asInteger(), 2);
  EXPECT_EQ(q.field("COST").asString(), "16.99");  // 16.29 + 2 x 0.35, cut to cents exactly
  EXPECT_EQ(q.field("TEAM").asInteger(), 4);
  EXPECT_EQ(q.field("SKU").asString(), "PICK-7");
  EXPECT_EQ(q.field("STATION").asInteger(), 101);

  // The current row: delete, then the same values; a second insert without the delete is refused.
  db::Query del("SDQuery22"), cur("SDQuery23");
  for (auto* x : {&del, &cur}) x->setDatabaseName("TEST");
  // Split the way the terminal keeps it, with the employee number on a line of its own.
  del.setLines({"DELETE", "FROM KWX2.WORKDATA_CURRENT", "WHERE EMPLOYEE=", "01031"});
  cur.setLines(punchLines("KWX2.WORKDATA_CURRENT", 1031, 110, 130));
  del.execute();
  EXPECT_EQ(cur.execute(), 1);
  // The second run has no delete before it, so it meets the row already there and throws.
  EXPECT_THROW(cur.execute(), db::DbError);
  // After both runs exactly one current row remains for the worker.
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM KWX2.WORKDATA_CURRENT WHERE EMPLOYEE=1031"), "1");
}

TEST_F(SchemaTest, DemoSiteAnswersTheStartUpLookups) {
  // Mid-December: the WKS period covering 16 December is week 51 on the demo site.
  start(test::localTime(2026, 12, 16, 9, 0, 0), true);
  EXPECT_EQ(scalar("SELECT RESPONSE FROM KWX2.LUTS WHERE GROUPTYPE=2 AND LOOKUP=101"), "TH-NORTH-101");
  EXPECT_EQ(scalar("select count(*) activities from kwx2.tallyhornactivity where clock=101"), "15");
  EXPECT_EQ(scalar("select a.sortorder, b.response from kwx2.luts a, kwx2.luts b where a.grouptype=33 and b.grouptype=27 "
                   "and coalesce(integer(a.response),0)=b.lookup and a.lookup=101"),
            "2");
  // The comparison is a SQL expression, so a logo longer than 100 bytes comes back as "1".
  EXPECT_EQ(scalar("SELECT LENGTH(LOGO_DATA) > 100 FROM VANTRELL.LOGOS WHERE LOGO_NUM=4"), "1");
  EXPECT_EQ(scalar("SELECT WEEKNO FROM VANTRELL.PERIOD WHERE CATEGORY='WKS' AND STARTDATE <= CURRENT DATE AND ENDDATE >= CURRENT DATE"),
            "51");
  // Only checks that a count comes back at all; a count of zero would also pass.
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM KWX2.WORKDATA WHERE STARTDATE = CURRENT DATE AND TIMETYPE = 0 AND MODIFIER = 'CLOCK'")
                .empty(), false);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM VANTRELL.MODULEACCESS WHERE USERNAME = (SELECT VANTRELL_ACCOUNT FROM KWX2.EMPLOYEE "
                   "WHERE EMPLOYEE=01100) AND MODULE=-10") != "0",
            true);
  // The roster's parenthesised join tree, as written.
  EXPECT_NE(scalar("SELECT COUNT(*) FROM (((((KWX2.EMPLOYEE LEFT OUTER JOIN KWX2.WORKDATA ON (KWX2.EMPLOYEE.EMPLOYEE=KWX2.WORKDATA.EMPLOYEE "
                   "AND STARTDATE=CURRENT DATE)) LEFT OUTER JOIN KWX2.ACTIVITY ON (KWX2.WORKDATA.ACTIVITY=KWX2.ACTIVITY.ACTIVITY))) "
                   "LEFT OUTER JOIN KWX2.EMPLOYEETEAM_V_CURRENT ON KWX2.EMPLOYEE.EMPLOYEE=KWX2.EMPLOYEETEAM_V_CURRENT.EMPLOYEE) "
                   "LEFT OUTER JOIN KWX2.TEAM ON KWX2.TEAM.TEAM = KWX2.EMPLOYEETEAM_V_CURRENT.TEAM) "
                   "LEFT OUTER JOIN KWX2.PHASE ON KWX2.WORKDATA.PHASE = KWX2.PHASE.PHASE"),
            "0");
}

}  // namespace

namespace {

// Every text a statement writes is cut to its column's width in the schema, whichever way the
// statement names its columns; what is no plain text value, or no write, stays as written.
TEST(ColumnWidths, TextsAreCutToTheirColumnsBeforeTheyAreWritten) {
  // Texts sized around a 30-character width: 40 is over it, 30 is exactly at it, and 29 leaves one
  // place for what follows.
  const std::string a40(40, 'a'), a30(30, 'a'), a29(29, 'a');
  struct Case {
    std::string sql, want;
  };
  // Each case pairs a statement with the text fitTextsToColumns must return. The expected texts
  // show NETNAME and USERNAME cut at 30 and MODIFIER at 10. In the doubled-quote case, 29 a's plus
  // the '' pair make 30 characters, so the cut falls after the pair. In the é case, its two bytes
  // would pass the width, so é is dropped whole.
  const Case cases[] = {
      {"INSERT INTO KWX2.TALLYHORN_LOG\n(CLOCK, NETNAME, WORKGROUP)\nVALUES(101,\n'" + a40 + "', 'short')",
       "INSERT INTO KWX2.TALLYHORN_LOG\n(CLOCK, NETNAME, WORKGROUP)\nVALUES(101,\n'" + a30 + "', 'short')"},
      // Positional: the schema's order (USERNAME VARCHAR(30) first).
      {"INSERT INTO VANTRELL.MODLOG VALUES('" + a40 + "', CURRENT TIMESTAMP, 1, 'Open', 'QZ', 0)",
       "INSERT INTO VANTRELL.MODLOG VALUES('" + a30 + "', CURRENT TIMESTAMP, 1, 'Open', 'QZ', 0)"},
      // A doubled quote is one character; a character is never split.
      {"insert into vantrell.modlog values('" + a29 + "''s tail', null, 1, 'x', 'y', 0)",
       "insert into vantrell.modlog values('" + a29 + "''', null, 1, 'x', 'y', 0)"},
      {"INSERT INTO VANTRELL.MODLOG VALUES('" + a29 + "\xc3\xa9', NULL, 1, 'x', 'y', 0)",
       "INSERT INTO VANTRELL.MODLOG VALUES('" + a29 + "', NULL, 1, 'x', 'y', 0)"},
      // Every row of a many-row insert; a value made in SQL is the database's to judge.
      {"INSERT INTO KWX2.WORKDATA_CURRENT (EMPLOYEE, MODIFIER) VALUES (1, 'CLOCK+F+LONG'), (2, 'A' || 'BCDEFGHIJKL')",
       "INSERT INTO KWX2.WORKDATA_CURRENT (EMPLOYEE, MODIFIER) VALUES (1, 'CLOCK+F+LO'), (2, 'A' || 'BCDEFGHIJKL')"},
      {"UPDATE KWX2.WORKDATA SET PATH=126, MODIFIED=CURRENT TIMESTAMP,MODIFIER='supervisor.north' WHERE MODIFIER='x'",
       "UPDATE KWX2.WORKDATA SET PATH=126, MODIFIED=CURRENT TIMESTAMP,MODIFIER='supervisor' WHERE MODIFIER='x'"},
      {"SELECT '" + a40 + "' FROM KWX2.TALLYHORN_LOG", "SELECT '" + a40 + "' FROM KWX2.TALLYHORN_LOG"},
      {"INSERT INTO SOMEWHERE.ELSE VALUES('" + a40 + "')", "INSERT INTO SOMEWHERE.ELSE VALUES('" + a40 + "')"},
  };
  // Works on the statement text alone, with no database open. The streamed sql names the failing
  // case.
  for (const Case& c : cases) EXPECT_EQ(db::fitTextsToColumns(c.sql), c.want) << c.sql;
}

class ColumnWidthsOnTheDatabase : public test::DbFixture {};

// DB2 refuses a text over its column's width (a trigger stands in for that rule here): the statement
// the terminal executes is cut first.
TEST_F(ColumnWidthsOnTheDatabase, AnExecutedInsertFitsItsColumns) {
  // The trigger aborts any NETNAME longer than 30 characters, so the insert below passes only if
  // its 64-character text reaches the table already cut.
  exec("CREATE TRIGGER KWX2.WIDTH BEFORE INSERT ON TALLYHORN_CURRENT WHEN length(NEW.NETNAME) > 30 BEGIN "
       "SELECT RAISE(ABORT, 'SQLSTATE 22001'); END");
  exec("INSERT INTO KWX2.TALLYHORN_CURRENT (CLOCK, NETNAME) VALUES (101, '" + std::string(64, 'n') + "')");
  // 64 n's went in and 30 came out: the schema's width for the column decided the length.
  EXPECT_EQ(scalar("SELECT NETNAME FROM KWX2.TALLYHORN_CURRENT WHERE CLOCK = 101"), std::string(30, 'n'));
}

}  // namespace
