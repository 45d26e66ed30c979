// The embedded database commits durably, and a file of it that cannot be written is named.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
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

// Naming the file after a refused write must leave this process's locks alone: if it opened and
// closed the files, another program opening and closing the database would take it for its last
// user and delete the -wal this terminal still writes into, and the rows written after were lost.
TEST_F(Durability, ARefusedWriteLeavesTheDatabaseToThisProcess) {
  auto c = db::openSqlite(dir, [this] { return clock->now(); });
  c->run("INSERT INTO KWX2.LUTS (GROUPTYPE, LOOKUP, RESPONSE) VALUES (1, 1, 'before')", {}, false);
  c->run("PRAGMA query_only = ON", {}, false);
  EXPECT_THROW(c->run("INSERT INTO KWX2.LUTS (GROUPTYPE, LOOKUP, RESPONSE) VALUES (1, 2, 'refused')", {}, false),
               db::DbError);

  const std::string file = dir + "/kwx2.db";
  const pid_t child = fork();
  if (child == 0) {  // another program reads the database and lets it go
    if (!std::freopen("/dev/null", "w", stdout)) _exit(126);
    execlp("sqlite3", "sqlite3", file.c_str(), "SELECT COUNT(*) FROM LUTS;", static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_TRUE(std::filesystem::exists(file + "-wal"));

  c->run("PRAGMA query_only = OFF", {}, false);
  c->run("INSERT INTO KWX2.LUTS (GROUPTYPE, LOOKUP, RESPONSE) VALUES (1, 3, 'after')", {}, false);
  auto reader = db::openSqlite(dir, [this] { return clock->now(); });
  const auto rows = reader->run("SELECT RESPONSE FROM KWX2.LUTS WHERE GROUPTYPE = 1 AND LOOKUP = 3", {}, true).rows;
  ASSERT_EQ(rows.size(), 1u) << "the row written after the other program left is not in the database";
  EXPECT_EQ(rows[0][0].text(), "after");
}

}  // namespace
}  // namespace th::test
