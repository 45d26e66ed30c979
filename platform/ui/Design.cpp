/*
 * Reads design-entry properties from a JSON object with type checks, turning every bad value into
 * a runtime_error that names the entry and the key. Each key read is recorded so that finish() can
 * reject the keys nobody asked for; callers read everything first and call finish() last.
 * parseColor accepts colour arrays, system colour numbers, "#RRGGBB" and colour names.
 */
#include "platform/ui/Design.h"

#include <cctype>
#include <stdexcept>

namespace th {

// Casts to unsigned char because tolower on a negative char is undefined; strings of different
// lengths never match.
bool equalsIgnoreCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

PropertyReader::PropertyReader(const nlohmann::json& design, std::string what)
    : j_(design), what_(std::move(what)) {
  if (!j_.is_object()) throw std::runtime_error(what_ + ": design entry is not an object");
  // The keys the loader itself uses count as read, so finish() never reports them.
  read_ = {"name", "kind", "parent"};
}

bool PropertyReader::has(const std::string& key) const { return j_.contains(key); }

// Marks the key read as soon as it is found, before its type is checked.
const nlohmann::json* PropertyReader::raw(const std::string& key) {
  auto it = j_.find(key);
  if (it == j_.end()) return nullptr;
  read_.insert(key);
  return &*it;
}

void PropertyReader::fail(const std::string& key, const std::string& why) const {
  throw std::runtime_error(what_ + ": property \"" + key + "\": " + why);
}

bool PropertyReader::get(const std::string& key, std::string& out) {
  const auto* v = raw(key);
  if (!v) return false;
  if (!v->is_string()) fail(key, "expected a string");
  out = v->get<std::string>();
  return true;
}

bool PropertyReader::get(const std::string& key, int& out) {
  const auto* v = raw(key);
  if (!v) return false;
  if (!v->is_number_integer()) fail(key, "expected a whole number");
  out = v->get<int>();
  return true;
}

bool PropertyReader::get(const std::string& key, double& out) {
  const auto* v = raw(key);
  if (!v) return false;
  if (!v->is_number()) fail(key, "expected a number");
  out = v->get<double>();
  return true;
}

bool PropertyReader::get(const std::string& key, bool& out) {
  const auto* v = raw(key);
  if (!v) return false;
  if (!v->is_boolean()) fail(key, "expected true or false");
  out = v->get<bool>();
  return true;
}

// Throws parseColor's message again through fail() so it carries the entry and the key.
bool PropertyReader::getColor(const std::string& key, Argb& out) {
  const auto* v = raw(key);
  if (!v) return false;
  try {
    out = parseColor(*v);
  } catch (const std::exception& e) {
    fail(key, e.what());
  }
  return true;
}

// A single string counts as one line; any other non-array value, or a non-string element, throws.
bool PropertyReader::getLines(const std::string& key, std::vector<std::string>& out) {
  const auto* v = raw(key);
  if (!v) return false;
  out.clear();
  if (v->is_string()) {
    out.push_back(v->get<std::string>());
    return true;
  }
  if (!v->is_array()) fail(key, "expected an array of lines");
  for (const auto& l : *v) {
    if (!l.is_string()) fail(key, "every line must be a string");
    out.push_back(l.get<std::string>());
  }
  return true;
}

// Throws for the first key never read.
void PropertyReader::finish() const {
  for (auto it = j_.begin(); it != j_.end(); ++it)
    if (!read_.count(it.key())) throw std::runtime_error(what_ + ": unknown property \"" + it.key() + "\"");
}

Argb parseColor(const nlohmann::json& v) {
  if (v.is_array()) {
    if (v.size() != 3 && v.size() != 4) throw std::runtime_error("a colour triple has 3 (or 4) numbers");
    // Alpha stays 255 when only three parts are given; each part must be a whole number 0-255.
    int c[4] = {0, 0, 0, 255};
    for (size_t i = 0; i < v.size(); ++i) {
      if (!v[i].is_number_integer() || v[i].get<int>() < 0 || v[i].get<int>() > 255)
        throw std::runtime_error("colour parts are whole numbers 0-255");
      c[i] = v[i].get<int>();
    }
    return argb(c[0], c[1], c[2], c[3]);
  }
  if (v.is_number_integer()) {  // $00BBGGRR, as the system stores colours
    auto n = v.get<int64_t>();
    if (n < 0 || n > 0xFFFFFF) throw std::runtime_error("colour number out of range");
    // The low byte is red: 255 gives pure red and 0xFF0000 pure blue.
    return argb(n & 255, (n >> 8) & 255, (n >> 16) & 255);
  }
  if (!v.is_string()) throw std::runtime_error("expected a colour name, \"#RRGGBB\" or [r, g, b]");
  std::string s = v.get<std::string>();
  if (s.size() == 7 && s[0] == '#') {
    size_t used = 0;
    unsigned long n = std::stoul(s.substr(1), &used, 16);
    // Rejects a string where stoul stops before the sixth digit, such as "#12G456".
    if (used != 6) throw std::runtime_error("bad colour \"" + s + "\"");
    return argb((n >> 16) & 255, (n >> 8) & 255, n & 255);
  }
  static const std::pair<const char*, Argb> names[] = {
      {"black", argb(0, 0, 0)},        {"maroon", argb(128, 0, 0)},     {"green", argb(0, 128, 0)},
      {"olive", argb(128, 128, 0)},    {"navy", argb(0, 0, 128)},       {"purple", argb(128, 0, 128)},
      {"teal", argb(0, 128, 128)},     {"gray", argb(128, 128, 128)},   {"grey", argb(128, 128, 128)},
      {"silver", argb(192, 192, 192)}, {"red", argb(255, 0, 0)},        {"lime", argb(0, 255, 0)},
      {"yellow", argb(255, 255, 0)},   {"blue", argb(0, 0, 255)},       {"fuchsia", argb(255, 0, 255)},
      {"aqua", argb(0, 255, 255)},     {"white", argb(255, 255, 255)},  {"moneygreen", argb(192, 220, 192)},
      {"skyblue", argb(166, 202, 240)}, {"cream", argb(255, 251, 240)}, {"medgray", argb(160, 160, 164)},
      {"btnface", argb(240, 240, 240)}, {"window", argb(255, 255, 255)}, {"windowtext", argb(0, 0, 0)},
  };
  std::string n = s;
  // A leading "cl" is dropped when more follows, so "clNavy" and "navy" match alike in any case;
  // "cl" alone stays and fails as unknown.
  if (n.size() > 2 && (n[0] == 'c' || n[0] == 'C') && (n[1] == 'l' || n[1] == 'L')) n = n.substr(2);
  for (const auto& [name, c] : names)
    if (equalsIgnoreCase(n, name)) return c;
  throw std::runtime_error("unknown colour \"" + s + "\"");
}

}  // namespace th
