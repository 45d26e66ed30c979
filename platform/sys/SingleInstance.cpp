#include "platform/sys/SingleInstance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <map>
#include <mutex>

namespace th {

namespace {
std::mutex g_m;
std::map<std::string, int> g_held;  // lock path -> descriptor holding it

bool writableDir(const char* dir) {
  struct stat st{};
  return dir && *dir && stat(dir, &st) == 0 && S_ISDIR(st.st_mode) && access(dir, W_OK | X_OK) == 0;
}

// The name becomes part of a file name: keep it to a harmless set of characters.
std::string safeName(const std::string& name) {
  std::string s;
  for (unsigned char c : name) s += (std::isalnum(c) || c == '-' || c == '_' || c == '.') ? char(c) : '_';
  if (s.empty() || s[0] == '.') s.insert(0, "_");
  return s;
}
}  // namespace

std::string instanceLockPath(const std::string& name) {
  const char* xdg = std::getenv("XDG_RUNTIME_DIR");
  std::string dir = writableDir(xdg) ? xdg : writableDir("/run/lock") ? "/run/lock" : "/tmp";
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  return dir + "/" + safeName(name) + ".lock";
}

bool instanceAlreadyRunning(const std::string& name) {
  std::lock_guard<std::mutex> g(g_m);
  // O_NOFOLLOW: /tmp and /run/lock are shared, a planted symlink must not redirect the open.
  const std::string path = instanceLockPath(name);
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) {
    // No lock can be made (or another user's file is in the way): counts as another instance.
    return true;
  }
  int rc;
  do rc = ::flock(fd, LOCK_EX | LOCK_NB);
  while (rc != 0 && errno == EINTR);
  if (rc != 0) {
    ::close(fd);
    return true;
  }
  g_held[path] = fd;
  return false;
}

void releaseInstance() {
  std::lock_guard<std::mutex> g(g_m);
  // The file stays: unlinking it would let a later starter lock a fresh file while a waiter holds the old.
  for (auto& [path, fd] : g_held) ::close(fd);
  g_held.clear();
}

}  // namespace th
