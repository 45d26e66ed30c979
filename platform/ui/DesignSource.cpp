/*
 * Keeps one process-wide list of design sources behind g_m. Registering a name already present
 * replaces that entry in place, so it keeps its position in the lookup order. Lookups scan the
 * list in registration order and take the first non-empty file; form names from every source are
 * merged, sorted and made unique.
 */
#include "platform/ui/DesignSource.h"

#include <algorithm>
#include <mutex>

namespace th {

namespace {

std::mutex g_m;

std::vector<DesignSource>& sources() {
  static std::vector<DesignSource> s;
  return s;
}

}  // namespace

void registerDesignSource(DesignSource source) {
  std::lock_guard<std::mutex> g(g_m);
  auto& all = sources();
  auto same = std::find_if(all.begin(), all.end(), [&](const DesignSource& s) { return s.name == source.name; });
  if (same != all.end())
    *same = std::move(source);
  else
    all.push_back(std::move(source));
}

bool designSourcesRegistered() {
  std::lock_guard<std::mutex> g(g_m);
  return !sources().empty();
}

std::string_view designFile(const std::string& path) {
  std::lock_guard<std::mutex> g(g_m);
  for (const auto& s : sources()) {
    // A source without a file function counts as holding nothing, and an empty file cannot be told
    // from a missing one.
    std::string_view found = s.file ? s.file(path) : std::string_view();
    if (!found.empty()) return found;
  }
  return {};
}

std::string_view formDesign(const std::string& name) {
  if (name.empty() || name.find('/') != std::string::npos) return {};
  return designFile(name + ".json");
}

std::vector<std::string> designedFormNames() {
  std::vector<std::string> out;
  {
    std::lock_guard<std::mutex> g(g_m);
    // The formNames callbacks run while g_m is held, so they must not call back into these
    // functions.
    for (const auto& s : sources())
      if (s.formNames)
        for (auto& n : s.formNames()) out.push_back(std::move(n));
  }
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

}  // namespace th
