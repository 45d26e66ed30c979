#include "platform/sys/SingleInstance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

namespace th {

namespace {
std::mutex g_m;
std::map<std::string, int> g_held;  // lock path -> descriptor holding it

bool writableDir(const std::string& dir) {
  struct stat st{};
  return !dir.empty() && stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && access(dir.c_str(), W_OK | X_OK) == 0;
}

bool ownFolder(const std::string& dir) {
  struct stat st{};
  return writableDir(dir) && stat(dir.c_str(), &st) == 0 && st.st_uid == ::geteuid();
}

std::string env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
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
  // systemd may list several run-time folders separated by ":"; the first is the unit's own.
  std::string service = env("RUNTIME_DIRECTORY");
  service = service.substr(0, service.find(':'));
  const std::string user = "/run/user/" + std::to_string(::geteuid());
  std::string dir = writableDir(service)          ? service
                    : writableDir(env("XDG_RUNTIME_DIR")) ? env("XDG_RUNTIME_DIR")
                    : ownFolder(user)             ? user
                    : writableDir("/run/lock")    ? "/run/lock"
                                                  : "/tmp";
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  return dir + "/" + safeName(name) + ".lock";
}

InstanceLock lockInstance(const std::string& name, std::string& reason) {
  std::lock_guard<std::mutex> g(g_m);
  const std::string path = instanceLockPath(name);
  // Read-only is enough for flock, so a file another user left behind (root's 0644) still locks.
  // O_NOFOLLOW: /tmp and /run/lock are shared, a planted symlink must not redirect the open.
  int fd = ::open(path.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) {
    reason = "cannot open the instance lock " + path + ": " + std::strerror(errno);
    return InstanceLock::Unavailable;
  }
  int rc;
  do rc = ::flock(fd, LOCK_EX | LOCK_NB);
  while (rc != 0 && errno == EINTR);
  if (rc != 0) {
    const int e = errno;
    ::close(fd);
    if (e == EWOULDBLOCK) return InstanceLock::HeldByAnother;
    reason = "cannot lock the instance lock " + path + ": " + std::strerror(e);
    return InstanceLock::Unavailable;
  }
  g_held[path] = fd;
  return InstanceLock::Taken;
}

void releaseInstance() {
  std::lock_guard<std::mutex> g(g_m);
  // The file stays: unlinking it would let a later starter lock a fresh file while a waiter holds the old.
  for (auto& [path, fd] : g_held) ::close(fd);
  g_held.clear();
}

}  // namespace th
