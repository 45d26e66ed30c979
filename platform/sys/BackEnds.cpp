/*
 * Reports which optional device back-ends were compiled in and checks site settings against that
 * set, returning a message naming the first setting that needs a missing one, or "" when none
 * does.
 */
#include "platform/sys/BackEnds.h"

namespace th::sys {

const std::set<std::string>& builtBackEnds() {
  // The set holds only the names whose build flags were defined, so it is empty when neither
  // library was found.
  static const std::set<std::string> built{
#ifdef TH_HAVE_GPIOD
      "gpiod",
#endif
#ifdef TH_HAVE_SENSORS
      "sensors",
#endif
  };
  return built;
}

std::string missingBackEnd(const nlohmann::json& settings, const std::set<std::string>& built) {
  if (!settings.is_object()) return "";
  auto output = settings.find("digitalOutput");
  // The gpiod check runs first, so its message wins when both back-ends are missing.
  if (output != settings.end() && output->is_object() && output->value("backend", "") == "gpiod" && !built.count("gpiod"))
    return "setting \"digitalOutput.backend\" names \"gpiod\", which this build left out (no libgpiod when it was built)";
  auto sensors = settings.find("sensors");
  // An empty "sensors" object asks for nothing, so it passes even without libsensors.
  if (sensors != settings.end() && sensors->is_object() && !sensors->empty() && !built.count("sensors"))
    return "setting \"sensors\" needs libsensors, which this build left out (not there when it was built)";
  return "";
}

}  // namespace th::sys
