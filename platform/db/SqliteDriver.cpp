#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cerrno>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <mutex>

#include "platform/db/Database.h"
#include "platform/db/Db2Functions.h"
#include "platform/db/Dialect.h"
#include "platform/db/Driver.h"
#include "platform/db/Sql.h"

namespace th::db {

const std::vector<SchemaFile>& schemaFiles() {
  static const std::vector<SchemaFile> f = {{"KWX2", "kwx2.db"}, {"VANTRELL", "vantrell.db"}, {"AX", "ax.db"}};
  return f;
}

namespace {

std::string upper(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Field type and CHAR(n) width from a declared column type.
Column columnOf(const char* name, const char* decl) {
  Column c;
  c.name = name ? name : "";
  std::string d = upper(decl ? decl : "");
  auto size = [&] {
    auto p = d.find('(');
    return p == std::string::npos ? 0 : std::atoi(d.c_str() + p + 1);
  };
  if (d.empty()) c.type = FieldType::Unknown;
  else if (d.rfind("TIMESTAMP", 0) == 0) c.type = FieldType::DateTime;
  else if (d.rfind("DATE", 0) == 0) c.type = FieldType::Date;
  else if (d.rfind("TIME", 0) == 0) c.type = FieldType::Time;
  else if (d.find("INT") != std::string::npos) c.type = FieldType::Integer;
  else if (d.rfind("DEC", 0) == 0 || d.rfind("NUMERIC", 0) == 0 || d.rfind("REAL", 0) == 0 ||
           d.rfind("DOUBLE", 0) == 0 || d.rfind("FLOAT", 0) == 0)
    c.type = FieldType::Float;
  else if (d.rfind("BLOB", 0) == 0) c.type = FieldType::Blob;
  else {
    c.type = FieldType::String;
    c.size = size();
    c.fixed = (d.rfind("CHAR", 0) == 0 && d.find("VARYING") == std::string::npos) || d.rfind("NCHAR", 0) == 0;
  }
  return c;
}

// Whether this process (its effective user and rights) may write the file. Asked, never opened:
// closing a descriptor of a file SQLite holds drops every lock this process has on it, and another
// process could then take the database and delete its -wal while this one still writes there.
bool mayWrite(const std::string& path) { return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0; }

// The first of the embedded database's files (each schema's file, its -wal and -shm) that this
// process may not write, with the reason; "" when all can be.
std::string unwritableFile(const std::string& folder) {
  for (auto& f : schemaFiles()) {
    for (const char* suffix : {"", "-wal", "-shm"}) {
      const std::string p = folder + "/" + f.file + suffix;
      std::error_code ec;
      if (!std::filesystem::exists(p, ec)) {
        if (*suffix && !mayWrite(folder)) return "the folder " + folder + " cannot be written: " + std::strerror(errno);
        continue;
      }
      const int refused = std::filesystem::is_directory(p, ec) ? EISDIR : !mayWrite(p) ? errno : 0;
      if (refused) return "the file " + p + " cannot be written: " + std::strerror(refused);
    }
  }
  return "";
}

// SQLite makes a file's -wal and -shm with the file's own permissions, so a file that was read-only
// when they were made leaves them read-only after it can be written again, and no handle could
// write it. Where they are this user's own, they are given the write permissions the file has now.
void widenBesideFiles(const std::string& file) {
  struct stat db {};
  if (::stat(file.c_str(), &db) != 0 || !mayWrite(file)) return;
  for (const char* suffix : {"-wal", "-shm"}) {
    const std::string p = file + suffix;
    struct stat beside {};
    if (::stat(p.c_str(), &beside) != 0 || !S_ISREG(beside.st_mode) || beside.st_uid != ::geteuid() || mayWrite(p))
      continue;
    ::chmod(p.c_str(), (beside.st_mode | (db.st_mode & 0222)) & 07777);  // a refusal is named at the write
  }
}

// ---- handles kept ready across a disconnect, and their prepared statements ----------------------
// Opening the embedded database (three files attached, their pragmas, the DB2 functions) costs far
// more than a query. A connection that is dropped cleanly hands its handle back here with its
// prepared statements; the next connection to the same files takes it. The files are checked to be
// the same ones (device and inode), so a folder laid anew is opened anew. A connection that failed
// closes its handle for real, so a reset after failures always starts from fresh files.
// The name itself counts as well as the file it leads to: SQLite finds a file's -wal beside the file
// it opened, so a link put where the file was (or a link led elsewhere) is another file, even when
// it leads to the very one this connection holds open.
struct FileId {
  dev_t dev = 0;
  ino_t ino = 0;
  dev_t nameDev = 0;
  ino_t nameIno = 0;
  bool operator==(const FileId&) const = default;
};

std::vector<FileId> schemaFileIds(const std::string& folder) {
  std::vector<FileId> ids;
  for (auto& f : schemaFiles()) {
    const std::string p = folder + "/" + f.file;
    struct stat st {}, name {};
    if (::stat(p.c_str(), &st) != 0 || ::lstat(p.c_str(), &name) != 0) return {};
    ids.push_back({st.st_dev, st.st_ino, name.st_dev, name.st_ino});
  }
  return ids;
}

using StatementCache = std::vector<std::pair<std::string, sqlite3_stmt*>>;  // most recently used first
constexpr size_t kCachedStatements = 64;

void finalizeAll(StatementCache& cache) {
  for (auto& [k, st] : cache) sqlite3_finalize(st);
  cache.clear();
}

struct ReadyHandle {
  std::string folder;
  std::vector<FileId> files;
  sqlite3* db = nullptr;
  StatementCache statements;
};

class ReadyHandles {
 public:
  static ReadyHandles& instance() {
    static ReadyHandles* r = new ReadyHandles;  // left to the end of the process, as open files are
    return *r;
  }
  // A ready handle for these files, or nullptr.
  // Every handle kept on other files of the folder is closed first: SQLite shares what it knows of a
  // file among the handles of the process that hold it, whatever name each opened it by.
  sqlite3* take(const std::string& folder, const std::vector<FileId>& files, StatementCache& statements) {
    std::lock_guard<std::mutex> g(m_);
    for (auto it = ready_.begin(); it != ready_.end();) {
      if (it->folder != folder || it->files == files) {
        ++it;
        continue;
      }
      finalizeAll(it->statements);  // the folder was laid anew: the old files are gone
      sqlite3_close(it->db);
      it = ready_.erase(it);
    }
    for (auto it = ready_.begin(); it != ready_.end(); ++it) {
      if (it->folder != folder) continue;
      sqlite3* db = it->db;
      statements = std::move(it->statements);
      ready_.erase(it);
      return db;
    }
    return nullptr;
  }
  void give(ReadyHandle h) {
    std::lock_guard<std::mutex> g(m_);
    ready_.push_back(std::move(h));
    if (ready_.size() > kKept) {
      finalizeAll(ready_.front().statements);
      sqlite3_close(ready_.front().db);
      ready_.erase(ready_.begin());
    }
  }

 private:
  static constexpr size_t kKept = 4;
  std::mutex m_;
  std::vector<ReadyHandle> ready_;
};

// A statement whose text names no special register translates the same whatever the clock says.
bool readsClock(const std::string& sql) {
  static constexpr char kWord[] = "CURRENT";
  return std::search(sql.begin(), sql.end(), kWord, kWord + 7, [](char a, char b) {
           return std::toupper(static_cast<unsigned char>(a)) == b;
         }) != sql.end();
}

// Kept statements with parameters of their own are keyed apart from the translated ones.
const std::string kOwnParameters = "\x01";

// An expression column is named by its text: a bound value's parameter by the value as written.
std::string valuesNamed(const std::string& name, const std::vector<std::string>& valueTexts) {
  if (name.find('?') == std::string::npos) return name;
  std::string out;
  for (size_t i = 0; i < name.size();) {
    size_t j = i + 1;
    while (j < name.size() && std::isdigit(static_cast<unsigned char>(name[j]))) ++j;
    const size_t k = name[i] == '?' && j > i + 1 && j - i < 10 ? std::stoul(name.substr(i + 1, j - i - 1)) : 0;
    if (k >= 1 && k <= valueTexts.size()) {
      out += valueTexts[k - 1];
      i = j;
    } else {
      out += name[i++];
    }
  }
  return out;
}

int& busyWaitMs() {
  thread_local int ms = 5000;
  return ms;
}

class SqliteConnection final : public Connection {
 public:
  SqliteConnection(const std::string& folder, std::function<SystemTime()> now) : folder_(folder), now_(std::move(now)) {
    for (auto& f : schemaFiles()) {
      std::string p = folder + "/" + f.file;
      if (!std::filesystem::exists(p))
        throw DbError("embedded database file " + p + " is missing");
    }
    files_ = schemaFileIds(folder);
    if (!files_.empty() && (db_ = ReadyHandles::instance().take(folder_, files_, cache_))) return;
    if (sqlite3_open_v2(":memory:", &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI, nullptr) !=
        SQLITE_OK) {
      std::string m = db_ ? sqlite3_errmsg(db_) : "out of memory";
      sqlite3_close(db_);
      throw DbError("embedded database: " + m);
    }
    try {
      sqlite3_busy_handler(db_, waitWhileBusy, nullptr);
      exec("PRAGMA case_sensitive_like = ON");  // DB2's LIKE is case-sensitive
      for (auto& f : schemaFiles()) attach(f);
      registerDb2Functions(db_);
    } catch (...) {
      sqlite3_close(db_);
      throw;
    }
  }
  ~SqliteConnection() override {
    // A file opened read-only stays so for its handle, and its handle's way of sharing the -shm is
    // what the process's later handles of that file would share: not kept.
    if (!failed_ && !files_.empty() && sqlite3_get_autocommit(db_) && !anyReadOnly()) {
      ReadyHandles::instance().give({folder_, files_, db_, std::move(cache_)});
      return;
    }
    finalizeAll(cache_);
    sqlite3_close(db_);
  }
  const char* driver() const override { return "sqlite"; }

  ResultSet run(const std::string& sqlIn, const std::vector<Value>& params, bool wantRows) override {
    try {
      return runStatement(sqlIn, params, wantRows);
    } catch (...) {
      failed_ = true;
      throw;
    }
  }

  // A write goes only into the files the site names: a folder put back from a copy while this
  // connection holds the old files would take rows into files that are deleted. Checked before each
  // write transaction (a statement outside one is its own).
  void requireNamedFiles() {
    if (schemaFileIds(folder_) != files_) {
      failed_ = true;
      throw DbError("embedded database: the files of " + folder_ + " are not the ones this connection opened",
                    DbError::Kind::Unavailable);
    }
    reopenWritable();
  }

  // A file this handle opened read-only that can be written now is opened again, so that the write
  // about to be made goes in without a restart.
  void reopenWritable() {
    for (auto& f : schemaFiles()) {
      if (sqlite3_db_readonly(db_, f.schema) != 1 || !mayWrite(folder_ + "/" + f.file)) continue;
      // The statements kept (none of them running) are prepared again on the new file at their next use.
      exec(std::string("DETACH DATABASE ") + f.schema);
      attach(f);
    }
  }

  ResultSet runStatement(const std::string& sqlIn, const std::vector<Value>& params, bool wantRows) {
    // A statement is prepared once per translated shape, its own values bound at each use. One with
    // parameters of its own (the layer's generated statements) is kept by its text instead, apart.
    const bool own = !params.empty();
    BoundDb2 bound;
    // A construct the embedded database cannot speak is the statement's own fault.
    const auto translated = [](auto&& translate) {
      try {
        return translate();
      } catch (const DbError& e) {
        throw DbError(e.what(), DbError::Kind::Refused);
      }
    };
    if (!own) bound = translated([&] { return translateDb2Bound(sqlIn, [this] { return toLocal(now_()); }); });
    const bool cacheable = !own || !readsClock(sqlIn);
    const std::string key = own ? kOwnParameters + sqlIn : std::string();
    const std::string& cacheKey = own ? key : bound.sql;
    sqlite3_stmt* st = cacheable ? cached(cacheKey) : nullptr;
    if (!st) {
      const std::string sql = own ? translated([&] { return translateDb2(sqlIn, toLocal(now_())); }) : bound.sql;
      const char* tail = nullptr;
      if (sqlite3_prepare_v2(db_, sql.c_str(), static_cast<int>(sql.size()), &st, &tail) != SQLITE_OK)
        fail(sqlite3_errmsg(db_));
      if (!st) throw DbError("embedded database: empty statement", DbError::Kind::Refused);
      for (const char* t = tail; t && *t; ++t)
        if (!std::isspace(static_cast<unsigned char>(*t)) && *t != ';') {
          sqlite3_finalize(st);
          throw DbError("embedded database: more than one statement in one query", DbError::Kind::Refused);
        }
      if (cacheable) keep(cacheKey, st);
    }
    // A kept statement is reset for its next use; another one is finalized.
    struct Done {
      sqlite3_stmt* s;
      bool kept;
      ~Done() {
        if (!kept) {
          sqlite3_finalize(s);
          return;
        }
        sqlite3_reset(s);
        sqlite3_clear_bindings(s);
      }
    } done{st, cacheable};
    if (sqlite3_get_autocommit(db_) && !sqlite3_stmt_readonly(st)) requireNamedFiles();
    bind(st, own ? params : bound.values);
    ResultSet rs;
    int n = sqlite3_column_count(st);
    for (int i = 0; i < n; ++i) {
      rs.columns.push_back(columnOf(sqlite3_column_name(st, i), sqlite3_column_decltype(st, i)));
      if (!bound.valueTexts.empty()) rs.columns.back().name = valuesNamed(rs.columns.back().name, bound.valueTexts);
    }
    for (;;) {
      int rc = sqlite3_step(st);
      if (rc == SQLITE_DONE) break;
      if (rc != SQLITE_ROW) fail(sqlite3_errmsg(db_));
      if (!wantRows) continue;
      std::vector<Value> row;
      row.reserve(static_cast<size_t>(n));
      for (int i = 0; i < n; ++i) row.push_back(cell(st, i, rs.columns[static_cast<size_t>(i)]));
      rs.rows.push_back(std::move(row));
    }
    rs.rowsAffected = n == 0 ? sqlite3_changes64(db_) : 0;
    // Expression columns take the type of their first non-NULL value.
    for (int i = 0; i < n; ++i) {
      auto& c = rs.columns[static_cast<size_t>(i)];
      if (c.type != FieldType::Unknown) continue;
      c.type = FieldType::String;
      for (auto& r : rs.rows) {
        const Value& v = r[static_cast<size_t>(i)];
        if (v.isNull()) continue;
        c.type = v.isInteger() ? FieldType::Integer : v.isFloat() ? FieldType::Float : v.isBlob() ? FieldType::Blob
                                                                                                   : FieldType::String;
        break;
      }
    }
    return rs;
  }

  void begin() override {
    requireNamedFiles();
    exec("BEGIN IMMEDIATE");
  }
  void commit() override { exec("COMMIT"); }
  void rollback() override {
    if (!sqlite3_get_autocommit(db_)) exec("ROLLBACK");
  }

  sqlite3* handle() { return db_; }

 private:
  void attach(const SchemaFile& f) {
    const std::string file = folder_ + "/" + f.file;
    widenBesideFiles(file);
    exec("ATTACH DATABASE " + sql::text(file) + " AS " + f.schema);
    exec(std::string("PRAGMA ") + f.schema + ".journal_mode = WAL");
    // FULL: a commit the terminal reports is on the disk, also when the kiosk loses its power.
    exec(std::string("PRAGMA ") + f.schema + ".synchronous = FULL");
  }
  bool anyReadOnly() const {
    for (auto& f : schemaFiles())
      if (sqlite3_db_readonly(db_, f.schema) == 1) return true;
    return false;
  }
  void exec(const std::string& s) {
    char* err = nullptr;
    if (sqlite3_exec(db_, s.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
      std::string m = err ? err : "error";
      sqlite3_free(err);
      fail(m);
    }
  }
  // A failure to write names the file that cannot be written, and why.
  [[noreturn]] void fail(const std::string& message) {
    std::string m = "embedded database: " + message;
    DbError::Kind kind = DbError::Kind::Other;
    switch (sqlite3_errcode(db_) & 0xff) {
      case SQLITE_READONLY:
      case SQLITE_CANTOPEN:
      case SQLITE_IOERR:
      case SQLITE_PERM:
      case SQLITE_FULL:
        kind = DbError::Kind::Unavailable;
        if (const std::string file = unwritableFile(folder_); !file.empty()) m += " (" + file + ")";
        break;
      case SQLITE_BUSY:
      case SQLITE_LOCKED:
        kind = DbError::Kind::Busy;
        if (const std::string file = unwritableFile(folder_); !file.empty()) m += " (" + file + ")";
        break;
      case SQLITE_CONSTRAINT:
      case SQLITE_MISMATCH:
      case SQLITE_TOOBIG:
      case SQLITE_RANGE:
        kind = DbError::Kind::Refused;
        break;
      default: break;
    }
    throw DbError(m, kind);
  }
  // Another connection holds the write lock: wait for it up to 5 s, on the process clock (so a
  // test's virtual clock lets the time pass at once).
  static int waitWhileBusy(void*, int attempts) {
    constexpr int kStepMs = 20;
    if (attempts * kStepMs >= busyWaitMs()) return 0;
    th::Clock& c = th::clock();
    c.sleepUntil(c.monotonicMs() + kStepMs);
    return 1;
  }
  static Value cell(sqlite3_stmt* st, int i, const Column& col) {
    switch (sqlite3_column_type(st, i)) {
      case SQLITE_INTEGER: return Value(static_cast<int64_t>(sqlite3_column_int64(st, i)));
      case SQLITE_FLOAT: return Value(sqlite3_column_double(st, i));
      case SQLITE_TEXT: {
        std::string s(reinterpret_cast<const char*>(sqlite3_column_text(st, i)),
                      static_cast<size_t>(sqlite3_column_bytes(st, i)));
        // CHAR(n) comes back blank-padded, as DB2 returns it.
        if (col.fixed && col.size > 0 && static_cast<int>(s.size()) < col.size) s.resize(static_cast<size_t>(col.size), ' ');
        return Value(std::move(s));
      }
      case SQLITE_BLOB: {
        auto* p = static_cast<const uint8_t*>(sqlite3_column_blob(st, i));
        return Value(Blob(p, p + sqlite3_column_bytes(st, i)));
      }
      default: return Value();
    }
  }
  static void bind(sqlite3_stmt* st, const std::vector<Value>& params) {
    for (size_t k = 0; k < params.size(); ++k) {
      int i = static_cast<int>(k) + 1;
      const Value& v = params[k];
      if (v.isNull()) sqlite3_bind_null(st, i);
      else if (v.isInteger()) sqlite3_bind_int64(st, i, v.integer());
      else if (v.isFloat()) sqlite3_bind_double(st, i, v.real());
      else if (v.isText()) sqlite3_bind_text(st, i, v.text().c_str(), static_cast<int>(v.text().size()), SQLITE_TRANSIENT);
      else if (v.isBlob()) sqlite3_bind_blob(st, i, v.blob().data(), static_cast<int>(v.blob().size()), SQLITE_TRANSIENT);
      else {
        std::string t = sql::timestamp(v.time());
        t = t.substr(1, t.size() - 2);
        sqlite3_bind_text(st, i, t.c_str(), static_cast<int>(t.size()), SQLITE_TRANSIENT);
      }
    }
  }

  sqlite3_stmt* cached(const std::string& sql) {
    auto it = std::find_if(cache_.begin(), cache_.end(), [&](const auto& e) { return e.first == sql; });
    if (it == cache_.end()) return nullptr;
    std::rotate(cache_.begin(), it, it + 1);
    return cache_.front().second;
  }
  void keep(const std::string& sql, sqlite3_stmt* st) {
    if (cache_.size() >= kCachedStatements) {
      sqlite3_finalize(cache_.back().second);
      cache_.pop_back();
    }
    cache_.insert(cache_.begin(), {sql, st});
  }

  sqlite3* db_ = nullptr;
  std::string folder_;
  std::function<SystemTime()> now_;
  StatementCache cache_;
  std::vector<FileId> files_;
  bool failed_ = false;  // a failed connection is not handed on
};

}  // namespace

std::unique_ptr<Connection> openSqlite(const std::string& folder, std::function<SystemTime()> serverNow) {
  return std::make_unique<SqliteConnection>(folder, std::move(serverNow));
}

BusyWaitLimit::BusyWaitLimit(int ms) : before_(busyWaitMs()) { busyWaitMs() = std::min(before_, ms); }
BusyWaitLimit::~BusyWaitLimit() { busyWaitMs() = before_; }
int BusyWaitLimit::current() { return busyWaitMs(); }

}  // namespace th::db
