// The check-in and the seconds timer: the terminal reports to the database every few minutes and
// keeps its clock, bells, daily restart and reboot. Until they come, both only note that they ran.
#include "punch/Employee.h"

void TEmployee::TimerCheckinTimer() { THMain->LogEventDebug("[CHK] TimerCheckin Triggered"); }

void TEmployee::TimerSecondsTimer() {}
