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

// Each test gets a lock of its own (the lock is one per machine), so a terminal running on the machine
// and tests running beside these stay apart.
class SingleInstanceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    word_ = std::string("test-") + std::to_string(::getpid()) + "-" + test->name();
    ::setenv("TALLYHORN_INSTANCE_LOCK", word_.c_str(), 1);
  }
  void TearDown() override {
    releaseInstance();
    ::unsetenv("TALLYHORN_INSTANCE_LOCK");
    ::unsetenv("RUNTIME_DIRECTORY");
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

  std::string word_;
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
TEST_F(SingleInstanceTest, ALockThatCannotBeTakenIsNamedWithItsReason) {
  ::setenv("TALLYHORN_INSTANCE_LOCK", std::string(120, 'x').c_str(), 1);
  std::string why;
  EXPECT_EQ(lockInstance("KWX2Clock", why), InstanceLock::Unavailable);
  EXPECT_NE(why.find("cannot take the instance lock @Tallyhorn/KWX2Clock/xxx"), std::string::npos) << why;
  EXPECT_NE(why.find("longer than"), std::string::npos) << why;
}

// The service's copy (its run-time folder from systemd), a copy an operator starts by hand (only the
// user's run-time folder) and one started as root or by another user: one lock for all of them.
TEST_F(SingleInstanceTest, OneLockForTheServiceACopyByHandAndAnotherUser) {
  std::string tmpl = ::testing::TempDir() + "th-instance-XXXXXX";
  ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
  const std::string service = tmpl + "/service", user = tmpl + "/user";
  ASSERT_EQ(::mkdir(service.c_str(), 0750), 0);
  ASSERT_EQ(::mkdir(user.c_str(), 0700), 0);
  ::setenv("RUNTIME_DIRECTORY", service.c_str(), 1);
  ASSERT_FALSE(alreadyRunning("KWX2Clock"));  // the service's copy
  ::unsetenv("RUNTIME_DIRECTORY");
  ::setenv("XDG_RUNTIME_DIR", user.c_str(), 1);
  EXPECT_TRUE(secondCopySeesOneRunning()) << "a copy by hand ran beside the service";
  // Another user: as root the test plays one (the service's user, or root beside the service).
  if (::geteuid() == 0) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(3);
      ::_exit(alreadyRunning("KWX2Clock") ? 1 : 0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1) << "a copy of another user ran beside the first";
  }
  releaseInstance();
  EXPECT_FALSE(secondCopySeesOneRunning());
  ::unsetenv("XDG_RUNTIME_DIR");
  ::rmdir(service.c_str());
  ::rmdir(user.c_str());
  ::rmdir(tmpl.c_str());
}

// A copy once started by another user (root, by hand) that has ended never keeps the service out: the
// kernel frees the lock with the process.
TEST_F(SingleInstanceTest, ACopyOfAnotherUserThatEndedDoesNotKeepATerminalOut) {
  int keepRunning;
  pid_t first = startFirstCopy(keepRunning);  // this test's user: root when run as root
  ::close(keepRunning);
  ::waitpid(first, nullptr, 0);
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(3);
    std::string why;
    ::_exit(lockInstance("KWX2Clock", why) == InstanceLock::Taken ? 0 : 1);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the ended copy's lock kept the terminal out";
}

// Tests and developers keep their copies apart by a word; without one every copy shares the machine's.
TEST_F(SingleInstanceTest, TheWordOfACopyKeepsItsLockApart) {
  ASSERT_FALSE(alreadyRunning("KWX2Clock"));
  EXPECT_EQ(instanceLockName("KWX2Clock"), "@Tallyhorn/KWX2Clock/" + word_);
  ::setenv("TALLYHORN_INSTANCE_LOCK", (word_ + "-other").c_str(), 1);
  EXPECT_FALSE(secondCopySeesOneRunning());
  ::unsetenv("TALLYHORN_INSTANCE_LOCK");
  EXPECT_EQ(instanceLockName("KWX2Clock"), "@Tallyhorn/KWX2Clock");
  EXPECT_EQ(instanceLockName("a/b c"), "@Tallyhorn/a_b_c");
}
