/*
 * Sets up a test harness with three pseudo-terminals, whose device names go into the settings as
 * COM3, COM4 and COM5. The test writes scale messages to their master ends and reads back what the
 * station wrote to the controller's end. A poller drains the controller each loop pass and cuts
 * the bytes into 6-byte commands, each stamped with monotonic milliseconds. Call open() before
 * station(), which throws until the station exists.
 */
#include "tests/packing/GradingTerminal.h"

#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <stdexcept>

#include "platform/ui/Keys.h"

namespace th::test {

Pty::Pty() { replace(); }

// Closing any earlier pair first is what hangs up the old device. Raw mode on the slave keeps line
// discipline from rewriting bytes such as the carriage return.
void Pty::replace() {
  if (master >= 0) ::close(master);
  if (slave >= 0) ::close(slave);
  char name[128] = {};
  if (openpty(&master, &slave, name, nullptr, nullptr) != 0) throw std::runtime_error("openpty failed");
  device = name;
  termios t{};
  tcgetattr(slave, &t);
  cfmakeraw(&t);
  tcsetattr(slave, TCSANOW, &t);
  // Non-blocking, so receive() returns at once when nothing waits.
  fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
}

Pty::~Pty() {
  ::close(master);
  ::close(slave);
}

void Pty::send(const std::string& bytes) const {
  if (::write(master, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
    throw std::runtime_error("pty write failed");
}

std::string Pty::receive() const {
  std::string out;
  char buf[256];
  ssize_t n;
  while ((n = ::read(master, buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
  return out;
}

namespace {
std::vector<std::string> gradingArgs(const std::string& minutes) {
  std::vector<std::string> a{"102", "DEMO", "DESKTOP"};
  // With minutes set, two "X" fill the places before it, so the minutes land as the sixth
  // argument.
  if (!minutes.empty()) {
    a.push_back("X");
    a.push_back("X");
    a.push_back(minutes);
  }
  return a;
}
}  // namespace

GradingTerminal::GradingTerminal(const std::string& checkInMinutes) : PunchTerminal(gradingArgs(checkInMinutes)) {
  mergeSettings({{"serialPorts", {{"COM3", leftScale.device}, {"COM4", rightScale.device}, {"COM5", controller.device}}}});
  // The program makes the station when "*" opens it; the fixture's stand-in would stand in the way.
  dropStandIn("TOV");
  e().Packing.createGradingStation = packing::makeGradingStation;
  host().setSpecialFeatures("Velmacot TOV");
  // Registered after the station's ports, so a command written in a pass is stamped in that pass.
  watcher_ = th::app().addPoller([this] {
    watchController();
    return false;
  });
}

GradingTerminal::~GradingTerminal() {
  // The poller goes first, so watchController never runs on a half-destroyed fixture.
  th::app().removePoller(watcher_);
  destroyForms();  // the station's ports close before their pseudo-terminals go
}

TTOV& GradingTerminal::open() {
  start();
  typeKey(th::vk::Multiply);
  pass(2000);
  // Clearing after the snapshot makes conveyor() start with what comes after opening.
  atOpen_ = conveyorBytes();
  commands_.clear();
  pending_.clear();
  return station();
}

TTOV& GradingTerminal::station() {
  auto* s = dynamic_cast<TTOV*>(TOV);
  if (!s) throw std::runtime_error("the grading station is not open");
  return *s;
}

std::string GradingTerminal::message(double kg, bool moving) {
  char buf[32];
  // Worked example: 5.1 while moving gives "S   5.100KGM\r", that is 1+8+2+1+1 = 13 bytes.
  std::snprintf(buf, sizeof buf, "S%8.3fKG%s\r", kg, moving ? "M" : " ");
  return buf;
}

// A message, and 20 ms of the scale's stream.
void GradingTerminal::right(const std::string& bytes) {
  rightScale.send(bytes);
  pass(20);
}

void GradingTerminal::left(const std::string& bytes) {
  leftScale.send(bytes);
  pass(20);
}

void GradingTerminal::weighCase(double kg) {
  right(message(-0.010, false));
  right(message(kg, true));
  right(message(kg, true));
  for (int i = 0; i < 3; ++i) right(message(kg, false));
}

void GradingTerminal::watchController() {
  pending_ += controller.receive();
  // Worked example: 14 pending bytes give two commands, and 2 bytes wait for the next pass.
  while (pending_.size() >= 6) {
    commands_.emplace_back(pending_.substr(0, 6), th::clock().monotonicMs());
    pending_.erase(0, 6);
  }
}

const std::vector<std::pair<std::string, int64_t>>& GradingTerminal::conveyor() {
  watchController();
  return commands_;
}

std::string GradingTerminal::conveyorBytes() {
  std::string all;
  for (const auto& c : conveyor()) all += c.first;
  // The incomplete tail is appended, so a partial command still shows.
  return all + pending_;
}

std::vector<std::vector<std::string>> GradingTerminal::cases() {
  return rows(
      "SELECT EMPLOYEE, SCALENUM, SKUNUM, WEIGHT, MINWEIGHT, MAXWEIGHT, ACTIVITY, ELAPSEDTIME, TARGETWEIGHT "
      "FROM KWX2.GRADING ORDER BY GRADINGTIME, rowid");
}

}  // namespace th::test
