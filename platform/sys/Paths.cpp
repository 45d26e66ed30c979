#include "platform/sys/Paths.h"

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
  if (p.size() >= 2 && p[1] == ':' && std::isalpha(static_cast<unsigned char>(p[0]))) {
    std::string rest = p.substr(2);
    while (!rest.empty() && rest.front() == '/') rest.erase(0, 1);
    const auto settings = SiteSettings::current();
    std::string root = settings->root();
    const std::string logs = settings->logs();
    // Windows names are not case-sensitive.
    constexpr std::string_view kLogs = "tallyhorn/logs";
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
  return !ec && std::filesystem::is_directory(path, ec);
}

}  // namespace th
