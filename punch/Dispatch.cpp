// The mode dispatcher: every key the queue hands on goes to the section of the current mode. Keys
// in a mode without a section are dropped without a sound.
#include <cstdio>

#include "platform/sys/Text.h"
#include "platform/ui/Keys.h"
#include "punch/Employee.h"
#include "punch/EmployeeInternal.h"

void TEmployee::FormKeyDown2(uint16_t& key, th::ShiftState shift) {
  TTHMain& host = *THMain;
  const bool debug = DEBUGPanel.visible();
  if (debug) Memo1.addLine("------formkeydown2 start " + std::to_string(KeyQueuePos) + "/" + std::to_string(KeyQueueLen));
  if (keyObserver) keyObserver(key, shift);
  if (key != th::vk::NumLock) {
    host.LogEventDebug("FormKeyDown2 Keypress detected.");
    const std::string number = th::text::trim(entry.workerDigits);
    if (number == "?" || number.empty()) {
      showWorkerDigits("");
      entry.worker = 0;
      EmployeeNumber.invalidate();
    }
    struct Section {
      punch::Mode mode;
      void (TEmployee::*handle)(uint16_t&, th::ShiftState);
    };
    static const Section sections[] = {
        {mode::Employee, &TEmployee::CLOCK_MODE_EMPLOYEE},
        {mode::Activity, &TEmployee::sectionActivity},
        {mode::Location, &TEmployee::sectionLocation},
        {mode::Bin, &TEmployee::sectionBin},
        {mode::SKU, &TEmployee::sectionSKU},
        {mode::Partial, &TEmployee::sectionPartial},
        {mode::Quantity, &TEmployee::sectionQuantity},
        {mode::ChooseChecklist, &TEmployee::sectionChooseChecklist},
        {mode::Checklist, &TEmployee::sectionChecklist},
        {mode::Password, &TEmployee::sectionPassword},
        {mode::Supervisor, &TEmployee::sectionSupervisor},
    };
    for (const Section& s : sections) {
      if (mode() != s.mode) continue;
      restartInactivity(s.mode == mode::Supervisor ? SupervisorInactivityMs : 30000);
      (this->*s.handle)(key, shift);
      break;
    }
  }
  if (debug) Memo1.addLine("------formkeydown2 end");
}

// --- the supervisor menu, hung on the screen by the supervisor functions when they are linked.

void TEmployee::sectionSupervisor(uint16_t& key, th::ShiftState shift) {
  if (Supervisor.keyDown) {
    Supervisor.keyDown(key, shift);
    return;
  }
  char buf[64];
  std::snprintf(buf, sizeof buf, "[SUP] Key [%03u]%s", static_cast<unsigned>(key), shift ? " (modified)" : "");
  THMain->LogEventQuiet(buf);
}
