// The program body: one copy per machine.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "db/demo/DemoSite.h"
#include "platform/sys/Clock.h"
#include "platform/sys/SingleInstance.h"

namespace {
// The lock is one per machine: each test takes one of its own, so the suite runs beside itself and
// beside a terminal on the machine.
void ownInstanceLock() {
  const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
  setenv("TALLYHORN_INSTANCE_LOCK", ("test-" + std::to_string(getpid()) + "-" + test->name()).c_str(), 1);
}

// Runs the program with its own settings and drive root; returns its exit status. What it says on
// standard error goes to *said when asked for.
int runProgram(const std::string& root, const std::vector<std::string>& params, std::string* said = nullptr) {
  int err[2];
  if (said && pipe(err) != 0) return -1;
  pid_t pid = fork();
  if (pid == 0) {
    if (said) dup2(err[1], 2);
    setenv("TALLYHORN_SETTINGS", (root + "/tallyhorn.json").c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    std::vector<char*> argv{const_cast<char*>(TALLYWORKS_PATH)};
    for (const auto& p : params) argv.push_back(const_cast<char*>(p.c_str()));
    argv.push_back(nullptr);
    execv(TALLYWORKS_PATH, argv.data());
    _exit(127);
  }
  if (said) {
    close(err[1]);
    char buf[512];
    for (ssize_t n; (n = read(err[0], buf, sizeof buf)) > 0;) said->append(buf, size_t(n));
    close(err[0]);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
}  // namespace

// The first copy runs as the service (its lock's folder from systemd), the second is started by hand
// (only the user's run-time folder): the second ends at once, whatever folders each was given.
TEST(Program, SecondCopyEndsSilentlyAndACopyAfterTheFirstRuns) {
  std::string root = std::filesystem::temp_directory_path() / ("th-program-" + std::to_string(getpid()));
  std::filesystem::create_directories(root + "/service-run");
  std::filesystem::create_directories(root + "/user-run");
  std::ofstream(root + "/tallyhorn.json") << "{\"root\": \"" << root << "\"}";
  ownInstanceLock();

  std::string why;
  setenv("RUNTIME_DIRECTORY", (root + "/service-run").c_str(), 1);
  ASSERT_EQ(th::lockInstance("KWX2Clock", why), th::InstanceLock::Taken);  // this process plays the service
  unsetenv("RUNTIME_DIRECTORY");
  setenv("XDG_RUNTIME_DIR", (root + "/user-run").c_str(), 1);
  EXPECT_EQ(runProgram(root, {"101"}), 0);
  EXPECT_FALSE(std::filesystem::exists(root + "/Tallyhorn")) << "the second copy wrote a log";

  th::releaseInstance();  // the first copy ends
  EXPECT_EQ(runProgram(root, {"101"}), 0);  // too few parameters: it runs, says so and ends
  EXPECT_TRUE(std::filesystem::exists(root + "/Tallyhorn/Logs"));
  std::filesystem::remove_all(root);
}

// A lock that cannot be taken is a fault, not another copy: it is said on standard error and in the
// log, and the status tells systemd the start failed.
TEST(Program, ALockThatCannotBeTakenEndsTheStartWithAReason) {
  std::string root = std::filesystem::temp_directory_path() / ("th-nolock-" + std::to_string(getpid()));
  std::filesystem::create_directories(root);
  std::ofstream(root + "/tallyhorn.json") << "{\"root\": \"" << root << "\"}";
  setenv("TALLYHORN_INSTANCE_LOCK", std::string(120, 'x').c_str(), 1);  // a name no socket takes
  int err[2];
  ASSERT_EQ(pipe(err), 0);
  pid_t pid = fork();
  if (pid == 0) {
    dup2(err[1], 2);
    setenv("TALLYHORN_SETTINGS", (root + "/tallyhorn.json").c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    execl(TALLYWORKS_PATH, TALLYWORKS_PATH, "101", "DEMO", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(err[1]);
  std::string said;
  char buf[512];
  for (ssize_t n; (n = read(err[0], buf, sizeof buf)) > 0;) said.append(buf, size_t(n));
  close(err[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_NE(WEXITSTATUS(status), 0);
  unsetenv("TALLYHORN_INSTANCE_LOCK");
  EXPECT_NE(said.find("cannot take the instance lock @Tallyhorn/KWX2Clock/xxx"), std::string::npos) << said;
  std::stringstream logs;
  for (const auto& f : std::filesystem::recursive_directory_iterator(root + "/Tallyhorn/Logs"))
    if (f.is_regular_file()) logs << std::ifstream(f.path()).rdbuf();
  EXPECT_NE(logs.str().find("START REFUSED: cannot take the instance lock"), std::string::npos) << logs.str();
  std::filesystem::remove_all(root);
}

namespace {
// The terminal's daily logs under the root, run together.
std::string dailyLogs(const std::string& root) {
  std::stringstream s;
  std::error_code ec;
  for (const auto& f : std::filesystem::recursive_directory_iterator(root + "/Tallyhorn/Logs", ec))
    if (f.path().filename() == "Tallyhorn-101.log") s << std::ifstream(f.path()).rdbuf();
  return s.str();
}
}  // namespace

// The demo terminal as systemd runs it: it says "ready" once the punch screen shows and "alive" from
// then on (the unit's watchdog); it ends on SIGTERM (as systemd stops it) in order: the log says why,
// and the process ends with status 0, not with a crash in its clean-up.
TEST(Program, AsAServiceTheDemoTerminalSaysReadyAndAliveAndEndsOnSigtermWithStatus0) {
  const std::string root = std::filesystem::temp_directory_path() / ("th-sigterm-" + std::to_string(getpid()));
  ownInstanceLock();
  std::filesystem::create_directories(root + "/run");
  demosite::makeDemoRoot(root, th::clock().now());
  // The service manager's notification socket, as systemd gives it.
  const std::string notify = root + "/run/notify";
  const int sock = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", notify.c_str());
  ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    setenv("TALLYHORN_SETTINGS", (root + "/tallyhorn.json").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (root + "/run").c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("NOTIFY_SOCKET", notify.c_str(), 1);
    setenv("WATCHDOG_USEC", "3000000", 1);
    if (chdir(root.c_str()) != 0) _exit(126);
    char* argv[] = {const_cast<char*>(TALLYWORKS_PATH), const_cast<char*>("101"), const_cast<char*>("DEMO"), nullptr};
    execv(TALLYWORKS_PATH, argv);
    _exit(127);
  }
  // The real program starts in real time: its log says when the punch screen takes over.
  int status = 0;
  bool up = false, ended = false;
  for (int i = 0; i < 1200 && !up && !ended; ++i) {
    ended = waitpid(pid, &status, WNOHANG) == pid;
    up = dailyLogs(root).find("[EMP] Preparing Tallyhorn") != std::string::npos;
    if (!up && !ended) usleep(100000);
  }
  // What the service manager heard, up to 30 s of the program's own pace.
  std::string heard;
  for (int i = 0; i < 300 && up && !ended && (heard.find("READY=1") == std::string::npos ||
                                              heard.find("WATCHDOG=1", heard.find("READY=1")) == std::string::npos);
       ++i) {
    pollfd p{sock, POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) continue;
    char msg[256];
    const ssize_t n = recv(sock, msg, sizeof msg, 0);
    if (n > 0) heard += std::string(msg, size_t(n)) + "\n";
  }
  close(sock);
  EXPECT_NE(heard.find("READY=1"), std::string::npos) << heard;
  EXPECT_NE(heard.find("WATCHDOG=1", heard.find("READY=1")), std::string::npos) << heard;
  if (!ended) {
    kill(pid, up ? SIGTERM : SIGKILL);
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
  }
  EXPECT_TRUE(up) << "the terminal did not come up";
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_NE(dailyLogs(root).find("Signal SIGTERM to Close Tallyhorn"), std::string::npos);
  std::filesystem::remove_all(root);
}

// A stop signal from the very first moment (systemd stopping a terminal it has just started) is the
// orderly stop it is at any other moment: the log says why and "Tallyhorn Stopped", nothing follows
// it, and the status is 0, never an end by the signal itself.
TEST(Program, ASigtermAtTheVeryStartIsAnOrderlyStop) {
  ownInstanceLock();
  for (const char* moment : {"Initializing Tallyhorn", "[EMP] Initializing Employee Screen"}) {
    SCOPED_TRACE(moment);
    const std::string root = std::filesystem::temp_directory_path() / ("th-early-" + std::to_string(getpid()));
    std::filesystem::create_directories(root + "/run");
    demosite::makeDemoRoot(root, th::clock().now());
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      setenv("TALLYHORN_SETTINGS", (root + "/tallyhorn.json").c_str(), 1);
      setenv("XDG_RUNTIME_DIR", (root + "/run").c_str(), 1);
      setenv("QT_QPA_PLATFORM", "offscreen", 1);
      if (chdir(root.c_str()) != 0) _exit(126);
      execl(TALLYWORKS_PATH, TALLYWORKS_PATH, "101", "DEMO", static_cast<char*>(nullptr));
      _exit(127);
    }
    int status = 0;
    bool ended = false;
    for (int i = 0; i < 30000 && !ended && dailyLogs(root).find(moment) == std::string::npos; ++i) {
      ended = waitpid(pid, &status, WNOHANG) == pid;
      if (!ended) usleep(1000);
    }
    ASSERT_FALSE(ended) << "the program ended by itself";
    kill(pid, SIGTERM);
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    const std::string log = dailyLogs(root);
    EXPECT_NE(log.find("Signal SIGTERM to Close Tallyhorn"), std::string::npos);
    const size_t stopped = log.find("Tallyhorn Stopped");
    ASSERT_NE(stopped, std::string::npos);
    // What follows the line: blank lines only (a line's text comes after the time and two blanks).
    std::istringstream after(log.substr(log.find('\n', stopped) + 1));
    for (std::string line; std::getline(after, line);) {
      const size_t text = line.find("  ", line.find(']') + 3);
      EXPECT_TRUE(text == std::string::npos || line.find_first_not_of(' ', text) == std::string::npos) << line;
    }
    std::filesystem::remove_all(root);
  }
}

// What the operator wrote that the terminal does not read starts the terminal all the same, but each
// key is named on standard error and in the daily log: an unknown or misspelt key (with the key it
// most likely meant) and a key of an earlier version with the key that holds it now.
TEST(Program, SettingsKeysTheTerminalDoesNotReadAreNamedAtTheStart) {
  const std::string root = std::filesystem::temp_directory_path() / ("th-keys-" + std::to_string(getpid()));
  std::filesystem::create_directories(root);
  std::ofstream(root + "/tallyhorn.json") << R"({"root": ")" << root << R"(",
    "serialport": {"COM3": "/dev/ttyUSB0"},
    "crashReports": {"sender": "kiosk@plant.example", "mail": {"server": "smtp.plant.example", "port": 587}},
    "databases": {"DEMO": {"driver": "sqlite", "pth": "x.db"}},
    "credentials": [{"key": "*", "user": "u", "password": "p", "pasword": "q"}],
    "mail": {"server": "smtp.plant.example", "serverPort": 587},
    "fingerprint": {"reader": "simulated", "pipe": "/tmp/fp"}
  })";
  ownInstanceLock();
  std::string said;
  EXPECT_EQ(runProgram(root, {"101"}, &said), 0);
  const std::string logs = dailyLogs(root);
  for (const char* named : {
           R"(setting "serialport" is not one the terminal knows; it is not read ("serialPorts"?))",
           R"(setting "crashReports.mail.server" has moved to "mail.server"; it is not read)",
           R"(setting "crashReports.mail.port" has moved to "mail.serverPort"; it is not read)",
           R"(setting "databases.DEMO.pth" is not one the terminal knows; it is not read ("databases.DEMO.path"?))",
           R"(setting "credentials[0].pasword" is not one the terminal knows; it is not read ("credentials[0].password"?))"}) {
    EXPECT_NE(said.find(std::string("tallyhorn: ") + named), std::string::npos) << said;
    EXPECT_NE(logs.find(std::string("Site Settings: ") + named), std::string::npos) << logs;
  }
  for (const char* known : {"\"mail.server", "\"mail.serverPort", "\"fingerprint", "\"crashReports.sender", "\"root"})
    EXPECT_EQ(said.find(std::string("setting ") + known), std::string::npos) << said;
  std::filesystem::remove_all(root);
}

// A copy once started by hand as root leaves its state to the service's user: the folders and files
// it cannot write are named at the start, on standard error (the log may be among them) and in the log.
TEST(Program, StateTheTerminalCannotWriteIsNamedAtTheStart) {
  // The terminal runs as another user than the one who left the state: as root, the test's copy runs
  // as nobody and root owns the state (in the shared /tmp, which nobody reaches whatever TMPDIR is);
  // otherwise the state is made read-only.
  const bool asRoot = geteuid() == 0;
  std::string root = std::filesystem::temp_directory_path() / ("th-state-" + std::to_string(getpid()));
  if (asRoot) {
    std::string made = "/tmp/th-state-XXXXXX";
    ASSERT_NE(mkdtemp(made.data()), nullptr);
    root = made;
  }
  std::filesystem::create_directories(root + "/Tallyhorn/Journal");
  std::filesystem::create_directories(root + "/Tallyhorn/Mail");
  std::ofstream(root + "/Tallyhorn/Journal/Punches-DEMO.jsonl") << "";
  mkfifo((root + "/fingerprint").c_str(), 0644);
  std::ofstream(root + "/tallyhorn.json")
      << R"({"root": ")" << root << R"(", "fingerprint": {"reader": "simulated", "pipe": ")" << root << R"(/fingerprint"}})";
  chmod((root + "/tallyhorn.json").c_str(), 0644);
  if (asRoot) {
    chmod(root.c_str(), 0755);
    ASSERT_EQ(chown(root.c_str(), 65534, 65534), 0);
    ASSERT_EQ(chown((root + "/Tallyhorn").c_str(), 65534, 65534), 0);
    ASSERT_EQ(chown((root + "/Tallyhorn/Mail").c_str(), 65534, 65534), 0);
  } else {
    chmod((root + "/Tallyhorn/Journal").c_str(), 0555);
    chmod((root + "/Tallyhorn/Journal/Punches-DEMO.jsonl").c_str(), 0444);
    chmod((root + "/fingerprint").c_str(), 0444);
  }
  ownInstanceLock();
  std::string said;
  int err[2];
  ASSERT_EQ(pipe(err), 0);
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(err[1], 2);
    if (asRoot && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(126);
    setenv("TALLYHORN_SETTINGS", (root + "/tallyhorn.json").c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    execl(TALLYWORKS_PATH, TALLYWORKS_PATH, "101", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(err[1]);
  char buf[512];
  for (ssize_t n; (n = read(err[0], buf, sizeof buf)) > 0;) said.append(buf, size_t(n));
  close(err[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status)) << said;
  EXPECT_EQ(WEXITSTATUS(status), 0) << said;
  const std::string logs = dailyLogs(root);
  for (const std::string& path : {root + "/Tallyhorn/Journal", root + "/Tallyhorn/Journal/Punches-DEMO.jsonl",
                                  root + "/fingerprint"}) {
    const std::string named = path + " cannot be written (owned by ";
    EXPECT_NE(said.find("tallyhorn: " + named), std::string::npos) << said;
    EXPECT_NE(logs.find("State Not Writable: " + named), std::string::npos) << logs;
  }
  EXPECT_EQ(said.find(root + "/Tallyhorn/Mail"), std::string::npos) << said;
  std::filesystem::remove_all(root);
}
