#pragma once
// One database connection (the host form's ClockDatabase, or an implicit one a query makes from the
// site settings). Which driver and which files or DSN a database name uses comes from the settings key
// "databases"; queries find their Database by database name in a process-wide registry.
#include <functional>
#include <memory>
#include <set>
#include <string>

#include "platform/db/Types.h"
#include "platform/ui/Component.h"

namespace th::db {

class Connection;
class Query;

// The site settings entry of a database name ("databases" key, matched case-insensitively).
struct DatabaseConfig {
  std::string driver;      // "sqlite" or "odbc"
  std::string path;        // sqlite: folder with kwx2.db, vantrell.db, ax.db
  std::string connection;  // odbc: connection string, e.g. "DSN=PELTA"
};
// Throws DbError when the name has no entry or the entry is incomplete.
DatabaseConfig databaseConfig(const std::string& databaseName);

struct Credentials {
  std::string user;
  std::string password;
};
// The "credentials" table of the site settings: entries {key, user, password} compared in order with
// the database name in full or, for a family of sites, with its first four characters; the last
// matching entry wins, and the entry with key "*" applies when none matches. Empty when no table.
Credentials siteCredentials(const std::string& databaseName);

class Database : public Component {
 public:
  explicit Database(std::string name, Form* owner = nullptr);
  ~Database() override;
  const char* kind() const override { return "Database"; }

  const std::string& databaseName() const { return databaseName_; }
  void setDatabaseName(std::string name);  // disconnects first
  // Kept only for the connect call; never in a message, a log line or a trace.
  void setCredentials(std::string user, std::string password);
  const std::string& userName() const { return user_; }
  bool loginPrompt() const { return loginPrompt_; }
  void setLoginPrompt(bool on) { loginPrompt_ = on; }  // recorded; this platform never prompts

  void connect();  // no-op when connected
  bool connected() const;
  // Closes every open query of this database, then the connection. Never throws.
  void disconnect();

  // The open connection, connecting on demand (queries use this).
  Connection& connection();
  // Runs fn as one transaction of the connection: committed when fn returns, rolled back when it
  // throws (the exception goes on).
  void transaction(const std::function<void()>& fn);
  // The driver of the current connection or, unconnected, of the settings entry ("" when unknown).
  std::string driverName() const;

  // Registry: the Database object with that database name (case-insensitive), or nullptr.
  static Database* find(const std::string& databaseName);
  // find(), else an implicit Database made from the settings and kept for the rest of the run.
  static Database& forName(const std::string& databaseName);

  // Queries report open/close so disconnect() can close them.
  void attach(Query* q) { open_.insert(q); }
  void detach(Query* q) { open_.erase(q); }

 private:
  std::string databaseName_;
  std::string user_, password_;
  bool loginPrompt_ = false;
  std::unique_ptr<Connection> conn_;
  std::set<Query*> open_;
  bool implicit_ = false;  // made by forName(); a Database of the forms takes precedence
  // The "server clock" of the embedded driver: fixed to the process clock at the first connect and
  // moved by its elapsed count only (suspended time included), so setting the system time later
  // does not move it.
  const Clock* baseClock_ = nullptr;
  SystemTime baseWall_{};
  int64_t baseElapsed_ = 0;
  SystemTime serverNow();
};

// While one lives, the statements of this thread wait at most `ms` for another program's write lock
// on the embedded database instead of the usual 5 s (work that can wait for the next try).
class BusyWaitLimit {
 public:
  explicit BusyWaitLimit(int ms);
  ~BusyWaitLimit();
  BusyWaitLimit(const BusyWaitLimit&) = delete;
  BusyWaitLimit& operator=(const BusyWaitLimit&) = delete;
  // The longest wait of this thread's statements now (ms).
  static int current();

 private:
  int before_;
};

// Called with every statement sent, every connect and disconnect (for the debug SQL trace). A
// statement reads "open <query>: <sql>" (a select) or "execute <query>: <sql>"; the others begin
// "connect ", "disconnect ", "begin ", "commit " or "rollback ". Texts never hold credentials.
// nullptr removes it.
using TraceHook = std::function<void(const std::string& event)>;
void setTraceHook(TraceHook hook);

}  // namespace th::db
