// Warnings and the crash reporter's two hooks: every report is logged, routed to the site's support
// address, named after the terminal, and either ends the program or puts the punch screen back to idle.
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>

#include "host/Host.h"
#include "host/LogFiles.h"
#include "host/Program.h"
#include "platform/crash/CrashReporter.h"
#include "platform/crash/CrashSettings.h"
#include "platform/sys/Text.h"

namespace {
std::thread::id g_guiThread;
// Reports the notify hook has seen, so a warning's caller can tell its report was filed.
std::mutex g_filedLock;
std::condition_variable g_filedCv;
long long g_filed = 0;
// Texts of the warnings being filed: the hook tells a warning from a fault by them.
std::multiset<std::string> g_warnings;

bool takeWarning(const std::string& text) {
  std::lock_guard<std::mutex> g(g_filedLock);
  auto it = g_warnings.find(text);
  if (it == g_warnings.end()) return false;
  g_warnings.erase(it);
  return true;
}
}  // namespace

void TTHMain::ExceptionWarning(const std::string& title, const std::string& text) {
  FWarningText = text;
  long long before;
  {
    std::lock_guard<std::mutex> g(g_filedLock);
    before = g_filed;
    g_warnings.insert(text);
  }
  th::startReportingThread(title, [text] { throw std::runtime_error(text); });
  // The caller goes on after the wait (the start-up, the first show): an end asked for meanwhile
  // gives it up.
  for (int i = 0; i < 10; ++i) th::app().waitOrGiveUp(500);
  // The thread normally files well within those 5 s; on a virtual clock they pass at once, so the
  // caller also waits (at most 5 s of real time) for the report itself.
  std::unique_lock<std::mutex> g(g_filedLock);
  g_filedCv.wait_for(g, std::chrono::seconds(5), [&] { return g_filed != before; });
}

void TTHMain::ReportDeviceProblem(const std::string& text) {
  th::crashReporter().reportProblem("EDeviceProblem", "DEVICE: " + text, "device");
}

namespace host {

namespace {

// The clock waits without the GUI loop (the hook may run on any thread).
void pause(int64_t ms) {
  th::Clock& c = th::clock();
  c.sleepUntil(c.monotonicMs() + ms);
}
}  // namespace

void markGuiThread() { g_guiThread = std::this_thread::get_id(); }
bool onGuiThread() { return std::this_thread::get_id() == g_guiThread; }

void ExceptionNotifyHandler(th::CrashReport& r) {
  std::lock_guard<std::recursive_mutex> alive(hostLifetime());
  TTHMain* host = THMain;
  const std::vector<std::string>& args = commandLine();
  auto arg = [&](size_t i) { return i < args.size() ? args[i] : std::string(); };
  if (host) {
    host->LogEventQuiet("");
    host->LogEventQuiet("EXCEPTION RECEIVED...");
    host->LogEventQuiet("E...Error Tracker: " + r.id);
    host->LogEventQuiet("E...Error Class: " + r.exceptionClass);
    host->LogEventQuiet("E...Error Detail: " + r.message);
    host->LogEventQuiet("E...THMain is available");
    if (Employee) host->LogEventQuiet("E...Employee is available");
  }
  const std::string siteCode = host ? host->FSiteCode : arg(2);
  const std::string clockNumber = host ? host->FClockNumber : arg(1);
  const th::CrashSettings settings = th::CrashSettings::current();

  r.smtpFrom = "\"Tallyhorn-" + siteCode + "\" <" + settings.sender + ">";
  r.smtpTo = settings.defaultTo;
  th::CrashRoute route = th::crashRoute(settings, th::text::upper(arg(2)));
  r.smtpTo = route.to;
  r.trackerProject = "Tallyhorn";
  r.send = true;
  r.screenshot = true;
  r.autoCrashNumber = 2;

  auto now = th::clock().now();
  r.attachedFiles = {dailyLogPath(clockNumber, now), mainLogPath(clockNumber, now)};
  if (host) host->LogEventQuiet("E...Log Files: " + r.attachedFiles[0] + ";" + r.attachedFiles[1]);

  r.smtpSubject = siteCode + "-Tallyhorn-" + clockNumber + (host ? "  v" + host->FVersion : std::string()) + ": " +
                  r.exceptionClass + "/" + r.message;
  r.smtpMessage = "Error Tracker: " + r.id + "\rError Class:     " + r.exceptionClass + "\rError Detail:     " +
                  r.message + "\r\r";

  const std::string& m = r.message;
  const bool warning = takeWarning(m);
  if (m.compare(0, 18, "Excessive Failures") == 0) {
    r.autoCrashNumber = 1;
    if (host) {
      if (onGuiThread()) host->LogEvent("TERMINATING DUE TO EXCESSIVE FAILURES");
      else host->LogEventQuiet("TERMINATING DUE TO EXCESSIVE FAILURES");
      host->LogEventQuiet("");
    }
    pause(5000);
  } else if (m.compare(0, 7, "STARTUP") == 0) {
    // Missing configuration at start-up is reported, yet the terminal must start all the same.
    r.countsTowardsEnd = false;
    if (host) {
      host->LogEventQuiet("STARTUP EXCEPTION HANDLING COMPLETE");
      host->LogEventQuiet("");
    }
  } else if (m.compare(0, 6, "DEVICE") == 0) {
    r.countsTowardsEnd = false;
    if (host) {
      host->LogEventQuiet("DEVICE EXCEPTION HANDLING COMPLETE");
      host->LogEventQuiet("");
    }
  } else if (m.compare(0, 4, "INIT") == 0) {
    r.countsTowardsEnd = false;
    if (host) {
      host->LogEventQuiet("INIT EXCEPTION HANDLING COMPLETE");
      host->LogEventQuiet("");
    }
  } else if (warning) {
    // A warning names configuration that is missing, whenever it is found: it changes nothing on
    // the screen and never counts towards the program's end.
    r.countsTowardsEnd = false;
    if (host) {
      host->LogEventQuiet("WARNING EXCEPTION HANDLING COMPLETE");
      host->LogEventQuiet("");
    }
  } else {
    if (host) {
      host->LogEventQuiet("EXCEPTION HANDLING COMPLETE");
      host->LogEventQuiet("");
    }
    // Forms change on the GUI thread only; the reset runs there once no wait runs any more: a report
    // filed inside a wait (a key typed while a worker's statement retries) must not take away the
    // screen, the key queue and the mode that the waiting handler goes on using. A failure before
    // the punch screen took over has ended the start-up: showing the punch screen then would leave a
    // half-started terminal taking punches.
    if (Employee)
      th::app().postOutsideWaits([] {
        const bool startingUp = THMain && (THMain->FClockState == "INIT" || THMain->FClockState == "STARTUP");
        if (Employee && PunchScreen.resetTallyhorn && !startingUp) PunchScreen.resetTallyhorn();
      });
  }
  {
    std::lock_guard<std::mutex> g(g_filedLock);
    ++g_filed;
  }
  g_filedCv.notify_all();
}

void CustomWebFieldsHandler(const th::CrashReport&, std::map<std::string, std::string>& fields) {
  std::lock_guard<std::recursive_mutex> alive(hostLifetime());
  const std::vector<std::string>& args = commandLine();
  std::string site = THMain ? THMain->FSiteCode : (args.size() > 2 ? args[2] : "");
  std::string clock = THMain ? THMain->FClockNumber : (args.size() > 1 ? args[1] : "");
  fields["BugAccount"] = site + "-" + clockCode(clock);
}

}  // namespace host
