#pragma once
// Reading design data (forms/<Form>.json) into components, and binding their events to the
// handlers a form registers by name. Other libraries (the database layer) use the same pieces for
// the kinds they register, so every kind refuses what it does not know in the same words.
#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <variant>

#include "platform/ui/Application.h"
#include "platform/ui/Bitmap32.h"

namespace th {

class Form;

enum class CloseAction { None, Hide, Free, Minimize };

// Handler signatures of the events a design may bind.
using NotifyHandler = std::function<void()>;
using KeyHandler = std::function<void(uint16_t& key, ShiftState shift)>;  // set key to 0 to swallow it
using CloseHandler = std::function<void(CloseAction& action)>;
using PaintHandler = std::function<void(Bitmap32& canvas)>;
using Handler = std::variant<NotifyHandler, KeyHandler, CloseHandler, PaintHandler>;

// A component with events a design binds by name ("OnTimer": "TimerCheckinTimer").
class Bindable {
 public:
  virtual ~Bindable() = default;
  // Binds `event` to the form's handler `handler` (Form::handler<T> throws for an unknown name or a
  // handler of another signature); false when this kind has no such event.
  virtual bool bindEvent(const std::string& event, Form& form, const std::string& handler) = 0;
};

// Reads a component's design object; finish() throws naming every key nobody read, so a property a
// kind does not know never goes unnoticed. "name", "kind" and "parent" count as read.
class PropertyReader {
 public:
  PropertyReader(const nlohmann::json& design, std::string what);
  bool has(const std::string& key) const;
  // The raw value (marks it read), or nullptr when absent.
  const nlohmann::json* raw(const std::string& key);
  bool get(const std::string& key, std::string& out);
  bool get(const std::string& key, int& out);
  bool get(const std::string& key, bool& out);
  bool get(const std::string& key, double& out);
  bool getColor(const std::string& key, Argb& out);
  bool getLines(const std::string& key, std::vector<std::string>& out);  // array of strings, or one string
  // One of the named choices (case-insensitive); throws for any other text.
  template <typename E>
  bool getEnum(const std::string& key, E& out, std::initializer_list<std::pair<const char*, E>> choices);
  void finish() const;
  [[noreturn]] void fail(const std::string& key, const std::string& why) const;
  const std::string& what() const { return what_; }

 private:
  const nlohmann::json& j_;
  std::string what_;
  std::set<std::string> read_;
};

// "clBlack", "black", "#RRGGBB", [r, g, b] or a Delphi colour number ($00BBGGRR); throws otherwise.
Argb parseColor(const nlohmann::json& v);

bool equalsIgnoreCase(const std::string& a, const std::string& b);

template <typename E>
bool PropertyReader::getEnum(const std::string& key, E& out,
                             std::initializer_list<std::pair<const char*, E>> choices) {
  std::string s;
  if (!get(key, s)) return false;
  for (const auto& [n, v] : choices)
    if (equalsIgnoreCase(s, n)) {
      out = v;
      return true;
    }
  fail(key, "unknown value \"" + s + "\"");
}

}  // namespace th
