// What an operator does to the embedded database's files while the terminal runs: a file moved away
// with a link put in its place, a file that was read-only at the start made writable again. The
// punches go where every reader of the files finds them, without a restart.
#include <gtest/gtest.h>

#include <linux/capability.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "tests/punch/PunchRows.h"

namespace th::test {
namespace {

namespace fs = std::filesystem;

// Root writes any file whatever its permissions. While one lives, this thread (the GUI thread, which
// runs every statement) goes without that right, as the service's own user is.
class AsTheServiceUser {
 public:
  AsTheServiceUser() {
    if (::geteuid() != 0) return;
    header_.version = _LINUX_CAPABILITY_VERSION_3;
    if (::syscall(SYS_capget, &header_, saved_) != 0) return;
    __user_cap_data_struct without[2] = {saved_[0], saved_[1]};
    without[0].effective &= ~(1u << CAP_DAC_OVERRIDE);
    dropped_ = ::syscall(SYS_capset, &header_, without) == 0;
  }
  ~AsTheServiceUser() {
    if (dropped_) ::syscall(SYS_capset, &header_, saved_);
  }
  bool usable() const { return ::geteuid() != 0 || dropped_; }

 private:
  __user_cap_header_struct header_{};
  __user_cap_data_struct saved_[2]{};
  bool dropped_ = false;
};

int64_t countIn(sqlite3* db, const std::string& select) {
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, select.c_str(), -1, &st, nullptr) != SQLITE_OK) {
    ADD_FAILURE() << sqlite3_errmsg(db) << ": " << select;
    return -1;
  }
  const int64_t n = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int64(st, 0) : -1;
  sqlite3_finalize(st);
  return n;
}

// Each schema's -wal written into its file, as a checkpoint at idle leaves them.
void checkpoint(const std::string& folder) {
  for (const char* file : {"kwx2.db", "vantrell.db", "ax.db"}) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((folder + "/" + file).c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
  }
}

// What a program that opens the file at `path` reads: the file with the -wal beside it, copied
// elsewhere so that nothing of this process's own handles of the file is shared.
int64_t rowsAsReadFrom(const std::string& path, const std::string& select) {
  const fs::path reader = fs::path(path).parent_path() / "reader";
  fs::remove_all(reader);
  fs::create_directories(reader);
  fs::copy_file(path, reader / "kwx2.db");
  if (fs::exists(path + "-wal")) fs::copy_file(path + "-wal", reader / "kwx2.db-wal");
  sqlite3* db = nullptr;
  EXPECT_EQ(sqlite3_open((reader / "kwx2.db").string().c_str(), &db), SQLITE_OK);
  const int64_t n = countIn(db, select);
  sqlite3_close(db);
  fs::remove_all(reader);
  return n;
}

struct FileTerminal {
  PunchTerminal t;
  std::string journal;
  FileTerminal() {
    journal = t.path("C:\\Tallyhorn\\Journal\\Punches-DEMO.jsonl");
    for (int worker : {2001, 2002, 2003}) addWorker(t, {.number = worker, .defaultActivity = 170});
  }
  void start() {
    t.start();
    t.host().FDefaultGreenhouse = 1;
    t.host().FDefaultPhase = 12;
  }
  std::string rowsOf(int worker) {
    return t.value("SELECT COUNT(*) FROM KWX2.WORKDATA WHERE EMPLOYEE=" + std::to_string(worker));
  }
  bool journalEmpty() {
    std::ifstream in(journal);
    std::string line;
    return !std::getline(in, line) || line.empty();
  }
};

// kwx2.db moved out of the folder at idle, after a checkpoint, and a link to it put in its place:
// SQLite finds a file's -wal beside the name it opened, so the terminal takes the link for another
// file and opens the files again; the next punch is in the moved file as its readers see it.
TEST(DatabaseFile, AFileMovedAwayWithALinkInItsPlaceGetsTheNextPunch) {
  FileTerminal f;
  PunchTerminal& t = f.t;
  f.start();
  t.typeDigits("2001");  // the terminal's handle is open on the folder's files
  ASSERT_EQ(f.rowsOf(2001), "1");
  t.pass(60000);
  t.typeKey('C', th::ssShift);  // a check-in: the terminal idles with its connection closed
  t.pass(5000);
  checkpoint(t.dbFolder());
  const std::string named = t.dbFolder() + "/kwx2.db";
  const std::string moved = t.root() + "/elsewhere/kwx2.db";
  fs::create_directories(fs::path(moved).parent_path());
  fs::rename(named, moved);
  fs::create_symlink(moved, named);

  t.typeDigits("2002");
  EXPECT_EQ(rowsAsReadFrom(moved, "SELECT COUNT(*) FROM WORKDATA WHERE EMPLOYEE=2002"), 1)
      << "the row went where no reader of the moved file looks";
  EXPECT_EQ(f.rowsOf(2002), "1");
  EXPECT_TRUE(f.journalEmpty());
  EXPECT_TRUE(anyStartsWith(mainEventsOf(t, 2002), "[PUNCH RECORDED      ]  W#2002"));

  // The link led elsewhere again, while the terminal's connection is open: the same once more.
  t.pass(60000);
  const std::string again = t.root() + "/again/kwx2.db";
  fs::create_directories(fs::path(again).parent_path());
  checkpoint(t.dbFolder());
  fs::copy_file(moved, again);
  fs::remove(named);
  fs::create_symlink(again, named);
  t.typeDigits("2003");
  EXPECT_EQ(rowsAsReadFrom(again, "SELECT COUNT(*) FROM WORKDATA WHERE EMPLOYEE=2003"), 1);
  EXPECT_EQ(rowsAsReadFrom(again, "SELECT COUNT(*) FROM WORKDATA WHERE EMPLOYEE=2002"), 1);
  EXPECT_TRUE(f.journalEmpty());
}

// kwx2.db read-only when the terminal starts, with no -wal or -shm beside it: SQLite makes them as
// read-only as the file. Made writable again while the check-in's statement waits to retry, the
// file takes that statement and the punches after it, without a restart.
TEST(DatabaseFile, AFileReadOnlyAtTheStartIsWrittenOnceItCanBe) {
  AsTheServiceUser user;
  if (!user.usable()) GTEST_SKIP() << "this thread cannot go without the right to write any file";
  FileTerminal f;
  PunchTerminal& t = f.t;
  // The folder as a restore leaves it: the files alone, none of them open.
  t.host().ClockDatabase.disconnect();
  checkpoint(t.dbFolder());
  const fs::path folder = t.dbFolder(), laid = folder.string() + ".laid";
  fs::create_directories(laid);
  for (const char* file : {"kwx2.db", "vantrell.db", "ax.db"}) fs::copy_file(folder / file, laid / file);
  fs::remove_all(folder);
  fs::rename(laid, folder);
  const std::string kwx2 = (folder / "kwx2.db").string();
  ASSERT_EQ(::chmod(kwx2.c_str(), 0444), 0);

  Later writable(60000, [&] { ::chmod(kwx2.c_str(), 0644); });  // during the check-in's retries
  f.start();
  t.pass(120000);
  EXPECT_FALSE(t.logHas("Excessive Failures"));
  EXPECT_TRUE(t.logHas("cannot be written: Permission denied"));
  EXPECT_NE(t.value("SELECT COUNT(*) FROM KWX2.TALLYHORN_LOG WHERE CLOCK=101"), "0");

  t.typeDigits("2001");
  EXPECT_EQ(f.rowsOf(2001), "1");
  EXPECT_TRUE(f.journalEmpty());
  EXPECT_TRUE(anyStartsWith(mainEventsOf(t, 2001), "[PUNCH RECORDED      ]  W#2001"));
}

}  // namespace
}  // namespace th::test
