/*
 * Holds what the supervisor views share with the punch screen. A view copies the punch screen's
 * window state, border, bounds and caption so that it lies exactly over it, and all views handle
 * help and cancel keys the same way. On leaving, a view hands the code back to the menu and the
 * punch screen before hiding itself. logAccess records the seconds since the last logged action
 * and restarts that count.
 */
#include "supervisor/ViewSupport.h"

#include <chrono>

#include "host/Host.h"
#include "platform/ui/Keys.h"
#include "supervisor/Menu.h"

namespace supervisor {

void coverPunchScreen(th::Form& view, const TEmployee& e) {
  view.setWindowState(e.windowState());
  view.setBorderStyle(e.borderStyle());
  view.setBounds(e.left(), e.top(), e.width(), e.height());
  view.setCaption(e.caption());
}

void showOverPunchScreen(th::Form& view, TEmployee& e) {
  restartInactivity(e);
  coverPunchScreen(view, e);
}

void showHelp(th::Panel& help, int areaWidth, int areaHeight) {
  help.setBounds((areaWidth - help.width()) / 2, (areaHeight - help.height()) / 2, help.width(), help.height());
  help.setVisible(true);
}

bool hideHelp(th::Panel& help) {
  if (!help.visible()) return false;
  help.setVisible(false);
  return true;
}

// Any key first closes an open help panel and does nothing more. Only while help is hidden do the
// help keys open it or a cancel key ask to go back.
ViewKey commonViewKey(uint16_t key, th::Panel& help, int areaWidth, int areaHeight) {
  if (hideHelp(help)) return ViewKey::HelpHidden;
  if (key == th::vk::Multiply || key == th::vk::Print || key == th::vk::Help) {
    showHelp(help, areaWidth, areaHeight);
    return ViewKey::HelpShown;
  }
  return isCancelKey(key) ? ViewKey::Back : ViewKey::Other;
}

void endView(th::Form& view, th::Form*& slot) {
  // The slot is cleared only while it still points at this view, so a newer form held in the slot
  // is kept.
  if (slot == &view) slot = nullptr;
  view.fireDestroy();
}

std::string openedCode(const TEmployee& e) {
  const Menu* menu = menuOf(e);
  const MenuCommand* cmd = menu ? menu->opened() : nullptr;
  return cmd ? cmd->code : std::string();
}

void menuTakesBack(TEmployee& e, const std::string& code) {
  if (Menu* menu = menuOf(e)) menu->wentBack(code);
  e.SupervisorViewReturned(code);
}

void returnToMenu(th::Form& view, TEmployee& e, const std::string& code) {
  menuTakesBack(e, code);
  e.show();
  e.bringToFront();
  view.hide();
}

void logAccess(TEmployee& e, const std::string& action) {
  const th::SystemTime now = th::clock().now();
  THMain->LogAccess(e.screenState.supervisorAccount, action,
                    std::chrono::duration_cast<std::chrono::seconds>(now - TransactionStart).count());
  TransactionStart = now;
}

void useDatabase(std::initializer_list<th::db::Query*> queries, const std::string& database) {
  // Each query is closed before its database name is changed.
  for (th::db::Query* q : queries) {
    q->close();
    q->setDatabaseName(database);
  }
}

}  // namespace supervisor
