#pragma once
// The query template: a list of lines (replaced whole by index, which closes the query), typed fields
// declared in the form's design data, a result set read whole on open with navigation, locate, blobs,
// and edit/post of one row.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/db/Types.h"
#include "platform/ui/Component.h"
#include "platform/ui/Design.h"
#include "platform/ui/Grid.h"

namespace th::db {

class Database;
class Query;

struct FieldDef {
  std::string name;
  FieldType type = FieldType::Unknown;
  int size = 0;
  bool calculated = false;  // not in the result: OnCalcFields sets it for every row fetched
};

// A handle on one column of a query's current row; reads what the row holds when it is called.
// Reading a field of a query that is not open throws DbError. An empty result reads as NULL.
// NULL reads as "" / 0 / 0.0 / 1899-12-30 00:00 local / empty blob, as the original platform did.
class Field {
 public:
  const std::string& name() const;
  FieldType type() const;  // declared type, else the driver's
  int size() const;
  bool isNull() const;
  const Value& value() const;
  std::string asString() const;  // date-times as "yyyy-mm-dd hh:mm:ss", dates "yyyy-mm-dd", times "hh:mm:ss"
  std::int64_t asInteger() const;  // floats rounded half away from zero; a non-numeric text throws
  double asFloat() const;
  SystemTime asDateTime() const;  // local time; a Time field is on 1899-12-30
  Blob asBlob() const;
  bool asBoolean() const { return asInteger() != 0; }

 private:
  friend class Query;
  Field(const Query* q, int col) : q_(q), col_(col) {}
  const Query* q_;
  int col_;
};

class Query : public Component, public Bindable, public RowSource {
 public:
  explicit Query(std::string name, Form* owner = nullptr);
  ~Query() override;
  const char* kind() const override { return "Query"; }

  const std::string& databaseName() const { return databaseName_; }
  void setDatabaseName(std::string name);  // closes the query when the name changes

  const std::vector<std::string>& lines() const { return lines_; }
  void setLine(std::size_t index, std::string text);  // closes; an index past the end throws
  void setLines(std::vector<std::string> lines);      // closes
  std::string sql() const;                            // the lines joined with "\n"

  void declareField(FieldDef def);
  const std::vector<FieldDef>& declaredFields() const { return declared_; }
  // Columns the generated UPDATE of post() matches on; empty = every non-blob column of the row.
  void setKeyFields(std::vector<std::string> names) { keyFields_ = std::move(names); }

  void open();  // no-op when open; then on the first row
  void close();
  bool active() const { return active_; }
  std::int64_t execute();  // closes first; returns the rows affected

  void first();
  void next();
  void prior();
  void last();
  bool eof() const { return eof_; }
  bool bof() const { return bof_; }
  int recordCount() const;
  int recNo() const { return cur_; }  // 0-based row index

  Field field(const std::string& name) const;  // case-insensitive; first of duplicated names; throws
  Field field(int index) const;
  std::optional<Field> findField(const std::string& name) const;
  int fieldCount() const;
  std::string fieldName(int index) const;

  // Moves to the first row whose fields equal the values (numbers numerically, texts exactly, NULL
  // matches NULL); false and the row unchanged when none does.
  bool locate(const std::vector<std::string>& names, const std::vector<Value>& values);

  void edit();  // the current row
  void setValue(const std::string& name, Value v);
  void setNull(const std::string& name) { setValue(name, Value()); }
  // Writes the changed fields with a generated UPDATE of the single table of the SELECT; exactly one
  // row must match or DbError is thrown and the edit is kept.
  void post();
  void cancel();
  bool editing() const { return editing_; }

  // The Database this query runs on (found by name, or made from the settings).
  Database& database() const;

  // Computed fields: run once for every row fetched, on that row, and sets the calculated fields
  // with setCalculated. Design: "OnCalcFields": handler name.
  std::function<void()> onCalcFields;
  void setCalculated(const std::string& name, Value v);
  bool bindEvent(const std::string& event, Form& form, const std::string& handler) override;

  // Rows for a grid.
  int sourceRowCount() const override { return recordCount(); }
  int sourceColumn(const std::string& field) const override { return active_ ? colIndex(field) : -1; }
  GridValue sourceValue(int row, int column) const override;
  uint64_t sourceGeneration() const override { return generation_; }

 private:
  friend class Field;
  friend class Database;
  struct Col {
    std::string name;
    FieldType type;
    int size;
  };
  int colIndex(const std::string& name) const;
  const Value& cell(int col) const;
  void closeFromDatabase();

  std::string databaseName_;
  std::vector<std::string> lines_;
  std::vector<FieldDef> declared_;
  std::vector<std::string> keyFields_;
  bool active_ = false, eof_ = true, bof_ = true, editing_ = false;
  int cur_ = 0;
  std::vector<Col> cols_;
  // cols_ by upper-case name, the first of a name: every field read by name of every row (a 35-day
  // grid's computed fields) looked through all the columns before.
  std::unordered_map<std::string, int> colByName_;
  std::vector<std::vector<Value>> rows_;
  std::vector<Value> editBuf_;
  std::vector<bool> changed_;
  Database* openOn_ = nullptr;
  uint64_t generation_ = 0;
  bool calculating_ = false;
};

// The actions of the host's query runner. The numbers are the system's own: the runner's debug lines
// show them. Any other value throws DbError.
enum class RunType : int {
  Connect = 0,    // make sure the connection is open, nothing further
  Execute = 1,    // run the statement, no result set
  OpenFirst = 2,  // open the result set unless it is open, then go to its first row
  Reopen = 3,     // close the result set and open it again (the statement is always sent)
};
void runQuery(Query& q, RunType runType);

// Registers the component kinds "Database" and "Query" for the form loader.
// Query design: {"name","kind":"Query","database","lines":[...],"fields":[{"name","type","size"}],
//                "keyFields":[...]}; Database design: {"name","kind":"Database","databaseName",
//                "remoteDatabase","loginPrompt","serverType"}; "tag" on both. Unknown keys throw.
void registerComponents();

}  // namespace th::db
