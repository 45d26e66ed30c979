// Start-up stages around the database connection: the speaker test tones, the built-in texts, the
// connection with the site's credentials, the start-up row, and the kiosk keyboard.
#include <filesystem>

#include "host/Host.h"
#include "host/Stages.h"
#include "platform/db/Database.h"
#include "platform/sys/Desktop.h"
#include "platform/sys/Paths.h"
#include "platform/sys/Settings.h"
#include "platform/sys/Sound.h"

namespace host {

void soundStage(TTHMain& h, const std::string& file) {
  const std::string shown = std::filesystem::current_path().string() + "\\" + file;
  h.LogEvent("Loading Audio File (" + shown + ")");
  // Absolute, so the player thread finds the file whatever the current folder is by then.
  const std::string path = std::filesystem::absolute(th::mapPath(file)).string();
  std::error_code ec;
  if (std::filesystem::is_regular_file(path, ec)) {
    h.LogEvent("Playing Audio File (" + shown + ")");
    // A machine without sound plays nothing; the start-up does not wait for the tone.
    th::sys::sound().playAsync(path);
  } else {
    h.LogEvent("Missing Audio File (" + shown + ")");
  }
}

void stageBuiltInTexts(TTHMain& h) {
  h.LogEvent("Loading Translations");
  h.setDefaultTexts();
  h.LogEvent("Translations Loaded");
}

void stageDatabaseConnection(TTHMain& h) {
  h.LogEvent(std::string(40, '-'));
  h.LogEvent("Initializing Database Connection");
  h.LogEvent("Database Visible Name: " + h.FSiteCode);
  h.LogEvent("Database Connect Name: " + h.FDatabaseName);
  h.LogEvent("Configuring Queries");
  for (int n = 1; n <= 22; ++n) {
    // The system's own trace names SDQuery2 without its number.
    h.LogEventDebug(n == 2 ? std::string("...THMain.SDQuery") : "...THMain.SDQuery" + std::to_string(n));
    th::db::Query& q = h.query(n);
    q.close();
    q.setDatabaseName(h.FDatabaseName);
  }
  h.LogEvent("Setting Database Credentials");
  // Settings that are there but wrong end the start-up here, naming the key, as missing ones do.
  if (const std::string problem = th::SiteSettings::current()->problem(); !problem.empty()) {
    h.LogEvent("Site Settings Unusable: " + problem);
    throw std::runtime_error("Site settings: " + problem);
  }
  h.ConfigureConnection();
  h.LogEvent("Attempting Connection to " + h.FSiteCode);
  h.RunQuery("NETWORK-FAILED-A", h.StartupAlert, RunType::Connect);
  h.LogEvent("Connected to " + h.FSiteCode);
}

void stageStartupIndicator(TTHMain& h) {
  h.LogEvent("Logging Tallyhorn Startup Indicator");
  th::db::Query& q = h.StartupAlert;
  q.close();
  q.setLine(TTHMain::StartupAlert_Clock, h.clockSql());
  q.setLine(TTHMain::StartupAlert_NameClock, h.clockSql());
  h.RunQuery("ERR-S02", q, RunType::Execute);
  q.close();
}

void stageKioskKeyboard(TTHMain& h) {
  if (h.FKioskMode) {
    h.LogEvent("Kiosk Mode - Setting Keyboard to Reduce Repeat Speed and Increase Delay time");
    // Slowest repeat, longest delay; the values before are kept and put back when the terminal closes.
    if (!th::sys::changeKeyboardRepeat(th::sys::KeyboardRepeat::fromSystemScale(0, 3)))
      h.LogEvent("Keyboard Repeat Left As It Is: desktop " + th::sys::desktop().status());
  } else {
    h.LogEvent("Desktop Mode - No Changes to Keyboard Settings");
  }
}

}  // namespace host
