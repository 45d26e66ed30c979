#pragma once
// The files behind the terminal's two logs: where each day's lines go and how a line is framed.
// Every line opens, appends and closes its file, so a crash loses nothing already written.
#include <string>

#include "platform/sys/Clock.h"

namespace host {

// Last three characters of "000" + clock number: clock "7" gives "007", "1234" gives "234".
std::string clockCode(const std::string& clockNumber);
// "C:\Tallyhorn\Logs\yyyyMMdd" mapped onto the drive root.
std::string dayFolder(th::SystemTime t);
std::string dailyLogPath(const std::string& clockNumber, th::SystemTime t);
std::string mainLogPath(const std::string& clockNumber, th::SystemTime t);
// The counter with at least six digits, cut to its last six, as "ddd ddd".
std::string lineNumberText(long long count);
// Appends one line (a line break is added). Lines from several threads stay whole. A file that cannot
// be written never stops the terminal: the first failure is reported once on stderr.
void appendLine(const std::string& path, const std::string& line);
// Deletes this clock's daily logs of the days 31 to 40 before `now` and removes their day folders when
// empty; main-event logs stay.
void removeOldDailyLogs(const std::string& clockNumber, th::SystemTime now);

}  // namespace host
