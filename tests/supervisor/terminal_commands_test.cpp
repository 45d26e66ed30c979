// The menu's commands on the terminal itself, typed by the demo supervisor: the debug switch, the
// team punch, the program's quick restart and the PC's restart and shutdown through the configured
// power command.
#include <algorithm>

#include "platform/sys/Process.h"
#include "platform/ui/Application.h"
#include "tests/supervisor/SupervisorTerminal.h"

namespace th::test {
namespace {

// Counts the MODLOG rows whose ACTION equals the given text. The text goes into the statement
// between single quotes exactly as passed, and the function returns the single cell of the one
// count row, parsed with std::stoi.
int accessRows(SupervisorTerminal& t, const std::string& action) {
  return std::stoi(t.rows("SELECT COUNT(*) FROM VANTRELL.MODLOG WHERE ACTION = '" + action + "'")[0][0]);
}

TEST(TerminalCommands, TheDebugSwitchTurnsThePanelOnAndOffAndStaysOffered) {
  SupervisorTerminal t;
  t.login();
  ASSERT_FALSE(t.e().DEBUGPanel.visible());
  // The tones played during login are counted first, so the comparison at the end sees only the
  // two tones of the two switches.
  const size_t tones = t.played().size();
  t.keys("961");
  EXPECT_TRUE(t.e().DEBUGPanel.visible());
  // After "961" the menu stays at "96" and accepts only "1". That is why the next "1" turns the
  // panel off again instead of starting a new command.
  EXPECT_EQ(t.code(), "96");
  EXPECT_EQ(t.valid(), "1");
  t.keys("1");
  EXPECT_FALSE(t.e().DEBUGPanel.visible());
  // Each switch writes its own MODLOG row, so one "on" row and one "off" row are expected.
  EXPECT_EQ(accessRows(t, "Turning on DEBUG mode"), 1);
  EXPECT_EQ(accessRows(t, "Turning off DEBUG mode"), 1);
  const std::vector<std::string> played = t.played();
  EXPECT_EQ(std::vector<std::string>(played.begin() + tones, played.end()),
            (std::vector<std::string>{"GoodTone.wav", "GoodTone.wav"}));
}

TEST(TerminalCommands, ATeamPunchGoesOnAsTheSupervisorsActivityPunchForTheTeam) {
  struct Case {
    const char* response;
    // A team of -1 marks a response the terminal must refuse.
    int team;  // -1: refused
  } cases[] = {
      {"A;7", 7},
      {"Harvest A;1234567", 12345},  // five characters of the number are read
      {"Crop Care; 3", 3},
      {"Crop Care;x", -1},
      {"Crop Care;-2", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.response);
    SupervisorTerminal t;
    // The lookup row GROUPTYPE 101, LOOKUP 811 holds the menu item's response: the caption before
    // ';' and the team number after it.
    t.sql(std::string("UPDATE KWX2.LUTS SET RESPONSE = '") + c.response + "' WHERE GROUPTYPE = 101 AND LOOKUP = 811");
    t.login();
    t.keys("811");
    // The caption is the text before the first ';'. For example, "Harvest A;1234567" gives
    // "Harvest A", so the status reads "Team: Harvest A".
    const std::string caption = std::string(c.response).substr(0, std::string(c.response).find(';'));
    // A refused number leaves the terminal in supervisor mode at "81" with one bad tone. No team
    // is stored, and a log line names the item.
    if (c.team < 0) {
      EXPECT_EQ(t.e().mode(), mode::Supervisor);
      EXPECT_EQ(t.code(), "81");
      EXPECT_EQ(t.badTones(), 1);
      EXPECT_EQ(t.e().FTeamPunchTeam, -1);
      EXPECT_TRUE(t.logHas("[SUP] Team Item Has No Team Number: [811]"));
      continue;
    }
    // An accepted number switches to activity mode. "Harvest A;1234567" gives 12345 because only
    // five characters are read, and "Crop Care; 3" gives 3.
    EXPECT_EQ(t.e().mode(), mode::Activity);
    EXPECT_EQ(t.e().FTeamPunchTeam, c.team);
    EXPECT_EQ(t.e().txtStatus.caption(), "Team: " + caption);
    const std::vector<std::string> main = t.mainLog();
    EXPECT_TRUE(std::any_of(main.begin(), main.end(), [&](const std::string& l) {
      return l.find("[TEAM PUNCH          ]  W#1100/" + caption) != std::string::npos;
    }));
    EXPECT_EQ(t.badTones(), 0);
    // A team punch goes to the main log only, never to MODLOG.
    EXPECT_EQ(accessRows(t, "Team Punch"), 0);
  }
}

// Records the power command and whether the terminal's connection was still open when it came.
struct PowerSpy : th::sys::RecordingProcesses {
  // Starts true, so only a start() call made while the clock database is closed can make it false.
  bool connectedAtStart = true;
  // Takes the connection state before handing on to RecordingProcesses, which keeps the path and
  // arguments in started.
  th::sys::StartResult start(const std::string& path, const std::vector<std::string>& args) override {
    connectedAtStart = THMain->ClockDatabase.connected();
    return RecordingProcesses::start(path, args);
  }
};

class PowerTerminal : public SupervisorTerminal {
 public:
  PowerTerminal() {
    // The spy is a member, so it is built before this body runs. Each setting lists the program
    // path first and then its arguments.
    th::sys::setProcesses(&spy);
    mergeSettings({{"power",
                    {{"reboot", {"/usr/bin/systemctl", "reboot", "--force"}},
                     {"shutdown", {"/usr/bin/systemctl", "poweroff"}}}}});
  }
  // Resets the runner in the destructor body, which runs before the spy member is destroyed, so
  // the global never points at a dead spy.
  ~PowerTerminal() override { th::sys::setProcesses(nullptr); }
  PowerSpy spy;
};

TEST(TerminalCommands, RestartAndShutdownRunThePowerCommandOnceTheDatabaseIsClosed) {
  struct Case {
    const char* keys;
    const char* action;
    std::vector<std::string> args;
  } cases[] = {
      {"922", "System Restart", {"reboot", "--force"}},
      {"923", "System Shutdown", {"poweroff"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    PowerTerminal t;
    t.login();
    // Read from the terminal's own clock so the wait after the command can be measured.
    const int64_t before = t.clock().monotonicMs();
    t.keys(c.keys);
    ASSERT_EQ(t.spy.started.size(), 1u);
    EXPECT_EQ(t.spy.started[0].path, "/usr/bin/systemctl");
    // The arguments are the configured list without its first element, the path. For example, the
    // reboot entry gives {"reboot", "--force"}.
    EXPECT_EQ(t.spy.started[0].args, c.args);
    // The database must already be closed when the power command runs.
    EXPECT_FALSE(t.spy.connectedAtStart);
    EXPECT_EQ(accessRows(t, c.action), 1);
    EXPECT_EQ(t.code(), c.keys);  // the terminal waits for the PC to go down
    // The terminal's clock moves on by at least 20000 ms while the terminal waits.
    EXPECT_GE(t.clock().monotonicMs() - before, 20000);
    EXPECT_EQ(t.badTones(), 0);
  }
}

TEST(TerminalCommands, APowerCommandThatDoesNotStartIsLoggedAndTheMenuGoesBack) {
  PowerTerminal t;
  // Merging null over "power" removes both commands, so no process is started.
  t.mergeSettings({{"power", nullptr}});
  t.login();
  t.keys("923");
  EXPECT_TRUE(t.spy.started.empty());
  EXPECT_TRUE(t.logHas("[SUP] System Shutdown Not Started: no shutdown command in the site settings"));
  EXPECT_EQ(t.badTones(), 1);
  // The menu falls back to "92", so the next digit is added there.
  EXPECT_EQ(t.code(), "92");
  t.keys("1");  // the next key does not repeat the command; the database opens again on demand
  EXPECT_EQ(t.code(), "921");
}

// A quick restart ends the application and leaves the clock database disconnected. The log line
// carries the user and the action between slashes.
TEST(TerminalCommands, AQuickRestartClosesTheDatabaseAndEndsTheProgram) {
  SupervisorTerminal t;
  t.login();
  t.keys("921");
  EXPECT_TRUE(th::app().terminated());
  EXPECT_FALSE(THMain->ClockDatabase.connected());
  EXPECT_TRUE(t.logHas("[LOG] MGARCIA/Quick Restart/"));
}

}  // namespace
}  // namespace th::test
