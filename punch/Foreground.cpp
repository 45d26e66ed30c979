// Keeping the terminal in front: in kiosk mode the punch screen takes the front back from whatever
// came up (the production program after a punch, a system dialog).
#include "punch/Employee.h"

bool TEmployee::ForceForegroundWindow(th::Form& wnd) {
  if (!THMain->FKioskMode) return false;
  if (wnd.windowState() == th::WindowState::Minimized) wnd.setWindowState(th::WindowState::Maximized);
  if (wnd.active()) return true;
  wnd.bringToFront();
  return wnd.active();
}
