// The host's four log routines.
#include "host/Host.h"
#include "host/LogFiles.h"
#include "platform/sys/Text.h"

namespace {
// Texts that never go to a status line: blank ones, tagged detail lines and separators.
bool showable(const std::string& text) {
  if (th::text::trim(text).empty()) return false;
  for (const char* p : {"[", "----------", "==========", ">>>", "<><><><><>"})
    if (text.rfind(p, 0) == 0) return false;
  return true;
}
}  // namespace

void TTHMain::numberedLine(const std::string& text, bool debug) {
  auto now = th::clock().now();
  long long n = ++FLogLineCount;
  host::appendLine(host::dailyLogPath(FClockNumber, now),
                   "[" + host::lineNumberText(n) + (debug ? "]D " : "]  ") +
                       th::formatTime("yyyy-mm-dd-hh:nn:ss.zzz", now) + "  " + text);
}

void TTHMain::LogEvent(const std::string& text) {
  auto now = th::clock().now();
  long long n = ++FLogLineCount;
  if (FDebugMode) th::app().sleep(250);
  const bool startingUp = FClockState == "INIT" || FClockState == "STARTUP";
  if (startingUp) {
    if (showable(text)) fcLabel1.setCaption(text);
    if (!th::text::trim(text).empty()) {
      auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(now - StartTime).count();
      cxMemo1.addLine("[" + host::lineNumberText(n) + "]  " + th::text::elapsedText(elapsed) + "  " + text);
    }
  } else if (FClockState == "NORMAL") {
    if (showable(text) && PunchScreen.showStatus) PunchScreen.showStatus(th::text::trim(text));
  }
  if (n == 1 || n == 150) host::removeOldDailyLogs(FClockNumber, now);
  host::appendLine(host::dailyLogPath(FClockNumber, now),
                   "[" + host::lineNumberText(n) + "]  " + th::formatTime("yyyy-mm-dd-hh:nn:ss.zzz", now) + "  " + text);
  // The start-up screen repaints here; a key pressed meanwhile is handled now, so the line is on the
  // disk before anything the key writes, or its quit ending the program.
  if (startingUp) th::app().processMessages();
}

void TTHMain::LogEventQuiet(const std::string& text) { numberedLine(text, false); }

void TTHMain::LogEventDebug(const std::string& text) {
  if (!FDebugMode) return;
  if (PunchScreen.debugMemo) PunchScreen.debugMemo->addLine(text);
  numberedLine(text, true);
  th::app().processMessages();
}

void TTHMain::LogMainEvents(const std::string& text) {
  auto now = th::clock().now();
  host::appendLine(host::mainLogPath(FClockNumber, now), th::formatTime("yyyy-mm-dd hh:nn:ss", now) + "  " + text);
  th::app().processMessages();
}
