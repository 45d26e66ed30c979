/*
 * Starts the reboot or shutdown command listed under "power" in the site settings. The first
 * element is the program path and the rest are its arguments. A missing, empty or non-text list
 * returns an error result and starts nothing.
 */
#include "platform/sys/Power.h"

#include "platform/sys/Settings.h"

namespace th::sys {

StartResult requestPower(PowerAction action) {
  const char* key = action == PowerAction::Reboot ? "reboot" : "shutdown";
  const auto settings = th::SiteSettings::current();  // kept alive while j is read
  const auto& j = settings->json();
  StartResult r;
  if (!j.contains("power") || !j["power"].is_object() || !j["power"].contains(key) || !j["power"][key].is_array() ||
      j["power"][key].empty()) {
    r.error = std::string("no ") + key + " command in the site settings";
    return r;
  }
  std::vector<std::string> args;
  for (const auto& a : j["power"][key]) {
    if (!a.is_string()) {
      r.error = std::string("the ") + key + " command of the site settings is not a list of texts";
      return r;
    }
    args.push_back(a.get<std::string>());
  }
  // The path is not checked here, because start() refuses one that is not absolute.
  const std::string path = args.front();
  args.erase(args.begin());
  return processes().start(path, args);
}

}  // namespace th::sys
