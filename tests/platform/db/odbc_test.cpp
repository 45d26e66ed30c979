// The odbc driver through a real driver manager (unixODBC) and driver (the SQLite ODBC driver),
// configured by a temporary odbcinst.ini / odbc.ini.
#include <gtest/gtest.h>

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
    std::ofstream(dir + "/odbc.ini") << "[THTEST]\nDriver=SQLite3\nDatabase=" << dir << "/odbc.db\n";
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

}  // namespace
