#pragma once
// The attendance fixture: the punch-screen fixture with the real TAttendance in its place of the
// start order, the punch screen idle, the terminal's attendance option set to browse all screens.
#include <string>

#include "supervisor/Attendance.h"
#include "supervisor/Menu.h"
#include "tests/punch/PunchTerminal.h"

namespace th::test {

class AttendanceTerminal : public PunchTerminal {
 public:
  explicit AttendanceTerminal(int attendanceMode = 2, const std::string& startAt = "")
      : PunchTerminal({"101", "DEMO", "DESKTOP"}, nullptr, startAt) {
    board_ = new TAttendance();
    adopt(board_);
    supervisor::attachMenu(e());
    start();
    host().FAttendanceMode = attendanceMode;  // after the launch's check-in, which reads the site's option
  }
  TAttendance& a() { return *board_; }
  // The "/" key of the idle screen, then the load once its timer has run.
  void openAnonymous() {
    typeKey(th::vk::Divide);
    pass(300);
  }
  // What a supervisor menu command does once it has written its access row: the view opens.
  void openFromMenu(const std::string& code, int kind, const std::string& itemResponse = "") {
    e().setMenuCode(code);
    supervisor::menuOf(e())->keep({.code = code});
    e().setMode(mode::Supervisor);
    a().OpenFromMenu(kind, itemResponse);
    pass(300);
  }
  // Visible board rows, top to bottom and left to right: name | activity | path | time.
  std::vector<std::string> boardRows() {
    std::vector<std::string> out;
    for (int i = 0; i < TAttendance::PoolSize; ++i) {
      if (!a().BoardNameLabels[i]->visible()) continue;
      std::string row = a().BoardNameLabels[i]->caption();
      if (a().BoardActivityLabels[i]->visible()) row += "|" + a().BoardActivityLabels[i]->caption();
      if (a().BoardPathLabels[i]->visible()) row += "|" + a().BoardPathLabels[i]->caption();
      if (a().BoardTimeLabels[i]->visible()) row += "|" + a().BoardTimeLabels[i]->caption();
      out.push_back(row);
    }
    return out;
  }

 private:
  TAttendance* board_ = nullptr;
};

}  // namespace th::test
