// Idle mode Employee: digit keys build the four-digit worker number in EmployeeNumber; a complete
// number (fourth digit, or key 0 after a badge or a fingerprint match) starts the identification.
// Keys that are not digits of the number are the idle screen's hot keys.
#include <cstdio>

#include "host/TextUtil.h"
#include "punch/Employee.h"

namespace {
std::string code3(uint16_t key) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%03u", static_cast<unsigned>(key) % 1000);
  return buf;
}

const char* modifierName(uint16_t key) {
  switch (key) {
    case 0: return "Dummy";
    case 9: return "Tab";
    case 13: return "Enter";
    case 16: return "Shift";
    case 17: return "Ctrl";
    case 18: return "Alt";
    case 27: return "Esc";
    default: return nullptr;
  }
}

bool isShiftCommand(uint16_t key) { return key == 67 || key == 69 || key == 70 || key == 81; }
}  // namespace

void TEmployee::CLOCK_MODE_EMPLOYEE(uint16_t& key, th::ShiftState shift) {
  TTHMain& host = *THMain;
  const bool debug = DEBUGPanel.visible();
  if (debug) Memo1.addLine("--------employee start");
  struct End {
    TEmployee& e;
    bool debug;
    ~End() {
      if (debug) e.Memo1.addLine("--------employee end");
    }
  } end{*this, debug};

  if (txtStatus.caption() == host.txt(29)) {
    txtStatus.setCaption(host.txt(1));
    txtStatus.setVisible(true);
    txtStatus.invalidate();
  }
  const bool firstKey = EmployeeNumber.caption().empty();
  if (firstKey) {
    EmployeeNumber.setTag(0);
    host.LogEventQuiet("");
    host.LogEventQuiet("[KEY] ----------------------------------------");
    if (const char* name = modifierName(key))
      host.LogEventQuiet("[KEY] Modifier Key Detected:  [" + code3(key) + "]  << " + name + " >>");
    else if (isShiftCommand(key))
      ;
    else if (key >= 48 && key <= 90)
      host.LogEventQuiet("[KEY] Regular Key Detected:   [" + code3(key) + "]:(" + std::string(1, char(key)) + ")");
    else
      host.LogEventQuiet("[KEY] Regular Key Detected:   [" + code3(key) + "]");
  }

  const std::string typed = host::trim(EmployeeNumber.caption());
  const int digit = keypadDigit(key, shift);
  const bool noModifier = shift == 0;
  const bool takes = noModifier && ((typed.size() < 4 && (digit >= 0 || key == 0)) || (typed.size() == 4 && key == 0));
  if (!takes) {
    // The idle screen's hot keys.
    if (isCancelKey(key)) {
      KeyQueuePos = 0;
      KeyQueueLen = 0;
      host.LogEventQuiet("[KEY] Worker Number Entry Cancelled");
      host.LogEventQuiet("[KEY] ----------------------------------------");
      host.LogEventQuiet("");
      ResetTallyhorn();
      return;
    }
    if (isShiftCommand(key)) return;
    const char* name = modifierName(key);
    if (firstKey && name && key != 0 && key != 27)
      host.LogEventQuiet("[KEY] Modifier Key Ignored:   [" + code3(key) + "]  << " + name + " >>");
    else if (key >= 48 && key <= 90)
      host.LogEventQuiet("[KEY] Regular Key Ignored:    [" + code3(key) + "]:(" + std::string(1, char(key)) + ")");
    else
      host.LogEventQuiet("[KEY] Regular Key Ignored:    [" + code3(key) + "]");
    return;
  }

  std::string caption = typed.substr(0, 4);
  if (digit >= 0 && key != 0) caption += char('0' + digit);
  if (caption == "0" || caption == "00" || caption == "000" || caption == "0000") caption.clear();
  EmployeeNumber.setCaption(caption);
  if (!host::trim(caption).empty()) EmployeeNumber.setVisible(true);
  EmployeeNumber.invalidate();
  if (host::trim(caption).size() >= 4) {
    EmployeeNumber.setTag(0);
    try {
      EmployeeNumber.setTag(std::stoi(host::trim(caption)));
    } catch (const std::exception&) {
    }
  }
  if (std::to_string(EmployeeNumber.tag()).size() != 4) return;
  identifyWorker();
}

void TEmployee::identifyWorker() {
  TTHMain& host = *THMain;
  KeyboardFlush();
  TransactionStart = th::clock().now();
  if (ClockMode.tag() != 1) host.LogMainEvents("[                    ]");
  host.LogMainEvents("[PUNCHIN ATTEMPTED   ]  W#" + EmployeeNumber.caption());
  host.LogEventQuiet("[KEY] Worker Number Entered: " + host::trim(EmployeeNumber.caption()));
}

bool TEmployee::RegularPunch() { return true; }

void TEmployee::ProcessPunch() { THMain->LogEventQuiet("[PUN] Punch Requested"); }
