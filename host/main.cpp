// Tallyworks: one terminal. Runs once per machine, creates every form, then runs the message loop.
#include <cstdlib>
#include <string>
#include <vector>

#include "host/Host.h"
#include "host/Program.h"
#include "host/TextUtil.h"
#include "platform/crash/CrashReporter.h"
#include "platform/db/Query.h"
#include "platform/sys/SingleInstance.h"
#include "platform/ui/Application.h"
#include "platform/ui/Windows.h"
#include "punch/Employee.h"

namespace {
// Forms that have no behaviour of their own yet: plain, hidden stand-ins so every global exists.
th::Form* standIn(const std::string& name) {
  auto* f = new th::Form(name, nlohmann::json{{"visible", false}});
  f->bindEvents();
  return f;
}
}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv, argv + argc);
  host::setCommandLine(args);
  if (th::instanceAlreadyRunning("KWX2Clock")) return 0;
  host::registerCrashReporting();
  th::db::registerComponents();

  bool desktop = false;
  for (int i = 3; i < argc && i <= 10; ++i) desktop = desktop || host::upper(args[static_cast<size_t>(i)]) == "DESKTOP";
  th::WindowOptions options;
  options.desktop = desktop;
  th::startWindows(options);

  THMain = new TTHMain(args);
  th::app().setMainForm(THMain);
  if (THMain->insufficientParameters()) {
    th::app().run();
    return 0;
  }
  Employee = new TEmployee();
  Attendance = standIn("Attendance");
  SuperMenu = standIn("SuperMenu");
  PathActivity = standIn("PathActivity");
  EmpDetail = standIn("EmpDetail");
  Map = standIn("Map");
  THMediaPlayer = standIn("THMediaPlayer");
  Pack = standIn("Pack");
  ScaleStatus = standIn("ScaleStatus");
  TOV = standIn("TOV");
  THMain->show();
  th::crashReporter().startHangWatchdog();
  th::app().run();
  th::crashReporter().stopHangWatchdog();
  th::releaseInstance();
  return 0;
}
