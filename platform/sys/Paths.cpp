/*
 * Turns the system's Windows-style paths into paths on this machine, and explains why a path
 * cannot be written, naming the owner of what blocks it. mapPath reads the root and logs folders
 * from the current site settings on every call. whyNotWritable walks up from a path that is not
 * there yet to the nearest entry that is, and judges that one.
 */
#include "platform/sys/Paths.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <cctype>
#include <algorithm>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "platform/sys/Settings.h"
#include "platform/sys/Text.h"

namespace th {

std::string mapPath(const std::string& windowsPath) {
  std::string p = windowsPath;
  for (auto& c : p)
    if (c == '\\') c = '/';
  // Only a path with a drive letter is rebased, and every letter maps to the same root. Any other
  // path keeps its text, with slashes only, so a relative one resolves against the current folder.
  if (p.size() >= 2 && p[1] == ':' && std::isalpha(static_cast<unsigned char>(p[0]))) {
    std::string rest = p.substr(2);
    while (!rest.empty() && rest.front() == '/') rest.erase(0, 1);
    const auto settings = SiteSettings::current();
    std::string root = settings->root();
    const std::string logs = settings->logs();
    // Windows names are not case-sensitive.
    constexpr std::string_view kLogs = "tallyhorn/logs";
    // The match needs the 14 characters plus either the end or a slash, so "TallyhornLogsOld" is
    // not taken. Example with logs "/var/log/th": "C:\Tallyhorn\Logs\day.log" leaves rest
    // "Tallyhorn/Logs/day.log", the prefix matches, 15 characters go, and the result is
    // "/var/log/th/day.log".
    if (!logs.empty() && rest.size() >= kLogs.size() && (rest.size() == kLogs.size() || rest[kLogs.size()] == '/') &&
        text::lower(rest.substr(0, kLogs.size())) == kLogs) {
      root = logs;
      rest.erase(0, std::min(rest.size(), kLogs.size() + 1));
    }
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    return rest.empty() ? root : root + "/" + rest;
  }
  return p;
}

bool makeDirs(const std::string& path) {
  std::error_code ec;
  std::filesystem::create_directories(path, ec);
  // The is_directory test makes the answer depend on a folder really standing at the path in the
  // end.
  return !ec && std::filesystem::is_directory(path, ec);
}

namespace {
std::string ownerOf(const struct stat& st) {
  struct passwd pw{};
  struct passwd* found = nullptr;
  char buf[1024];
  // Without a password entry for the uid, the owner is told as "uid N".
  if (::getpwuid_r(st.st_uid, &pw, buf, sizeof buf, &found) == 0 && found) return found->pw_name;
  return "uid " + std::to_string(st.st_uid);
}
}  // namespace

std::string whyNotWritable(const std::string& path) {
  std::string at = path;
  while (!at.empty() && at.size() > 1 && at.back() == '/') at.pop_back();
  struct stat st{};
  std::string made;  // the part still to be made under `at`
  // ENOENT or ENOTDIR mean a name on the way is missing or is a file, so the walk steps up one
  // name and tries again. Each step overwrites made, which ends as the topmost name still missing.
  while (::stat(at.c_str(), &st) != 0) {
    if (errno != ENOENT && errno != ENOTDIR) return path + ": " + std::strerror(errno);
    const auto slash = at.rfind('/');
    if (slash == std::string::npos) {
      // A relative path with no slash left is judged by the current folder.
      at = ".";
      if (::stat(at.c_str(), &st) != 0) return path + ": " + std::strerror(errno);
      break;
    }
    made = at.substr(slash);
    at = slash == 0 ? "/" : at.substr(0, slash);
  }
  const bool folder = S_ISDIR(st.st_mode);
  // Example: "/srv/data.txt/x" stops at the regular file "/srv/data.txt" with made "/x", so it is
  // reported as no folder.
  if (!made.empty() && !folder) return path + " cannot be made: " + at + " is no folder";
  // A folder needs write and search rights to take a new entry. A file or pipe needs read and
  // write.
  if (::access(at.c_str(), folder ? (W_OK | X_OK) : (R_OK | W_OK)) == 0) return "";
  // errno is saved first because the owner lookup may change it.
  const int e = errno;
  const std::string owner = "owned by " + ownerOf(st);
  if (!made.empty()) return path + " cannot be made: " + at + " (" + owner + "): " + std::strerror(e);
  return path + " cannot be written (" + owner + "): " + std::strerror(e);
}

}  // namespace th
