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

void Menu::run(const MenuCommand& cmd) {
  // One case per command; a view plugs in by replacing its notAvailable(cmd) with its opener.
  switch (cmd.command) {
    case Command::Attendance: return openAttendance(cmd);
    case Command::SplitSummary: return openSplitSummary(cmd);
    case Command::PathHistory: return openHistory(cmd);
    case Command::OwnHistory: return openHistory(cmd);
    case Command::WorkerHistory: return openHistory(cmd);
    case Command::DivisionHistory: return openHistory(cmd);
    case Command::WorkerDetail: return openWorkerDetail(cmd);
    case Command::DailySummary: return openDailySummary(cmd);
    case Command::ActivityMap: return openActivityMap(cmd);
    case Command::TrainingMedia: return openTraining(cmd);
    case Command::TeamPunch: return startTeamPunch(cmd);
    case Command::StatusScreen: return openStatusScreen(cmd);
    case Command::QuickRestart: return quickRestart(cmd);
    case Command::SystemRestart: return powerCommand(cmd);
    case Command::Shutdown: return powerCommand(cmd);
    case Command::DebugPanel: return switchDebugPanel(cmd);
    default: return;
  }
}

void Menu::openAttendance(const MenuCommand& cmd) {
  // "11" to "16": the action text of the access row and the board's kind.
  struct Board {
    const char* action;
    int kind;
  };
  static const Board boards[] = {{"Attendance Summary", akBoard},          {"Attendance Summary wth ID", akBoardWithId},
                                 {"Show Certifications", akCertifications}, {"Show Absentees", akAbsentees},
                                 {"Show Prior Four Weeks", akFourWeeks},    {"Show Prior Four Weeks (All)", akFourWeeks}};
  if (!attendanceForm()) return notAvailable(cmd);
  const Board& b = boards[cmd.args.board - 1];
  logAccess(b.action);
  DrawSuperElements();
  commandBox(commandBoxX(cmd.command), "Processing");
  s_.PlayGoodTone();
  attendanceForm()->OpenFromMenu(b.kind);
}

void Menu::openDailySummary(const MenuCommand& cmd) {
  if (!attendanceForm()) return notAvailable(cmd);
  if (dailySummaryPhases(cmd.item.response).empty())
    return refuse("Menu Item Has No Parameters", cmd.code, cmd.back);
  // Without ";" the item has no caption: all of it is the phase list.
  logAccess("Daily Summary: " + (cmd.item.text.parameter ? cmd.item.text.caption : std::string()));
  DrawSuperElements();
  commandBox(commandBoxX(cmd.command), "Processing");
  s_.PlayGoodTone();
  attendanceForm()->OpenFromMenu(akDailySummary, cmd.item.response);
}

void Menu::openTraining(const MenuCommand& cmd) {
  if (!THMediaPlayer) return notAvailable(cmd);
  DrawSuperElements();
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
  commandBox(commandBoxX(cmd.command), split->kind->processing);
  view->PrepareSplit(*split);
  logAccess(view->Title.caption());
  s_.PlayGoodTone();
  view->OpenFromMenu();
}

void Menu::openHistory(const MenuCommand& cmd) {
  TPathActivity* view = pathActivityForm();
  if (!view) return notAvailable(cmd);
  // The greenhouse and the division come from the tier item's text: one that does not end in two
  // digits is refused rather than handed to the statement.
  const std::optional<HistoryOpening> opening =
      historyOpening(cmd.command, cmd.args, cmd.item, static_cast<int>(menuWorker()));
  if (!opening) return refuse("History Item Not Usable", cmd.code, cmd.back);
  logAccess(opening->action);
  DrawSuperElements();
  if (cmd.command == Command::OwnHistory) commandBox(250, "Processing", 10, 12, 16);
  else commandBox(commandBoxX(cmd.command), "Processing");
  s_.PlayGoodTone();
  view->OpenFromMenu(*opening);
}

void Menu::openWorkerDetail(const MenuCommand& cmd) {
  TEmpDetail* view = empDetailForm();
  if (!view) return notAvailable(cmd);
  logAccess("Worker Detail: #" + cmd.args.workerDigits + " / " + cmd.args.activityDigits);
  DrawSuperElements();
  commandBox(commandBoxX(cmd.command), "Processing");
  // The view plays the good tone as it fills; its return keys go back to the item.
  view->OpenFor(cmd.args.worker, cmd.args.activity, itemCode(cmd.item.lookup));
}

void Menu::notAvailable(const MenuCommand& cmd) {
  THMain->LogEventQuiet("[SUP] Menu Command [" + cmd.code + "] " + commandName(cmd.command) +
                        ": Not Available On This Terminal");
  DrawSuperElements();
  commandBox(commandBoxX(cmd.command), "Not Available");
}

void Menu::logAccess(const std::string& action) { supervisor::logAccess(s_, action); }

namespace {
constexpr th::Argb kMoneyGreen = th::argb(192, 220, 192);
}  // namespace

void Menu::commandBox(int x, const std::string& text, int dy, int textDx, int textDy) {
  th::Image& display = s_.BackImageDisplay;
  th::Bitmap32& bitmap = display.picture();
  const Scale sc = scale();
  const int y = rowsBottom_ + dy;
  bitmap.fillRect(sc.rect(x, y, 820, y + 50), kMoneyGreen);
  th::Font font{.name = THMain->FClockFont, .size = itemFont(), .style = 0, .color = th::clWhite};
  th::textRect(bitmap, sc.inset(x, y, 820, y + 50), sc.x(x + textDx), sc.y(y - dy + textDy), text, font, th::clGreen);
  display.invalidate();
}

}  // namespace supervisor
