/*
 * Takes a per-machine lock by binding a Unix stream socket to a name in the abstract namespace and
 * keeping that socket open, since the kernel refuses a second bind of a name while any socket
 * holds it. The held sockets live in a name-to-socket map guarded by one mutex; releaseInstance
 * closes them all and empties the map.
 */
#include "platform/sys/SingleInstance.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

namespace th {

namespace {
std::mutex g_m;
std::map<std::string, int> g_held;  // lock name -> socket holding it

// Kept to a harmless set of characters, as a name others may read in a socket listing.
std::string safeName(const std::string& name) {
  std::string s;
  // Each byte outside letters, digits and -_. becomes '_', so "my site" gives "my_site" and each
  // byte of a multi-byte character turns into its own '_'; an empty name becomes "_".
  for (unsigned char c : name) s += (std::isalnum(c) || c == '-' || c == '_' || c == '.') ? char(c) : '_';
  return s.empty() ? "_" : s;
}
}  // namespace

std::string instanceLockName(const std::string& name) {
  const char* word = std::getenv("TALLYHORN_INSTANCE_LOCK");
  return "@Tallyhorn/" + safeName(name) + (word && *word ? "/" + safeName(word) : "");
}

InstanceLock lockInstance(const std::string& name, std::string& reason) {
  std::lock_guard<std::mutex> g(g_m);
  const std::string shown = instanceLockName(name);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // The abstract namespace: a name that starts with a zero byte, no file behind it.
  const std::string abstract = shown.substr(1);
  // The leading zero byte takes one place of sun_path, so the name may use all the others but one.
  if (abstract.size() + 1 > sizeof addr.sun_path) {
    reason = "cannot take the instance lock " + shown + ": the name is longer than " +
             std::to_string(sizeof addr.sun_path - 1) + " characters";
    return InstanceLock::Unavailable;
  }
  std::memcpy(addr.sun_path + 1, abstract.data(), abstract.size());
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    reason = "cannot take the instance lock " + shown + ": " + std::strerror(errno);
    return InstanceLock::Unavailable;
  }
  const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + abstract.size());
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&addr), length) != 0) {
    const int e = errno;
    ::close(fd);
    // A second call for a name this process already holds also lands here, because that name is
    // still bound.
    if (e == EADDRINUSE) return InstanceLock::HeldByAnother;
    reason = "cannot take the instance lock " + shown + ": " + std::strerror(e);
    return InstanceLock::Unavailable;
  }
  g_held[shown] = fd;
  return InstanceLock::Taken;
}

void releaseInstance() {
  std::lock_guard<std::mutex> g(g_m);
  for (auto& [name, fd] : g_held) ::close(fd);
  g_held.clear();
}

}  // namespace th
