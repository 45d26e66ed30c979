#pragma once
// A temporary embedded database (schema only, or with the demo) under a virtual clock, registered in
// the site settings as database "TEST".
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "db/demo/DemoSite.h"
#include "platform/db/Db.h"
#include "platform/sys/Settings.h"

namespace th::test {

inline SystemTime localTime(int y, int mo, int d, int h = 10, int mi = 0, int s = 0) {
  LocalTime lt;
  lt.year = y, lt.month = mo, lt.day = d, lt.hour = h, lt.minute = mi, lt.second = s;
  return fromLocal(lt);
}

class DbFixture : public ::testing::Test {
 protected:
  void SetUp() override { start(localTime(2024, 2, 28, 10, 0, 0), false); }
  void TearDown() override {
    db.reset();
    setClock(nullptr);
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  void start(SystemTime now, bool demo) {
    db.reset();
    clock = std::make_unique<VirtualClock>(now);
    setClock(clock.get());
    if (dir.empty()) {
      dir = std::filesystem::temp_directory_path() /
            ("thdb-" + std::to_string(::getpid()) + "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    }
    if (demo)
      demosite::createDemoDatabase(dir, now);
    else
      db::createEmbeddedDatabase(dir);
    SiteSettings::install({{"databases", {{"TEST", {{"driver", "sqlite"}, {"path", dir}}}}}});
    db = std::make_unique<db::Database>("ClockDatabase");
    db->setDatabaseName("TEST");
  }
  // First column of the first row of a one-line statement, as text.
  std::string scalar(const std::string& sql) {
    db::Query q("Scalar");
    q.setDatabaseName("TEST");
    q.setLines({sql});
    q.open();
    return q.recordCount() ? q.field(0).asString() : "<no row>";
  }
  std::int64_t exec(const std::string& sql) {
    db::Query q("Exec");
    q.setDatabaseName("TEST");
    q.setLines({sql});
    return q.execute();
  }

  std::string dir;
  std::unique_ptr<VirtualClock> clock;
  std::unique_ptr<db::Database> db;
};

}  // namespace th::test
