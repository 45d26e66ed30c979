/*
 * Opens a query's SQL on its named Database, reads the whole result into memory and serves it row
 * by row through Field handles, navigation, locate and a grid source. open() builds the column
 * list from the driver's columns merged with the declared fields, appends calculated columns and
 * fills them through onCalcFields, and registers the query with its Database. edit(), setValue()
 * and post() change one cached row through an edit buffer and write it back with a generated
 * UPDATE on the SELECT's single table. Every change to the SQL, the database name or the declared
 * fields closes the query. Each open and each close of an opened query takes a new generation
 * number so grids can tell result sets apart.
 */
#include "platform/db/Query.h"

#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "platform/db/Database.h"
#include "platform/db/DateText.h"
#include "platform/db/Dialect.h"
#include "platform/db/Driver.h"
#include "platform/sys/Text.h"
#include "platform/ui/Form.h"

namespace th::db {

void trace(const std::string& event);  // Database.cpp

namespace {

// Strips trailing spaces only, not tabs, as padded fixed-width text comes back; "AB  " gives "AB".
std::string rtrim(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// Accepts a number with surrounding spaces and an optional leading '+', and only if from_chars
// consumes all the rest; " +12.5 " gives 12.5, while "" or all spaces, "12abc" and "1 2" give
// false.
bool parseNumber(const std::string& in, double& out) {
  std::string s = in;
  size_t a = s.find_first_not_of(' '), b = s.find_last_not_of(' ');
  if (a == std::string::npos) return false;
  s = s.substr(a, b - a + 1);
  if (s[0] == '+') s.erase(0, 1);
  auto r = std::from_chars(s.data(), s.data() + s.size(), out);
  return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

// to_chars with no format gives the shortest text that reads back as the same double, e.g. 0.1 as
// "0.1" rather than "0.10000000000000001".
std::string shortest(double d) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, d);
  return std::string(buf, r.ptr);
}

// One count for every query, so a grid never mistakes one query's rows for another's.
uint64_t nextGeneration() {
  // Starts at 0 and pre-increments, so 1 is the first number handed out and 0 is left to mean
  // "never opened".
  static std::atomic<uint64_t> n{0};
  return ++n;
}

SystemTime zeroDate() {
  LocalTime lt;  // 1899-12-30 00:00, day 0 of the original platform
  return fromLocal(lt);
}

// The text a date-time value is written in for a column of the given type.
std::string timeText(SystemTime t, FieldType type) {
  // Date and Time columns format as a date or a time; every other column type, DateTime included,
  // formats as a full timestamp.
  dt::Stamp s = dt::fromLocal(toLocal(t), type == FieldType::Date   ? dt::Kind::Date
                                          : type == FieldType::Time ? dt::Kind::Time
                                                                    : dt::Kind::Timestamp);
  return dt::format(s);
}

}  // namespace

const char* fieldTypeName(FieldType t) {
  switch (t) {
    case FieldType::Integer: return "Integer";
    case FieldType::Float: return "Float";
    case FieldType::String: return "String";
    case FieldType::DateTime: return "DateTime";
    case FieldType::Date: return "Date";
    case FieldType::Time: return "Time";
    case FieldType::Blob: return "Blob";
    // Also covers FieldType::Unknown, whose name parseFieldType does not accept.
    default: return "Unknown";
  }
}

// Matches case-insensitively, so "date" and "Date" both give Date; "Unknown", or any other name,
// throws.
FieldType parseFieldType(const std::string& name) {
  std::string u = th::text::upper(name);
  if (u == "INTEGER") return FieldType::Integer;
  if (u == "FLOAT") return FieldType::Float;
  if (u == "STRING") return FieldType::String;
  if (u == "DATETIME") return FieldType::DateTime;
  if (u == "DATE") return FieldType::Date;
  if (u == "TIME") return FieldType::Time;
  if (u == "BLOB") return FieldType::Blob;
  throw DbError("unknown field type \"" + name + "\"");
}

// ---- Field -------------------------------------------------------------------------------------

const std::string& Field::name() const { return q_->cols_[static_cast<size_t>(col_)].name; }
FieldType Field::type() const { return q_->cols_[static_cast<size_t>(col_)].type; }
int Field::size() const { return q_->cols_[static_cast<size_t>(col_)].size; }
const Value& Field::value() const { return q_->cell(col_); }
bool Field::isNull() const { return value().isNull(); }

// A Time value and a date-like text in a date, time or date-time column are both written with the
// column's kind, so a timestamp text in a Date column comes out as just its date; other texts come
// back unchanged, trailing spaces included.
std::string Field::asString() const {
  const Value& v = value();
  if (v.isNull()) return "";
  if (v.isInteger()) return std::to_string(v.integer());
  if (v.isFloat()) return shortest(v.real());
  if (v.isBlob()) return std::string(v.blob().begin(), v.blob().end());
  if (v.isTime()) return timeText(v.time(), type());
  FieldType t = type();
  if (t == FieldType::DateTime || t == FieldType::Date || t == FieldType::Time) {
    if (auto s = dt::parse(v.text())) {
      s->kind = t == FieldType::Date ? dt::Kind::Date : t == FieldType::Time ? dt::Kind::Time : dt::Kind::Timestamp;
      return dt::format(*s);
    }
  }
  return v.text();
}

// llround rounds half away from zero, so 2.5 gives 3 and -2.5 gives -3; a text is read through
// parseNumber, so " 42 " gives 42. A blob, a time, or a text that does not parse throws with the
// kind Refused, quoting up to 40 characters of the value.
std::int64_t Field::asInteger() const {
  const Value& v = value();
  if (v.isNull()) return 0;
  if (v.isInteger()) return v.integer();
  if (v.isFloat()) return std::llround(v.real());
  if (v.isText()) {
    double d;
    if (parseNumber(v.text(), d)) return std::llround(d);
  }
  throw DbError("field " + name() + " of query " + q_->name() + ": '" + asString().substr(0, 40) +
                "' is not an integer", DbError::Kind::Refused);
}

double Field::asFloat() const {
  const Value& v = value();
  if (v.isNull()) return 0.0;
  if (v.isInteger()) return static_cast<double>(v.integer());
  if (v.isFloat()) return v.real();
  if (v.isText()) {
    double d;
    if (parseNumber(v.text(), d)) return d;
  }
  throw DbError("field " + name() + " of query " + q_->name() + ": '" + asString().substr(0, 40) +
                "' is not a number", DbError::Kind::Refused);
}

namespace {
// A date-time cell read as a column of its type reads it; nullopt when it holds no date or time.
std::optional<SystemTime> timeOf(const Value& v, FieldType type) {
  // A stored time is returned whatever the column type; a text is parsed, and only Date and Time
  // columns force the kind, so in any other column the parsed text keeps its own kind.
  if (v.isTime()) return v.time();
  if (!v.isText()) return std::nullopt;
  auto s = dt::parse(v.text());
  if (!s) return std::nullopt;
  if (type == FieldType::Date) s->kind = dt::Kind::Date;
  if (type == FieldType::Time) s->kind = dt::Kind::Time;
  return fromLocal(dt::toLocalTime(*s));
}
}  // namespace

SystemTime Field::asDateTime() const {
  const Value& v = value();
  if (v.isNull()) return zeroDate();
  if (auto t = timeOf(v, type())) return *t;
  throw DbError("field " + name() + " of query " + q_->name() + ": '" + asString().substr(0, 40) +
                "' is not a date or time", DbError::Kind::Refused);
}

// A non-blob value becomes the bytes of its asString text, so the integer 42 gives the two bytes
// "42".
Blob Field::asBlob() const {
  const Value& v = value();
  if (v.isBlob()) return v.blob();
  if (v.isNull()) return {};
  std::string s = asString();
  return Blob(s.begin(), s.end());
}

// ---- Query -------------------------------------------------------------------------------------

Query::Query(std::string name, Form* owner) : Component(std::move(name), owner) {}
Query::~Query() { close(); }

void Query::setDatabaseName(std::string name) {
  // Setting the same name again leaves an open query open.
  if (name == databaseName_) return;
  close();
  databaseName_ = std::move(name);
}

void Query::setLine(std::size_t index, std::string text) {
  // The range check runs before close(), so a bad index throws and leaves the query as it was.
  if (index >= lines_.size())
    throw DbError("query " + name() + ": line " + std::to_string(index) + " does not exist (it has " +
                  std::to_string(lines_.size()) + " lines)");
  close();
  lines_[index] = std::move(text);
}

void Query::setLines(std::vector<std::string> lines) {
  close();
  lines_ = std::move(lines);
}

std::string Query::sql() const {
  std::string s;
  for (size_t i = 0; i < lines_.size(); ++i) {
    if (i) s += '\n';
    s += lines_[i];
  }
  return s;
}

void Query::declareField(FieldDef def) {
  close();
  // Names compare case-insensitively; a redeclared field replaces the earlier one in its place,
  // keeping the declaration order that open() appends calculated columns in.
  for (auto& d : declared_)
    if (th::text::upper(d.name) == th::text::upper(def.name)) {
      d = std::move(def);
      return;
    }
  declared_.push_back(std::move(def));
}

Database& Query::database() const { return Database::forName(databaseName_); }

void Query::open() {
  // Opening an open query sends nothing and leaves the current row where it is.
  if (active_) return;
  Database& db = database();
  ResultSet rs;
  std::string text = sql();
  trace("open " + name() + ": " + text);
  try {
    rs = db.connection().run(text, {}, true);
  } catch (const DbError& e) {
    // Keeps the driver's error kind and adds the query and database names to its text.
    throw DbError("query " + name() + " on " + databaseName_ + ": " + e.what(), e.kind());
  }
  std::vector<Col> cols;
  for (auto& c : rs.columns) {
    // A result column not declared keeps the driver's type and size under an upper-cased name; a
    // declared one takes the declared spelling and size, and the declared type unless that is
    // Unknown.
    Col col{th::text::upper(c.name), c.type, c.size};
    for (auto& d : declared_)
      if (th::text::upper(d.name) == col.name) {
        col.type = d.type == FieldType::Unknown ? c.type : d.type;
        col.size = d.size;
        col.name = d.name;
        break;
      }
    cols.push_back(std::move(col));
  }
  size_t calculated = 0;
  for (auto& d : declared_) {
    // Calculated fields go after every result column, in declaration order, and are not looked for
    // in the result.
    if (d.calculated) {
      cols.push_back(Col{d.name, d.type, d.size});
      ++calculated;
      continue;
    }
    bool found = false;
    for (auto& c : cols) found = found || th::text::upper(c.name) == th::text::upper(d.name);
    // This throws before any state is set, so the query stays closed and the result read is
    // dropped.
    if (!found) throw DbError("query " + name() + ": field " + d.name + " not found in the result");
  }
  cols_ = std::move(cols);
  colByName_.clear();
  // emplace does not overwrite, so where a name repeats the first column keeps it; field() by name
  // then reads that one.
  for (size_t i = 0; i < cols_.size(); ++i) colByName_.emplace(th::text::upper(cols_[i].name), static_cast<int>(i));
  rows_ = std::move(rs.rows);
  if (calculated)
    for (auto& row : rows_) row.resize(cols_.size());
  generation_ = nextGeneration();
  active_ = true;
  editing_ = false;
  cur_ = 0;
  bof_ = true;
  eof_ = rows_.empty();
  openOn_ = &db;
  db.attach(this);
  if (calculated && onCalcFields) {
    calculating_ = true;
    // cur_ walks every row so that Field reads and setCalculated inside the handler see that row;
    // calculating_ is what lets setCalculated write at all.
    try {
      for (cur_ = 0; cur_ < static_cast<int>(rows_.size()); ++cur_) onCalcFields();
    } catch (...) {
      calculating_ = false;
      // If the handler throws, the query stays open and attached with cur_ back on the first row
      // before the exception goes on.
      cur_ = 0;
      throw;
    }
    calculating_ = false;
    cur_ = 0;
  }
}

void Query::setCalculated(const std::string& n, Value v) {
  if (!calculating_) throw DbError("query " + name() + ": calculated field " + n + " set outside OnCalcFields");
  const int i = colIndex(n);
  if (i < 0) throw DbError("query " + name() + ": no field " + n);
  // Writes straight into the cached row, not into an edit buffer, and does not mark it changed for
  // post().
  rows_[static_cast<size_t>(cur_)][static_cast<size_t>(i)] = std::move(v);
}

bool Query::bindEvent(const std::string& event, Form& form, const std::string& handler) {
  // Only OnCalcFields is bound here; false lets the caller try the event elsewhere.
  if (event != "OnCalcFields") return false;
  onCalcFields = form.handler<NotifyHandler>(handler);
  return true;
}

GridValue Query::sourceValue(int row, int column) const {
  GridValue g;
  // A closed query or a cell out of range gives a default GridValue.
  if (!active_ || row < 0 || row >= static_cast<int>(rows_.size()) || column < 0 ||
      column >= static_cast<int>(cols_.size()))
    return g;
  const Value& v = rows_[static_cast<size_t>(row)][static_cast<size_t>(column)];
  const FieldType type = cols_[static_cast<size_t>(column)].type;
  if (v.isNull()) return g;
  // A date, time or date-time column always returns from this branch: a value that holds no date
  // and is not text, such as an integer, gives a default GridValue.
  if (type == FieldType::Date || type == FieldType::DateTime || type == FieldType::Time || v.isTime()) {
    // As Field::asDateTime reads it; a text that is no date shows as it stands.
    if (auto t = timeOf(v, type)) {
      g.kind = GridValue::Kind::Time;
      g.time = *t;
      if (v.isText()) g.text = v.text();  // as read, fraction of a second and all
    } else if (v.isText()) {
      g.kind = GridValue::Kind::Text;
      g.text = v.text();
    }
    return g;
  }
  if (v.isInteger()) {
    g.kind = GridValue::Kind::Integer;
    g.integer = v.integer();
  } else if (v.isFloat()) {
    g.kind = GridValue::Kind::Float;
    g.real = v.real();
  } else if (v.isText()) {
    double d = 0;
    // In a numeric column a number stored as text shows as a Float, even in an Integer column;
    // "12" gives 12.0.
    if ((type == FieldType::Float || type == FieldType::Integer) && parseNumber(v.text(), d)) {
      g.kind = GridValue::Kind::Float;
      g.real = d;
    } else {
      g.kind = GridValue::Kind::Text;
      // Only String columns drop trailing spaces here; text in other column types shows as stored.
      g.text = type == FieldType::String ? rtrim(v.text()) : v.text();
    }
  }
  return g;
}

void Query::closeFromDatabase() {
  // Cleared first so that close() does not call detach on the Database that is closing this query.
  openOn_ = nullptr;
  close();
}

void Query::close() {
  if (openOn_) openOn_->detach(this);
  openOn_ = nullptr;
  active_ = false;
  editing_ = false;
  rows_.clear();
  cols_.clear();
  colByName_.clear();
  // A query never opened keeps generation 0, so repeated closes before the first open change
  // nothing a grid can see.
  if (generation_) generation_ = nextGeneration();
  editBuf_.clear();
  changed_.clear();
  cur_ = 0;
  bof_ = eof_ = true;
}

// The third argument to run is false here, where open() passes true, and only rowsAffected is read
// from the result.
std::int64_t Query::execute() {
  close();
  Database& db = database();
  // Whichever driver: the widths are DB2's.
  std::string text = fitTextsToColumns(sql());
  trace("execute " + name() + ": " + text);
  try {
    return db.connection().run(text, {}, false).rowsAffected;
  } catch (const DbError& e) {
    throw DbError("query " + name() + " on " + databaseName_ + ": " + e.what(), e.kind());
  }
}

namespace {
void needActive(const Query& q) {
  if (!q.active()) throw DbError("query " + q.name() + " is not open");
}
}  // namespace

void Query::first() {
  needActive(*this);
  // Every move discards an unposted edit, so setValue changes are lost unless post() comes first.
  cancel();
  cur_ = 0;
  bof_ = true;
  eof_ = rows_.empty();
}
void Query::next() {
  needActive(*this);
  cancel();
  // At the last row, next() sets eof_ and leaves cur_ where it is; with 3 rows and cur_ at 2,
  // recNo() stays 2.
  if (eof_) return;
  if (cur_ + 1 < static_cast<int>(rows_.size())) {
    ++cur_;
    bof_ = false;
  } else {
    eof_ = true;
  }
}
void Query::prior() {
  needActive(*this);
  cancel();
  // At row 0, prior() sets bof_ without moving.
  if (bof_) return;
  if (cur_ > 0) {
    --cur_;
    eof_ = false;
  } else {
    bof_ = true;
  }
}
void Query::last() {
  needActive(*this);
  cancel();
  cur_ = rows_.empty() ? 0 : static_cast<int>(rows_.size()) - 1;
  // last() sets eof_ at once, so a loop that runs until eof() stops without reading the last row;
  // bof_ is set only when there are no rows.
  eof_ = true;
  bof_ = rows_.empty();
}
// A closed query counts 0 rows even though eof_ and bof_ are also true.
int Query::recordCount() const { return active_ ? static_cast<int>(rows_.size()) : 0; }

int Query::colIndex(const std::string& name) const {
  const auto it = colByName_.find(th::text::upper(name));
  // Returns -1 for an unknown name; callers turn that into a throw or a nullopt.
  return it == colByName_.end() ? -1 : it->second;
}

Field Query::field(const std::string& n) const {
  needActive(*this);
  int i = colIndex(n);
  if (i < 0) throw DbError("query " + name() + ": no field " + n);
  return Field(this, i);
}

Field Query::field(int index) const {
  needActive(*this);
  if (index < 0 || index >= static_cast<int>(cols_.size()))
    throw DbError("query " + name() + ": no field number " + std::to_string(index));
  return Field(this, index);
}

// Unlike field(), a closed query or an unknown name gives nullopt instead of throwing.
std::optional<Field> Query::findField(const std::string& n) const {
  if (!active_) return std::nullopt;
  int i = colIndex(n);
  if (i < 0) return std::nullopt;
  return Field(this, i);
}

int Query::fieldCount() const { return static_cast<int>(cols_.size()); }
std::string Query::fieldName(int index) const {
  // This does not call needActive, but cols_ is empty while closed, so any index still throws.
  if (index < 0 || index >= static_cast<int>(cols_.size()))
    throw DbError("query " + name() + ": no field number " + std::to_string(index));
  return cols_[static_cast<size_t>(index)].name;
}

const Value& Query::cell(int col) const {
  // Returned for an empty result, so Field reads on zero rows see NULL and convert as NULL does.
  static const Value null;
  needActive(*this);
  // While editing, Field reads see the edit buffer, so unposted setValue changes are visible
  // through field().
  if (editing_) return editBuf_[static_cast<size_t>(col)];
  if (rows_.empty()) return null;
  return rows_[static_cast<size_t>(cur_)][static_cast<size_t>(col)];
}

namespace {
bool sameValue(const Value& want, const Value& have, FieldType type) {
  // NULL matches only NULL.
  if (want.isNull() || have.isNull()) return want.isNull() && have.isNull();
  auto num = [](const Value& v, double& d) {
    if (v.isInteger()) return d = static_cast<double>(v.integer()), true;
    if (v.isFloat()) return d = v.real(), true;
    if (v.isText()) return parseNumber(v.text(), d);
    return false;
  };
  if (want.isTime()) {
    if (!have.isText()) return false;
    auto s = dt::parse(have.text());
    // A time to look for matches only a cell holding text; the cell's parsed text, reformatted, is
    // compared with the time formatted for the column type, with Unknown treated as DateTime.
    return s && dt::format(*s) == timeText(want.time(), type == FieldType::Unknown ? FieldType::DateTime : type);
  }
  if (want.isBlob() || have.isBlob()) return want.isBlob() && have.isBlob() && want.blob() == have.blob();
  // Texts match once trailing spaces are dropped, so "AB" finds a padded "AB  ".
  if (want.isText() && have.isText()) return rtrim(want.text()) == rtrim(have.text());
  double a, b;
  // Anything else compares as numbers, so the integer 3 matches the text "3.0" and 3.0, while a
  // text that does not parse matches nothing.
  return num(want, a) && num(have, b) && a == b;
}
}  // namespace

bool Query::locate(const std::vector<std::string>& names, const std::vector<Value>& values) {
  needActive(*this);
  // Every name is checked before cancel(), so a bad name or length mismatch throws with the edit
  // still in progress.
  if (names.size() != values.size()) throw DbError("query " + name() + ": locate needs one value per field");
  std::vector<int> idx;
  for (auto& n : names) {
    int i = colIndex(n);
    if (i < 0) throw DbError("query " + name() + ": no field " + n);
    idx.push_back(i);
  }
  // A match moves to its row; with no match the row stays put but the edit has still been
  // cancelled.
  cancel();
  for (size_t r = 0; r < rows_.size(); ++r) {
    bool ok = true;
    for (size_t k = 0; k < idx.size() && ok; ++k)
      ok = sameValue(values[k], rows_[r][static_cast<size_t>(idx[k])], cols_[static_cast<size_t>(idx[k])].type);
    if (ok) {
      cur_ = static_cast<int>(r);
      bof_ = eof_ = false;
      return true;
    }
  }
  return false;
}

void Query::edit() {
  needActive(*this);
  if (rows_.empty()) throw DbError("query " + name() + ": no row to edit");
  // A second edit() keeps the existing buffer and its changes.
  if (editing_) return;
  // The buffer is a copy of the cached row; the cached row stays as it was read and gives the
  // WHERE values in post().
  editBuf_ = rows_[static_cast<size_t>(cur_)];
  changed_.assign(cols_.size(), false);
  editing_ = true;
}

void Query::setValue(const std::string& n, Value v) {
  if (!editing_) throw DbError("query " + name() + ": setValue outside edit");
  int i = colIndex(n);
  if (i < 0) throw DbError("query " + name() + ": no field " + n);
  // A time is stored as text formatted for the column's type, so a Date column gets only the date
  // part.
  if (v.isTime()) v = Value(timeText(v.time(), cols_[static_cast<size_t>(i)].type));
  editBuf_[static_cast<size_t>(i)] = std::move(v);
  changed_[static_cast<size_t>(i)] = true;
}

void Query::cancel() {
  editing_ = false;
  editBuf_.clear();
  changed_.clear();
}

namespace {
// The single table of a SELECT: the name after the top-level FROM, with nothing joined to it.
std::string singleTable(const std::string& sql, const std::string& qname) {
  int depth = 0;
  bool inStr = false;
  std::string u = th::text::upper(sql);
  for (size_t i = 0; i < u.size(); ++i) {
    char c = u[i];
    if (inStr) {
      if (c == '\'') inStr = false;
      continue;
    }
    if (c == '\'') inStr = true;
    else if (c == '(') ++depth;
    else if (c == ')') --depth;
    else if (depth == 0 && u.compare(i, 4, "FROM") == 0 && (i == 0 || !std::isalnum(static_cast<unsigned char>(u[i - 1]))) &&
             i + 4 < u.size() && std::isspace(static_cast<unsigned char>(u[i + 4]))) {
      size_t p = i + 4;
      while (p < u.size() && std::isspace(static_cast<unsigned char>(u[p]))) ++p;
      size_t e = p;
      while (e < u.size() && (std::isalnum(static_cast<unsigned char>(u[e])) || u[e] == '_' || u[e] == '.' ||
                              u[e] == '$' || u[e] == '#'))
        ++e;
      std::string table = sql.substr(p, e - p);
      std::string rest = u.substr(e);
      size_t w = rest.find("WHERE");
      std::string head = rest.substr(0, w);
      if (table.empty() || head.find(',') != std::string::npos || head.find("JOIN") != std::string::npos)
        break;
      return table;
    }
  }
  throw DbError("query " + qname + " is not updatable: its SELECT does not read a single table");
}
}  // namespace

void Query::post() {
  if (!editing_) throw DbError("query " + name() + ": post outside edit");
  std::string table = singleTable(sql(), name());
  std::string set, where;
  std::vector<Value> params;
  for (size_t i = 0; i < cols_.size(); ++i) {
    // SET lists the changed columns in column order, and their values come first in params to
    // match the placeholders.
    if (!changed_[i]) continue;
    if (!set.empty()) set += ", ";
    set += cols_[i].name + " = ?";
    params.push_back(editBuf_[i]);
  }
  if (set.empty()) {
    // With nothing changed no statement is sent and the edit simply ends.
    cancel();
    return;
  }
  const auto& orig = rows_[static_cast<size_t>(cur_)];
  auto addKey = [&](size_t i) {
    if (!where.empty()) where += " AND ";
    // A NULL original is matched with IS NULL and adds no parameter, so the placeholders and
    // params stay paired.
    if (orig[i].isNull()) {
      where += cols_[i].name + " IS NULL";
    } else {
      where += cols_[i].name + " = ?";
      Value v = orig[i];
      // Texts in columns with a size are matched without trailing spaces.
      if (v.isText() && cols_[i].size > 0) v = Value(rtrim(v.text()));
      params.push_back(v);
    }
  };
  if (!keyFields_.empty()) {
    for (auto& k : keyFields_) {
      int i = colIndex(k);
      if (i < 0) throw DbError("query " + name() + ": key field " + k + " not in the result");
      addKey(static_cast<size_t>(i));
    }
  } else {
    for (size_t i = 0; i < cols_.size(); ++i)
      if (cols_[i].type != FieldType::Blob && !orig[i].isBlob()) addKey(i);
  }
  std::string upd = "UPDATE " + table + " SET " + set + " WHERE " + where;
  trace("execute " + name() + ": " + upd);
  std::int64_t n;
  try {
    n = database().connection().run(upd, params, false).rowsAffected;
  } catch (const DbError& e) {
    throw DbError("query " + name() + " on " + databaseName_ + ": post failed: " + e.what(), e.kind());
  }
  // A count other than 1 throws with editing still on and the buffer kept, so the caller can
  // change and post again or cancel.
  if (n != 1)
    throw DbError("query " + name() + ": post matched " + std::to_string(n) + " rows of " + table +
                  " (the row changed or is not unique)");
  // Only after the database has accepted the update does the cached row take the new values.
  rows_[static_cast<size_t>(cur_)] = editBuf_;
  cancel();
}

void runQuery(Query& q, RunType runType) {
  switch (runType) {
    case RunType::Connect: q.database().connect(); return;
    case RunType::Execute: q.execute(); return;
    case RunType::OpenFirst:
      if (!q.active()) q.open();
      // first() also runs when the query was already open, so it returns to row 0 and drops any
      // unposted edit.
      q.first();
      return;
    case RunType::Reopen:
      // Closing first means open() always sends the statement again.
      q.close();
      q.open();
      return;
  }
  // A value outside the four named cases leaves the switch and reaches this throw.
  throw DbError("run type " + std::to_string(static_cast<int>(runType)) + " is not 0 to 3");
}

}  // namespace th::db
