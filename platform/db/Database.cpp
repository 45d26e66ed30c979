/*
 * Runs the Database component. It reads its driver settings and site credentials from the site
 * settings, opens a SQLite or ODBC connection on first use, and runs transactions. Every Database
 * registers itself in a process-wide registry guarded by g_m. find() searches that registry by
 * database name, and forName() creates an implicit Database, kept for the rest of the process,
 * when none is found. The trace hook and the connection wrapper are process-wide and apply to
 * every connection opened here.
 */
#include "platform/db/Database.h"

#include <algorithm>
#include <cctype>
#include <mutex>
#include <vector>

#include "platform/db/Driver.h"
#include "platform/db/Query.h"
#include "platform/sys/Settings.h"
#include "platform/sys/Text.h"

namespace th::db {

namespace {

std::mutex g_m;
// The registry does not own its entries: each Database adds itself in its constructor and removes
// itself in its destructor.
std::vector<Database*>& registry() {
  static std::vector<Database*> r;
  return r;
}
// Owns the implicit databases created by forName. Nothing here removes them, so the references
// forName hands out stay valid.
std::vector<std::unique_ptr<Database>>& implicitOnes() {
  static std::vector<std::unique_ptr<Database>> r;
  return r;
}

TraceHook& traceHook() {
  static TraceHook h;
  return h;
}

}  // namespace

void setTraceHook(TraceHook hook) { traceHook() = std::move(hook); }

namespace {
ConnectionWrapper& connectionWrapper() {
  static ConnectionWrapper w;
  return w;
}
}  // namespace
void setConnectionWrapper(ConnectionWrapper wrapper) { connectionWrapper() = std::move(wrapper); }
void trace(const std::string& event) {
  if (traceHook()) traceHook()(event);
}

// Names match case-insensitively. The first object entry with the name is validated and returned;
// a bad driver setting throws rather than falling through to a later entry.
DatabaseConfig databaseConfig(const std::string& databaseName) {
  const auto settings = SiteSettings::current();
  const auto& j = settings->json();
  auto dbs = j.find("databases");
  if (dbs != j.end() && dbs->is_object()) {
    for (auto it = dbs->begin(); it != dbs->end(); ++it) {
      if (th::text::upper(it.key()) != th::text::upper(databaseName) || !it->is_object()) continue;
      DatabaseConfig c;
      c.driver = it->value("driver", "");
      c.path = it->value("path", "");
      c.connection = it->value("connection", "");
      if (c.driver == "sqlite" && c.path.empty())
        throw DbError("settings: database " + databaseName + " (sqlite) has no \"path\"");
      if (c.driver == "odbc" && c.connection.empty())
        throw DbError("settings: database " + databaseName + " (odbc) has no \"connection\"");
      if (c.driver != "sqlite" && c.driver != "odbc")
        throw DbError("settings: database " + databaseName + " has unknown driver \"" + c.driver + "\"");
      return c;
    }
  }
  throw DbError("settings: no entry for database " + databaseName + " under \"databases\"");
}

Credentials siteCredentials(const std::string& databaseName) {
  const auto settings = SiteSettings::current();
  const auto& j = settings->json();
  Credentials def, found;
  bool have = false;
  auto t = j.find("credentials");
  if (t == j.end() || !t->is_array()) return def;
  std::string name = th::text::upper(databaseName);
  for (const auto& e : *t) {
    if (!e.is_object()) continue;
    std::string key = th::text::upper(e.value("key", ""));
    Credentials c{e.value("user", ""), e.value("password", "")};
    if (key == "*") {
      def = c;
    } else if (!key.empty() && (key == name || (name.size() >= 4 && key == name.substr(0, 4)))) {
      found = c;  // the last matching entry wins
      have = true;
    }
  }
  return have ? found : def;
}

Database::Database(std::string name, Form* owner) : Component(std::move(name), owner) {
  std::lock_guard<std::mutex> g(g_m);
  registry().push_back(this);
}

Database::~Database() {
  disconnect();
  std::lock_guard<std::mutex> g(g_m);
  auto& r = registry();
  r.erase(std::remove(r.begin(), r.end(), this), r.end());
}

void Database::setDatabaseName(std::string name) {
  // A real change closes the old connection and its queries first, so the next connect uses the
  // new name.
  if (name == databaseName_) return;
  disconnect();
  databaseName_ = std::move(name);
}

void Database::setCredentials(std::string user, std::string password) {
  user_ = std::move(user);
  password_ = std::move(password);
}

bool Database::connected() const { return conn_ != nullptr; }

// Extrapolates wall time from monotonic time. With baseWall 12:00:00 taken at elapsed 5000 ms, an
// elapsed 7500 ms gives 12:00:02.5, so this time does not jump back when the wall clock is set.
SystemTime Database::serverNow() {
  const Clock& c = th::clock();
  if (&c != baseClock_) {  // first use, or a test installed another clock
    baseClock_ = &c;
    baseWall_ = c.now();
    baseElapsed_ = c.elapsedMs();
  }
  return baseWall_ + std::chrono::milliseconds(c.elapsedMs() - baseElapsed_);
}

void Database::connect() {
  if (conn_) return;
  if (databaseName_.empty()) throw DbError("database " + name() + ": no database name set");
  DatabaseConfig cfg = databaseConfig(databaseName_);
  trace("connect " + databaseName_ + " (" + cfg.driver + ")");
  try {
    if (cfg.driver == "sqlite") {
      // Sets the time anchor before the connection can ask for the time.
      if (!baseClock_) serverNow();
      conn_ = openSqlite(cfg.path, [this] { return serverNow(); });
    } else {
      conn_ = openOdbc(cfg.connection, user_, password_);
    }
    // The wrapper receives the opened connection, and whatever it returns becomes the connection.
    if (connectionWrapper()) conn_ = connectionWrapper()(std::move(conn_));
  } catch (const DbError& e) {
    std::string m = e.what();
    // The driver's message may quote connection details, so every occurrence of the password is
    // masked before the message is rethrown.
    if (!password_.empty())
      for (size_t p; (p = m.find(password_)) != std::string::npos;) m.replace(p, password_.size(), "***");
    throw DbError("cannot connect to database " + databaseName_ + ": " + m);
  }
}

void Database::disconnect() {
  // Iterates over a copy, so the loop stays valid whatever closing a query does to open_.
  auto open = open_;
  for (Query* q : open) q->closeFromDatabase();
  open_.clear();
  if (conn_) {
    conn_.reset();
    trace("disconnect " + databaseName_);
  }
}

Connection& Database::connection() {
  connect();
  return *conn_;
}

void Database::transaction(const std::function<void()>& fn) {
  Connection& c = connection();
  c.begin();
  trace("begin " + databaseName_);
  try {
    fn();
    c.commit();
  } catch (...) {
    // A failing commit also lands here. Rollback errors are swallowed so that the original
    // exception is the one rethrown.
    try {
      if (conn_.get() == &c) c.rollback();  // fn may have dropped the connection
    } catch (const DbError&) {
    }
    trace("rollback " + databaseName_);
    throw;
  }
  trace("commit " + databaseName_);
}

std::string Database::driverName() const {
  if (conn_) return conn_->driver();
  try {
    return databaseConfig(databaseName_).driver;
  } catch (const DbError&) {
    return "";
  }
}

Database* Database::find(const std::string& databaseName) {
  std::lock_guard<std::mutex> g(g_m);
  std::string n = th::text::upper(databaseName);
  Database* fallback = nullptr;
  for (Database* d : registry())
    if (th::text::upper(d->databaseName_) == n) {
      // A designed Database is preferred over an implicit one of the same name, whatever their
      // order in the registry.
      if (!d->implicit_) return d;
      if (!fallback) fallback = d;
    }
  return fallback;
}

Database& Database::forName(const std::string& databaseName) {
  if (Database* d = find(databaseName)) return *d;
  if (databaseName.empty()) throw DbError("query has no database name");
  // The implicit Database has no owner and takes the site credentials; the registry lock is taken
  // only to store it.
  auto d = std::make_unique<Database>("Implicit" + th::text::upper(databaseName));
  d->setDatabaseName(databaseName);
  d->implicit_ = true;
  Credentials c = siteCredentials(databaseName);
  d->setCredentials(c.user, c.password);
  Database& ref = *d;
  std::lock_guard<std::mutex> g(g_m);
  implicitOnes().push_back(std::move(d));
  return ref;
}

}  // namespace th::db
