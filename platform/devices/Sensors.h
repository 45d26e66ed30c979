#pragma once
// Hardware sensors of the terminal's PC: the case and processor temperatures (degrees Celsius) and two
// fan speeds (revolutions a minute). Which chip feature stands for which reading is a site setting:
//   "sensors": { "caseTemperature": "nct6775-isa-0290/SYSTIN",
//                "cpuTemperature": "coretemp-isa-0000/Package id 0",
//                "fan1": "nct6775-isa-0290/fan1", "fan2": "*/fan2" }
// Each value is a chip name as `sensors` prints it ("*" for any chip), "/", and the feature's label
// or name. Without the key there is no sensor monitor.
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace th::devices {

struct SensorReadings {
  std::optional<double> caseTemperature, cpuTemperature, fan1, fan2;  // nullopt: no such sensor
};

class HardwareSensors {
 public:
  virtual ~HardwareSensors() = default;
  // The readings; nullopt when there is no sensor monitor at all.
  virtual std::optional<SensorReadings> read() = 0;
};

// The installed sensors: the site settings' ones, made on first use, unless a test installed others.
HardwareSensors& hardwareSensors();
void setHardwareSensors(HardwareSensors* s);  // nullptr goes back to the site settings' ones

// libsensors with the mapping of the settings; nullopt from read() when the mapping is missing or
// libsensors cannot start (or the program was built without it).
class LibSensors : public HardwareSensors {
 public:
  explicit LibSensors(nlohmann::json mapping);
  ~LibSensors() override;
  std::optional<SensorReadings> read() override;

 private:
  nlohmann::json mapping_;
  bool started_ = false;
};

// Test double: answers with `readings` (nullopt: no monitor); throws `failure` when it is set.
class FakeSensors : public HardwareSensors {
 public:
  std::optional<SensorReadings> readings;
  std::string failure;
  std::optional<SensorReadings> read() override;
};

// "Chip/feature" split at its first "/"; false when there is none.
bool splitSensorName(const std::string& mapped, std::string& chip, std::string& feature);

}  // namespace th::devices
