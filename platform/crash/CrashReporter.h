#pragma once
// The crash reporter of the terminal. Every exception that escapes an event handler (the ui dispatch
// point) or a warning thread is handed to report(): the program's notify hook sees it first and may
// change the report's options, then the report is stored as a zip in the reports folder and sent by
// mail and to the issue tracker on the reporter's own thread. Repeated errors end the program; a GUI
// thread that stops beating is reported once per hang. No dialog is ever shown.
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace th {

struct CrashReport {
  // Given by the reporter.
  std::string id;              // eight hexadecimal digits
  std::string exceptionClass;  // demangled type name
  std::string message;
  std::string where;       // the dispatch point or thread that handed it over
  std::string threadName;  // name of the reporting thread
  bool guiThread = false;  // reported on the thread that calls heartbeat()

  // Options the notify hook may change.
  bool handle = true;  // false: nothing is stored, sent or counted
  bool send = true;    // false: stored only
  std::string smtpFrom;  // header form; default "\"<program name>\" <sender>"
  std::string smtpTo;    // default: the routing table's default address
  std::string smtpSubject, smtpMessage;
  std::string trackerProject;
  bool screenshot = true;
  std::vector<std::string> attachedFiles;  // default: from the attachments provider
  int autoCrashNumber = 2;                 // errors within the window that end the program
  bool countsTowardsEnd = true;            // false: filed and sent, but never one of those errors
};

using CrashNotifyHook = std::function<void(CrashReport&)>;
using CrashWebFieldsHook = std::function<void(const CrashReport&, std::map<std::string, std::string>& fields)>;

class CrashReporter {
 public:
  CrashReporter();
  ~CrashReporter();  // finishes the send in progress, drops the ones not begun
  CrashReporter(const CrashReporter&) = delete;
  CrashReporter& operator=(const CrashReporter&) = delete;

  // Files one exception; safe from any thread and never throws. Returns the report identifier.
  std::string report(std::exception_ptr e, const std::string& where);
  // Files a problem that is not an exception object (the hang watchdog uses it).
  std::string reportProblem(const std::string& exceptionClass, const std::string& message, const std::string& where);

  void setNotifyHook(CrashNotifyHook hook);
  void setCustomWebFieldsHook(CrashWebFieldsHook hook);
  // Where the reporter's own failures go (sending, storing); default stderr. Never given a secret.
  void setLogHook(std::function<void(const std::string&)> log);
  // Paths of the files to attach by default (the day's log files).
  void setAttachmentsProvider(std::function<std::vector<std::string>()> provider);
  // PNG bytes of the active window. Called on the reporting thread, also while the GUI thread hangs,
  // so it must not wait for that thread (the renderer hands over its last frame).
  void setScreenshotProvider(std::function<std::vector<uint8_t>()> provider);
  // How the program ends on repeated errors; default std::_Exit(1).
  void setTerminateAction(std::function<void()> terminate);
  // A further value that must never appear in a report (the settings' secrets are always known).
  void addSecret(const std::string& secret);

  // Hang watchdog. The GUI loop beats (or the activity source tells the last loop activity in
  // monotonic ms of th::clock()); a watchdog thread checks every pollMs of real time.
  void heartbeat();
  void setActivitySource(std::function<int64_t()> lastActivityMs);
  void startHangWatchdog(int64_t pollMs = 1000);
  void stopHangWatchdog();
  // One watchdog step: files a report when the GUI has not beaten for the hang time and this hang was
  // not reported yet. True when it filed one.
  bool checkHang();

  // Waits (real time, at most timeoutMs) until every queued report was sent; true when none is left.
  bool flush(int64_t timeoutMs);
  // Paths of the reports this reporter stored, oldest first.
  std::vector<std::string> storedReports() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> d_;
};

// The reporter of the process (never destroyed, so reports from late threads still find it).
CrashReporter& crashReporter();

// A short-lived named thread whose escaping exception goes to the process's reporter (warnings).
void startReportingThread(const std::string& name, std::function<void()> body,
                          CrashReporter& reporter = crashReporter());
// Waits (at most timeoutMs of real time) until no such thread runs any more; false when one still
// does. Whoever tears down what their hooks use (the host form) calls it first.
bool waitForReportingThreads(int timeoutMs);

}  // namespace th
