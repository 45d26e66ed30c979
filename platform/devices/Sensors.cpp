/*
 * Provides the active hardware sensor source, which is a test's installed one or a LibSensors
 * built once from the settings' "sensors" section, and reads mapped chip features through
 * libsensors. One mutex serialises the choice. Installing nullptr drops the built instance, so the
 * next call reads the settings again. LibSensors starts libsensors only for an object mapping, and
 * read looks up each of the four keys separately by walking the detected chips and their features.
 */
#include "platform/devices/Sensors.h"

#include <mutex>
#include <stdexcept>

#include "platform/sys/Settings.h"

#ifdef TH_HAVE_SENSORS
#include <sensors/sensors.h>
#endif

namespace th::devices {

namespace {
std::mutex g_lock;
HardwareSensors* g_installed = nullptr;
std::unique_ptr<HardwareSensors> g_configured;
}  // namespace

HardwareSensors& hardwareSensors() {
  std::lock_guard<std::mutex> g(g_lock);
  if (g_installed) return *g_installed;
  if (!g_configured) {
    const auto settings = th::SiteSettings::current();  // kept alive while j is read
    const auto& j = settings->json();
    // A missing key gives a null json, which is not an object, so libsensors is never started and
    // read returns nullopt.
    g_configured = std::make_unique<LibSensors>(j.contains("sensors") ? j["sensors"] : nlohmann::json());
  }
  return *g_configured;
}

// Only nullptr discards the configured instance; installing a test's sensors keeps it for later.
void setHardwareSensors(HardwareSensors* s) {
  std::lock_guard<std::mutex> g(g_lock);
  g_installed = s;
  if (!s) g_configured.reset();
}

// The split is at the first slash: "coretemp-isa-0000/Package id 0" gives that chip and "Package
// id 0", and "a/b/c" gives "a" and "b/c". An empty chip or feature returns false.
bool splitSensorName(const std::string& mapped, std::string& chip, std::string& feature) {
  const auto slash = mapped.find('/');
  if (slash == std::string::npos || slash == 0 || slash + 1 == mapped.size()) return false;
  chip = mapped.substr(0, slash);
  feature = mapped.substr(slash + 1);
  return true;
}

std::optional<SensorReadings> FakeSensors::read() {
  // A set failure throws before any readings are returned.
  if (!failure.empty()) throw std::runtime_error(failure);
  return readings;
}

LibSensors::LibSensors(nlohmann::json mapping) : mapping_(std::move(mapping)) {
#ifdef TH_HAVE_SENSORS
  if (mapping_.is_object()) started_ = sensors_init(nullptr) == 0;
#endif
}

LibSensors::~LibSensors() {
#ifdef TH_HAVE_SENSORS
  if (started_) sensors_cleanup();
#endif
}

#ifdef TH_HAVE_SENSORS
namespace {
// The input value of the feature a mapping names, on the first chip that has it.
std::optional<double> readMapped(const std::string& mapped, sensors_subfeature_type input) {
  std::string chipWanted, featureWanted;
  if (!splitSensorName(mapped, chipWanted, featureWanted)) return std::nullopt;
  int c = 0;
  while (const sensors_chip_name* chip = sensors_get_detected_chips(nullptr, &c)) {
    char name[256];
    // Chips whose name cannot be printed are skipped.
    if (sensors_snprintf_chip_name(name, sizeof name, chip) < 0) continue;
    if (chipWanted != "*" && chipWanted != name) continue;
    int f = 0;
    while (const sensors_feature* feature = sensors_get_features(chip, &f)) {
      char* label = sensors_get_label(chip, feature);
      // A feature matches by its internal name or by its label.
      const bool match = featureWanted == feature->name || (label && featureWanted == label);
      free(label);
      if (!match) continue;
      const sensors_subfeature* sub = sensors_get_subfeature(chip, feature, input);
      double value = 0;
      // A matching feature without the subfeature, or one that cannot be read, falls through to
      // the next feature and chip. The first value read wins, so "*" takes the first chip that has
      // one.
      if (sub && sensors_get_value(chip, sub->number, &value) == 0) return value;
    }
  }
  return std::nullopt;
}
}  // namespace
#endif

std::optional<SensorReadings> LibSensors::read() {
  if (!started_) return std::nullopt;
  SensorReadings r;
#ifdef TH_HAVE_SENSORS
  const auto one = [this](const char* key, sensors_subfeature_type input) -> std::optional<double> {
    // A missing or non-string key leaves only that reading empty.
    if (!mapping_.contains(key) || !mapping_[key].is_string()) return std::nullopt;
    return readMapped(mapping_[key].get<std::string>(), input);
  };
  r.caseTemperature = one("caseTemperature", SENSORS_SUBFEATURE_TEMP_INPUT);
  r.cpuTemperature = one("cpuTemperature", SENSORS_SUBFEATURE_TEMP_INPUT);
  r.fan1 = one("fan1", SENSORS_SUBFEATURE_FAN_INPUT);
  r.fan2 = one("fan2", SENSORS_SUBFEATURE_FAN_INPUT);
#endif
  return r;
}

}  // namespace th::devices
