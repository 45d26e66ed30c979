#include "platform/sys/Settings.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <mutex>

namespace th {

namespace {
std::mutex g_m;
std::shared_ptr<SiteSettings> g_current;

nlohmann::json readJson(const std::string& path) {
  std::ifstream in(path);
  if (!in) {
    std::fprintf(stderr, "tallyhorn: settings file %s not readable; running without site settings\n",
                 path.c_str());
    return nlohmann::json::object();
  }
  try {
    return nlohmann::json::parse(in);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "tallyhorn: settings file %s is not valid JSON: %s\n", path.c_str(), e.what());
    return nlohmann::json::object();
  }
}
}  // namespace

std::string programDir() {
  char buf[4096];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return ".";
  std::string p(buf, static_cast<size_t>(n));
  auto slash = p.rfind('/');
  return slash == std::string::npos ? "." : p.substr(0, slash);
}

std::shared_ptr<const SiteSettings> SiteSettings::current() {
  std::lock_guard<std::mutex> g(g_m);
  if (!g_current) {
    const char* env = std::getenv("TALLYHORN_SETTINGS");
    std::string path = env && *env ? env : programDir() + "/tallyhorn.json";
    auto s = std::make_shared<SiteSettings>();
    s->j_ = readJson(path);
    g_current = s;
  }
  return g_current;
}

void SiteSettings::install(nlohmann::json j) {
  auto s = std::make_shared<SiteSettings>();
  s->j_ = j.is_object() ? std::move(j) : nlohmann::json::object();
  std::lock_guard<std::mutex> g(g_m);
  g_current = s;
}

void SiteSettings::loadFile(const std::string& path) { install(readJson(path)); }

std::string SiteSettings::root() const { return text("root", "/var/lib/tallyhorn"); }

std::string SiteSettings::text(const std::string& key, const std::string& fallback) const {
  auto it = j_.find(key);
  if (it == j_.end() || !it->is_string()) return fallback;
  return it->get<std::string>();
}

}  // namespace th
