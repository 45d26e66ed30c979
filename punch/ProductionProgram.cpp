// After the last row of a punch, the production program of the terminal, where it is configured for
// autoprocessing: started by its absolute, configured path with an argument list.
#include <string>
#include <vector>

#include "platform/db/Sql.h"
#include "platform/sys/Process.h"
#include "platform/sys/Settings.h"
#include "platform/sys/Text.h"
#include "punch/Employee.h"

void TEmployee::LaunchProductionProgram() {
  TTHMain& h = *THMain;
  if (!h.FAutoProcessing) return;
  std::vector<std::string> args = {"AUTOPROCESS", h.FClockNumber, th::text::upper(h.FDatabaseName)};
  if (DEBUGPanel.visible()) args.push_back("DEBUG");
  const std::string folder = th::SiteSettings::current()->text("productionProgramFolder");
  if (folder.empty() || folder.front() != '/') {
    h.LogEventQuiet("[PUN] Production program not started: productionProgramFolder is not an absolute folder");
  } else if (!th::sql::isDigits(h.FClockNumber)) {
    h.LogEventQuiet("[PUN] Production program not started: the clock number is not digits");
  } else {
    const std::string path = (folder.back() == '/' ? folder : folder + "/") + "VNTRL" + h.FClockNumber + ".EXE";
    if (auto r = th::sys::processes().start(path, args); !r)
      h.LogEventQuiet("[PUN] Production program not started: " + r.error);
  }
  ForceForegroundWindow(*this);
}
