#pragma once
// The supervisor's fixture: the punch screen on the demo site with the supervisor menu attached, idle,
// and the demo supervisor (1100, account MGARCIA) punched in today so that her number asks for her
// password. login() types her number and password as she would.
#include <gtest/gtest.h>

#include <string>

#include "platform/ui/Keys.h"
#include "supervisor/Menu.h"
#include "tests/punch/PunchRows.h"

namespace th::test {

class SupervisorTerminal : public PunchTerminal {
 public:
  static constexpr int kSupervisor = 1100;

  SupervisorTerminal() {
    menu = &supervisor::attachMenu(e());
    addPunch(*this, {.worker = kSupervisor, .starting = "2026-12-16 07:00:00", .activity = 110});
    start();
  }

  void setPassword(const std::string& password, int worker = kSupervisor) {
    sql("UPDATE KWX2.EMPLOYEE SET PASSWORD = '" + password + "' WHERE EMPLOYEE = " + std::to_string(worker));
  }
  // The number, then (when not empty) the password.
  void login(const std::string& password = "4321", int worker = kSupervisor) {
    typeDigits(std::to_string(worker));
    if (!password.empty()) typeDigits(password);
  }
  // Keys by name: digits as main-row keys, "<" Backspace, "E" Enter, "*" the keypad's multiply.
  void keys(const std::string& ks) {
    for (char c : ks) {
      if (c >= '0' && c <= '9') typeKey(static_cast<uint16_t>(th::vk::digit(c - '0')));
      else if (c == '<') typeKey(th::vk::Back);
      else if (c == 'E') typeKey(th::vk::Return);
      else if (c == '*') typeKey(th::vk::Multiply);
      else throw std::invalid_argument(std::string("no key named ") + c);
    }
  }
  std::string code() { return e().MenuChoice.caption(); }
  std::string valid() { return e().MenuValid.caption(); }
  int badTones() const {
    int n = 0;
    for (const std::string& p : played()) n += p == "BadTone.wav";
    return n;
  }

  supervisor::Menu* menu = nullptr;
};

}  // namespace th::test
