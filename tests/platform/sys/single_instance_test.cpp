#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "platform/sys/SingleInstance.h"

extern char** environ;

using namespace th;

namespace {

// Each test gets its own run-time folder, so the terminal's real lock and parallel tests stay apart.
class SingleInstanceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = ::testing::TempDir() + "th-instance-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
    ::setenv("XDG_RUNTIME_DIR", dir_.c_str(), 1);
  }
  void TearDown() override {
    releaseInstance();
    ::unlink(instanceLockPath("KWX2Clock").c_str());
    ::rmdir(dir_.c_str());
  }

  // What a copy started now would see: runs the check in a new process.
  static bool secondCopySeesOneRunning() {
    pid_t pid = ::fork();
    if (pid == 0) ::_exit(instanceAlreadyRunning("KWX2Clock") ? 1 : 0);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 1;
  }

  // A first copy in its own process: takes the lock, reports, then runs until its pipe closes.
  pid_t startFirstCopy(int& keepRunning) {
    int report[2], run[2];
    EXPECT_EQ(::pipe(report), 0);
    EXPECT_EQ(::pipe(run), 0);
    pid_t pid = ::fork();
    if (pid == 0) {
      ::close(report[0]);
      ::close(run[1]);
      char got = instanceAlreadyRunning("KWX2Clock") ? 'y' : 'n';
      (void)!::write(report[1], &got, 1);
      char c;
      while (::read(run[0], &c, 1) > 0) {
      }
      ::_exit(0);
    }
    ::close(report[1]);
    ::close(run[0]);
    char got = 0;
    EXPECT_EQ(::read(report[0], &got, 1), 1);
    ::close(report[0]);
    EXPECT_EQ(got, 'n') << "the first copy must get the lock";
    keepRunning = run[1];
    return pid;
  }

  std::string dir_;
};

}  // namespace

TEST_F(SingleInstanceTest, SecondCopyEndsWhileFirstRunsAndStartsAfterItEnded) {
  int keepRunning;
  pid_t first = startFirstCopy(keepRunning);
  EXPECT_TRUE(secondCopySeesOneRunning());
  EXPECT_TRUE(instanceAlreadyRunning("KWX2Clock"));
  EXPECT_FALSE(instanceAlreadyRunning("OtherName"));

  ::close(keepRunning);  // the first copy quits in order
  ::waitpid(first, nullptr, 0);
  EXPECT_FALSE(secondCopySeesOneRunning());
  EXPECT_FALSE(instanceAlreadyRunning("KWX2Clock"));
  EXPECT_TRUE(secondCopySeesOneRunning());
  releaseInstance();
  EXPECT_FALSE(secondCopySeesOneRunning());
}

TEST_F(SingleInstanceTest, KilledFirstCopyLeavesNoLockBehind) {
  int keepRunning;
  pid_t first = startFirstCopy(keepRunning);
  EXPECT_TRUE(secondCopySeesOneRunning());
  ::kill(first, SIGKILL);
  ::waitpid(first, nullptr, 0);
  ::close(keepRunning);
  EXPECT_FALSE(secondCopySeesOneRunning());
}

// The terminal starts other programs (the production program, shutdown tools); they must not keep the
// lock alive after the terminal itself has ended.
TEST_F(SingleInstanceTest, StartedProgramsDoNotInheritTheLock) {
  ASSERT_FALSE(instanceAlreadyRunning("KWX2Clock"));
  pid_t child;
  char sleepPath[] = "/bin/sleep", arg[] = "60";
  char* argv[] = {sleepPath, arg, nullptr};
  ASSERT_EQ(::posix_spawn(&child, sleepPath, nullptr, nullptr, argv, environ), 0);
  releaseInstance();
  EXPECT_FALSE(secondCopySeesOneRunning());
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
}

TEST_F(SingleInstanceTest, LockThatCannotBeMadeCountsAsRunning) {
  // A directory where the lock file should be: nothing can be opened there.
  ASSERT_EQ(::mkdir(instanceLockPath("Blocked").c_str(), 0700), 0);
  EXPECT_TRUE(instanceAlreadyRunning("Blocked"));
  ::rmdir(instanceLockPath("Blocked").c_str());
}
