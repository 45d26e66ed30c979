#pragma once
// Values, field types and the one exception of the database layer.
#include <concepts>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "platform/sys/Clock.h"

namespace th::db {

// Every database failure (connect, prepare, run, conversion, a construct the embedded driver cannot
// speak). Messages name the database, query and construct; never a password.
class DbError : public std::runtime_error {
 public:
  // What the failure says of the statement: Busy and Unavailable are the database's state (another
  // program holds its write lock; the connection or the disk is gone), Refused is the statement's own
  // fault (a constraint, a trigger, a value of the wrong type), Other the rest.
  enum class Kind { Other, Busy, Unavailable, Refused };
  explicit DbError(const std::string& message, Kind kind = Kind::Other) : std::runtime_error(message), kind_(kind) {}
  Kind kind() const { return kind_; }

 private:
  Kind kind_;
};

using Blob = std::vector<std::uint8_t>;

// The declared type of a field in the form's design data; Unknown = take the driver's type.
enum class FieldType { Unknown, Integer, Float, String, DateTime, Date, Time, Blob };
const char* fieldTypeName(FieldType t);
// "Integer", "Float", "String", "DateTime", "Date", "Time", "Blob" (case-insensitive); throws DbError.
FieldType parseFieldType(const std::string& name);

// One cell or one value given to setValue/locate. SystemTime is local time when written as text.
class Value {
 public:
  using Storage = std::variant<std::monostate, std::int64_t, double, std::string, Blob, SystemTime>;
  Value() = default;
  Value(std::nullptr_t) {}
  template <std::integral T>
    requires(!std::same_as<T, bool>)
  Value(T v) : v_(static_cast<std::int64_t>(v)) {}
  Value(bool b) : v_(static_cast<std::int64_t>(b ? 1 : 0)) {}
  Value(double d) : v_(d) {}
  Value(const char* s) : v_(std::string(s)) {}
  Value(std::string s) : v_(std::move(s)) {}
  Value(Blob b) : v_(std::move(b)) {}
  Value(SystemTime t) : v_(t) {}

  bool isNull() const { return std::holds_alternative<std::monostate>(v_); }
  bool isInteger() const { return std::holds_alternative<std::int64_t>(v_); }
  bool isFloat() const { return std::holds_alternative<double>(v_); }
  bool isText() const { return std::holds_alternative<std::string>(v_); }
  bool isBlob() const { return std::holds_alternative<Blob>(v_); }
  bool isTime() const { return std::holds_alternative<SystemTime>(v_); }
  const Storage& storage() const { return v_; }
  std::int64_t integer() const { return std::get<std::int64_t>(v_); }
  double real() const { return std::get<double>(v_); }
  const std::string& text() const { return std::get<std::string>(v_); }
  const Blob& blob() const { return std::get<Blob>(v_); }
  SystemTime time() const { return std::get<SystemTime>(v_); }
  bool operator==(const Value& o) const = default;

 private:
  Storage v_;
};

}  // namespace th::db
