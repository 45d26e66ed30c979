#pragma once
// The crash-report keys of the site settings ("crashReports", see README.md), read afresh per report so
// settings installed after start apply.
#include <string>
#include <vector>

namespace th {

// The program's name as reports show it: the mail's sender name and subject, the report text, the
// mail's report header and the tracker project the settings do not name. The program sets it before
// the first report; until then it is the executable's name.
void setCrashProgramName(const std::string& name);
std::string crashProgramName();
// The program's version, for the User-Agent of what the reports send ("Tallyhorn/7.15").
void setCrashProgramVersion(const std::string& version);
std::string crashUserAgent();

struct CrashRoute {
  std::string to;       // support address
  std::string project;  // tracker project
};

struct CrashSettings {
  std::string folder = "C:\\Pelta_Error_Logs\\";  // a system path, mapped like every "C:\" path
  std::string sender;                              // bare address
  std::string mailServer;  // the relay's site mail server (`mail.server`): without one nothing is mailed
  std::string trackerUrl, trackerToken, trackerCategory = "General";
  std::string defaultTo, defaultProject = crashProgramName();
  struct Row {
    std::string fragment, to, project;
  };
  std::vector<Row> routing;
  int autoCrashNumber = 2;
  int autoCrashMinutes = 10;
  int hangSeconds = 180;
  int sendTimeoutSeconds = 60;
  // Values that never leave the process in a report: the mail password (`mail.password`), the tracker token and every
  // password of the site's credential table.
  std::vector<std::string> secrets;
  // Entries that were malformed and left out (for the log; never with their values).
  std::vector<std::string> problems;

  static CrashSettings current();
};

// Routing of a report by the site code (command-line parameter 2): rows in order, a row matches when its
// fragment occurs anywhere in the upper-cased code, the last match wins, else the default.
CrashRoute crashRoute(const std::string& siteCode);
CrashRoute crashRoute(const CrashSettings& s, const std::string& siteCode);

}  // namespace th
