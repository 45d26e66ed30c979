// The digital output and sensor back-ends as the site settings choose them, and the reboot command.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/devices/DigitalOutput.h"
#include "platform/devices/Sensors.h"
#include "platform/sys/Power.h"
#include "platform/sys/Settings.h"

namespace {

using namespace th::devices;

TEST(DigitalOutput, SettingsChooseTheBackEndAndAMissingOneFailsLoudly) {
  // The process id keeps the file apart from other runs sharing the temp folder, and the remove
  // clears any file left from an earlier run.
  const std::string file = ::testing::TempDir() + "th-bells-" + std::to_string(::getpid()) + ".txt";
  std::filesystem::remove(file);
  auto recording = makeDigitalOutput({{"backend", "recording"}, {"file", file}});
  EXPECT_EQ(recording->describe(), "recording");
  recording->write(1, 7);
  recording->write(0, 7);
  std::ifstream in(file);
  std::string first, second;
  std::getline(in, first);
  std::getline(in, second);
  // Only the tail of each line is matched, since the recording back-end writes something before
  // it. With write(level, channel), 7 is the channel.
  EXPECT_NE(first.find(" channel 7 level 1"), std::string::npos) << first;
  EXPECT_NE(second.find(" channel 7 level 0"), std::string::npos) << second;
  std::filesystem::remove(file);

  // No settings, an unsupported back-end, an absent chip and an empty line list. Each must throw
  // OutputError, whether at construction or at the first write, since both sit inside the checked
  // expression.
  for (const nlohmann::json& s : {nlohmann::json(), nlohmann::json{{"backend", "parallel-port"}},
                                  nlohmann::json{{"backend", "gpiod"}, {"chip", "no-such-chip"}, {"lines", {"BELL0"}}},
                                  nlohmann::json{{"backend", "gpiod"}, {"chip", "gpiochip0"}, {"lines", nlohmann::json::array()}}}) {
    SCOPED_TRACE(s.dump());
    EXPECT_THROW(makeDigitalOutput(s)->write(1, 0), OutputError);
  }
  // Channels are 0 to 7 and levels 0 or 1, whatever the back-end.
  EXPECT_THROW(recording->write(1, 8), OutputError);
  EXPECT_THROW(recording->write(2, 0), OutputError);
}

TEST(Sensors, NoMappingMeansNoMonitorAndNamesSplitAtTheFirstSlash) {
  LibSensors none{nlohmann::json()};
  EXPECT_EQ(none.read(), std::nullopt);
  // Mapped to a chip this machine does not have: a monitor without those sensors.
  LibSensors absent{{{"caseTemperature", "no-such-chip-isa-0000/temp1"}}};
  // The read may give nothing or a reading. Only when a reading comes back is the unmapped case
  // temperature checked to be absent.
  if (auto r = absent.read()) {
    EXPECT_EQ(r->caseTemperature, std::nullopt);
  }
  std::string chip, feature;
  ASSERT_TRUE(splitSensorName("coretemp-isa-0000/Package id 0", chip, feature));
  EXPECT_EQ(chip, "coretemp-isa-0000");
  EXPECT_EQ(feature, "Package id 0");
  EXPECT_FALSE(splitSensorName("temp1", chip, feature));
  // A leading slash leaves the chip part empty, which counts as no split.
  EXPECT_FALSE(splitSensorName("/temp1", chip, feature));
}

TEST(Power, TheRebootCommandComesFromTheSettingsAsAnArgumentList) {
  // Processes are recorded instead of started, so the reboot command is checked without running
  // it.
  th::sys::RecordingProcesses p;
  th::sys::setProcesses(&p);
  th::SiteSettings::install({{"power", {{"reboot", {"/usr/bin/systemctl", "reboot", "--force"}}}}});
  auto r = th::sys::requestPower(th::sys::PowerAction::Reboot);
  EXPECT_TRUE(r.started);
  ASSERT_EQ(p.started.size(), 1u);
  EXPECT_EQ(p.started[0].path, "/usr/bin/systemctl");
  EXPECT_EQ(p.started[0].args, (std::vector<std::string>{"reboot", "--force"}));

  EXPECT_EQ(th::sys::requestPower(th::sys::PowerAction::Shutdown).error, "no shutdown command in the site settings");
  // A single command string is not accepted; the command must be an argument list whose first
  // element is an absolute path.
  th::SiteSettings::install({{"power", {{"reboot", "systemctl reboot"}}}});
  EXPECT_FALSE(th::sys::requestPower(th::sys::PowerAction::Reboot).started);
  th::SiteSettings::install({{"power", {{"reboot", {"systemctl", "reboot"}}}}});
  EXPECT_EQ(th::sys::requestPower(th::sys::PowerAction::Reboot).error, "not an absolute path: \"systemctl\"");
  EXPECT_EQ(p.started.size(), 2u);
  // Both globals are reset, so later tests see no recorder and empty settings.
  th::sys::setProcesses(nullptr);
  th::SiteSettings::install(nlohmann::json::object());
}

}  // namespace
