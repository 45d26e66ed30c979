#pragma once
// The grading-station fixture: terminal 102 of the demo site (special features "Velmacot TOV") on
// the punch-screen fixture, with its three serial ports on pseudo-terminals. The test plays the
// scales by writing messages to their far ends and reads what the station sent to the conveyor's
// controller, stamped with the virtual time it arrived.
#include <string>
#include <utility>
#include <vector>

#include "packing/TOV.h"
#include "tests/punch/PunchTerminal.h"

namespace th::test {

// One pseudo-terminal: the station opens the device, the test holds the far end.
struct Pty {
  int master = -1, slave = -1;
  std::string device;
  Pty();
  ~Pty();
  // The device hangs up (both ends closed) and comes back as a new pseudo-terminal.
  void replace();
  void send(const std::string& bytes) const;
  std::string receive() const;  // everything the station wrote so far, without waiting
};

class GradingTerminal : public PunchTerminal {
 public:
  // checkInMinutes: program parameter 6 ("" leaves it out).
  explicit GradingTerminal(const std::string& checkInMinutes = "");
  ~GradingTerminal() override;

  // Idle punch screen, then the "*" key; the first check-in tick (2 s later) opens the ports. What
  // the controller heard as the station opened it moves to atOpen(), so conveyor() begins with
  // what the cases and keys sent.
  TTOV& open();
  const std::string& atOpen() const { return atOpen_; }
  TTOV& station();
  // A scale message of the usual 13 bytes: "S", the weight right-aligned in 8 characters, "KG"
  // and " " at rest or "M" while moving, carriage return.
  static std::string message(double kg, bool moving);
  // A message to the right (or left) scale, then 20 ms.
  void right(const std::string& bytes);
  void left(const std::string& bytes);
  // Empty pan, then the case: two moving messages and three at rest.
  void weighCase(double kg);

  // Commands the conveyor's controller received, with the virtual time (ms) each arrived.
  const std::vector<std::pair<std::string, int64_t>>& conveyor();
  std::string conveyorBytes();
  std::vector<std::vector<std::string>> cases();  // kwx2.grading rows, oldest first

  Pty leftScale, rightScale, controller;

 private:
  void watchController();
  int watcher_ = 0;
  std::string pending_, atOpen_;
  std::vector<std::pair<std::string, int64_t>> commands_;
};

}  // namespace th::test
