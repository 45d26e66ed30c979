#pragma once
// A host for start-up stage tests: the host fixture with recording machine, sound, desktop and
// time-setter doubles installed before the host form is made, and helpers for configuration rows.
#include <string>

#include "platform/sys/Desktop.h"
#include "platform/sys/MachineInfo.h"
#include "platform/sys/Sound.h"
#include "platform/sys/SystemTime.h"
#include "tests/support/host/HostTerminal.h"

namespace stages_test {

struct Doubles {
  th::sys::FakeMachine machine;
  th::sys::RecordingSound sound;
  th::sys::RecordingDesktop desktop;
  th::sys::RecordingTimeSetter timeSetter;
  Doubles() {
    th::sys::setMachine(&machine);
    th::sys::setSound(&sound);
    th::sys::setDesktop(&desktop);
    th::sys::setTimeSetter(&timeSetter);
  }
  ~Doubles() {
    th::sys::setMachine(nullptr);
    th::sys::setSound(nullptr);
    th::sys::setDesktop(nullptr);
    th::sys::setTimeSetter(nullptr);
  }
};

inline th::test::HostOptions bareSchema(std::vector<std::string> args = {"101", "DEMO", "DESKTOP"}) {
  th::test::HostOptions o;
  o.demo = false;
  o.args = std::move(args);
  return o;
}

// Doubles first, so the host form's creation already meets them; they outlive the host.
struct StageHost {
  Doubles doubles;
  th::test::HostTerminal t;
  explicit StageHost(th::test::HostOptions o = bareSchema()) : t(std::move(o)) {}
  TTHMain& h() { return t.host(); }
  // The connection stage, which the query stages rely on.
  void connect() { h().runStage(150); }
  void lut(const std::string& schema, int group, int lookup, int sortorder, const std::string& response) {
    std::string quoted;
    for (char c : response) quoted += c == '\'' ? std::string("''") : std::string(1, c);
    t.sql("INSERT INTO " + schema + ".LUTS (GROUPTYPE, LOOKUP, SORTORDER, RESPONSE) VALUES (" +
          std::to_string(group) + ", " + std::to_string(lookup) + ", " + std::to_string(sortorder) + ", '" + quoted +
          "')");
  }
  std::string caption(const std::string& label) { return h().label(label).caption(); }
};

}  // namespace stages_test
