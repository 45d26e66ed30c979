#include "supervisor/ViewSupport.h"

namespace supervisor {

void showHelp(th::Panel& help, int areaWidth, int areaHeight) {
  help.setBounds((areaWidth - help.width()) / 2, (areaHeight - help.height()) / 2, help.width(), help.height());
  help.setVisible(true);
}

bool hideHelp(th::Panel& help) {
  if (!help.visible()) return false;
  help.setVisible(false);
  return true;
}

void returnToMenu(th::Form& view, TEmployee& e, const std::string& code) {
  e.SupervisorViewReturned(code);
  e.show();
  e.bringToFront();
  view.hide();
}

void useDatabase(std::initializer_list<th::db::Query*> queries, const std::string& database) {
  for (th::db::Query* q : queries) {
    q->close();
    q->setDatabaseName(database);
  }
}

}  // namespace supervisor
