// Tallyworks: one terminal. Runs once per machine, creates every form, then runs the message loop.
#include <cstdlib>
#include <string>
#include <vector>

#include "forms/Embedded.h"
#include "host/Host.h"
#include "host/Program.h"
#include "packing/Pack.h"
#include "packing/ScaleStatus.h"
#include "packing/TOV.h"
#include "platform/crash/CrashReporter.h"
#include "platform/db/Query.h"
#include "platform/sys/MachineInfo.h"
#include "platform/sys/SingleInstance.h"
#include "platform/sys/StopSignals.h"
#include "platform/sys/Text.h"
#include "platform/ui/Application.h"
#include "platform/ui/Windows.h"
#include "punch/Employee.h"
#include "supervisor/Attendance.h"
#include "supervisor/EmpDetail.h"
#include "supervisor/Map.h"
#include "supervisor/Media.h"
#include "supervisor/Menu.h"
#include "supervisor/PathActivity.h"
#include "supervisor/SplitSummary.h"

int main(int argc, char** argv) {
  // First of all: a stop signal from the first moment is remembered and taken as an orderly stop
  // once the program can take it, never an end by the signal itself.
  th::catchStopSignals();
  std::vector<std::string> args(argv, argv + argc);
  th::sys::settleMallocForLongRun();
  host::setCommandLine(args);
  std::string lockProblem;
  switch (th::lockInstance("KWX2Clock", lockProblem)) {
    case th::InstanceLock::HeldByAnother: return 0;
    case th::InstanceLock::Unavailable: return host::refuseStart(lockProblem);
    case th::InstanceLock::Taken: break;
  }
  // The relay starts here, and mail a former run left on the disk goes out at once: the alerts' word
  // on it is followed from its first delivery.
  TEmployee::FollowAlertMails();
  host::registerCrashReporting();
  th::db::registerComponents();
  forms::registerDesigns();

  bool desktop = false;
  for (int i = 3; i < argc && i <= 10; ++i) desktop = desktop || th::text::upper(args[static_cast<size_t>(i)]) == "DESKTOP";
  th::WindowOptions options;
  options.desktop = desktop;
  options.applicationTitle = "Tallyhorn";
  th::startWindows(options);

  THMain = new TTHMain(args);
  th::app().setMainForm(THMain);
  // How long a key took to show the form it opened: a line of the kiosk's log in debug mode.
  th::app().setFirstFrameHook([](const std::string& form, int64_t ms) {
    if (THMain) THMain->LogEventDebug("[DRW] " + form + " First Frame: " + std::to_string(ms) + " ms After Key");
  });
  if (THMain->insufficientParameters()) {
    THMain->catchStopSignals();
    th::app().run();
    return host::endRun();
  }
  auto* punch = new TEmployee();
  Employee = punch;
  supervisor::attachMenu(*punch);
  new TAttendance();
  new TSuperMenu();
  new TPathActivity();
  new TEmpDetail();
  new TMap();
  new TTHMediaPlayer();
  new TPack();
  new TScaleStatus();
  // The grading station is made when the idle screen's "*" key opens it.
  punchScreen()->Packing.createGradingStation = packing::makeGradingStation;
  punchScreen()->Packing.showScoopLine = ShowScoopLine;
  THMain->catchStopSignals();
  THMain->show();
  th::crashReporter().startHangWatchdog();
  host::keepTheServiceManagerInformed();
  th::app().run();
  return host::endRun();
}
