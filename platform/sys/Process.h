#pragma once
// Starting another program of the terminal (the production program after a punch): by its absolute
// path with an argument list, never through a shell, and not waited for. Children are reaped as they
// end, so none stays behind as a zombie.
#include <sys/types.h>

#include <string>
#include <vector>

namespace th::sys {

struct StartResult {
  bool started = false;
  pid_t pid = -1;
  std::string error;  // why not: "not an absolute path: ...", "no such program: ...", ...
  explicit operator bool() const { return started; }
};

class Processes {
 public:
  virtual ~Processes() = default;
  // Starts `path` with `args` as argv[1...] (argv[0] is the path), the terminal's environment and
  // working folder. Returns at once.
  virtual StartResult start(const std::string& path, const std::vector<std::string>& args) = 0;
};

// The installed implementation (posix_spawn unless a test installed another). Not owned.
Processes& processes();
void setProcesses(Processes* p);  // nullptr restores the real one

// posix_spawn in a session of its own, default signal handling, no descriptor of the terminal
// inherited; a reaper thread per child collects its exit status.
class SpawnProcesses : public Processes {
 public:
  StartResult start(const std::string& path, const std::vector<std::string>& args) override;
};

// Test double: records every call and answers with `result` (a path that is not absolute is refused
// as the real one refuses it).
class RecordingProcesses : public Processes {
 public:
  struct Call {
    std::string path;
    std::vector<std::string> args;
  };
  std::vector<Call> started;
  bool result = true;
  StartResult start(const std::string& path, const std::vector<std::string>& args) override;
};

}  // namespace th::sys
