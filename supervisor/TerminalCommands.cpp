// The menu's commands on the terminal itself: the status screen, the program and PC restarts, the
// shutdown, the debug panel switch and the team punch.
#include "host/Host.h"
#include "platform/sys/Power.h"
#include "platform/sys/Text.h"
#include "platform/ui/Application.h"
#include "supervisor/Menu.h"
#include "supervisor/TerminalStatus.h"

namespace supervisor {

namespace {
// The waits of the restarts: the command box stays up while the connection winds down and while the
// PC goes down; nothing is handled meanwhile.
constexpr int64_t kCloseWaitMs = 5000, kPowerWaitMs = 15000;
}  // namespace

void Menu::openStatusScreen(const MenuCommand& cmd) {
  logAccess("Viewing Tallyhorn Status");
  DrawSuperElements();
  commandBox(cmd.command->boxX, "Processing");
  s_.PlayGoodTone();
  StatusMap(s_).load();
  setCode(cmd.code + "0");
  DrawSuperElements();
}

void Menu::quickRestart(const MenuCommand& cmd) {
  logAccess("Quick Restart");
  DrawSuperElements();
  commandBox(cmd.command->boxX, "Restarting Tallyhorn");
  s_.PlayGoodTone();
  THMain->ClockDatabase.disconnect();
  th::app().sleep(kCloseWaitMs);
  // Starting the program again is left to what started it.
  endProgram(0);
}

void Menu::powerCommand(bool reboot) {
  logAccess(reboot ? "System Restart" : "System Shutdown");
  DrawSuperElements();
  commandBox(276, reboot ? "Restarting System" : "System Shutting Down");
  s_.PlayGoodTone();
  THMain->ClockDatabase.disconnect();
  th::app().sleep(kCloseWaitMs);
  const th::sys::StartResult started =
      th::sys::requestPower(reboot ? th::sys::PowerAction::Reboot : th::sys::PowerAction::Shutdown);
  if (!started) {
    // Back to the restart items, so that the complete code does not run again on the next key.
    THMain->LogEventQuiet(std::string("[SUP] ") + (reboot ? "System Restart" : "System Shutdown") +
                          " Not Started: " + started.error);
    s_.PlayBadTone();
    setCode("92");
    DrawSuperElements();
    return;
  }
  th::app().sleep(kPowerWaitMs);
}

void Menu::switchDebugPanel(const MenuCommand&) {
  s_.PlayGoodTone();
  const bool on = !s_.DEBUGPanel.visible();
  logAccess(on ? "Turning on DEBUG mode" : "Turning off DEBUG mode");
  s_.DEBUGPanel.setVisible(on);
  // The switch is offered again at once.
  setCode("96");
  DrawSuperElements();
}

void Menu::startTeamPunch(const MenuCommand& cmd) {
  TTHMain& host = *THMain;
  const std::string& caption = cmd.item.text.caption;
  // The team: at most five characters after the first ";".
  const std::string cut = th::text::trim((cmd.item.text.parameter.value_or("") + "     ").substr(0, 5));
  long long team = -1;
  if (!th::text::toWholeNumber(cut, team) || team < 0) {
    refuse("Team Item Has No Team Number", cmd.code, cmd.back);
    return;
  }
  s_.showStatusText("Team: " + caption);
  s_.FTeamPunchTeam = static_cast<int>(team);
  host.LogMainEvents("[TEAM PUNCH          ]  W#" + s_.entry.workerDigits + "/" + caption);
  s_.setMode(mode::Activity);
  s_.ClockMode.invalidate();
  host.LogEventQuiet("[SUP] >>> " + modeCaption(s_.mode()));
  s_.DrawActivityElements();
  s_.PlayGoodTone();
}

}  // namespace supervisor
