#pragma once
// Steps the supervisor's views share with the punch screen.
#include <cstdint>
#include <initializer_list>
#include <string>

#include "platform/db/Query.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Form.h"
#include "punch/Employee.h"

namespace supervisor {

// Starts the punch screen's inactivity timer again at its current interval (a key or a showing).
inline void restartInactivity(TEmployee& e) {
  e.TimerInactivity.setEnabled(false);
  e.TimerInactivity.setEnabled(true);
}

// Registers the handlers every view has by their design names: FormCreate, FormShow, FormKeyDown.
template <class View>
void onViewEvents(View& v) {
  v.on("FormCreate", th::NotifyHandler([&v] { v.FormCreate(); }));
  v.on("FormShow", th::NotifyHandler([&v] { v.FormShow(); }));
  v.on("FormKeyDown", th::KeyHandler([&v](uint16_t& k, th::ShiftState s) { v.FormKeyDown(k, s); }));
}

// The view stands where the punch screen stands: its window state, border, bounds and caption.
void coverPunchScreen(th::Form& view, const TEmployee& e);

// Shows a view's help panel centred on an area of that size (the view's own, as a rule).
void showHelp(th::Panel& help, int areaWidth, int areaHeight);
// A key that comes while the help panel shows only hides it: true when it did.
bool hideHelp(th::Panel& help);

// Back to the supervisor menu: the menu takes `code` (the code one level above the view), the punch
// screen comes to the front and the view hides.
void returnToMenu(th::Form& view, TEmployee& e, const std::string& code);

// An access-log row of the supervisor (MenuUser) with the seconds since TransactionStart; then
// TransactionStart := now.
void logAccess(TEmployee& e, const std::string& action);

// Closes each query and points it at a database (a view's creation).
void useDatabase(std::initializer_list<th::db::Query*> queries, const std::string& database);

}  // namespace supervisor
