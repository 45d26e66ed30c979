#include "host/Program.h"

#include <climits>
#include <memory>
#include <mutex>

#include "host/Host.h"
#include "host/LogFiles.h"
#include "platform/crash/CrashReporter.h"
#include "platform/crash/CrashSettings.h"
#include "platform/ui/Application.h"
#include "platform/sys/Service.h"
#include "platform/sys/SingleInstance.h"
#include "platform/ui/Render.h"
#include "platform/ui/Windows.h"

namespace host {

namespace {
std::vector<std::string> g_args;
std::mutex g_frameLock;
std::vector<uint8_t> g_lastFrame;
int g_exitStatus = 0;
}  // namespace

const std::vector<std::string>& commandLine() { return g_args; }
void setCommandLine(std::vector<std::string> args) { g_args = std::move(args); }

th::Form* makeStandInForm(const std::string& name) {
  auto* f = new th::Form(name, nlohmann::json{{"visible", false}});
  f->bindEvents();
  return f;
}

void registerCrashReporting() {
  markGuiThread();
  th::setCrashProgramName("Tallyhorn");
  th::CrashReporter& reporter = th::crashReporter();
  reporter.setNotifyHook(ExceptionNotifyHandler);
  reporter.setCustomWebFieldsHook(CustomWebFieldsHandler);
  reporter.setLogHook([](const std::string& line) {
    if (THMain) THMain->LogEventQuiet("[CRASH] " + line);
    else std::fprintf(stderr, "tallyhorn: %s\n", line.c_str());
  });
  reporter.setAttachmentsProvider([] {
    std::string clock = THMain ? THMain->FClockNumber : (g_args.size() > 1 ? g_args[1] : "");
    auto now = th::clock().now();
    return std::vector<std::string>{dailyLogPath(clock, now), mainLogPath(clock, now)};
  });
  // The GUI thread draws the active window; another thread gets the last frame the GUI drew, since
  // it must not wait for a GUI that may be hung.
  reporter.setScreenshotProvider([] {
    if (onGuiThread()) {
      auto png = th::screenshotPng();
      std::lock_guard<std::mutex> g(g_frameLock);
      g_lastFrame = png;
      return png;
    }
    std::lock_guard<std::mutex> g(g_frameLock);
    return g_lastFrame;
  });
  th::app().setExceptionHook([](std::exception_ptr e, const std::string& where) { th::crashReporter().report(e, where); });
  reporter.setActivitySource([] { return th::app().lastLoopActivityMs(); });
}

void keepTheServiceManagerInformed() {
  // Every third of the watchdog time, so that one slow pass is not taken for a hang.
  const int64_t every = th::sys::serviceWatchdogMs() / 3;
  auto ready = std::make_shared<bool>(false);
  auto last = std::make_shared<int64_t>(INT64_MIN / 2);
  th::app().addPoller([every, ready, last] {
    // Ready once the punch screen has taken over and its own start-up has run to its end.
    if (!*ready && THMain && THMain->FClockState == "NORMAL" && th::app().loopDepth() <= 1) {
      *ready = true;
      th::sys::notifyServiceReady();
    }
    const int64_t now = th::clock().monotonicMs();
    if (every > 0 && now - *last >= every) {
      *last = now;
      th::sys::notifyServiceAlive();
    }
    return false;
  });
}

int endRun() {
  th::crashReporter().stopHangWatchdog();
  th::stopWindows();
  th::releaseInstance();
  return g_exitStatus;
}

void setExitStatus(int status) { g_exitStatus = status; }

int refuseStart(const std::string& reason) {
  std::fprintf(stderr, "tallyhorn: %s\n", reason.c_str());
  const auto now = th::clock().now();
  appendLine(mainLogPath(g_args.size() > 1 ? g_args[1] : "", now),
             th::formatTime("yyyy-mm-dd hh:nn:ss", now) + "  START REFUSED: " + reason);
  return 1;
}

}  // namespace host

void endProgram(int exitCode) {
  // The end is asked for once: a later ask (a restart falling inside the wait of the first) keeps
  // the status of the first.
  if (th::app().terminated()) return;
  host::setExitStatus(exitCode);
  th::app().terminate();
}
