// The access row of a view under another program's write lock: the view opens at once, and the row
// follows, once, when the database takes it, with the second it was made in.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include "tests/supervisor/ViewsTerminal.h"

namespace th::test {
namespace {

// Another program holding the write lock of the embedded VANTRELL schema: it still answers selects.
struct VantrellWriteLock {
  sqlite3* db = nullptr;
  explicit VantrellWriteLock(const std::string& folder) {
    EXPECT_EQ(sqlite3_open((folder + "/vantrell.db").c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  }
  ~VantrellWriteLock() {
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
  }
};

TEST(AccessRows, AViewOpensUnderAWriteLockAndItsRowFollowsOnce) {
  ViewsTerminal t;
  t.login();
  const std::string row = " FROM VANTRELL.MODLOG WHERE USERNAME = 'MGARCIA' AND ACTION = 'Activities by Phase-Split: Harvest'";
  std::string madeAt;
  {
    VantrellWriteLock lock(t.dbFolder());
    const int64_t before = t.clock().monotonicMs();
    madeAt = th::formatTime("yyyy-mm-dd hh:nn:ss", t.host().serverNow());
    t.keys("211");
    EXPECT_LT(t.clock().monotonicMs() - before, 2000) << "the view waits for no lock";
    EXPECT_TRUE(t.summary().visible());
    EXPECT_TRUE(t.logHas("[LOG] Access Row Held: MGARCIA/Activities by Phase-Split: Harvest: "));
    t.pass(60000);  // tried again meanwhile
    EXPECT_TRUE(t.summary().visible());
  }
  t.pass(11000);
  EXPECT_EQ(t.value("SELECT COUNT(*)" + row), "1");
  EXPECT_EQ(t.value("SELECT LOGSTAMP" + row).substr(0, 19), madeAt);
  EXPECT_EQ(t.logCount("[LOG] Held Access Row Recorded: MGARCIA/Activities by Phase-Split: Harvest"), 1);
  t.pass(60000);
  EXPECT_EQ(t.value("SELECT COUNT(*)" + row), "1");
  EXPECT_TRUE(t.reports().empty());
}

// The program ends while the lock still stands: the row is on the terminal's disk, and the next run
// writes it once, with the second it was made in, as soon as its punch screen has taken over.
TEST(AccessRows, AViewsRowHeldUnderAWriteLockIsWrittenOnceAfterARestart) {
  ViewsTerminal t;
  t.login();
  const std::string row = " FROM VANTRELL.MODLOG WHERE USERNAME = 'MGARCIA' AND ACTION = 'Activities by Phase-Split: Harvest'";
  std::string madeAt;
  {
    VantrellWriteLock lock(t.dbFolder());
    madeAt = th::formatTime("yyyy-mm-dd hh:nn:ss", t.host().serverNow());
    t.keys("211");
    EXPECT_TRUE(t.summary().visible());
    EXPECT_TRUE(t.logHas("[LOG] Access Row Held: MGARCIA/Activities by Phase-Split: Harvest: "));
    t.pass(2000);
    t.destroyForms();  // the program ends before the lock goes
  }
  EXPECT_EQ(t.value("SELECT COUNT(*)" + row), "0");
  t.restart();
  t.pass(3000);
  EXPECT_EQ(t.e().mode(), mode::Employee);
  EXPECT_EQ(t.value("SELECT COUNT(*)" + row), "1");
  EXPECT_EQ(t.value("SELECT LOGSTAMP" + row).substr(0, 19), madeAt);
  t.pass(60000);
  t.restart();
  t.pass(60000);
  EXPECT_EQ(t.value("SELECT COUNT(*)" + row), "1");
  EXPECT_TRUE(t.reports().empty());
}

}  // namespace
}  // namespace th::test
