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

int main(int argc, char** argv) {
  std::vector<std::string> args(argv, argv + argc);
  host::setCommandLine(args);
  // A second launch returns 0 here while another process holds the "KWX2Clock" instance. It ends
  // before crash reporting or any window starts.
  if (th::instanceAlreadyRunning("KWX2Clock")) return 0;
  host::registerCrashReporting();
  th::db::registerComponents();

  bool desktop = false;
  // Only arguments 3 to 10 are checked, compared after upper. So "DeSkToP" at position 5 turns
  // desktop mode on, but the same word at position 2 or 11 does not.
  for (int i = 3; i < argc && i <= 10; ++i) desktop = desktop || host::upper(args[static_cast<size_t>(i)]) == "DESKTOP";
  th::WindowOptions options;
  options.desktop = desktop;
  th::startWindows(options);

  THMain = new TTHMain(args);
  th::app().setMainForm(THMain);
  // With too few parameters the message loop runs with the main form alone, and none of the other
  // forms is created.
  if (THMain->insufficientParameters()) {
    th::app().run();
    return 0;
  }
  Employee = new TEmployee();
  Attendance = host::makeStandInForm("Attendance");
  SuperMenu = host::makeStandInForm("SuperMenu");
  PathActivity = host::makeStandInForm("PathActivity");
  EmpDetail = host::makeStandInForm("EmpDetail");
  Map = host::makeStandInForm("Map");
  THMediaPlayer = host::makeStandInForm("THMediaPlayer");
  Pack = host::makeStandInForm("Pack");
  ScaleStatus = host::makeStandInForm("ScaleStatus");
  TOV = host::makeStandInForm("TOV");
  THMain->catchStopSignals();
  THMain->show();
  th::crashReporter().startHangWatchdog();
  th::app().run();
  // The watchdog is stopped only after run returns and before the instance is released.
  th::crashReporter().stopHangWatchdog();
  th::releaseInstance();
  return 0;
}
