#pragma once
// The drivers behind Database: a connection runs one statement and hands back the whole result.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/db/Types.h"

namespace th::db {

struct Column {
  std::string name;
  FieldType type = FieldType::Unknown;
  int size = 0;
  bool fixed = false;  // CHAR(n): returned blank-padded to n
};

struct ResultSet {
  std::vector<Column> columns;
  std::vector<std::vector<Value>> rows;
  std::int64_t rowsAffected = 0;
};

class Connection {
 public:
  virtual ~Connection() = default;
  virtual const char* driver() const = 0;
  // Runs one statement. Parameters (only the layer's own generated statements use them) bind in order.
  virtual ResultSet run(const std::string& sql, const std::vector<Value>& params, bool wantRows) = 0;
  // One transaction: the statements run between begin() and commit() take effect together, or not at
  // all after rollback(). Outside of one every statement commits by itself.
  virtual void begin() = 0;
  virtual void commit() = 0;
  virtual void rollback() = 0;
};

// The embedded database: folder with kwx2.db, vantrell.db and ax.db attached as KWX2, VANTRELL and
// AX; the DB2 SQL of the templates is translated. serverNow is the "server clock" of the registers.
std::unique_ptr<Connection> openSqlite(const std::string& folder, std::function<SystemTime()> serverNow);

// unixODBC; statements are sent unchanged. user/password are added to the connection string as UID
// and PWD when given.
std::unique_ptr<Connection> openOdbc(const std::string& connection, const std::string& user,
                                     const std::string& password);

// Wraps every connection a Database opens from now on (a test's driver double that fails on
// command); nullptr removes it.
using ConnectionWrapper = std::function<std::unique_ptr<Connection>(std::unique_ptr<Connection>)>;
void setConnectionWrapper(ConnectionWrapper wrapper);

// Names of the three schemas and their files.
struct SchemaFile {
  const char* schema;  // "KWX2"
  const char* file;    // "kwx2.db"
};
const std::vector<SchemaFile>& schemaFiles();

}  // namespace th::db
