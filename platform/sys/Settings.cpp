/*
 * Loads the site settings once from a JSON file and keeps them as a shared, read-only snapshot,
 * which install and loadFile replace. Each snapshot goes through make(). There, members no reader
 * knows are reported along with a likely meant key, and moved keys are named with their new place.
 * Every key of kTypedKeys is then type-checked, with wrongly typed entries erased, before the back
 * ends are checked, and the first problem found is kept. Readers hold the shared_ptr, so a
 * snapshot replaced under them stays valid.
 */
#include "platform/sys/Settings.h"

#include "platform/sys/BackEnds.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

namespace th {

namespace {
// Guards g_current. It is held only for the swap, except during the first load in current().
std::mutex g_m;
std::shared_ptr<const SiteSettings> g_current;

// Every key a reader of the settings looks at, with its type: a reader then never meets a wrongly
// typed entry, and the start-up names the first one. "[]" is every element of an array, "{}" every
// member of an object; the entry itself is optional.
enum class Kind { String, Boolean, Integer, Object, Array, StringOrInteger };
struct TypedKey {
  const char* path;
  Kind kind;
};
// checkTypes walks this table in order, so a parent comes before its members. A wrongly typed
// "mail" is erased first and its members are then not found, and the earliest failing entry
// decides which problem is named.
const TypedKey kTypedKeys[] = {
    {"root", Kind::String},
    {"logs", Kind::String},
    {"alias", Kind::Object},
    {"alias.connect", Kind::String},
    {"alias.visible", Kind::String},
    {"credentials", Kind::Array},
    {"credentials[]", Kind::Object},
    {"credentials[].key", Kind::String},
    {"credentials[].user", Kind::String},
    {"credentials[].password", Kind::String},
    {"databases", Kind::Object},
    {"databases{}", Kind::Object},
    {"databases{}.driver", Kind::String},
    {"databases{}.path", Kind::String},
    {"databases{}.connection", Kind::String},
    {"setSystemTime", Kind::Boolean},
    {"fontsFile", Kind::String},
    {"soundDevice", Kind::String},
    {"productionProgramFolder", Kind::String},
    {"mail", Kind::Object},
    {"mail.smtpPort", Kind::Integer},
    {"mail.connectTimeoutMs", Kind::Integer},
    {"mail.totalTimeoutMs", Kind::Integer},
    {"mail.dnsTimeoutMs", Kind::Integer},
    {"mail.verifyTls", Kind::Boolean},
    {"mail.heloName", Kind::String},
    {"mail.caFile", Kind::String},
    {"mail.server", Kind::String},
    {"mail.serverPort", Kind::Integer},
    {"mail.user", Kind::String},
    {"mail.password", Kind::String},
    {"alerts", Kind::Object},
    {"alerts.adminMailbox", Kind::String},
    {"alerts.kwxSiteCode", Kind::String},
    {"alerts.namedSiteCode", Kind::String},
    {"crashReports", Kind::Object},
    {"crashReports.folder", Kind::String},
    {"crashReports.sender", Kind::String},
    {"crashReports.tracker", Kind::Object},
    {"crashReports.tracker.url", Kind::String},
    {"crashReports.tracker.token", Kind::String},
    {"crashReports.tracker.category", Kind::String},
    {"crashReports.routing", Kind::Object},
    {"crashReports.routing.default", Kind::String},
    {"crashReports.routing.project", Kind::String},
    {"crashReports.routing.rows", Kind::Array},
    {"crashReports.routing.rows[]", Kind::Object},
    {"crashReports.routing.rows[].fragment", Kind::String},
    {"crashReports.routing.rows[].to", Kind::String},
    {"crashReports.routing.rows[].project", Kind::String},
    {"crashReports.autoCrashNumber", Kind::Integer},
    {"crashReports.autoCrashMinutes", Kind::Integer},
    {"crashReports.hangSeconds", Kind::Integer},
    {"crashReports.sendTimeoutSeconds", Kind::Integer},
    // The devices.
    {"digitalOutput", Kind::Object},
    {"digitalOutput.backend", Kind::String},
    {"digitalOutput.chip", Kind::String},
    {"digitalOutput.file", Kind::String},
    {"digitalOutput.lines", Kind::Array},
    {"digitalOutput.lines[]", Kind::StringOrInteger},
    {"sensors", Kind::Object},
    {"sensors.caseTemperature", Kind::String},
    {"sensors.cpuTemperature", Kind::String},
    {"sensors.fan1", Kind::String},
    {"sensors.fan2", Kind::String},
    {"serialPorts", Kind::Object},
    {"serialPorts{}", Kind::String},
    {"fingerprint", Kind::Object},
    {"fingerprint.reader", Kind::String},
    {"fingerprint.pipe", Kind::String},
    {"power", Kind::Object},
    {"power.reboot", Kind::Array},
    {"power.reboot[]", Kind::String},
    {"power.shutdown", Kind::Array},
    {"power.shutdown[]", Kind::String},
};

// Keys an earlier version read, with the key that holds the setting now. A moved key is left unread
// (its new place may hold another value) and named with its new place.
struct MovedKey {
  const char* from;
  const char* to;
};
// Example: a non-empty "crashReports.mail" object is judged member by member, so its "port" is
// named as moved to "mail.serverPort", and any other member is reported as unknown.
const MovedKey kMovedKeys[] = {
    {"crashReports.mail.server", "mail.server"},
    {"crashReports.mail.port", "mail.serverPort"},
    {"crashReports.mail.user", "mail.user"},
    {"crashReports.mail.password", "mail.password"},
    {"crashReports.mail", "mail"},
};

std::string lowered(std::string_view s) {
  std::string l(s);
  for (char& c : l) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return l;
}

// Edits between two keys, case aside (a misspelling such as "serialport" for "serialPorts").
size_t distance(std::string_view a, std::string_view b) {
  // Levenshtein distance kept in one row, with diagonal holding the previous row's value to the
  // left. Example: "serialport" and "serialPorts" lower-case to texts one insertion apart, so the
  // distance is 1.
  const std::string x = lowered(a), y = lowered(b);
  std::vector<size_t> row(y.size() + 1);
  for (size_t j = 0; j <= y.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= x.size(); ++i) {
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= y.size(); ++j) {
      const size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (x[i - 1] == y[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[y.size()];
}

bool knownKey(const std::string& pattern) {
  for (const auto& k : kTypedKeys)
    if (pattern == k.path) return true;
  return false;
}

// The known key under the same parent that `key` most likely meant to be, "" when none is close.
std::string nearestKey(const std::string& parent, const std::string& key) {
  std::string best;
  // Keys under 5 characters accept one edit and longer ones two. Because the test is "<=", a later
  // table entry at the same distance wins. Example: "rot" is 1 from "root", so "root" is
  // suggested.
  size_t bestDistance = key.size() < 5 ? 1 : 2;
  for (const auto& k : kTypedKeys) {
    std::string_view path(k.path);
    if (!parent.empty()) {
      // Only direct children of parent count, so the path must go on with a dot right after it.
      if (path.size() <= parent.size() + 1 || path.substr(0, parent.size()) != parent || path[parent.size()] != '.') continue;
      path.remove_prefix(parent.size() + 1);
    }
    if (path.find('.') != std::string_view::npos) continue;
    // Patterns for every element or member are no name a file can hold, so they are never
    // suggested.
    if (path.size() > 2 && (path.substr(path.size() - 2) == "[]" || path.substr(path.size() - 2) == "{}")) continue;
    const size_t d = distance(key, path);
    if (d <= bestDistance) {
      best = std::string(path);
      bestDistance = d;
    }
  }
  return best;
}

// Names every member of `at` that no reader looks at. `pattern` is the typed-key path of `at` (with
// "[]" and "{}" for its lists and maps), `where` the path an operator reads.
void unknownKeys(const nlohmann::json& at, const std::string& pattern, const std::string& where,
                 std::vector<std::string>& notices) {
  if (!at.is_object()) return;
  for (auto m = at.begin(); m != at.end(); ++m) {
    // key follows the table's pattern (for example "databases{}.driver"), while name is the file's
    // own path (for example "databases.main.driver").
    const std::string key = pattern.empty() ? m.key() : pattern + "." + m.key();
    const std::string name = where.empty() ? m.key() : where + "." + m.key();
    const MovedKey* moved = nullptr;
    for (const auto& k : kMovedKeys)
      if (key == k.from) moved = &k;
    if (moved) {
      // A moved object whose members moved one by one is named by its members.
      if (m->is_object() && !m->empty()) {
        unknownKeys(*m, key, name, notices);
      } else {
        notices.push_back("setting \"" + name + "\" has moved to \"" + moved->to + "\"; it is not read");
      }
      continue;
    }
    if (!knownKey(key)) {
      const std::string near = nearestKey(pattern, m.key());
      notices.push_back("setting \"" + name + "\" is not one the terminal knows; it is not read" +
                        (near.empty() ? "" : " (\"" + (where.empty() ? near : where + "." + near) + "\"?)"));
      continue;
    }
    // Members of a map and elements of a list have free names, so each is checked against the "{}"
    // or "[]" pattern. Any other known object is checked under its own key, and a scalar stops at
    // the is_object test.
    if (m->is_object() && knownKey(key + "{}")) {
      for (auto e = m->begin(); e != m->end(); ++e) unknownKeys(*e, key + "{}", name + "." + e.key(), notices);
    } else if (m->is_array() && knownKey(key + "[]")) {
      for (size_t i = 0; i < m->size(); ++i)
        unknownKeys((*m)[i], key + "[]", name + "[" + std::to_string(i) + "]", notices);
    } else {
      unknownKeys(*m, key, name, notices);
    }
  }
}

bool hasKind(const nlohmann::json& v, Kind k) {
  switch (k) {
    case Kind::String: return v.is_string();
    case Kind::Boolean: return v.is_boolean();
    // nlohmann counts signed and unsigned integers here but no floating number, so 25.0 is not a
    // whole number.
    case Kind::Integer: return v.is_number_integer();
    case Kind::Object: return v.is_object();
    case Kind::Array: return v.is_array();
    case Kind::StringOrInteger: return v.is_string() || v.is_number_integer();
  }
  return false;
}

const char* kindName(Kind k) {
  switch (k) {
    case Kind::String: return "a text";
    case Kind::Boolean: return "true or false";
    case Kind::Integer: return "a whole number";
    case Kind::Object: return "an object";
    case Kind::Array: return "a list";
    case Kind::StringOrInteger: return "a text or a whole number";
  }
  return "";
}

// Checks one key path under `at` (named `where`); a wrongly typed entry is erased from its parent.
void checkPath(nlohmann::json& at, std::string_view rest, const std::string& where, Kind kind,
               std::string& problem) {
  // rest is the part of the pattern still to walk, such as "smtpPort" after "mail". An absent
  // entry passes, because every key is optional.
  if (rest.empty()) return;
  size_t end = rest.find('.');
  std::string_view step = rest.substr(0, end);
  std::string_view after = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
  auto visit = [&](nlohmann::json& child, const std::string& name, auto erase) {
    if (after.empty()) {
      if (hasKind(child, kind)) return;
      if (problem.empty()) problem = "setting \"" + name + "\" must be " + kindName(kind);
      erase();
    } else {
      checkPath(child, after, name, kind, problem);
    }
  };
  // each needs more than the two suffix characters, so the step always names a real key.
  const bool each = step.size() > 2 && (step.substr(step.size() - 2) == "[]" || step.substr(step.size() - 2) == "{}");
  const std::string key(each ? step.substr(0, step.size() - 2) : step);
  if (!at.is_object()) return;
  auto it = at.find(key);
  if (it == at.end()) return;
  const std::string name = where.empty() ? key : where + "." + key;
  // Example: {"mail":{"smtpPort":"25"}} against "mail.smtpPort". The step "mail" recurses with
  // "smtpPort", where the text fails Integer. The problem becomes that "mail.smtpPort" must be a
  // whole number, and smtpPort is erased from mail.
  if (!each) {
    visit(*it, name, [&] { at.erase(key); });
  } else if (step.substr(step.size() - 2) == "[]" && it->is_array()) {
    // Backwards, so erasing an element keeps the indices still to come.
    for (size_t i = it->size(); i-- > 0;)
      visit((*it)[i], name + "[" + std::to_string(i) + "]", [&] { it->erase(i); });
  } else if (step.substr(step.size() - 2) == "{}" && it->is_object()) {
    // The names are collected first, because erasing while iterating the object would invalidate
    // its iterators.
    std::vector<std::string> members;
    for (auto m = it->begin(); m != it->end(); ++m) members.push_back(m.key());
    for (const auto& m : members) visit((*it)[m], name + "." + m, [&] { it->erase(m); });
  }
}

// The first wrongly typed shared key, named; those entries are taken out.
std::string checkTypes(nlohmann::json& j) {
  std::string problem;
  // Every key is checked even after a problem, so every wrong entry is erased while only the first
  // is named.
  for (const auto& k : kTypedKeys) checkPath(j, k.path, "", k.kind, problem);
  return problem;
}

// Line and column (from 1) of byte offset `byte` (from 1, as the parser counts).
std::string position(const std::string& text, size_t byte) {
  size_t line = 1, column = 1;
  for (size_t i = 0; i + 1 < byte && i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++line;
      column = 1;
    } else {
      ++column;
    }
  }
  return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

// The parser's own message quotes the text it last read, which may be a password: only the place is
// told.
nlohmann::json readJson(const std::string& path, std::string& problem) {
  std::ifstream in(path, std::ios::binary);
  // An unreadable file sets no problem. The program runs on an empty object, and only standard
  // error says so.
  if (!in) {
    std::fprintf(stderr, "tallyhorn: settings file %s not readable; running without site settings\n",
                 path.c_str());
    return nlohmann::json::object();
  }
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  try {
    nlohmann::json j = nlohmann::json::parse(text);
    if (!j.is_object()) {
      problem = "settings file " + path + " does not hold an object";
      std::fprintf(stderr, "tallyhorn: %s\n", problem.c_str());
      return nlohmann::json::object();
    }
    return j;
  } catch (const nlohmann::json::parse_error& e) {
    problem = "settings file " + path + " is not valid JSON at " + position(text, e.byte);
  } catch (const std::exception&) {
    problem = "settings file " + path + " is not valid JSON";
  }
  std::fprintf(stderr, "tallyhorn: %s\n", problem.c_str());
  return nlohmann::json::object();
}

}  // namespace

std::string programDir() {
  char buf[4096];
  // readlink does not end the text with a zero, so the length n bounds it instead.
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return ".";
  std::string p(buf, static_cast<size_t>(n));
  auto slash = p.rfind('/');
  return slash == std::string::npos ? "." : p.substr(0, slash);
}

std::shared_ptr<const SiteSettings> SiteSettings::make(nlohmann::json j, std::string problem) {
  auto s = std::make_shared<SiteSettings>();
  // A non-object becomes an empty object, so every later lookup can treat j_ as one.
  s->j_ = j.is_object() ? std::move(j) : nlohmann::json::object();
  // Unknown keys are named before checkTypes erases anything, so the notices refer to the file as
  // written.
  unknownKeys(s->j_, "", "", s->notices_);
  for (const auto& n : s->notices_) std::fprintf(stderr, "tallyhorn: %s\n", n.c_str());
  std::string typed = checkTypes(s->j_);
  if (typed.empty()) typed = sys::missingBackEnd(s->j_);
  if (!typed.empty()) std::fprintf(stderr, "tallyhorn: %s\n", typed.c_str());
  // A read or parse problem wins over a type or back-end problem. The checked object is kept
  // either way.
  s->problem_ = problem.empty() ? typed : problem;
  return s;
}

std::shared_ptr<const SiteSettings> SiteSettings::current() {
  std::lock_guard<std::mutex> g(g_m);
  // The first load runs under the lock, so callers arriving at once wait and share one snapshot.
  if (!g_current) {
    const std::string path = settingsPath(std::getenv("TALLYHORN_SETTINGS"), programDir() + "/tallyhorn.json");
    std::string problem;
    nlohmann::json j = readJson(path, problem);
    g_current = make(std::move(j), std::move(problem));
  }
  return g_current;
}

void SiteSettings::install(nlohmann::json j) {
  // The snapshot is built before locking, so the checks and their messages do not hold up readers.
  auto s = make(std::move(j), "");
  std::lock_guard<std::mutex> g(g_m);
  g_current = s;
}

void SiteSettings::loadFile(const std::string& path) {
  std::string problem;
  nlohmann::json j = readJson(path, problem);
  auto s = make(std::move(j), std::move(problem));
  std::lock_guard<std::mutex> g(g_m);
  g_current = s;
}

std::string settingsPath(const char* chosen, const std::string& besideProgram, const std::string& machineWide) {
  // A chosen path is taken even when no file is there. Otherwise the file beside the program is
  // used only when it exists.
  if (chosen && *chosen) return chosen;
  return ::access(besideProgram.c_str(), F_OK) == 0 ? besideProgram : machineWide;
}

namespace {
// The first folder of a systemd folder variable (it may list several, separated by ':').
std::string serviceFolder(const char* variable) {
  const char* v = std::getenv(variable);
  if (!v || !*v) return "";
  const std::string s(v);
  // Example: "/var/lib/a:/var/lib/b" gives "/var/lib/a". Without a ':', find gives npos and the
  // whole text comes back.
  return s.substr(0, s.find(':'));
}
}  // namespace

std::string SiteSettings::root() const {
  const std::string state = serviceFolder("STATE_DIRECTORY");
  // The order is the "root" setting, then the service's state folder, then /var/lib/tallyhorn.
  return text("root", state.empty() ? "/var/lib/tallyhorn" : state);
}

// With no setting and no LOGS_DIRECTORY this is "", which mapPath treats as having no logs folder.
std::string SiteSettings::logs() const { return text("logs", serviceFolder("LOGS_DIRECTORY")); }

std::string SiteSettings::text(const std::string& key, const std::string& fallback) const {
  auto it = j_.find(key);
  // A missing or non-text entry gives the fallback.
  if (it == j_.end() || !it->is_string()) return fallback;
  return it->get<std::string>();
}

}  // namespace th
