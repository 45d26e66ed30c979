#include "platform/sys/Paths.h"

#include <cctype>
#include <filesystem>
#include <system_error>

#include "platform/sys/Settings.h"

namespace th {

std::string mapPath(const std::string& windowsPath) {
  std::string p = windowsPath;
  for (auto& c : p)
    if (c == '\\') c = '/';
  if (p.size() >= 2 && p[1] == ':' && std::isalpha(static_cast<unsigned char>(p[0]))) {
    std::string rest = p.substr(2);
    while (!rest.empty() && rest.front() == '/') rest.erase(0, 1);
    std::string root = SiteSettings::current()->root();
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
