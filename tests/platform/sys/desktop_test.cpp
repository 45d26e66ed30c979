/*
 * Exercises the desktop layer: the mapping from the system's keyboard-repeat scale to
 * KeyboardRepeat values, the change-and-restore bookkeeping through a RecordingDesktop installed
 * with setDesktop, and X11Desktop against no server, an unreachable one and a private Xvfb.
 * changeKeyboardRepeat keeps the values it read before the first change, and restoreKeyboardRepeat
 * writes those back. The calls must therefore come in that order on one installed desktop. Every
 * test that installs a desktop sets nullptr again before its local object goes away.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "platform/sys/Desktop.h"

extern char** environ;

using namespace th::sys;

TEST(KeyboardRepeat, SystemScales) {
  // In these rows the first value follows the delay step (0 gives 250, 3 gives 1000) and the
  // second follows the speed step (31 gives 33, 0 gives 400). The last row shows -5 and 9 clamped
  // to 0 and 3.
  struct Case { int speed, delay; KeyboardRepeat r; } cases[] = {
      {0, 3, {1000, 400}},   // the kiosk's slowest repeat, longest delay
      {31, 0, {250, 33}},
      {30, 0, {250, 34}},
      {-5, 9, {1000, 400}},  // clamped
  };
  for (const auto& c : cases)
    EXPECT_EQ(KeyboardRepeat::fromSystemScale(c.speed, c.delay), c.r) << c.speed << "/" << c.delay;
}

TEST(DesktopDouble, RestoreGoesBackToTheValuesReadBeforeTheFirstChange) {
  RecordingDesktop fake;
  fake.repeat = {660, 25};
  setDesktop(&fake);
  // The first change reads the current values once, the "keyboardRepeat" entry in the log, and
  // keeps 660/25.
  EXPECT_TRUE(changeKeyboardRepeat(KeyboardRepeat::fromSystemScale(0, 3)));
  EXPECT_TRUE(changeKeyboardRepeat({750, 100}));  // a second change does not replace what was kept
  EXPECT_TRUE(desktop().movePointer(5000, 5000));
  EXPECT_TRUE(desktop().setMonitorPower(MonitorPower::LowPower));
  EXPECT_TRUE(restoreKeyboardRepeat());
  EXPECT_EQ(fake.repeat, (KeyboardRepeat{660, 25}));
  // The double clamps 5000,5000 to its last pixel.
  EXPECT_EQ(fake.pointer, (ScreenPoint{1023, 767}));
  EXPECT_EQ(fake.calls, (std::vector<std::string>{"keyboardRepeat", "setKeyboardRepeat 1000/400",
                                                  "setKeyboardRepeat 750/100", "movePointer 5000,5000",
                                                  "setMonitorPower LowPower", "setKeyboardRepeat 660/25"}));
  setDesktop(nullptr);
}

TEST(DesktopDouble, NothingKeptNothingRestored) {
  RecordingDesktop fake;
  setDesktop(&fake);
  EXPECT_FALSE(restoreKeyboardRepeat()) << "no change was made, so the user's values were never touched";
  fake.isAvailable = false;
  // An unavailable desktop makes the change fail before anything is kept.
  EXPECT_FALSE(changeKeyboardRepeat({1000, 400}));
  EXPECT_FALSE(keptKeyboardRepeat().has_value());
  EXPECT_FALSE(restoreKeyboardRepeat());
  setDesktop(nullptr);
}

TEST(X11Desktop, WithoutAnXServerNothingIsAvailable) {
  // An empty display name gives an object on which every call fails.
  X11Desktop none("");
  EXPECT_FALSE(none.available());
  EXPECT_EQ(none.status(), "not available");
  EXPECT_FALSE(none.keyboardRepeat());
  EXPECT_FALSE(none.setKeyboardRepeat({1000, 400}));
  EXPECT_FALSE(none.movePointer(10, 10));
  EXPECT_FALSE(none.setMonitorPower(MonitorPower::Off));
  X11Desktop unreachable(":987654");
  EXPECT_FALSE(unreachable.available());
}

namespace {

// An Xvfb of the test's own on a display number it picks itself (-displayfd), stopped at the end.
class XvfbServer {
 public:
  XvfbServer() {
    int fds[2];
    // Without a pipe, display_ stays empty and the test that uses the server skips.
    if (pipe(fds) != 0) return;
    const std::string fd = std::to_string(fds[1]);
    // -displayfd makes Xvfb write the display number it chose to the given descriptor, the pipe's
    // write end, which the child inherits.
    const char* argv[] = {"Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-screen", "0", "800x600x24",
                          nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child closes its copy of the read end and sends standard error to /dev/null.
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const int rc = posix_spawnp(&pid_, "Xvfb", &actions, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent closes its write end so that, once Xvfb exits or closes its copy, read sees end
    // of file instead of waiting.
    close(fds[1]);
    if (rc != 0) { pid_ = -1; close(fds[0]); return; }
    // The server writes its display number once it accepts connections.
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    char c;
    while (poll(&p, 1, 20000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (!number.empty()) display_ = ":" + number;
  }
  ~XvfbServer() {
    if (pid_ > 0) {
      // SIGTERM followed by waitpid stops the server and reaps it, so no zombie is left.
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  const std::string& display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

}  // namespace

TEST(X11Desktop, AgainstXvfb) {
  XvfbServer server;
  if (server.display().empty()) GTEST_SKIP() << "Xvfb is not available";
  X11Desktop x(server.display());
  ASSERT_TRUE(x.available());
  EXPECT_EQ(x.status(), "X11 " + server.display());

  // Keyboard repeat: slowed as in kiosk mode, then back to what the server had.
  const auto before = x.keyboardRepeat();
  ASSERT_TRUE(before.has_value());
  setDesktop(&x);
  const KeyboardRepeat kiosk = KeyboardRepeat::fromSystemScale(0, 3);
  // The kiosk values must differ from the server's own, otherwise the restore check could pass
  // without any change having been made.
  ASSERT_NE(*before, kiosk);
  EXPECT_TRUE(changeKeyboardRepeat(kiosk));
  EXPECT_EQ(x.keyboardRepeat(), kiosk);
  EXPECT_TRUE(restoreKeyboardRepeat());
  EXPECT_EQ(x.keyboardRepeat(), before);
  setDesktop(nullptr);

  // Pointer: off the bottom-right corner stops at the last pixel.
  EXPECT_EQ(x.screenSize(), (ScreenPoint{800, 600}));
  EXPECT_TRUE(x.movePointer(120, 45));
  EXPECT_EQ(x.pointerPosition(), (ScreenPoint{120, 45}));
  EXPECT_TRUE(x.movePointer(800, 600));
  // On an 800x600 screen, 800,600 lands at 799,599.
  EXPECT_EQ(x.pointerPosition(), (ScreenPoint{799, 599}));

  // Monitor power: where the server offers DPMS the levels are accepted; elsewhere a plain false.
  const bool low = x.setMonitorPower(MonitorPower::LowPower);
  // Whatever the server supports, both levels must get the same answer.
  EXPECT_EQ(x.setMonitorPower(MonitorPower::On), low);
}
