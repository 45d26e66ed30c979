#include "tests/punch/PunchTerminal.h"

#include <filesystem>

namespace th::test {

HostOptions punchHostOptions(std::vector<std::string> args, const std::string& start) {
  HostOptions o;
  if (!start.empty()) o.terminal.start = start;
  o.args = std::move(args);
  // The base constructor does not create the host; the PunchTerminal constructor calls createHost
  // itself.
  o.createHost = false;
  o.standIns = false;
  return o;
}

PunchTerminal::PunchTerminal(std::vector<std::string> args, std::function<void()> beforeEmployee,
                             const std::string& start)
    : HostTerminal(punchHostOptions(std::move(args), start)) {
  createHost();
  // Runs after the host exists but before the employee form is made.
  if (beforeEmployee) beforeEmployee();
  employee_ = new TEmployee();
  adopt(employee_);
  // The other forms in the start order, as plain stand-ins unless a test made one already.
  for (const FrontForm& other : standInFrontForms()) {
    if (frontForm(other.name)) continue;
    auto* f = new th::Form(other.name, nlohmann::json{{"visible", false}});
    f->bindEvents();
    enterFrontForm(other);
    *other.slot = f;
    adopt(f);
  }
}

void PunchTerminal::start() {
  host().FClockState = "STARTUP";
  e().show();
  pass(60);
}

th::Form* PunchTerminal::standIn(const std::string& name) const {
  for (th::Form* f : th::app().forms())
    if (f->name() == name) return f;
  return nullptr;
}

TEmployee& PunchTerminal::restart() {
  destroyForms();
  // Ten minutes of virtual time pass between tearing down and rebuilding.
  pass(600000);
  createHost();
  employee_ = new TEmployee();
  adopt(employee_);
  host().FClockState = "STARTUP";
  employee_->show();
  pass(60);
  return *employee_;
}

void PunchTerminal::scan(const std::string& text) {
  typeKey(49, th::ssShift);
  // Each byte is typed as its own key code, between Shift+49 and Shift+50.
  for (char c : text) typeKey(static_cast<uint16_t>(static_cast<unsigned char>(c)));
  typeKey(50, th::ssShift);
}

std::vector<std::string> PunchTerminal::played() const {
  std::vector<std::string> out;
  // Keeps only the file names, without their directories.
  for (const auto& p : sound.played) out.push_back(std::filesystem::path(p).filename().string());
  return out;
}

}  // namespace th::test
