/*
 * Starts child programs through posix_spawn and lets a test swap in a recorder through one shared
 * atomic pointer. start() checks the path and builds argv from the path and arguments. It spawns
 * with default signal handling and an empty mask, plus a new session and no inherited descriptors
 * above 2 where the platform offers these. It then hands the pid to a detached thread that waits
 * for it.
 */
#include "platform/sys/Process.h"

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <thread>

extern char** environ;

namespace th::sys {

namespace {

std::atomic<Processes*> g_processes{nullptr};

// Waiting on each pid (not on any child) leaves the children of other parts of the program alone.
void reap(pid_t pid) {
  // One thread per child stays blocked in waitpid until that child ends, and an EINTR restarts the
  // wait.
  std::thread([pid] {
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
  }).detach();
}

std::string notAbsolute(const std::string& path) {
  return path.empty() || path[0] != '/' ? "not an absolute path: \"" + path + "\"" : "";
}

}  // namespace

Processes& processes() {
  // A function-local static, built on the first call and used whenever no test pointer is
  // installed.
  static SpawnProcesses real;
  Processes* p = g_processes.load();
  return p ? *p : real;
}

void setProcesses(Processes* p) { g_processes.store(p); }

StartResult SpawnProcesses::start(const std::string& path, const std::vector<std::string>& args) {
  StartResult r;
  r.error = notAbsolute(path);
  if (!r.error.empty()) return r;
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    r.error = "no such program: " + path + " (" + std::strerror(errno) + ")";
    return r;
  }
  // stat follows links, so a link to an executable regular file passes.
  if (!S_ISREG(st.st_mode) || ::access(path.c_str(), X_OK) != 0) {
    r.error = "not an executable file: " + path;
    return r;
  }

  // The pointers point into path and args, which outlive the posix_spawn call. argv ends with the
  // null entry that exec needs.
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(path.c_str()));
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  posix_spawnattr_t attr;
  posix_spawn_file_actions_t fa;
  posix_spawnattr_init(&attr);
  posix_spawn_file_actions_init(&fa);
  sigset_t all, none;
  sigfillset(&all);
  sigemptyset(&none);
  // Signals the terminal ignores or blocks (SIGPIPE, ...) would otherwise stay so in the child.
  posix_spawnattr_setsigdefault(&attr, &all);
  posix_spawnattr_setsigmask(&attr, &none);
  short flags = POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
#ifdef POSIX_SPAWN_SETSID
  flags |= POSIX_SPAWN_SETSID;  // not ended with the terminal's session
#endif
  posix_spawnattr_setflags(&attr, flags);
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
  posix_spawn_file_actions_addclosefrom_np(&fa, 3);  // database, sockets and locks stay ours
#endif
  pid_t pid = -1;
  // posix_spawn returns its error number rather than setting errno, hence strerror(rc) below.
  int rc = ::posix_spawn(&pid, path.c_str(), &fa, &attr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  posix_spawnattr_destroy(&attr);
  if (rc != 0) {
    r.error = "cannot start " + path + ": " + std::strerror(rc);
    return r;
  }
  reap(pid);
  r.started = true;
  r.pid = pid;
  return r;
}

StartResult RecordingProcesses::start(const std::string& path, const std::vector<std::string>& args) {
  // The call is recorded before the absolute-path check, so refused calls also show up in started.
  // pid stays -1 in every answer.
  started.push_back({path, args});
  StartResult r;
  r.error = notAbsolute(path);
  if (!r.error.empty()) return r;
  r.started = result;
  if (!result) r.error = "refused by the test";
  return r;
}

}  // namespace th::sys
