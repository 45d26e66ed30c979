// The query template on the embedded database: lines, typed fields, navigation, edit and post.
#include "DbFixture.h"

#include "platform/db/Driver.h"
#include "platform/ui/Component.h"

using namespace th;

namespace {

class QueryTest : public test::DbFixture {};

TEST_F(QueryTest, QuoteInATextIsStoredIntact) {
  db::Query ins("SDQuery11");
  ins.setDatabaseName("TEST");
  ins.setLines({"INSERT INTO", "VANTRELL.MODLOG", "VALUES(", "'USERNAME'", ",", "CURRENT TIMESTAMP", ",",
                "(SELECT MODULE from VANTRELL.MODULE where DELPHIMODULE=1000)", ",", "'Open'", ",", "'Version'", ",",
                "0", ")", ""});
  ins.setLine(3, sql::text("O'Neil"));
  ins.setLine(9, sql::text("Attendance: Crew 'A'; DROP TABLE X --"));
  ins.setLine(13, sql::integer(17));
  EXPECT_EQ(ins.execute(), 1);
  db::Query q("Read");
  q.setDatabaseName("TEST");
  q.setLines({"SELECT USERNAME, ACTION, ELAPSED, LOGSTAMP FROM VANTRELL.MODLOG"});
  q.open();
  ASSERT_EQ(q.recordCount(), 1);
  EXPECT_EQ(q.field("USERNAME").asString(), "O'Neil");
  EXPECT_EQ(q.field("action").asString(), "Attendance: Crew 'A'; DROP TABLE X --");
  EXPECT_EQ(q.field("ELAPSED").asInteger(), 17);
  EXPECT_EQ(q.field("LOGSTAMP").type(), db::FieldType::DateTime);
  EXPECT_EQ(q.field("LOGSTAMP").asDateTime(), test::localTime(2024, 2, 28, 10, 0, 0));
}

TEST_F(QueryTest, ChangingALineClosesTheQuery) {
  exec("INSERT INTO KWX2.LUTS (GROUPTYPE, LOOKUP, RESPONSE) VALUES (2, 101, 'North'), (2, 102, 'South')");
  db::Query q("SDQuery14");
  q.setDatabaseName("TEST");
  q.setLines({"SELECT RESPONSE", "FROM KWX2.LUTS", "WHERE GROUPTYPE=2 AND LOOKUP=", "101"});
  db::runQuery(q, db::RunType::OpenFirst);
  EXPECT_EQ(q.field("RESPONSE").asString(), "North");
  q.setLine(3, sql::integer(102));
  EXPECT_FALSE(q.active());
  db::runQuery(q, db::RunType::OpenFirst);  // opens again with the new line
  EXPECT_EQ(q.field("RESPONSE").asString(), "South");
  EXPECT_THROW(q.setLine(4, "x"), db::DbError);
  // Run type 2 on an open query sends nothing new: a row added meanwhile is not seen until type 3.
  exec("UPDATE KWX2.LUTS SET RESPONSE = 'Changed' WHERE LOOKUP = 102");
  db::runQuery(q, db::RunType::OpenFirst);
  EXPECT_EQ(q.field("RESPONSE").asString(), "South");
  db::runQuery(q, db::RunType::Reopen);
  EXPECT_EQ(q.field("RESPONSE").asString(), "Changed");
  EXPECT_THROW(db::runQuery(q, static_cast<db::RunType>(4)), db::DbError);
}

TEST_F(QueryTest, NavigationLocateAndDeclaredTypes) {
  exec("INSERT INTO KWX2.LUTS (GROUPTYPE, LOOKUP, SORTORDER, RESPONSE, MODIFIER) VALUES "
       "(115, 10, 0, 'System Normal', 'ann'), (115, 11, 0, 'Sistema normal', 'ann'), (115, 20, 1, '42', NULL)");
  db::Query q("SDQuery20");
  q.setDatabaseName("TEST");
  q.setLines({"SELECT LOOKUP,SORTORDER,RESPONSE,MODIFIER", "FROM KWX2.LUTS", "WHERE GROUPTYPE=115 AND LOOKUP > 0 and LOOKUP < 1000",
              "ORDER BY LOOKUP"});
  q.declareField({"RESPONSE", db::FieldType::String, 200});
  q.declareField({"LOOKUP", db::FieldType::Integer, 0});
  q.open();
  EXPECT_EQ(q.recordCount(), 3);
  EXPECT_TRUE(q.bof());
  EXPECT_EQ(q.field("MODIFIER").asString(), "ann     ");  // CHAR(8) comes back padded, as from DB2
  int seen = 0;
  for (q.first(); !q.eof(); q.next()) ++seen;
  EXPECT_EQ(seen, 3);
  EXPECT_EQ(q.field("LOOKUP").asInteger(), 20);  // Next past the end stays on the last row
  q.prior();
  EXPECT_EQ(q.field("LOOKUP").asInteger(), 11);
  EXPECT_TRUE(q.locate({"LOOKUP", "SORTORDER"}, {20, 1}));
  EXPECT_EQ(q.field("RESPONSE").asInteger(), 42);
  EXPECT_TRUE(q.field("MODIFIER").isNull());
  EXPECT_EQ(q.field("MODIFIER").asString(), "");
  EXPECT_FALSE(q.locate({"LOOKUP"}, {99}));
  EXPECT_EQ(q.field("LOOKUP").asInteger(), 20);
  EXPECT_TRUE(q.locate({"modifier"}, {"ann"}));
  EXPECT_EQ(q.field("LOOKUP").asInteger(), 10);
  EXPECT_THROW(q.field("RESPONSE").asInteger(), db::DbError);  // 'System Normal' is no number
  EXPECT_THROW(q.field("NOSUCH"), db::DbError);
  // A declared field the statement does not return fails the open.
  db::Query bad("Bad");
  bad.setDatabaseName("TEST");
  bad.setLines({"SELECT LOOKUP FROM KWX2.LUTS"});
  bad.declareField({"RESPONSE", db::FieldType::String, 200});
  EXPECT_THROW(bad.open(), db::DbError);
}

TEST_F(QueryTest, BlobRoundTripAndPostedEdit) {
  db::Blob tmpl;
  for (int i = 0; i < 1024; ++i) tmpl.push_back(static_cast<uint8_t>(i * 7));
  tmpl[5] = 0;
  exec("INSERT INTO KWX2.FINGERPRINTS (EMPLOYEE, FINGER, SCANS, LASTSCAN, MODIFIER, CLOCK) VALUES "
       "(1234, 1, 3, '2024-01-02 08:00:00', 'ENROL', 7), (1234, 2, 0, NULL, 'ENROL', NULL)");
  db::Query q("SDQuery8");
  q.setDatabaseName("TEST");
  q.setLines({"SELECT * FROM KWX2.FINGERPRINTS", "WHERE EMPLOYEE=0" + sql::digits("1234") + " AND FINGER=" + sql::integer(1)});
  q.open();
  q.edit();
  q.setValue("FINGERTEMPLATE", tmpl);
  q.setValue("LASTSCAN", clock->now());
  q.setValue("SCANS", q.field("SCANS").asInteger() + 1);
  q.setValue("CLOCK", 101);
  q.post();
  EXPECT_EQ(q.field("SCANS").asInteger(), 4);
  q.close();
  q.open();
  EXPECT_EQ(q.field("FINGERTEMPLATE").asBlob(), tmpl);
  EXPECT_EQ(q.field("FINGERTEMPLATE").type(), db::FieldType::Blob);
  EXPECT_EQ(q.field("LASTSCAN").asString(), "2024-02-28 10:00:00");
  EXPECT_EQ(q.field("CLOCK").asInteger(), 101);
  EXPECT_EQ(scalar("SELECT SCANS FROM KWX2.FINGERPRINTS WHERE FINGER=2"), "0");  // the other row untouched
  // The row changed behind the query: the post matches nothing and says so.
  q.edit();
  q.setValue("SCANS", 9);
  exec("UPDATE KWX2.FINGERPRINTS SET SCANS = 5 WHERE FINGER = 1");
  EXPECT_THROW(q.post(), db::DbError);
}

TEST_F(QueryTest, DisconnectClosesEveryOpenQueryAndTheNextRunReconnects) {
  db::Query a("A"), b("B");
  for (auto* q : {&a, &b}) {
    q->setDatabaseName("TEST");
    q->setLines({"SELECT 1 X FROM SYSIBM.SYSDUMMY1"});
    q->open();
  }
  EXPECT_TRUE(db->connected());
  db->disconnect();
  EXPECT_FALSE(a.active());
  EXPECT_FALSE(b.active());
  EXPECT_FALSE(db->connected());
  db::runQuery(a, db::RunType::OpenFirst);
  EXPECT_TRUE(db->connected());
  EXPECT_EQ(a.field("X").asInteger(), 1);
}

// The embedded driver keeps its handle across a disconnect: what was written meanwhile by another
// connection is seen, a statement repeated after a reconnect reads the rows as they are now, and a
// folder laid anew at the same place is read anew.
TEST_F(QueryTest, AReconnectReadsTheFilesAsTheyAreNow) {
  db::Query count("Count");
  count.setDatabaseName("TEST");
  count.setLines({"SELECT COUNT(*) N FROM KWX2.EMPLOYEE"});
  const auto employees = [&] {
    db::runQuery(count, db::RunType::Reopen);
    return count.field("N").asInteger();
  };
  const int64_t before = employees();
  db->disconnect();
  auto other = db::openSqlite(dir, [] { return th::clock().now(); });
  other->run("INSERT INTO KWX2.EMPLOYEE (EMPLOYEE, STATUS) VALUES (4711, 1)", {}, false);
  other.reset();
  EXPECT_EQ(employees(), before + 1);

  db->disconnect();
  std::filesystem::remove_all(dir);
  db::createEmbeddedDatabase(dir);
  EXPECT_EQ(employees(), 0);
}

TEST_F(QueryTest, ComponentsFromDesignData) {
  db::registerComponents();
  auto* qf = componentFactory("Query");
  ASSERT_NE(qf, nullptr);
  nlohmann::json design = {{"name", "SDQuery13"},
                           {"kind", "Query"},
                           {"database", "TEST"},
                           {"lines", {"SELECT LOGO_NUM,LOGO_DATA", "FROM VANTRELL.LOGOS", "WHERE LOGO_NUM=", "4", ""}},
                           {"fields", {{{"name", "LOGO_NUM"}, {"type", "Integer"}}, {{"name", "LOGO_DATA"}, {"type", "Blob"}}}}};
  auto c = (*qf)("SDQuery13", nullptr, design);
  auto& q = dynamic_cast<db::Query&>(*c);
  EXPECT_EQ(q.lines().size(), 5u);
  EXPECT_EQ(q.sql(), "SELECT LOGO_NUM,LOGO_DATA\nFROM VANTRELL.LOGOS\nWHERE LOGO_NUM=\n4\n");
  design["requestLive"] = true;
  EXPECT_THROW((*qf)("SDQuery13", nullptr, design), std::runtime_error);
  design.erase("requestLive");
  design["fields"][0]["type"] = "Currency";
  EXPECT_THROW((*qf)("SDQuery13", nullptr, design), std::runtime_error);

  auto* df = componentFactory("Database");
  ASSERT_NE(df, nullptr);
  auto d = (*df)("ClockDatabase2", nullptr, {{"name", "ClockDatabase2"}, {"kind", "Database"}, {"databaseName", "OTHER"},
                                             {"loginPrompt", false}});
  EXPECT_EQ(dynamic_cast<db::Database&>(*d).databaseName(), "OTHER");
  EXPECT_THROW((*df)("X", nullptr, {{"name", "X"}, {"kind", "Database"}, {"password", "p"}}), std::runtime_error);
}

}  // namespace

namespace {

TEST_F(QueryTest, AQueryUsesTheFormsDatabaseOverAnImplicitOne) {
  db.reset();  // no Database object: the query makes an implicit one from the settings
  db::Query q("SDQuery1");
  q.setDatabaseName("test");
  q.setLines({"SELECT 1 X FROM SYSIBM.SYSDUMMY1"});
  q.open();
  EXPECT_EQ(q.field("X").asInteger(), 1);
  q.close();
  db::Database host("ClockDatabase");
  host.setDatabaseName("TEST");
  EXPECT_EQ(&q.database(), &host);
  q.open();
  host.disconnect();
  EXPECT_FALSE(q.active());
}

}  // namespace

namespace {

class CalculatedFields : public test::DbFixture {};

// Computed fields: set for every row as it is fetched, read like the others, and read by a grid.
TEST_F(CalculatedFields, EveryRowGetsItsComputedValuesOnOpen) {
  exec("INSERT INTO KWX2.TEAM (TEAM, LONGNAME) VALUES (1, 'Harvest A'), (2, 'Crop care')");
  db::Query q("SDQuery2");
  q.setDatabaseName("TEST");
  q.setLines({"SELECT TEAM, LONGNAME FROM KWX2.TEAM ORDER BY TEAM"});
  q.declareField({"Label", db::FieldType::String, 40, true});
  q.declareField({"Double", db::FieldType::Float, 0, true});
  q.onCalcFields = [&] {
    q.setCalculated("Label", std::to_string(q.field("TEAM").asInteger()) + "-" + q.field("LONGNAME").asString());
    q.setCalculated("Double", 2.0 * static_cast<double>(q.field("TEAM").asInteger()));
  };
  q.open();
  ASSERT_EQ(q.recordCount(), 2);
  EXPECT_EQ(q.recNo(), 0);  // back on the first row
  EXPECT_EQ(q.field("Label").asString(), "1-Harvest A");
  q.next();
  EXPECT_EQ(q.field("Label").asString(), "2-Crop care");
  EXPECT_DOUBLE_EQ(q.field("Double").asFloat(), 4.0);
  EXPECT_THROW(q.setCalculated("Label", "x"), db::DbError);  // only while the rows are fetched
  // A grid reads any row and knows when the rows were read again.
  EXPECT_EQ(q.sourceValue(1, q.sourceColumn("LABEL")).text, "2-Crop care");
  const uint64_t before = q.sourceGeneration();
  q.close();
  EXPECT_EQ(q.sourceRowCount(), 0);
  EXPECT_NE(q.sourceGeneration(), before);
}

}  // namespace
