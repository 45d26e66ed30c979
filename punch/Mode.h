#pragma once
// The punch screen's mode: which section the keys go to and which screen is shown. The mode is a
// value of the form; ClockMode's caption is rendered from it and never read back.
#include <iosfwd>
#include <string>

namespace punch {

enum class Mode {
  Startup,
  Employee,
  Password,
  Activity,
  Location,
  Partial,
  Quantity,
  Bin,
  SKU,
  ChooseChecklist,
  Checklist,
  Supervisor,
  Punch,
  Reset,
  Transition,
  BarcodeStart,
  BarcodeEnd,
};

// The caption ClockMode shows for a mode, which the mode changes' log lines name too
// ("MODE: Employee").
const std::string& modeCaption(Mode m);
// Writes the caption (test failures and traces name the mode so).
std::ostream& operator<<(std::ostream& out, Mode m);

}  // namespace punch

// The modes as the sections spell them: mode::Employee.
namespace mode {
using enum punch::Mode;
}
