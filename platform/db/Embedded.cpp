/*
 * Builds the embedded database's files: for each entry of schemaFiles() it deletes any earlier
 * file, opens a new sqlite file and runs that schema's compiled-in SQL on it. Every failure is
 * thrown as a DbError.
 */
#include "platform/db/Embedded.h"

#include <sqlite3.h>

#include <filesystem>

#include "platform/db/Driver.h"
#include "platform/db/Types.h"
#include "platform/sys/Paths.h"

namespace th::db {

namespace embedded {
extern const std::string kwx2_sql, vantrell_sql, ax_sql;
}

// An unknown schema name throws rather than returning an empty text.
const std::string& schemaSql(const std::string& schema) {
  if (schema == "KWX2") return embedded::kwx2_sql;
  if (schema == "VANTRELL") return embedded::vantrell_sql;
  if (schema == "AX") return embedded::ax_sql;
  throw DbError("no schema " + schema);
}

namespace {

void applySchema(const std::string& file, const std::string& sql) {
  std::error_code ec;
  // Sidecar files of an earlier database go too; the error code swallows the case where none
  // exists.
  for (const char* suffix : {"", "-wal", "-shm", "-journal"}) std::filesystem::remove(file + suffix, ec);
  sqlite3* db = nullptr;
  if (sqlite3_open(file.c_str(), &db) != SQLITE_OK) {
    // A null handle means sqlite could not allocate one; otherwise the handle still has to be
    // closed.
    std::string m = db ? sqlite3_errmsg(db) : "out of memory";
    sqlite3_close(db);
    throw DbError("cannot create " + file + ": " + m);
  }
  char* err = nullptr;
  int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err);
  // The message is copied before sqlite3_free releases it.
  std::string m = err ? err : "";
  sqlite3_free(err);
  sqlite3_close(db);
  if (rc != SQLITE_OK) throw DbError("schema of " + file + ": " + m);
}

}  // namespace

void createEmbeddedDatabase(const std::string& folder) {
  if (!makeDirs(folder)) throw DbError("cannot create folder " + folder);
  // A failing schema stops the loop, leaving the files built before it in place.
  for (auto& f : schemaFiles()) applySchema(folder + "/" + f.file, schemaSql(f.schema));
}

}  // namespace th::db
