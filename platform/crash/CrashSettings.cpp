/*
 * Reads the crash-report part of the site settings into a CrashSettings value, routes reports by
 * site code, and keeps the program name and version that reports show. Every key is read through
 * tolerant helpers: a missing or mistyped key takes its default rather than failing, and only
 * malformed routing rows are recorded in problems. current() rebuilds the whole value on each
 * call, and crashRoute(siteCode) calls it as well, so a route always follows the settings in force
 * at that moment.
 */
#include "platform/crash/CrashSettings.h"

#include <cctype>
#include <cerrno>
#include <mutex>

#include "platform/sys/Settings.h"
#include "platform/sys/Text.h"

namespace th {

namespace {
using nlohmann::json;

// Gives the string value, or the fallback when the key is absent or not a string; a number such as
// 5 gives the fallback, not "5".
std::string str(const json& o, const char* key, const std::string& fallback = "") {
  auto it = o.find(key);
  return it != o.end() && it->is_string() ? it->get<std::string>() : fallback;
}
// Gives an integer within lo..hi, else the fallback: for hangSeconds, a 0, a 2.5 or a "30" each
// give 180. The value is read as long long first, so a large value cannot wrap into range before
// the check.
int num(const json& o, const char* key, int fallback, int lo, int hi) {
  auto it = o.find(key);
  if (it == o.end() || !it->is_number_integer()) return fallback;
  auto v = it->get<long long>();
  return v < lo || v > hi ? fallback : int(v);
}
// Gives a nested object, or a shared empty one, so lookups can chain through absent sections
// without checks.
const json& obj(const json& o, const char* key) {
  static const json empty = json::object();
  auto it = o.find(key);
  return it != o.end() && it->is_object() ? *it : empty;
}
}  // namespace

namespace {
std::mutex g_nameLock;
std::string& programNameStore() {
  static std::string name = program_invocation_short_name;
  return name;
}
}  // namespace

void setCrashProgramName(const std::string& name) {
  std::lock_guard<std::mutex> g(g_nameLock);
  programNameStore() = name;
}

std::string crashProgramName() {
  std::lock_guard<std::mutex> g(g_nameLock);
  return programNameStore();
}

namespace {
std::string g_version;
}

void setCrashProgramVersion(const std::string& version) {
  std::lock_guard<std::mutex> g(g_nameLock);
  g_version = version;
}

std::string crashUserAgent() {
  std::lock_guard<std::mutex> g(g_nameLock);
  return programNameStore() + (g_version.empty() ? "" : "/" + g_version);
}

CrashSettings CrashSettings::current() {
  const auto settings = SiteSettings::current();
  const json& root = settings->json();
  const json& c = obj(root, "crashReports");
  CrashSettings s;
  s.folder = str(c, "folder", s.folder);
  s.sender = str(c, "sender");
  const json& mail = obj(root, "mail");
  s.mailServer = str(mail, "server");
  const json& tracker = obj(c, "tracker");
  s.trackerUrl = str(tracker, "url");
  s.trackerToken = str(tracker, "token");
  s.trackerCategory = str(tracker, "category", s.trackerCategory);
  const json& routing = obj(c, "routing");
  s.defaultTo = str(routing, "default");
  s.defaultProject = str(routing, "project", s.defaultProject);
  if (auto it = routing.find("rows"); it != routing.end() && it->is_array()) {
    for (size_t i = 0; i < it->size(); ++i) {
      const json& r = (*it)[i];
      // A row without fragment or to is skipped and named only by its index, so none of its values
      // reach the log.
      if (!r.is_object() || str(r, "fragment").empty() || str(r, "to").empty()) {
        s.problems.push_back("crashReports.routing.rows[" + std::to_string(i) + "] needs fragment and to");
        continue;
      }
      // Fragments are upper-cased once here to match the upper-cased site code in crashRoute. A
      // row without a project takes the default project.
      s.routing.push_back({th::text::upper(str(r, "fragment")), str(r, "to"), str(r, "project", s.defaultProject)});
    }
  }
  s.autoCrashNumber = num(c, "autoCrashNumber", 2, 1, 1000);
  s.autoCrashMinutes = num(c, "autoCrashMinutes", 10, 1, 24 * 60);
  s.hangSeconds = num(c, "hangSeconds", 180, 1, 24 * 3600);
  s.sendTimeoutSeconds = num(c, "sendTimeoutSeconds", 60, 1, 3600);

  for (const auto& v : {str(mail, "password"), s.trackerToken})
    if (!v.empty()) s.secrets.push_back(v);
  if (auto it = root.find("credentials"); it != root.end() && it->is_array())
    for (const auto& row : *it)
      if (row.is_object() && !str(row, "password").empty()) s.secrets.push_back(str(row, "password"));
  return s;
}

// Example: rows AB→x and 12→y with site code "ab12": the code becomes AB12, both fragments occur
// in it, and the later row gives y. A code that matches no row keeps defaultTo and defaultProject.
CrashRoute crashRoute(const CrashSettings& s, const std::string& siteCode) {
  CrashRoute r{s.defaultTo, s.defaultProject};
  const std::string code = th::text::upper(siteCode);
  for (const auto& row : s.routing)
    if (code.find(row.fragment) != std::string::npos) r = {row.to, row.project};
  return r;
}

CrashRoute crashRoute(const std::string& siteCode) { return crashRoute(CrashSettings::current(), siteCode); }

}  // namespace th
