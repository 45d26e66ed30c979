// The grading station's idle exit as the process ends: the station's seventh idle tick ends the
// message loop, and the process then ends as the program's does, on real (offscreen) windows.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "host/Program.h"
#include "platform/ui/Windows.h"
#include "tests/packing/GradingTerminal.h"

namespace th::test {
namespace {

TEST(GradingStationEnd, TheIdleExitEndsTheProcessWithStatus0) {
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // The child is the terminal: it never returns into the test, and its end is the program's own.
    auto* t = new GradingTerminal("1");
    th::startWindows();
    t->open();
    for (int tick = 2; tick <= 7; ++tick) t->pass(60000);
    if (!th::app().terminated() || TOV != nullptr) std::_Exit(3);
    std::exit(host::endRun());
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace th::test
