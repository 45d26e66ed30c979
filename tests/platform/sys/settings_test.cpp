// The site settings file as read: faults are named by key or by place, never by the text.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/sys/BackEnds.h"
#include "platform/sys/Settings.h"

namespace {
struct SettingsFile {
  std::string path = (std::filesystem::temp_directory_path() / ("th-settings-" + std::to_string(getpid()) + ".json"));
  explicit SettingsFile(const std::string& text) { std::ofstream(path) << text; }
  ~SettingsFile() {
    std::filesystem::remove(path);
    th::SiteSettings::install(nlohmann::json::object());
  }
};
}  // namespace

TEST(SiteSettings, AFileThatDoesNotParseIsNamedByLineAndColumnOnly) {
  SettingsFile f("{\n  \"root\": \"/srv/th\",\n  \"credentials\": [{\"key\": \"*\", \"password\": \"Hunter2secret}]\n}\n");
  testing::internal::CaptureStderr();
  th::SiteSettings::loadFile(f.path);
  const std::string err = testing::internal::GetCapturedStderr();
  const std::string problem = th::SiteSettings::current()->problem();
  EXPECT_NE(problem.find("not valid JSON at line 3, column 60"), std::string::npos) << problem;
  EXPECT_NE(err.find("line 3, column 60"), std::string::npos) << err;
  for (const std::string& said : {err, problem}) EXPECT_EQ(said.find("Hunter2"), std::string::npos) << said;
  EXPECT_TRUE(th::SiteSettings::current()->json().empty());
}

TEST(SiteSettings, AWronglyTypedEntryIsNamedAndLeftOut) {
  struct Case {
    nlohmann::json settings;
    const char* problem;
    const char* kept;  // a key still there after the wrong one is left out
  } cases[] = {
      {{{"root", "/srv/th"}, {"alias", 3}}, "setting \"alias\" must be an object", "root"},
      {{{"root", "/srv/th"},
        {"credentials", {{{"key", "*"}, {"user", "clock"}}, {{"key", "DEMO"}, {"user", {"a", "b"}}}}}},
       "setting \"credentials[1].user\" must be a text", "credentials"},
      {{{"databases", {{"DEMO", {{"driver", "sqlite"}, {"path", 7}}}}}}, "setting \"databases.DEMO.path\" must be a text",
       "databases"},
      {{{"setSystemTime", "yes"}, {"root", "/srv/th"}}, "setting \"setSystemTime\" must be true or false", "root"},
      {{{"root", "/srv/th"}, {"credentials", {{{"key", "*"}, {"user", "clock"}, {"password", "pw"}}}}}, "", "root"},
      // The devices' and the platform's own keys are read while the terminal runs: checked here all the same.
      {{{"root", "/srv/th"}, {"digitalOutput", {{"backend", 5}}}}, "setting \"digitalOutput.backend\" must be a text",
       "digitalOutput"},
      {{{"digitalOutput", {{"backend", "gpiod"}, {"lines", {"BELL0", 3, {{"x", 1}}}}}}},
       "setting \"digitalOutput.lines[2]\" must be a text or a whole number", "digitalOutput"},
      {{{"root", "/srv/th"}, {"digitalOutput", "gpiod"}}, "setting \"digitalOutput\" must be an object", "root"},
      {{{"fingerprint", {{"reader", "simulated"}, {"pipe", 5}}}}, "setting \"fingerprint.pipe\" must be a text",
       "fingerprint"},
      {{{"sensors", {{"fan1", "it87/fan1"}, {"cpuTemperature", 70}}}}, "setting \"sensors.cpuTemperature\" must be a text",
       "sensors"},
      {{{"serialPorts", {{"COM3", "/dev/ttyUSB0"}, {"COM4", 4}}}}, "setting \"serialPorts.COM4\" must be a text",
       "serialPorts"},
      {{{"power", {{"reboot", {"/usr/bin/systemctl", 1}}}}}, "setting \"power.reboot[1]\" must be a text", "power"},
      {{{"root", "/srv/th"}, {"fontsFile", true}}, "setting \"fontsFile\" must be a text", "root"},
      {{{"mail", {{"smtpPort", "25"}}}}, "setting \"mail.smtpPort\" must be a whole number", "mail"},
      {{{"crashReports", {{"routing", {{"rows", {{{"fragment", "PEL"}, {"to", 7}}}}}}}}},
       "setting \"crashReports.routing.rows[0].to\" must be a text", "crashReports"},
  };
  for (const auto& c : cases) {
    testing::internal::CaptureStderr();
    th::SiteSettings::install(c.settings);
    const std::string err = testing::internal::GetCapturedStderr();
    const auto held = th::SiteSettings::current();
    const th::SiteSettings& s = *held;
    EXPECT_EQ(s.problem(), c.problem) << c.settings.dump();
    EXPECT_EQ(err.find(c.problem) != std::string::npos, true) << err;
    EXPECT_TRUE(s.json().contains(c.kept)) << c.settings.dump();
  }
  // The wrong entry itself is gone, so no reader meets it.
  th::SiteSettings::install(cases[1].settings);
  EXPECT_FALSE(th::SiteSettings::current()->json()["credentials"][1].contains("user"));
  EXPECT_EQ(th::SiteSettings::current()->json()["credentials"][0]["user"], "clock");
  th::SiteSettings::install(nlohmann::json::object());
}

// An installed terminal keeps its settings in /etc; a file beside the program (a build folder) or the
// one TALLYHORN_SETTINGS names comes first.
TEST(SiteSettings, TheFileReadIsTheChosenOneThenBesideTheProgramThenTheMachines) {
  const std::string dir = std::filesystem::temp_directory_path() / ("th-settings-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::string beside = dir + "/tallyhorn.json", machine = dir + "/etc.json";
  EXPECT_EQ(th::settingsPath(nullptr, beside, machine), machine);
  EXPECT_EQ(th::settingsPath("", beside, machine), machine);
  EXPECT_EQ(th::settingsPath(nullptr, beside), "/etc/tallyhorn/tallyhorn.json");
  std::ofstream(beside) << "{}";
  EXPECT_EQ(th::settingsPath(nullptr, beside, machine), beside);
  EXPECT_EQ(th::settingsPath("/srv/mine.json", beside, machine), "/srv/mine.json");
  std::filesystem::remove_all(dir);
}

// A device back-end the build left out (its library missing when it was built) is refused by name when
// the settings ask for it, so the terminal never starts without the bells or sensors it was set up for.
TEST(SiteSettings, ABackEndTheBuildLeftOutIsRefusedByItsKey) {
  const nlohmann::json gpiod = {{"digitalOutput", {{"backend", "gpiod"}, {"chip", "gpiochip0"}}}};
  const nlohmann::json sensors = {{"sensors", {{"cpuTemperature", "coretemp-isa-0000/Package id 0"}}}};
  struct Case {
    nlohmann::json settings;
    std::set<std::string> built;
    const char* refused;  // "" when nothing is refused, else the key named
  } cases[] = {
      {gpiod, {}, "digitalOutput.backend"},
      {gpiod, {"gpiod"}, ""},
      {sensors, {"gpiod"}, "sensors"},
      {sensors, {"sensors"}, ""},
      {{{"digitalOutput", {{"backend", "recording"}, {"file", "/tmp/bells"}}}, {"sensors", nlohmann::json::object()}}, {}, ""},
      {nlohmann::json::object(), {}, ""},
  };
  for (const auto& c : cases) {
    const std::string said = th::sys::missingBackEnd(c.settings, c.built);
    if (*c.refused)
      EXPECT_NE(said.find(std::string("setting \"") + c.refused + "\""), std::string::npos) << said;
    else
      EXPECT_EQ(said, "") << c.settings.dump();
  }
  // Through the settings as the start-up reads them, with this build's own back-ends.
  for (const auto& [settings, name] : {std::pair{gpiod, "gpiod"}, std::pair{sensors, "sensors"}}) {
    testing::internal::CaptureStderr();
    th::SiteSettings::install(settings);
    const std::string err = testing::internal::GetCapturedStderr();
    const std::string problem = th::SiteSettings::current()->problem();
    if (th::sys::builtBackEnds().count(name)) {
      EXPECT_EQ(problem, "");
    } else {
      EXPECT_NE(problem.find("left out"), std::string::npos) << problem;
      EXPECT_NE(err.find(problem), std::string::npos) << err;
    }
  }
  th::SiteSettings::install(nlohmann::json::object());
}
