#pragma once
// The supervisor menu, painted on the punch screen while its mode is "MODE: Supervisor": the typed
// code (MenuChoice shows it), the digits valid next shown in MenuValid, the rights-filtered items of KWX2.LUTS group
// 101, the parameter prompts (path, worker, activity, metric), and the dispatch of complete codes to
// the views and commands.
//
//   supervisor::Menu& menu = supervisor::attachMenu(*punchScreen());  // once, after the screen exists
//
// A view plugs in with one row in Menu::rows() (MenuCommands.cpp): the codes its command takes, its
// name, where its command box starts and its opener; the opener does its own shared steps
// (logAccess, DrawSuperElements, commandBox, good tone) in the order its screen asks, then shows its
// form.
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "punch/Employee.h"
#include "supervisor/MenuModel.h"

namespace supervisor {

class Menu;
struct MenuCommand;

// What a command reads before it runs: its own menu item read afresh (one that must carry parameters
// after ";" is refused without them), or nothing but the code.
enum class Reads { Item, ItemWithParameters, Code };

// One command of the menu, written once. The rows are read in order and the first whose test takes
// the code runs (a row's test reads what it needs from the code: CodeReading).
struct MenuRow {
  const char* name;  // as the log names it
  bool (*takes)(CodeReading& code);
  void (*open)(Menu& menu, const MenuCommand& cmd);
  int boxX = 276;  // where its command box starts (reference x)
  Reads reads = Reads::Item;
};

// A complete code handed to its command: what the menu has read and checked before the call.
struct MenuCommand {
  const MenuRow* command = nullptr;
  std::string code{};  // the code typed (MenuChoice shows it), as it stays while the view is open
  std::string back{};  // the code a refusal leaves
  MenuItem item{};     // the command's row of SDQuery28; has a parameter when the command needs one
  CodeArguments args{};
};

class Menu {
 public:
  explicit Menu(TEmployee& screen);
  ~Menu();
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

  // A command whose view this terminal does not have yet: logged, its box shown.
  void notAvailable(const MenuCommand& cmd);
  // Logged and the bad tone; the code then is `keep`.
  void refuse(const std::string& why, const std::string& code, const std::string& keep);

  // The terminal status screen's painter (for a "91" code of four digits), when linked.
  std::function<void()> paintStatusScreen;

  // The menu's commands, in the order they are tried; the last takes every code.
  static const std::vector<MenuRow>& rows();

  // The command the menu ran last, which the view it opened goes back by; once the view has gone
  // back, the code it gave the menu (no row). None since the punch screen's fields were cleared.
  const MenuCommand* opened() const { return opened_ ? &*opened_ : nullptr; }
  // The menu keeps the command as it runs it (a test that opens a view by hand keeps its own).
  void keep(MenuCommand cmd) { opened_ = std::move(cmd); }
  void wentBack(const std::string& code) { opened_ = MenuCommand{.code = code}; }
  void forget() {
    opened_.reset();
    setCode("");
  }

  // The code typed, which MenuChoice shows; it stays while the view it opened stands.
  const std::string& code() const { return code_; }
  void setCode(const std::string& code);

 private:
  // The steps of keyDown.
  bool keyBeforeCode(uint16_t key, th::ShiftState shift, const std::string& code);
  void runFromItem(MenuCommand cmd, int64_t lookup);
  void run(const MenuCommand& cmd);
  // The answers from the code alone: a code not complete (or too long), another status view.
  void repaint(const MenuCommand& cmd);
  void switchStatusView(const MenuCommand& cmd);
  void openAttendance(const MenuCommand& cmd);
  void openDailySummary(const MenuCommand& cmd);
  void openTraining(const MenuCommand& cmd);
  // The commands on the terminal itself (TerminalCommands.cpp).
  void openStatusScreen(const MenuCommand& cmd);
  void quickRestart(const MenuCommand& cmd);
  void powerCommand(bool reboot);  // PC restart or shutdown
  void switchDebugPanel(const MenuCommand& cmd);
  void startTeamPunch(const MenuCommand& cmd);
  void openActivityMap(const MenuCommand& cmd);  // Map.cpp
  // The phase summary ("2xx") and the path and worker histories ("3x", "4x").
  void openSplitSummary(const MenuCommand& cmd);
  void openHistory(const MenuCommand& cmd, History history);
  bool codeOpensWorkerDetail(const std::string& code);
  void validate(const std::string& code, bool workerDetail);
  void showHelp();
  void paintMenu(const std::string& code);

  TEmployee& s_;
  // The digits a key may add, as the model gave them at the last paint of the menu; the status views
  // take those the "91" list offered.
  std::string offered_, statusViews_;
  int rowsBottom_ = 0;
  std::optional<MenuCommand> opened_;
  std::set<std::string> refusedRows_;  // the item rows left out, each said once
  std::string code_;
  th::db::Query& MenuItems;
  th::db::Query& WorkerLookup;
  th::db::Query& ActivityLookup;
};

// Line indexes of the menu's queries.
constexpr int MenuItems_Worker = 10;
constexpr int WorkerLookup_Worker = 3;
constexpr int ActivityLookup_Activity = 3;

// The first row that takes the code, and what it read from it.
struct CodeRoute {
  const MenuRow* row;
  CodeReading reading;
};
CodeRoute readCode(const std::string& code, const Lookups& found);

// Hangs the menu on the punch screen (its keys in mode Supervisor and DrawSuperElements); the
// screen keeps it as long as it lives.
Menu& attachMenu(TEmployee& screen);
// The menu last hung on the punch screen, or nullptr.
Menu* menuOf(const TEmployee& screen);

}  // namespace supervisor
