#pragma once
// Site settings: the one JSON file of the terminal (TALLYHORN_SETTINGS, else tallyhorn.json beside the
// program, else the installed machine's /etc/tallyhorn/tallyhorn.json). Each module reads its own keys
// from json(); the keys named here are shared by all.
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace th {

class SiteSettings {
 public:
  // The settings in force. Loaded on first use; an unreadable file gives empty settings and one line
  // on stderr, so the terminal still starts and says what is missing. The handle keeps them alive
  // while it is held, also when another thread installs new ones meanwhile.
  static std::shared_ptr<const SiteSettings> current();
  // Replaces the settings in force (program start with a chosen file, tests).
  static void install(nlohmann::json j);
  static void loadFile(const std::string& path);

  const nlohmann::json& json() const { return j_; }
  // What "C:\" stands for: "root", else the state folder systemd gives the service ($STATE_DIRECTORY),
  // else /var/lib/tallyhorn.
  std::string root() const;
  // Where the daily logs go: "logs", else the service's logs folder ($LOGS_DIRECTORY); "" when
  // neither is set (they stay under the root).
  std::string logs() const;
  // A string key or the fallback.
  std::string text(const std::string& key, const std::string& fallback = "") const;
  // The first fault found when the settings were read, naming its key (or the file's line and column
  // when it does not parse); "" when none. A wrongly typed entry is left out of json(), so no reader
  // meets it; the start-up ends with this text.
  const std::string& problem() const { return problem_; }
  // Every key no reader looks at, each named with where it moved when it did; the terminal starts
  // without them and names them at its start.
  const std::vector<std::string>& notices() const { return notices_; }

 private:
  static std::shared_ptr<const SiteSettings> make(nlohmann::json j, std::string problem);
  nlohmann::json j_ = nlohmann::json::object();
  std::string problem_;
  std::vector<std::string> notices_;
};

// Folder of the running program (for the default settings file and shipped files).
std::string programDir();

// The settings file to read: `chosen` (TALLYHORN_SETTINGS) when given, else `besideProgram` when it
// exists, else `machineWide`.
std::string settingsPath(const char* chosen, const std::string& besideProgram,
                         const std::string& machineWide = "/etc/tallyhorn/tallyhorn.json");

}  // namespace th
