#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <string>

#include "platform/sys/SingleInstance.h"

extern char** environ;

using namespace th;

namespace {

bool alreadyRunning(const std::string& name) {
  std::string why;
  return lockInstance(name, why) != InstanceLock::Taken;
}

// Each test gets its own run-time folder, so the terminal's real lock and parallel tests stay apart.
class SingleInstanceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = ::testing::TempDir() + "th-instance-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
    ::setenv("XDG_RUNTIME_DIR", dir_.c_str(), 1);
    ::unsetenv("RUNTIME_DIRECTORY");
  }
  void TearDown() override {
    releaseInstance();
    ::unsetenv("RUNTIME_DIRECTORY");
    ::unlink(instanceLockPath("KWX2Clock").c_str());
    ::rmdir(dir_.c_str());
  }

  // What a copy started now would see: runs the check in a new process.
  static bool secondCopySeesOneRunning() {
    pid_t pid = ::fork();
    if (pid == 0) ::_exit(alreadyRunning("KWX2Clock") ? 1 : 0);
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
      char got = alreadyRunning("KWX2Clock") ? 'y' : 'n';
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
  EXPECT_TRUE(alreadyRunning("KWX2Clock"));
  EXPECT_FALSE(alreadyRunning("OtherName"));

  ::close(keepRunning);  // the first copy quits in order
  ::waitpid(first, nullptr, 0);
  EXPECT_FALSE(secondCopySeesOneRunning());
  EXPECT_FALSE(alreadyRunning("KWX2Clock"));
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
  ASSERT_FALSE(alreadyRunning("KWX2Clock"));
  pid_t child;
  char sleepPath[] = "/bin/sleep", arg[] = "60";
  char* argv[] = {sleepPath, arg, nullptr};
  ASSERT_EQ(::posix_spawn(&child, sleepPath, nullptr, nullptr, argv, environ), 0);
  releaseInstance();
  EXPECT_FALSE(secondCopySeesOneRunning());
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
}

// Not another copy but a fault: the caller must be able to say so rather than end in silence.
TEST_F(SingleInstanceTest, ALockThatCannotBeOpenedIsNamedWithItsReason) {
  // A directory where the lock file should be: nothing can be opened there.
  ASSERT_EQ(::mkdir(instanceLockPath("Blocked").c_str(), 0700), 0);
  std::string why;
  EXPECT_EQ(lockInstance("Blocked", why), InstanceLock::Unavailable);
  EXPECT_NE(why.find(instanceLockPath("Blocked")), std::string::npos) << why;
  EXPECT_NE(why.find("Is a directory"), std::string::npos) << why;
  ::rmdir(instanceLockPath("Blocked").c_str());
}

// A copy once started by another user (root, by hand) leaves its file behind, readable but not
// writable for the service user: once that copy has ended it must not keep the service out.
TEST_F(SingleInstanceTest, ALockFileLeftByAnotherUserDoesNotKeepATerminalOut) {
  ::chmod(dir_.c_str(), 01777);  // shared like /run/lock
  const std::string path = instanceLockPath("KWX2Clock");
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT, 0644);
  ASSERT_GE(fd, 0);
  ::close(fd);
  pid_t pid = ::fork();
  if (pid == 0) {
    // As root the test plays the service user; otherwise a file it cannot write stands in.
    if (::geteuid() == 0) {
      if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(3);
    } else {
      ::chmod(path.c_str(), 0444);
    }
    std::string why;
    ::_exit(lockInstance("KWX2Clock", why) == InstanceLock::Taken ? 0 : 1);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the stale lock kept the terminal out";
}

// The service's own run-time folder (systemd's RuntimeDirectory=) is where the service user owns the
// lock; it comes before the user's folder.
TEST_F(SingleInstanceTest, TheServiceRunTimeFolderHoldsTheLock) {
  std::string service = dir_ + "/service";
  ASSERT_EQ(::mkdir(service.c_str(), 0750), 0);
  ::setenv("RUNTIME_DIRECTORY", (service + ":/nonexistent").c_str(), 1);
  EXPECT_EQ(instanceLockPath("KWX2Clock"), service + "/KWX2Clock.lock");
  EXPECT_FALSE(alreadyRunning("KWX2Clock"));
  releaseInstance();
  ::unlink((service + "/KWX2Clock.lock").c_str());
  ::rmdir(service.c_str());
  ::unsetenv("RUNTIME_DIRECTORY");
  EXPECT_EQ(instanceLockPath("KWX2Clock"), dir_ + "/KWX2Clock.lock");
}
