#pragma once
// The system's Windows paths stay its own texts; this maps them onto the machine: "C:\" to the drive
// root of the site settings, backslashes to slashes, a relative path to the current folder. The daily
// logs' "C:\Tallyhorn\Logs" goes to the settings' logs folder when one is set.
#include <string>

namespace th {

std::string mapPath(const std::string& windowsPath);
// Creates the folder and its parents; false when it cannot.
bool makeDirs(const std::string& path);
// Why this process cannot write `path` (a folder: add to it; a file or pipe: read and write it), or ""
// when it can. A path not there yet is judged by the nearest folder above it that is: there it would
// be made. Said with the owner, as a copy started by another user (root, by hand) leaves it.
std::string whyNotWritable(const std::string& path);

}  // namespace th
