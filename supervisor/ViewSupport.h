#pragma once
// Steps the supervisor's views share with the punch screen.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>

#include "host/Host.h"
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

// A view's own handlers by their design names.
using ViewHandlers = std::initializer_list<std::pair<const char*, th::Handler>>;

// Whether the way back to idle hides the view (as a rule) or leaves it to go its own way.
enum class AtReset { Hidden, Stays };
// A view's making: the handlers every view has (FormCreate, FormShow, FormKeyDown) and its own bound
// to the design's events, then its row entered among the forms in front of the punch screen and the
// view in its slot there (host/Host.h).
template <class View>
void setUpView(View& v, th::Form*& slot, ViewHandlers own = {}, AtReset atReset = AtReset::Hidden) {
  v.on("FormCreate", th::NotifyHandler([&v] { v.FormCreate(); }));
  v.on("FormShow", th::NotifyHandler([&v] { v.FormShow(); }));
  v.on("FormKeyDown", th::KeyHandler([&v](uint16_t& k, th::ShiftState s) { v.FormKeyDown(k, s); }));
  for (const auto& [name, handler] : own) v.on(name, handler);
  v.bindEvents();
  enterFrontForm({&slot, v.name(), atReset == AtReset::Hidden, false});
  slot = &v;
}
// A view's end: its slot emptied while it still holds the view, then its FormDestroy.
void endView(th::Form& view, th::Form*& slot);
// The view of this kind in a slot of the front forms: nullptr for none, or for a stand-in.
template <class View>
View* viewIn(th::Form* slot) {
  return dynamic_cast<View*>(slot);
}

// The keys every view answers alike: a key while the help panel shows only hides it, the help keys
// show it, the cancel keys are the way back (which each view takes its own way). Other: the view's
// own key.
enum class ViewKey { HelpHidden, HelpShown, Back, Other };
ViewKey commonViewKey(uint16_t key, th::Panel& help, int areaWidth, int areaHeight);

// The view stands where the punch screen stands: its window state, border, bounds and caption.
void coverPunchScreen(th::Form& view, const TEmployee& e);
// A view's showing from the menu: the punch screen's inactivity timer starts again and the view
// covers the punch screen.
void showOverPunchScreen(th::Form& view, TEmployee& e);

// Shows a view's help panel centred on an area of that size (the view's own, as a rule).
void showHelp(th::Panel& help, int areaWidth, int areaHeight);
// A key that comes while the help panel shows only hides it: true when it did.
bool hideHelp(th::Panel& help);

// The code of the menu's command whose view is open, which its way back is read from; once the view
// has gone back, the code it gave the menu. Empty when the menu opened none since the punch screen
// was last cleared (the board of the idle screen).
std::string openedCode(const TEmployee& e);
// The menu takes `code` back from a view (SupervisorViewReturned) and keeps it.
void menuTakesBack(TEmployee& e, const std::string& code);

// Back to the supervisor menu: the menu takes `code` (the code one level above the view), the punch
// screen comes to the front and the view hides.
void returnToMenu(th::Form& view, TEmployee& e, const std::string& code);

// An access-log row of the supervisor (MenuUser) with the seconds since TransactionStart; then
// TransactionStart := now.
void logAccess(TEmployee& e, const std::string& action);

// Closes each query and points it at a database (a view's creation).
void useDatabase(std::initializer_list<th::db::Query*> queries, const std::string& database);

}  // namespace supervisor
