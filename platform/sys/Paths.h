#pragma once
// The system's Windows paths stay its own texts; this maps them onto the machine: "C:\" to the drive
// root of the site settings, backslashes to slashes, a relative path to the current folder. The daily
// logs' "C:\Tallyhorn\Logs" goes to the settings' logs folder when one is set.
#include <string>

namespace th {

std::string mapPath(const std::string& windowsPath);
// Creates the folder and its parents; false when it cannot.
bool makeDirs(const std::string& path);

}  // namespace th
