// The dispatch of complete menu codes and the steps their commands share.
#include <chrono>

#include "platform/ui/Render.h"
#include "supervisor/Attendance.h"
#include "supervisor/EmpDetail.h"
#include "supervisor/Media.h"
#include "supervisor/Menu.h"
#include "supervisor/PathActivity.h"
#include "supervisor/SplitSummary.h"
#include "supervisor/ViewSupport.h"

namespace supervisor {

// The command rows in the order they are tried. readCode hands a complete code to the first row
// whose test takes it, so a narrow row must stay above a wider one: the refusals sit above the
// repaint rows, and "42" sits above every other "4x". Each row holds a name, its test, the opener
// run on the Menu, and optionally a box x and what the command reads. With Reads::Code the command
// runs at once; with ItemWithParameters the item must carry parameters.
const std::vector<MenuRow>& Menu::rows() {
  using C = CodeReading;
  using M = const MenuCommand;
  // Built on the first call and never changed afterwards, so readCode can return pointers into it.
  static const std::vector<MenuRow> rows = {
      {"Attendance",  // "11" to "16"
       [](C& c) {
         // Only "11" to "16" pass, so board stays 1 to 6 and openAttendance's index board - 1
         // stays inside its six entries. The item is the tier-2 one: "13" runs from item 130.
         if (c.n != 2 || c.first != '1' || c.code[1] < '1' || c.code[1] > '6') return false;
         c.args.board = c.code[1] - '0';
         return c.runsFrom(c.code + "0");
       },
       [](Menu& m, M& cmd) { m.openAttendance(cmd); }, 251},
      {"SplitSummary", [](C& c) { return c.first == '2' && c.n == 3 && c.runsFrom(c.three()); },
       [](Menu& m, M& cmd) { m.openSplitSummary(cmd); }, 276, Reads::ItemWithParameters},
      {"PathHistory",  // "3x" and a path
       [](C& c) {
         // A path code is "3x" and three path digits. "31045" reads path 45, keeps "045" for the
         // log and runs from item 310.
         if (c.first != '3' || c.n != 5) return false;
         c.args.pathDigits = c.code.substr(2, 3);
         c.args.path = std::stoi(c.args.pathDigits);
         return c.runsFrom(c.tier2());
       },
       [](Menu& m, M& cmd) { m.openHistory(cmd, History::Path); }},
      {"OwnHistory", [](C& c) { return c.is("41") && c.runsFrom(c.tier2()); },
       [](Menu& m, M& cmd) { m.openHistory(cmd, History::Own); }},
      {"RefuseWorker", [](C& c) { return c.first == '4' && c.n == 6 && !c.found.workerFound && c.backTo(2); },
       [](Menu& m, M& cmd) { m.refuse("Worker Not Found", cmd.code, cmd.back); }, 276, Reads::Code},
      // A "4x" item ending in ";D": a worker, then an activity.
      {"RepaintOnly", [](C& c) { return c.first == '4' && c.found.workerDetail && c.n >= 6 && c.n < 9; },
       [](Menu& m, M& cmd) { m.repaint(cmd); }, 276, Reads::Code},
      {"None", [](C& c) { return c.first == '4' && c.found.workerDetail && c.n > 9; },
       [](Menu& m, M& cmd) { m.repaint(cmd); }, 276, Reads::Code},
      {"RefuseActivity",
       [](C& c) { return c.first == '4' && c.found.workerDetail && c.n == 9 && !c.found.activityFound && c.backTo(6); },
       [](Menu& m, M& cmd) { m.refuse("Activity Not Found", cmd.code, cmd.back); }, 276, Reads::Code},
      {"WorkerDetail",
       [](C& c) {
         // A worker-detail code is "4x", four worker digits and three activity digits. "421234056"
         // reads worker 1234 and activity 56 and runs from item 420. Shorter worker-detail codes
         // and unknown numbers were already taken by the repaint and refusal rows above.
         if (c.first != '4' || !c.found.workerDetail || c.n != 9) return false;
         c.worker(2);
         c.activity(6);
         return c.runsFrom(c.tier2());
       },
       [](Menu& m, M& cmd) {
         TEmpDetail* view = empDetailForm();
         // Without the detail form, "Not Available" is shown and the code is left as typed.
         if (!view) return m.notAvailable(cmd);
         m.logAccess("Worker Detail: #" + cmd.args.workerDigits + " / " + cmd.args.activityDigits);
         m.DrawSuperElements();
         m.commandBox(cmd.command->boxX, "Processing");
         // The view plays the good tone as it fills; its return keys go back to the item.
         view->OpenFor(cmd.args.worker, cmd.args.activity, itemCode(cmd.item.lookup));
       }},
      {"WorkerHistory",  // "42" and a worker
       [](C& c) {
         // Tried before the next row, which would otherwise take every six-digit "4x" code; only
         // "42" opens a worker's history.
         if (c.first != '4' || c.n != 6 || c.code[1] != '2') return false;
         c.worker(2);
         return c.runsFrom(c.tier2());
       },
       [](Menu& m, M& cmd) { m.openHistory(cmd, History::Worker); }},
      {"DivisionHistory",  // another "4x" and a worker
       [](C& c) {
         // Reached only by six-digit "4x" codes other than "42" that were neither refused for an
         // unknown worker nor waiting for a worker detail's activity.
         if (c.first != '4' || c.n != 6) return false;
         c.worker(2);
         return c.runsFrom(c.tier2());
       },
       [](Menu& m, M& cmd) { m.openHistory(cmd, History::Division); }},
      {"DailySummary", [](C& c) { return c.first == '5' && c.n == 3 && c.runsFrom(c.three()); },
       [](Menu& m, M& cmd) { m.openDailySummary(cmd); }},
      // "6xx", an activity, a worker and a metric; "000" every activity, "0000" every worker.
      {"RefuseActivity",
       [](C& c) { return c.first == '6' && c.n == 6 && !c.found.activityFound && !c.endsWith("000") && c.backTo(3); },
       [](Menu& m, M& cmd) { m.refuse("Activity Not Found", cmd.code, cmd.back); }, 276, Reads::Code},
      {"RefuseWorker",
       [](C& c) { return c.first == '6' && c.n == 10 && !c.found.workerFound && !c.endsWith("0000") && c.backTo(6); },
       [](Menu& m, M& cmd) { m.refuse("Worker Not Found", cmd.code, cmd.back); }, 276, Reads::Code},
      {"RepaintOnly", [](C& c) { return c.first == '6' && c.n >= 3 && c.n <= 10; },
       [](Menu& m, M& cmd) { m.repaint(cmd); }, 276, Reads::Code},
      {"ActivityMap",
       [](C& c) {
         // The map code is "6xx", three activity digits, four worker digits and a metric digit.
         // "60105612343" reads activity 56, worker 1234 and metric 3, and runs from item 601.
         // "60100000001" reads activity 0 and worker 0, meaning every activity and every worker.
         // The rows above have already repainted every code of 3 to 10 digits.
         if (c.first != '6' || c.n < 11) return false;
         c.activity(3);
         c.worker(6);
         c.args.metric = c.code[10] - '0';
         return c.runsFrom(c.three());
       },
       [](Menu& m, M& cmd) { m.openActivityMap(cmd); }, 276, Reads::ItemWithParameters},
      {"TrainingMedia", [](C& c) { return c.first == '7' && c.n == 3 && c.runsFrom(c.three()); },
       [](Menu& m, M& cmd) { m.openTraining(cmd); }},
      {"TeamPunch", [](C& c) { return c.first == '8' && c.n == 3 && c.runsFrom(c.three()); },
       [](Menu& m, M& cmd) { m.startTeamPunch(cmd); }, 276, Reads::ItemWithParameters},
      {"SwitchStatusView",  // "91d0" and another view digit
       [](C& c) {
         // Returns true without runsFrom, so the reading's item stays -1; with Reads::Code, no
         // item is read for the switch.
         if (!c.startsWith("91") || c.n != 5 || c.code[4] < '1' || c.code[4] > '9') return false;
         c.args.view = c.code[4];
         return true;
       },
       [](Menu& m, M& cmd) { m.switchStatusView(cmd); }, 276, Reads::Code},
      {"StatusScreen",  // "91d"
       [](C& c) {
         // "913" opens view '3' from item 913. The view is kept as its character, not as a number.
         if (!c.startsWith("91") || c.n != 3) return false;
         c.args.view = c.code[2];
         return c.runsFrom(c.three());
       },
       [](Menu& m, M& cmd) { m.openStatusScreen(cmd); }},
      {"QuickRestart", [](C& c) { return c.is("921") && c.runsFrom(c.three()); },
       [](Menu& m, M& cmd) { m.quickRestart(cmd); }},
      {"SystemRestart", [](C& c) { return c.is("922") && c.runsFrom(c.three()); },
       [](Menu& m, M&) { m.powerCommand(true); }},
      {"Shutdown", [](C& c) { return c.is("923") && c.runsFrom(c.three()); },
       [](Menu& m, M&) { m.powerCommand(false); }},
      {"DebugPanel", [](C& c) { return c.is("961") && c.runsFrom(c.three()); },
       [](Menu& m, M& cmd) { m.switchDebugPanel(cmd); }},
      // No row took the code: it is repainted (refused when 12 digits or more).
      {"None", [](C&) { return true; }, [](Menu& m, M& cmd) { m.repaint(cmd); }, 276, Reads::Code}};
  return rows;
}

// Tries the rows in order on one reading. Each test writes the reading only after its checks pass,
// so a row that declines leaves it unchanged for the next row. The last row takes any code.
CodeRoute readCode(const std::string& code, const Lookups& found) {
  CodeReading reading(code, found);
  const std::vector<MenuRow>& rows = Menu::rows();
  for (const MenuRow& row : rows)
    if (row.takes(reading)) return {&row, reading};
  return {&rows.back(), reading};
}

void Menu::openAttendance(const MenuCommand& cmd) {
  // "11" to "16": the action text of the access row and the board's kind.
  struct Board {
    const char* action;
    int kind;
  };
  // Entries five and six open the same board kind and differ only in the logged action.
  static const Board boards[] = {{"Attendance Summary", akBoard},          {"Attendance Summary wth ID", akBoardWithId},
                                 {"Show Certifications", akCertifications}, {"Show Absentees", akAbsentees},
                                 {"Show Prior Four Weeks", akFourWeeks},    {"Show Prior Four Weeks (All)", akFourWeeks}};
  if (!attendanceForm()) return notAvailable(cmd);
  const Board& b = boards[cmd.args.board - 1];
  logAccess(b.action);
  DrawSuperElements();
  commandBox(cmd.command->boxX, "Processing");
  s_.PlayGoodTone();
  attendanceForm()->OpenFromMenu(b.kind);
}

void Menu::openDailySummary(const MenuCommand& cmd) {
  if (!attendanceForm()) return notAvailable(cmd);
  // An item whose response yields no phases is refused, and the code goes back one digit: "512"
  // becomes "51".
  if (dailySummaryPhases(cmd.item.response).empty())
    return refuse("Menu Item Has No Parameters", cmd.code, cmd.back);
  // Without ";" the item has no caption: all of it is the phase list.
  logAccess("Daily Summary: " + (cmd.item.text.parameter ? cmd.item.text.caption : std::string()));
  DrawSuperElements();
  commandBox(cmd.command->boxX, "Processing");
  s_.PlayGoodTone();
  attendanceForm()->OpenFromMenu(akDailySummary, cmd.item.response);
}

void Menu::openTraining(const MenuCommand& cmd) {
  if (!THMediaPlayer) return notAvailable(cmd);
  DrawSuperElements();
  // Drawn at x 276 whatever the row holds, since this row gives no box x.
  commandBox(276, "Playing");
  OpenTrainingMedia(cmd.code);  // its good tone once the item is found good
}

void Menu::openSplitSummary(const MenuCommand& cmd) {
  TSuperMenu* view = superMenuForm();
  if (!view) return notAvailable(cmd);
  DrawSuperElements();
  // Only the four rule kinds and the columns CODING1 to CODING200 exist: another item is refused
  // rather than summed under a new title with the old column.
  const std::optional<SplitChoice> split = parseSplit(cmd.item.response);
  if (!split) return refuse("Split Not Defined", cmd.code, cmd.back);
  // The box shows the split kind's own processing text, not a fixed word.
  commandBox(cmd.command->boxX, split->kind->processing);
  view->PrepareSplit(*split);
  // The title is read only after PrepareSplit has run on the parsed split.
  logAccess(view->FTitle);
  s_.PlayGoodTone();
  view->OpenFromMenu();
}

void Menu::openHistory(const MenuCommand& cmd, History history) {
  TPathActivity* view = pathActivityForm();
  if (!view) return notAvailable(cmd);
  // The greenhouse and the division come from the tier item's text: one that does not end in two
  // digits is refused rather than handed to the statement.
  const std::optional<HistoryOpening> opening =
      historyOpening(history, cmd.args, cmd.item, static_cast<int>(menuWorker()));
  if (!opening) return refuse("History Item Not Usable", cmd.code, cmd.back);
  logAccess(opening->action);
  DrawSuperElements();
  // The supervisor's own history draws its box at x 250, 10 below the rows, with its text 12 right
  // and 16 down. Every other history uses its row's x.
  if (history == History::Own) commandBox(250, "Processing", 10, 12, 16);
  else commandBox(cmd.command->boxX, "Processing");
  s_.PlayGoodTone();
  view->OpenFromMenu(*opening);
}

void Menu::notAvailable(const MenuCommand& cmd) {
  // Logs quietly, repaints and shows the box, but plays no tone and leaves the typed code
  // unchanged.
  THMain->LogEventQuiet("[SUP] Menu Command [" + cmd.code + "] " + cmd.command->name +
                        ": Not Available On This Terminal");
  DrawSuperElements();
  commandBox(cmd.command->boxX, "Not Available");
}

void Menu::logAccess(const std::string& action) { supervisor::logAccess(s_, action); }

namespace {
constexpr th::Argb kMoneyGreen = th::argb(192, 220, 192);
}  // namespace

// The box runs from x to 820 across and 50 down from rowsBottom_ + dy in the 1024 x 768 layout,
// scaled to the display. The text's y works out to rowsBottom_ + textDy, measured from the rows'
// bottom, because dy is taken back out. For the own-history call, the box top is rowsBottom_ + 10
// and the text sits at x 262, y rowsBottom_ + 16.
void Menu::commandBox(int x, const std::string& text, int dy, int textDx, int textDy) {
  th::Image& display = s_.BackImageDisplay;
  th::Bitmap32& bitmap = display.picture();
  const Scale sc = scale();
  const int y = rowsBottom_ + dy;
  // The fill covers whatever an earlier box left there before the new text is drawn.
  bitmap.fillRect(sc.rect(x, y, 820, y + 50), kMoneyGreen);
  th::Font font{.name = THMain->FClockFont, .size = itemFont(), .style = 0, .color = th::clWhite};
  th::textRect(bitmap, sc.inset(x, y, 820, y + 50), sc.x(x + textDx), sc.y(y - dy + textDy), text, font, th::clGreen);
  // Marks the display for repainting now that its picture has changed.
  display.invalidate();
}

}  // namespace supervisor
