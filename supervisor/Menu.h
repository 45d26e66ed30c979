#pragma once
// The supervisor menu, painted on the punch screen while its mode is "MODE: Supervisor": the typed
// code in MenuChoice, the digits valid next shown in MenuValid, the rights-filtered items of KWX2.LUTS group
// 101, the parameter prompts (path, worker, activity, metric), and the dispatch of complete codes to
// the views and commands.
//
//   supervisor::Menu& menu = supervisor::attachMenu(*punchScreen());  // once, after the screen exists
//
// A view plugs in with one line in Menu::run (MenuCommands.cpp): its case calls the view's opener with
// the menu and the command; the opener does its own shared steps (logAccess, DrawSuperElements,
// commandBox, good tone) in the order its screen asks, then shows its form.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "punch/Employee.h"
#include "supervisor/MenuModel.h"

namespace supervisor {

// A complete code handed to its command: what the menu has read and checked before the call.
struct MenuCommand {
  Command command = Command::None;
  std::string code;  // the trimmed MenuChoice, as it stays while the view is open
  std::string back;  // the code a refusal leaves
  MenuItem item;     // the command's row of SDQuery28; has a parameter when the command needs one
  CodeArguments args;
};

class Menu {
 public:
  explicit Menu(TEmployee& screen);
  TEmployee& screen() const { return s_; }

  // Every key in mode Supervisor.
  void keyDown(uint16_t& key, th::ShiftState shift);
  // Paints the menu (or the terminal status screen) from the code; sets MenuValid and rowsBottom().
  void DrawSuperElements();
  // The reference y below the last row the menu painted: the command box stands there.
  int rowsBottom() const { return rowsBottom_; }
  // Places label slot `number` (reference units; alignment 1 centred, 2 left, 3 right) and parks its
  // text label.
  void DrawSuperLabel(int number, const std::string& caption, int left, int top, int width, int height,
                      int fontSize, int alignment);

  // --- steps the commands share
  // An access-log row of the supervisor with the seconds since TransactionStart; then TransactionStart := now.
  void logAccess(const std::string& action);
  // The command box below the menu rows (from reference x to 820, 50 high, `dy` below the rows) with
  // its text at (x + textDx, rows + textDy).
  void commandBox(int x, const std::string& text, int dy = 0, int textDx = 11, int textDy = 5);
  // The worker the menu is open for: the logged-in worker's number.
  int64_t menuWorker();
  // The menu items the supervisor may see, read through the query runner.
  std::vector<MenuItem> readItems();
  std::optional<MenuItem> findItem(int64_t lookup);
  // The reference layout on the display's bitmap, and the item font at its height.
  Scale scale() const;
  int itemFont() const;

  // The terminal status screen's painter (for a "91" code of four digits), when linked.
  std::function<void()> paintStatusScreen;

 private:
  // The dispatch of a complete, checked code: one case per command, each one call.
  void run(const MenuCommand& cmd);
  // The steps of keyDown.
  bool keyBeforeCode(uint16_t key, th::ShiftState shift, const std::string& code);
  bool answeredWithoutItem(const MenuCommand& cmd);
  void runFromItem(MenuCommand cmd, int64_t lookup);
  void openAttendance(const MenuCommand& cmd);
  void openDailySummary(const MenuCommand& cmd);
  void openTraining(const MenuCommand& cmd);
  // The commands on the terminal itself (TerminalCommands.cpp).
  void openStatusScreen(const MenuCommand& cmd);
  void quickRestart(const MenuCommand& cmd);
  void powerCommand(const MenuCommand& cmd);  // PC restart or shutdown
  void switchDebugPanel(const MenuCommand& cmd);
  void startTeamPunch(const MenuCommand& cmd);
  void openActivityMap(const MenuCommand& cmd);  // Map.cpp
  // The phase summary ("2xx") and the path and worker histories ("3x", "4x").
  void openSplitSummary(const MenuCommand& cmd);
  void openHistory(const MenuCommand& cmd);
  void openWorkerDetail(const MenuCommand& cmd);
  // A command whose view this terminal does not have yet: logged, its box shown.
  void notAvailable(const MenuCommand& cmd);
  bool codeOpensWorkerDetail(const std::string& code);
  void validate(const std::string& code, bool workerDetail);
  void refuse(const std::string& why, const std::string& code, const std::string& keep);
  void showHelp();
  void paintMenu(const std::string& code);

  TEmployee& s_;
  // The digits a key may add, as the model gave them at the last paint of the menu; the status views
  // take those the "91" list offered.
  std::string offered_, statusViews_;
  int rowsBottom_ = 0;
  th::db::Query& MenuItems;
  th::db::Query& WorkerLookup;
  th::db::Query& ActivityLookup;
};

// Line indexes of the menu's queries.
constexpr int MenuItems_Worker = 10;
constexpr int WorkerLookup_Worker = 3;
constexpr int ActivityLookup_Activity = 3;

// Hangs the menu on the punch screen (its keys in mode Supervisor and DrawSuperElements); the
// screen keeps it as long as it lives.
Menu& attachMenu(TEmployee& screen);

}  // namespace supervisor
