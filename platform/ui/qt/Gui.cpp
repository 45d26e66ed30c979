#include "platform/ui/qt/Gui.h"

#include <QGuiApplication>

#include <cstdlib>
#include <string>
#include <sys/stat.h>

#include "platform/sys/Settings.h"

namespace th::qt {

namespace {
bool exists(const std::string& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0;
}
}  // namespace

void ensureGuiApplication() {
  if (QCoreApplication::instance()) return;
  // Every machine draws the system's faces with the same packaged fonts: FONTCONFIG_FILE when set,
  // else the settings' "fontsFile", else the fonts.conf beside the program (a build folder) or in the
  // installed tree's share/tallyhorn/, both found from the program's own place.
  const char* fc = std::getenv("FONTCONFIG_FILE");
  if (!fc || !*fc) {
    std::string configured;
    try {
      configured = SiteSettings::current()->text("fontsFile");
    } catch (const std::exception&) {
    }
    for (const std::string& p : {configured, programDir() + "/fonts.conf", programDir() + "/../share/tallyhorn/fonts.conf"})
      if (!p.empty() && exists(p)) {
        ::setenv("FONTCONFIG_FILE", p.c_str(), 1);
        break;
      }
  }
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  const char* display = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if ((!platform || !*platform) && (!display || !*display) && (!wayland || !*wayland))
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  // Qt keeps argc and argv for the application's life time.
  static int argc = 1;
  static char name[] = "tallyworks";
  static char* argv[] = {name, nullptr};
  new QGuiApplication(argc, argv);  // lives until the process ends
}

}  // namespace th::qt
