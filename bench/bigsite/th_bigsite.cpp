// th-bigsite <database folder>: grows the demo site of that folder (as th-mkdemo made it) into the
// big site of the benchmarks, in place, its write-ahead logs emptied into the files as a site's own
// database would be when a terminal starts.
#include <sqlite3.h>

#include <cstdio>
#include <exception>
#include <string>

#include "bench/bigsite/BigSiteRows.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: th-bigsite <database folder>\n");
    return 2;
  }
  try {
    bigsite::grow(argv[1]);
    for (const char* file : {"kwx2.db", "vantrell.db", "ax.db"}) {
      sqlite3* db = nullptr;
      const std::string path = std::string(argv[1]) + "/" + file;
      if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK ||
          sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "th-bigsite: %s: %s\n", path.c_str(), db ? sqlite3_errmsg(db) : "cannot open");
        sqlite3_close(db);
        return 1;
      }
      sqlite3_close(db);
    }
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "th-bigsite: %s\n", e.what());
    return 1;
  }
}
