#pragma once
// The crash-report keys of the site settings ("crashReports", see README.md), read afresh per report so
// settings installed after start apply.
#include <string>
#include <vector>

namespace th {

struct CrashRoute {
  std::string to;       // support address
  std::string project;  // tracker project
};

struct CrashSettings {
  std::string folder = "C:\\Pelta_Error_Logs\\";  // a system path, mapped like every "C:\" path
  std::string sender;                              // bare address
  std::string mailServer;
  int mailPort = 587;
  std::string mailUser, mailPassword;
  std::string trackerUrl, trackerToken, trackerCategory = "General";
  std::string defaultTo, defaultProject = "Tallyhorn";
  struct Row {
    std::string fragment, to, project;
  };
  std::vector<Row> routing;
  int autoCrashNumber = 2;
  int autoCrashMinutes = 10;
  int hangSeconds = 180;
  int sendTimeoutSeconds = 60;
  // Values that never leave the process in a report: the mail password, the tracker token and every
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
