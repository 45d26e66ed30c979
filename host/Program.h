#pragma once
// The program body's pieces that the rest of the host reaches: the command line as given, the crash
// reporter's hooks, and which thread is the GUI thread.
#include <map>
#include <string>
#include <vector>

namespace th {
struct CrashReport;
class Form;
}

namespace host {

// argv as given (argv[0] first), before any form exists.
const std::vector<std::string>& commandLine();
void setCommandLine(std::vector<std::string> args);

void markGuiThread();
bool onGuiThread();

void ExceptionNotifyHandler(th::CrashReport& report);
void CustomWebFieldsHandler(const th::CrashReport& report, std::map<std::string, std::string>& fields);

// A form that has no behaviour of its own yet: a plain, hidden stand-in so its global exists.
th::Form* makeStandInForm(const std::string& name);

// Wires the crash reporter to this program: the hooks, the log and screenshot providers, the GUI
// dispatch point and the hang watchdog.
void registerCrashReporting();

// Under systemd (Type=notify): "ready" once the punch screen shows, then "alive" from the GUI
// thread's loop while it runs, so a terminal whose GUI thread stops is ended and started again.
void keepTheServiceManagerInformed();

// The end of a run, however the message loop was ended: the watchdog stops, every window goes while
// Qt is still whole (never in the static clean-up after main), the single-instance lock is released.
// Returns the exit status endProgram was given, 0 when the loop ended otherwise.
int endRun();
void setExitStatus(int status);  // endProgram's

// A start that cannot go on before any form exists (the instance lock cannot be opened): the reason
// goes to standard error and the main-event log; returns the exit status that says it failed.
int refuseStart(const std::string& reason);

}  // namespace host
