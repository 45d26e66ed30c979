// unixODBC: the production path to DB2 through its CLI driver. Statements go unchanged.
#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>

#include "platform/db/Database.h"
#include "platform/db/Driver.h"

namespace th::db {

namespace {

// The diagnostic records of a handle: their text, and the first record's SQLSTATE and native code.
struct Diag {
  std::string text;
  std::string state;
  SQLINTEGER native = 0;
};

Diag diag(SQLSMALLINT type, SQLHANDLE h) {
  Diag d;
  SQLCHAR state[8], msg[1024];
  SQLINTEGER native;
  SQLSMALLINT len;
  for (SQLSMALLINT i = 1; SQLGetDiagRec(type, h, i, state, &native, msg, sizeof msg, &len) == SQL_SUCCESS; ++i) {
    if (i == 1) {
      d.state = reinterpret_cast<char*>(state);
      d.native = native;
    }
    if (!d.text.empty()) d.text += "; ";
    d.text += reinterpret_cast<char*>(state);
    d.text += ": ";
    d.text += reinterpret_cast<char*>(msg);
  }
  if (d.text.empty()) d.text = "unknown ODBC error";
  return d;
}

bool oneOf(SQLINTEGER n, std::initializer_list<SQLINTEGER> codes) {
  return std::find(codes.begin(), codes.end(), n) != codes.end();
}

// The kind of a failure by its first SQLSTATE and native code. Only the row's own fault is a
// refusal: SQLSTATE classes 22 (a value) and 23 (a constraint), DB2's codes of a trigger's refusal
// (-438 RAISE_ERROR, -723 a triggered statement failed), and the SQLite driver's constraint,
// mismatch, too-big and range codes (19, 20, 18, 25), which it reports as HY000. A lock (40001,
// 57033, 57011, HYT00, HY008; DB2 -911, -913, -904; SQLite busy and locked, 5 and 6) is busy; a lost
// connection or file (08; DB2 -30081, -30108, -1224; SQLite read-only, I/O, can't open, full and
// permission, 8, 10, 14, 13, 3) is unavailable. Anything else says nothing of the row.
DbError odbcError(const Diag& d) {
  const std::string& s = d.state;
  const SQLINTEGER n = d.native;
  DbError::Kind kind = DbError::Kind::Other;
  if (s.rfind("22", 0) == 0 || s.rfind("23", 0) == 0 || oneOf(n, {-438, -723, 19, 20, 18, 25}))
    kind = DbError::Kind::Refused;
  else if (s == "40001" || s == "57033" || s == "57011" || s == "HYT00" || s == "HY008" ||
           oneOf(n, {-911, -913, -904, 5, 6}))
    kind = DbError::Kind::Busy;
  else if (s.rfind("08", 0) == 0 || oneOf(n, {-30081, -30108, -1224, 8, 10, 14, 13, 3}))
    kind = DbError::Kind::Unavailable;
  return DbError("odbc: " + d.text, kind);
}

// The wait a statement has when nobody asks for a shorter one: the driver's own.
constexpr int kDriverWaitMs = 5000;

bool ok(SQLRETURN r) { return r == SQL_SUCCESS || r == SQL_SUCCESS_WITH_INFO; }

// A value for PWD/UID: braced when it holds a character the connection-string grammar reserves.
std::string attr(const std::string& v) {
  if (v.find_first_of(";{}= ") == std::string::npos) return v;
  std::string o = "{";
  for (char c : v) {
    o += c;
    if (c == '}') o += '}';
  }
  return o + "}";
}

FieldType typeOf(SQLSMALLINT t) {
  switch (t) {
    case SQL_SMALLINT: case SQL_INTEGER: case SQL_BIGINT: case SQL_TINYINT: case SQL_BIT:
      return FieldType::Integer;
    case SQL_DECIMAL: case SQL_NUMERIC: case SQL_REAL: case SQL_FLOAT: case SQL_DOUBLE:
      return FieldType::Float;
    case SQL_TYPE_DATE: case SQL_DATE: return FieldType::Date;
    case SQL_TYPE_TIME: case SQL_TIME: return FieldType::Time;
    case SQL_TYPE_TIMESTAMP: case SQL_TIMESTAMP: return FieldType::DateTime;
    case SQL_BINARY: case SQL_VARBINARY: case SQL_LONGVARBINARY: return FieldType::Blob;
    default: return FieldType::String;
  }
}

// One environment for the process, asking for the driver manager's connection pooling: where the
// site enables it (unixODBC: "Pooling = Yes" under [ODBC] in odbcinst.ini and a CPTimeout for the
// driver), a disconnect hands the server connection back to the pool and the next connect with the
// same connection string takes it again, so the reconnects around the queries cost no new login.
// The environment outlives the connections, so the pool does too.
SQLHENV pooledEnvironment() {
  static SQLHENV env = []() -> SQLHENV {
    SQLSetEnvAttr(SQL_NULL_HANDLE, SQL_ATTR_CONNECTION_POOLING, reinterpret_cast<SQLPOINTER>(SQL_CP_ONE_PER_DRIVER),
                  SQL_IS_UINTEGER);
    SQLHENV e = SQL_NULL_HENV;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &e))) return SQL_NULL_HENV;
    SQLSetEnvAttr(e, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLSetEnvAttr(e, SQL_ATTR_CP_MATCH, reinterpret_cast<SQLPOINTER>(SQL_CP_STRICT_MATCH), 0);
    return e;
  }();
  return env;
}

class OdbcConnection final : public Connection {
 public:
  OdbcConnection(const std::string& conn, const std::string& user, const std::string& password) {
    env_ = pooledEnvironment();
    if (env_ == SQL_NULL_HENV) throw DbError("odbc: no environment");
    if (!ok(SQLAllocHandle(SQL_HANDLE_DBC, env_, &dbc_))) throw DbError("odbc: no connection handle");
    std::string cs = conn;
    if (!user.empty()) cs += (cs.empty() || cs.back() == ';' ? "" : ";") + std::string("UID=") + attr(user);
    if (!password.empty()) cs += ";PWD=" + attr(password);
    SQLCHAR out[1024];
    SQLSMALLINT outLen;
    SQLRETURN r = SQLDriverConnect(dbc_, nullptr, reinterpret_cast<SQLCHAR*>(cs.data()), static_cast<SQLSMALLINT>(cs.size()),
                                   out, sizeof out, &outLen, SQL_DRIVER_NOPROMPT);
    std::memset(cs.data(), 0, cs.size());
    if (!ok(r)) {
      const Diag d = diag(SQL_HANDLE_DBC, dbc_);
      SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
      throw DbError("odbc: " + d.text);
    }
  }
  ~OdbcConnection() override {
    SQLDisconnect(dbc_);
    SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
  }
  const char* driver() const override { return "odbc"; }

  void begin() override {
    if (!ok(SQLSetConnectAttr(dbc_, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0)))
      throw odbcError(diag(SQL_HANDLE_DBC, dbc_));
  }
  void commit() override { endTransaction(SQL_COMMIT); }
  void rollback() override { endTransaction(SQL_ROLLBACK); }

  ResultSet run(const std::string& sqlText, const std::vector<Value>& params, bool wantRows) override {
    SQLHSTMT st;
    if (!ok(SQLAllocHandle(SQL_HANDLE_STMT, dbc_, &st))) throw odbcError(diag(SQL_HANDLE_DBC, dbc_));
    struct Free {
      SQLHSTMT s;
      ~Free() { SQLFreeHandle(SQL_HANDLE_STMT, s); }
    } f{st};
    // A caller that asked for a short wait (work that can wait for its next try) has it as the
    // statement's time-out, in whole seconds (the DB2 client interrupts a statement waiting for a
    // lock when it is up).
    if (const int ms = BusyWaitLimit::current(); ms < kDriverWaitMs)
      SQLSetStmtAttr(st, SQL_ATTR_QUERY_TIMEOUT,
                     reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(std::max(1, (ms + 999) / 1000))), 0);
    std::string sql = sqlText;
    if (!ok(SQLPrepare(st, reinterpret_cast<SQLCHAR*>(sql.data()), static_cast<SQLINTEGER>(sql.size()))))
      throw odbcError(diag(SQL_HANDLE_STMT, st));
    // Parameter buffers must live until SQLExecute.
    std::vector<std::string> texts(params.size());
    std::vector<SQLLEN> lens(params.size());
    std::vector<int64_t> ints(params.size());
    std::vector<double> reals(params.size());
    for (size_t k = 0; k < params.size(); ++k) {
      const Value& v = params[k];
      SQLUSMALLINT i = static_cast<SQLUSMALLINT>(k + 1);
      SQLRETURN r;
      if (v.isNull()) {
        lens[k] = SQL_NULL_DATA;
        r = SQLBindParameter(st, i, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 1, 0, nullptr, 0, &lens[k]);
      } else if (v.isInteger()) {
        ints[k] = v.integer();
        lens[k] = 0;
        r = SQLBindParameter(st, i, SQL_PARAM_INPUT, SQL_C_SBIGINT, SQL_BIGINT, 0, 0, &ints[k], 0, &lens[k]);
      } else if (v.isFloat()) {
        reals[k] = v.real();
        lens[k] = 0;
        r = SQLBindParameter(st, i, SQL_PARAM_INPUT, SQL_C_DOUBLE, SQL_DOUBLE, 0, 0, &reals[k], 0, &lens[k]);
      } else if (v.isBlob()) {
        texts[k].assign(v.blob().begin(), v.blob().end());
        lens[k] = static_cast<SQLLEN>(texts[k].size());
        r = SQLBindParameter(st, i, SQL_PARAM_INPUT, SQL_C_BINARY, SQL_LONGVARBINARY, texts[k].size() ? texts[k].size() : 1,
                             0, texts[k].data(), lens[k], &lens[k]);
      } else {
        texts[k] = v.isText() ? v.text() : "";
        lens[k] = static_cast<SQLLEN>(texts[k].size());
        r = SQLBindParameter(st, i, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, texts[k].size() ? texts[k].size() : 1, 0,
                             texts[k].data(), lens[k], &lens[k]);
      }
      if (!ok(r)) throw odbcError(diag(SQL_HANDLE_STMT, st));
    }
    SQLRETURN r = SQLExecute(st);
    if (!ok(r) && r != SQL_NO_DATA) throw odbcError(diag(SQL_HANDLE_STMT, st));
    ResultSet rs;
    SQLSMALLINT ncols = 0;
    SQLNumResultCols(st, &ncols);
    if (ncols == 0) {
      SQLLEN n = 0;
      SQLRowCount(st, &n);
      rs.rowsAffected = n;
      return rs;
    }
    for (SQLSMALLINT i = 1; i <= ncols; ++i) {
      SQLCHAR name[256];
      SQLSMALLINT nameLen, type, digits, nullable;
      SQLULEN size;
      SQLDescribeCol(st, i, name, sizeof name, &nameLen, &type, &size, &digits, &nullable);
      Column c;
      c.name = reinterpret_cast<char*>(name);
      c.type = typeOf(type);
      if (c.type == FieldType::Float && (type == SQL_DECIMAL || type == SQL_NUMERIC) && digits == 0)
        c.type = FieldType::Integer;
      if (c.type == FieldType::String) c.size = static_cast<int>(size);
      rs.columns.push_back(c);
    }
    while (wantRows) {
      r = SQLFetch(st);
      if (r == SQL_NO_DATA) break;
      if (!ok(r)) throw odbcError(diag(SQL_HANDLE_STMT, st));
      std::vector<Value> row;
      for (SQLSMALLINT i = 1; i <= ncols; ++i) row.push_back(cell(st, i, rs.columns[static_cast<size_t>(i - 1)]));
      rs.rows.push_back(std::move(row));
    }
    return rs;
  }

 private:
  static Value cell(SQLHSTMT st, SQLUSMALLINT i, const Column& c) {
    SQLLEN ind = 0;
    if (c.type == FieldType::Integer) {
      int64_t v = 0;
      SQLRETURN r = SQLGetData(st, i, SQL_C_SBIGINT, &v, 0, &ind);
      if (!ok(r)) throw odbcError(diag(SQL_HANDLE_STMT, st));
      return ind == SQL_NULL_DATA ? Value() : Value(v);
    }
    if (c.type == FieldType::Float) {
      double v = 0;
      SQLRETURN r = SQLGetData(st, i, SQL_C_DOUBLE, &v, 0, &ind);
      if (!ok(r)) throw odbcError(diag(SQL_HANDLE_STMT, st));
      return ind == SQL_NULL_DATA ? Value() : Value(v);
    }
    // Text, dates, times and blobs in pieces.
    bool bin = c.type == FieldType::Blob;
    std::string data;
    char buf[4096];
    for (;;) {
      SQLRETURN r = SQLGetData(st, i, bin ? SQL_C_BINARY : SQL_C_CHAR, buf, sizeof buf, &ind);
      if (r == SQL_NO_DATA) break;
      if (!ok(r)) throw odbcError(diag(SQL_HANDLE_STMT, st));
      if (ind == SQL_NULL_DATA) return Value();
      size_t got = (ind == SQL_NO_TOTAL || ind >= static_cast<SQLLEN>(sizeof buf - (bin ? 0 : 1)))
                       ? sizeof buf - (bin ? 0 : 1)
                       : static_cast<size_t>(ind);
      data.append(buf, got);
      if (r == SQL_SUCCESS) break;
    }
    if (bin) return Value(Blob(data.begin(), data.end()));
    return Value(std::move(data));
  }

  void endTransaction(SQLSMALLINT how) {
    SQLRETURN r = SQLEndTran(SQL_HANDLE_DBC, dbc_, how);
    const Diag d = ok(r) ? Diag{} : diag(SQL_HANDLE_DBC, dbc_);
    SQLSetConnectAttr(dbc_, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), 0);
    if (!ok(r)) throw odbcError(d);
  }

  SQLHENV env_ = SQL_NULL_HENV;
  SQLHDBC dbc_ = SQL_NULL_HDBC;
};

}  // namespace

std::unique_ptr<Connection> openOdbc(const std::string& connection, const std::string& user, const std::string& password) {
  return std::make_unique<OdbcConnection>(connection, user, password);
}

}  // namespace th::db
