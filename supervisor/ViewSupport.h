#pragma once
// Steps the supervisor's views share with the punch screen.
#include "punch/Employee.h"

namespace supervisor {

// Starts the punch screen's inactivity timer again at its current interval (a key or a showing).
inline void restartInactivity(TEmployee& e) {
  e.TimerInactivity.setEnabled(false);
  e.TimerInactivity.setEnabled(true);
}

}  // namespace supervisor
