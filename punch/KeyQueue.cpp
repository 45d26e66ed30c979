// Every key of the terminal, from the keypad or from the badge scanner, enters here: it restarts the
// inactivity and screen-saver timers, joins the key queue and is handed on to the mode dispatcher in
// order of arrival. Badges arrive framed by Shift+1 and Shift+2.
//
// A handler reached from here may let messages run (a query retry, the thank-you wait), so a key can
// arrive while another one is being handled. Such a key waits its turn in the application's one queue
// of keys and comes after the handling it interrupted, to the form in front then (a view this key
// opened takes the keys typed behind it), so every key is handled exactly once and in order. Only
// Shift+Q outside a badge cuts in: it asks for the end as it arrives (endKey).
#include <algorithm>
#include <cstdio>

#include "platform/ui/Application.h"
#include "platform/ui/Keys.h"
#include "punch/Employee.h"
#include "punch/EmployeeInternal.h"

namespace {

std::string padded(int v, int width) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%0*d", width, v);
  return buf;
}

std::string counters() { return std::to_string(KeyQueuePos) + "/" + std::to_string(KeyQueueLen); }

// Pure modifier keys carry no character; a scanner that presses Shift for its framing characters
// sends them inside the badge.
bool isModifierKey(uint16_t key) { return key == th::vk::Shift || key == th::vk::Control || key == th::vk::Menu ||
         (key >= th::vk::LShift && key <= th::vk::RMenu); }

// The badge character of a key code (badges carry ASCII only).
char badgeChar(uint16_t key) { return key >= 32 && key < 127 ? static_cast<char>(key) : '?'; }

// The worker number a badge hands on with its key 0, beside the key's place in the queue ("" for
// every other key). It takes effect only when that key's turn comes.
std::array<std::string, KeyQueueSize> BadgeNumbers;

// A badge's framing as its keys arrive, ahead of their turns: a Shift+Q inside it is a character.
bool BadgeArriving = false;

// Appends a key; false when the queue holds KeyQueueSize keys not yet handed on.
bool enqueue(uint16_t key, th::ShiftState shift, const std::string& badgeNumber = "") {
  if (KeyQueueLen >= KeyQueueSize) {
    // Every place was used since the last reset: the keys not yet handed on move to the front.
    const int pending = KeyQueueLen - KeyQueuePos;
    if (pending >= KeyQueueSize) return false;
    std::copy(KeyQueue.begin() + KeyQueuePos, KeyQueue.begin() + KeyQueueLen, KeyQueue.begin());
    std::copy(ShiftQueue.begin() + KeyQueuePos, ShiftQueue.begin() + KeyQueueLen, ShiftQueue.begin());
    std::copy(BadgeNumbers.begin() + KeyQueuePos, BadgeNumbers.begin() + KeyQueueLen, BadgeNumbers.begin());
    KeyQueuePos = 0;
    KeyQueueLen = pending;
  }
  KeyQueue[static_cast<size_t>(KeyQueueLen)] = key;
  ShiftQueue[static_cast<size_t>(KeyQueueLen)] = shift;
  BadgeNumbers[static_cast<size_t>(KeyQueueLen)] = badgeNumber;
  ++KeyQueueLen;
  return true;
}

}  // namespace

void TEmployee::FormKeyDown(uint16_t& key, th::ShiftState shift) {
  TTHMain& host = *THMain;
  restartInactivity(30000);
  TimerScreenSaver.setEnabled(false);
  TimerScreenSaver.setEnabled(true);

  if (KeyQueuePos == 0 && KeyQueueLen == 0) Memo1.clear();
  const bool debug = DEBUGPanel.visible();
  if (debug) {
    Memo1.addLine("");
    Memo1.addLine("--formkeydown start " + counters());
  }
  const bool shifted = (shift & th::ssShift) != 0;

  if (mode() != mode::BarcodeStart) {
    if (!enqueue(key, shift)) host.LogEventQuiet("[KEY] Key Queue Full: Key Dropped [" + padded(key, 3) + "]");
    if (shifted && !FClosing) serviceKey(key);
    if (FClosing) {
      key = 0;
      return;
    }
  }

  if (key == th::vk::digit(1) && shifted) {
    if (mode() != mode::BarcodeStart && mode() != mode::BarcodeEnd) BarcodeSavedMode = mode();
    setMode(mode::BarcodeStart);
    BarcodeBuffer.clear();
  }
  if (mode() == mode::BarcodeStart && !isModifierKey(key)) BarcodeBuffer += badgeChar(key);
  // Shift+2 ends only a badge being read; anywhere else it is an ordinary (shifted) key.
  if (key == th::vk::digit(2) && shifted && mode() == mode::BarcodeStart) {
    setMode(mode::BarcodeEnd);
    if (debug) Memo1.addLine("BARCODE: " + BarcodeBuffer);
  }

  if (mode() != mode::BarcodeStart && mode() != mode::BarcodeEnd) {
    if (debug) traceKey(key, shift);
    handKeysOn();
  }
  if (mode() == mode::BarcodeEnd) endBadge();

  key = 0;
  if (debug) Memo1.addLine("--formkeydown end " + counters());
}

void TEmployee::handKeysOn() {
  // The position moves before the key is handled: a reset inside the handling empties the queue.
  while (KeyQueuePos < KeyQueueLen) {
    const auto at = static_cast<size_t>(KeyQueuePos++);
    uint16_t k = KeyQueue[at];
    if (!BadgeNumbers[at].empty() && !takeBadgeNumber(BadgeNumbers[at])) continue;
    FormKeyDown2(k, ShiftQueue[at]);
  }
}

bool TEmployee::takeBadgeNumber(const std::string& number) {
  // The screen may have moved on while the badge waited for its turn (the worker before is choosing
  // an activity): a badge counts in mode Employee only.
  if (mode() != mode::Employee) {
    THMain->LogEventQuiet("[KEY] Badge Ignored: W" + number);
    return false;
  }
  enterWorker(std::stoll(number));
  EmployeeNumber.setVisible(true);
  return true;
}

void TEmployee::endBadge() {
  TTHMain& host = *THMain;
  setMode(BarcodeSavedMode);
  const std::string& b = BarcodeBuffer;
  if (BarcodeSavedMode != mode::Employee || b.size() < 2 || b[1] != 'W') {
    host.LogEventQuiet("[KEY] Badge Ignored: " + b);
    return;
  }
  // The worker number: of the last six characters of the buffer, the first four.
  const std::string number = b.size() >= 6 ? b.substr(b.size() - 6, 4) : b.substr(0, 4);
  const bool digits = number.size() == 4 && std::all_of(number.begin(), number.end(),
                                                         [](char c) { return c >= '0' && c <= '9'; });
  if (!digits || number[0] == '0') {
    host.LogEventQuiet("[KEY] Badge Refused: " + b);
    PlayBadTone();
    return;
  }
  // Key 0 hands the complete number to the identification. It takes its turn in the queue, after the
  // badge's start key and anything queued before it, like every other key; the number goes with it,
  // so a worker whose identification is waiting keeps his own number meanwhile.
  enqueue(0, 0, number);
  handKeysOn();
}

void TEmployee::serviceKey(uint16_t key) {
  TTHMain& host = *THMain;
  const char* line = nullptr;
  switch (key) {
    case th::vk::letter('Q'): line = "[KEY] Keyboard Q/Quit Tallyhorn"; break;
    case th::vk::letter('E'): line = "[KEY] Keyboard E/Exception Test"; break;
    case th::vk::letter('C'): line = "[KEY] Keyboard C/Force Check-In"; break;
    case th::vk::letter('F'): line = "[KEY] Keyboard F/Fingerprint Bypass Scope Check"; break;
    default: return;
  }
  host.LogEventQuiet(line);
  host.LogEventQuiet("[KEY] ----------------------------------------");
  switch (key) {
    case th::vk::letter('Q'):
      // Taken once the key being handled is done, or at once where it waits to retry an outage.
      th::app().askToEnd([this] { close(); });
      break;
    case th::vk::letter('E'):
      throw std::runtime_error("Test Exception Generated");
    case th::vk::letter('C'):
      host.FLastCheckIn = th::clock().now() - std::chrono::hours(24);
      TimerCheckinTimer();
      break;
    case th::vk::letter('F'):
      setFingerprintBypassed(true);
      break;
  }
}

bool TEmployee::endKey(uint16_t key, th::ShiftState shift) {
  const bool shifted = (shift & th::ssShift) != 0;
  if (shifted && key == th::vk::digit(1)) BadgeArriving = true;
  if (shifted && key == th::vk::digit(2)) BadgeArriving = false;
  // Anything else, or a badge being read, takes its turn (serviceKey is its road there).
  if (!shifted || key != th::vk::letter('Q') || BadgeArriving || mode() == mode::BarcodeStart || FClosing)
    return false;
  serviceKey(key);
  return true;
}

void TEmployee::traceKey(uint16_t key, th::ShiftState shift) {
  std::string line = "----[" + padded(KeyQueuePos, 4) + "-" + padded(KeyQueueLen, 4) + "]";
  if (shift & th::ssAlt) line += "[Alt]";
  if (shift & th::ssCtrl) line += "[Ctrl]";
  if (shift & th::ssShift) line += "[Shift]";
  // A password is never echoed, not even on the debug panel.
  if (mode() == mode::Password)
    line += "[***] *";
  else
    line += "[" + padded(key, 3) + "] " + std::string(1, badgeChar(key));
  Memo1.addLine(line);
}

void TEmployee::KeyboardFlush() {
  TTHMain& host = *THMain;
  host.LogEventQuiet("[CLR] Clearing Keyboard Queue Events...");
  // Keys still waiting for delivery, and keys queued here behind the one being handled.
  int count = th::app().flushKeys();
  BadgeArriving = false;
  if (KeyQueueLen > KeyQueuePos) {
    count += KeyQueueLen - KeyQueuePos;
    KeyQueueLen = KeyQueuePos;
  }
  host.LogEventQuiet("[CLR] ..." + std::to_string(count) + " Keyboard Queue Event(s) Cleared");
}
