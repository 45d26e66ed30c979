// The program body: one copy per machine.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/sys/SingleInstance.h"

namespace {
// Runs the program with its own settings, drive root and run-time folder; returns its exit status.
int runProgram(const std::string& root, const std::vector<std::string>& params) {
  pid_t pid = fork();
  if (pid == 0) {
    setenv("TALLYHORN_SETTINGS", (root + "/tallyhorn.json").c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    std::vector<char*> argv{const_cast<char*>(TALLYWORKS_PATH)};
    for (const auto& p : params) argv.push_back(const_cast<char*>(p.c_str()));
    argv.push_back(nullptr);
    execv(TALLYWORKS_PATH, argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
}  // namespace

TEST(Program, SecondCopyEndsSilentlyAndACopyAfterTheFirstRuns) {
  std::string root = std::filesystem::temp_directory_path() / ("th-program-" + std::to_string(getpid()));
  std::filesystem::create_directories(root + "/run");
  std::ofstream(root + "/tallyhorn.json") << "{\"root\": \"" << root << "\"}";
  setenv("XDG_RUNTIME_DIR", (root + "/run").c_str(), 1);

  ASSERT_FALSE(th::instanceAlreadyRunning("KWX2Clock"));  // this process plays the first copy
  EXPECT_EQ(runProgram(root, {"101"}), 0);
  EXPECT_FALSE(std::filesystem::exists(root + "/Tallyhorn")) << "the second copy wrote a log";

  th::releaseInstance();  // the first copy ends
  EXPECT_EQ(runProgram(root, {"101"}), 0);  // too few parameters: it runs, says so and ends
  EXPECT_TRUE(std::filesystem::exists(root + "/Tallyhorn/Logs"));
  std::filesystem::remove_all(root);
}
