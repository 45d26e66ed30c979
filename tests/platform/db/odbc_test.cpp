// The odbc driver through a real driver manager (unixODBC) and driver (the SQLite ODBC driver),
// configured by a temporary odbcinst.ini / odbc.ini.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/db/Db.h"
#include "platform/sys/Settings.h"

using namespace th;

namespace {

const char* kDriver = "/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so";
const char* kPassword = "s3cr3t;PW{x}";

class OdbcTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(kDriver)) GTEST_SKIP() << "libsqliteodbc is not installed";
    dir = std::filesystem::temp_directory_path() / ("thodbc-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::ofstream(dir + "/odbcinst.ini") << "[SQLite3]\nDriver=" << kDriver << "\n";
    // A short lock time-out of the driver's own: the test meets a lock without waiting long.
    std::ofstream(dir + "/odbc.ini") << "[THTEST]\nDriver=SQLite3\nDatabase=" << dir << "/odbc.db\nTimeout=200\n";
    setenv("ODBCSYSINI", dir.c_str(), 1);
    setenv("ODBCINI", (dir + "/odbc.ini").c_str(), 1);
    SiteSettings::install({{"databases",
                            {{"PELTA", {{"driver", "odbc"}, {"connection", "DSN=THTEST"}}},
                             {"NOWHERE", {{"driver", "odbc"}, {"connection", "DSN=NOSUCHDSN"}}}}},
                           {"credentials", {{{"key", "*"}, {"user", "clock"}, {"password", kPassword}},
                                            {{"key", "PELT"}, {"user", "pelta"}, {"password", kPassword}}}}});
    db::setTraceHook([this](const std::string& e) { trace += e + "\n"; });
  }
  void TearDown() override {
    db::setTraceHook(nullptr);
    std::error_code ec;
    if (!dir.empty()) std::filesystem::remove_all(dir, ec);
  }
  std::string dir, trace;
};

TEST_F(OdbcTest, RoundTripWithTypedFieldsBlobAndReconnect) {
  auto cred = db::siteCredentials("PELTA");
  EXPECT_EQ(cred.user, "pelta");  // the family entry "PELT" wins over the default
  db::Database d("ClockDatabase");
  d.setDatabaseName("PELTA");
  d.setCredentials(cred.user, cred.password);
  db::Query q("SDQuery1");
  q.setDatabaseName("PELTA");
  q.setLines({"CREATE TABLE LUTS (GROUPTYPE INTEGER, LOOKUP INTEGER, AMOUNT DOUBLE, RESPONSE VARCHAR(200),",
              "MODIFIED TIMESTAMP, PICTURE BLOB)"});
  q.execute();
  q.setLines({"INSERT INTO LUTS (GROUPTYPE, LOOKUP, AMOUNT, RESPONSE, MODIFIED) VALUES (",
              "2, 0101, 12.5, " + sql::text("O'Neil's clock") + ", '2024-03-06 07:30:00')"});
  EXPECT_EQ(q.execute(), 1);
  EXPECT_TRUE(d.connected());

  q.setLines({"SELECT GROUPTYPE, LOOKUP, AMOUNT, RESPONSE, MODIFIED, PICTURE FROM LUTS WHERE GROUPTYPE=2"});
  q.declareField({"MODIFIED", db::FieldType::DateTime, 0});
  q.open();
  ASSERT_EQ(q.recordCount(), 1);
  EXPECT_EQ(q.field("LOOKUP").type(), db::FieldType::Integer);
  EXPECT_EQ(q.field("LOOKUP").asInteger(), 101);
  EXPECT_DOUBLE_EQ(q.field("AMOUNT").asFloat(), 12.5);
  EXPECT_EQ(q.field("RESPONSE").asString(), "O'Neil's clock");
  LocalTime lt = toLocal(q.field("MODIFIED").asDateTime());
  EXPECT_EQ(lt.hour * 100 + lt.minute, 730);
  EXPECT_TRUE(q.field("PICTURE").isNull());

  db::Blob pic = {0x89, 'P', 'N', 'G', 0, 1, 2, 0xff, 0};
  q.edit();
  q.setValue("PICTURE", pic);
  q.post();

  d.disconnect();
  EXPECT_FALSE(q.active());
  EXPECT_FALSE(d.connected());
  db::runQuery(q, db::RunType::OpenFirst);  // reconnects on demand
  EXPECT_TRUE(d.connected());
  EXPECT_EQ(q.field("PICTURE").asBlob(), pic);
  EXPECT_EQ(trace.find(kPassword), std::string::npos);
}

TEST_F(OdbcTest, CredentialsStayOutOfErrorTexts) {
  db::Database d("ClockDatabase");
  d.setDatabaseName("NOWHERE");
  d.setCredentials("clock", kPassword);
  try {
    d.connect();
    ADD_FAILURE() << "connected to a DSN that does not exist";
  } catch (const db::DbError& e) {
    std::string m = e.what();
    EXPECT_NE(m.find("NOWHERE"), std::string::npos) << m;
    EXPECT_EQ(m.find(kPassword), std::string::npos) << m;
    EXPECT_EQ(m.find("s3cr3t"), std::string::npos) << m;
  }
  db::Query q("SDQuery1");
  q.setDatabaseName("NOWHERE");
  q.setLines({"SELECT 1"});
  try {
    q.open();
    ADD_FAILURE();
  } catch (const db::DbError& e) {
    EXPECT_EQ(std::string(e.what()).find("s3cr3t"), std::string::npos) << e.what();
  }
  EXPECT_EQ(trace.find("s3cr3t"), std::string::npos);
}

// What a failure says of the statement, on the ODBC road as on the embedded one: a lock or a lost
// file is the database's state and holds the row; only the row's own fault (a constraint, a
// trigger, a value) refuses it.
TEST_F(OdbcTest, ALockedDatabaseIsBusyAndOnlyTheRowsOwnFaultsAreRefusals) {
  db::Database d("ClockDatabase");
  d.setDatabaseName("PELTA");
  db::Query q("SDQuery5");
  q.setDatabaseName("PELTA");
  const auto run = [&](const std::string& sql) {
    q.setLines({sql});
    q.execute();
  };
  run("CREATE TABLE WORKDATA (EMPLOYEE INTEGER NOT NULL, UNITS INTEGER CHECK (UNITS >= 0))");
  run("CREATE TRIGGER REFUSE_9 BEFORE INSERT ON WORKDATA WHEN NEW.EMPLOYEE=9 BEGIN SELECT RAISE(ABORT, 'no 9'); END");
  const auto kindOf = [&](const std::string& sql) {
    try {
      run(sql);
    } catch (const db::DbError& e) {
      return e.kind();
    }
    ADD_FAILURE() << sql << " did not fail";
    return db::DbError::Kind::Other;
  };
  using K = db::DbError::Kind;
  EXPECT_EQ(kindOf("INSERT INTO WORKDATA VALUES (1, -1)"), K::Refused);    // a constraint
  EXPECT_EQ(kindOf("INSERT INTO WORKDATA VALUES (NULL, 0)"), K::Refused);  // a NOT NULL
  EXPECT_EQ(kindOf("INSERT INTO WORKDATA VALUES (9, 0)"), K::Refused);     // a trigger
  EXPECT_EQ(kindOf("INSERT INTO WORKDATA (NOSUCH) VALUES (1)"), K::Other);  // the statement's, not the row's

  // Another program holds the write lock: busy.
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open((dir + "/odbc.db").c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  EXPECT_EQ(kindOf("INSERT INTO WORKDATA VALUES (1, 0)"), K::Busy);
  sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_close(other);
  run("INSERT INTO WORKDATA VALUES (1, 0)");

  // The file removed under the connection: it cannot be written, which is no fault of the row.
  std::filesystem::remove(dir + "/odbc.db");
  EXPECT_EQ(kindOf("INSERT INTO WORKDATA VALUES (2, 0)"), K::Unavailable);
}

}  // namespace
