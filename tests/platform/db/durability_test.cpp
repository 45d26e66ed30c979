// The embedded database commits durably, and a file of it that cannot be written is named.
#include <filesystem>

#include "platform/db/Driver.h"
#include "tests/platform/db/DbFixture.h"

namespace th::test {
namespace {

using Durability = DbFixture;

TEST_F(Durability, EverySchemaCommitsWithFullSynchronousWrites) {
  auto c = db::openSqlite(dir, [this] { return clock->now(); });
  for (const char* schema : {"KWX2", "VANTRELL", "AX"}) {
    auto rs = c->run(std::string("PRAGMA ") + schema + ".synchronous", {}, true);
    ASSERT_EQ(rs.rows.size(), 1u);
    EXPECT_EQ(rs.rows[0][0].integer(), 2) << schema;  // 2 = FULL
  }
}

TEST_F(Durability, AFileThatCannotBeWrittenIsNamedWithTheReason) {
  // What a read-only spell can leave behind: a shared-memory file the terminal cannot write.
  std::filesystem::create_directory(dir + "/kwx2.db-shm");
  std::string message;
  try {
    exec("INSERT INTO KWX2.LUTS (GROUPTYPE, LOOKUP, RESPONSE) VALUES (1, 1, 'x')");
  } catch (const db::DbError& e) {
    message = e.what();
  }
  EXPECT_NE(message.find("the file " + dir + "/kwx2.db-shm cannot be written: Is a directory"), std::string::npos)
      << message;
}

}  // namespace
}  // namespace th::test
