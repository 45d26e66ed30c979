/*
 * Checks SpawnProcesses.start, which runs a program by absolute path with an argument list, and
 * the RecordingProcesses double installed with setProcesses. A fixture gives each test a fresh
 * temporary folder for scripts and output. It also polls for what the child has done, since the
 * child runs on its own. The cases cover arguments passed through unchanged, reaping of the child,
 * and the error text for paths that cannot be started.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/sys/Process.h"

using namespace th::sys;
namespace fs = std::filesystem;

namespace {

class ProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = ::testing::TempDir() + "th-process-XXXXXX";
    // mkdtemp replaces the XXXXXX in place and creates the folder, so every test gets its own.
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override { fs::remove_all(dir_); }

  fs::path writeFile(const std::string& name, const std::string& text, fs::perms mode) {
    fs::path p = dir_ / name;
    std::ofstream(p) << text;
    fs::permissions(p, mode);
    return p;
  }

  // Bounded real-time poll for something another process does.
  template <class F>
  static bool eventually(F done) {
    // Up to 500 tries 10 ms apart, about five seconds, then one last check after the final sleep.
    for (int i = 0; i < 500; ++i) {
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return done();
  }

  fs::path dir_;
};

TEST_F(ProcessTest, StartsByPathWithArgumentsUntouchedByAnyShellAndReapsTheChild) {
  fs::path out = dir_ / "argv.txt";
  // Writes each argument on a line of its own; the rename makes the file appear whole.
  fs::path script = writeFile("VNTRL021.EXE",
                              "#!/bin/sh\n"
                              "for a in \"$@\"; do printf '%s\\n' \"$a\" >> \"" + out.string() + ".part\"; done\n"
                              "mv \"" + out.string() + ".part\" \"" + out.string() + "\"\n",
                              fs::perms::owner_all);
  // A shell would split or expand spaces, $, ;, backticks, | and *; equal lines show that each
  // argument arrived whole and untouched.
  const std::vector<std::string> args = {"AUTOPROCESS", "021", "KWX2", "DEBUG", "two words", "$HOME;`id`|*"};
  StartResult r = SpawnProcesses().start(script.string(), args);
  ASSERT_TRUE(r) << r.error;
  ASSERT_GT(r.pid, 0);

  ASSERT_TRUE(eventually([&] { return fs::exists(out); }));
  std::ifstream in(out);
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  EXPECT_EQ(lines, args);

  // A child left unreaped stays in /proc as a zombie.
  fs::path proc = "/proc/" + std::to_string(r.pid);
  EXPECT_TRUE(eventually([&] { return !fs::exists(proc); })) << "child " << r.pid << " was not reaped";
}

TEST_F(ProcessTest, RefusesWhatItCannotStartWithAClearReason) {
  // Owner read and write only, so the file exists but cannot be run.
  fs::path plain = writeFile("plain.txt", "not a program\n", fs::perms::owner_read | fs::perms::owner_write);
  struct Case {
    std::string path, error;
  } cases[] = {
      {"VNTRL021.EXE", "not an absolute path: \"VNTRL021.EXE\""},
      {"bin/sh", "not an absolute path: \"bin/sh\""},
      {"", "not an absolute path: \"\""},
      {(dir_ / "missing.exe").string(), "no such program: " + (dir_ / "missing.exe").string()},
      {plain.string(), "not an executable file: " + plain.string()},
      {dir_.string(), "not an executable file: " + dir_.string()},
  };
  for (const auto& c : cases) {
    StartResult r = SpawnProcesses().start(c.path, {"x"});
    EXPECT_FALSE(r) << c.path;
    EXPECT_EQ(r.pid, -1) << c.path;
    // Only the prefix is compared, so the message may carry more detail after it.
    EXPECT_EQ(r.error.substr(0, c.error.size()), c.error) << r.error;
  }
}

TEST(ProcessDouble, RecordsCallsAndRefusesRelativePathsLikeTheRealOne) {
  RecordingProcesses rec;
  setProcesses(&rec);
  // The double records both starts, the refused relative one as well, and returns false for it as
  // the real one does.
  EXPECT_TRUE(processes().start("/opt/tallyhorn/VNTRL021.EXE", {"AUTOPROCESS", "021", "KWX2"}));
  EXPECT_FALSE(processes().start("VNTRL021.EXE", {}));
  setProcesses(nullptr);
  ASSERT_EQ(rec.started.size(), 2u);
  EXPECT_EQ(rec.started[0].path, "/opt/tallyhorn/VNTRL021.EXE");
  EXPECT_EQ(rec.started[0].args, (std::vector<std::string>{"AUTOPROCESS", "021", "KWX2"}));
  EXPECT_NE(&processes(), &rec);
}

}  // namespace
