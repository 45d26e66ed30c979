/*
 * Maps each punch-screen mode to its fixed caption and lets a mode be written to a stream as that
 * caption.
 */
#include "punch/Mode.h"

#include <ostream>

namespace punch {

// The caption is a reference to a function-local static, so it outlives the call and callers may
// keep it. For example, Mode::BarcodeStart gives "MODE: Barcode Start", with a space the
// enumerator lacks.
const std::string& modeCaption(Mode m) {
  // These strings are built once, on the first call, and C++ makes that initialisation
  // thread-safe.
  static const std::string Startup = "MODE: Startup", Employee = "MODE: Employee", Password = "MODE: Password",
                           Activity = "MODE: Activity", Location = "MODE: Location", Partial = "MODE: Partial",
                           Quantity = "MODE: Quantity", Bin = "MODE: Bin", SKU = "MODE: SKU",
                           ChooseChecklist = "MODE: ChooseChecklist", Checklist = "MODE: Checklist",
                           Supervisor = "MODE: Supervisor", Punch = "MODE: Punch", Reset = "MODE: Reset",
                           Transition = "MODE: Transition", BarcodeStart = "MODE: Barcode Start",
                           BarcodeEnd = "MODE: Barcode End";
  switch (m) {
    case Mode::Startup: return Startup;
    case Mode::Employee: return Employee;
    case Mode::Password: return Password;
    case Mode::Activity: return Activity;
    case Mode::Location: return Location;
    case Mode::Partial: return Partial;
    case Mode::Quantity: return Quantity;
    case Mode::Bin: return Bin;
    case Mode::SKU: return SKU;
    case Mode::ChooseChecklist: return ChooseChecklist;
    case Mode::Checklist: return Checklist;
    case Mode::Supervisor: return Supervisor;
    case Mode::Punch: return Punch;
    case Mode::Reset: return Reset;
    case Mode::Transition: return Transition;
    case Mode::BarcodeStart: return BarcodeStart;
    case Mode::BarcodeEnd: return BarcodeEnd;
  }
  // Only a value cast from an integer outside the enumerators ends up here, and it gets the
  // Startup caption.
  return Startup;  // no other value is ever made
}

// Prints the caption rather than the enum's number, for example "MODE: Employee".
std::ostream& operator<<(std::ostream& out, Mode m) { return out << modeCaption(m); }

}  // namespace punch
