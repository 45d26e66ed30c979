// The staged start-up: numbered stages on the start-up screen with its progress bar, then the
// hand-over to the punch screen.
#include <typeinfo>

#include "host/Host.h"
#include "platform/sys/Text.h"

void TTHMain::MainTimerTimer() {
  MainTimer.setEnabled(false);
  LogEvent(std::string(40, '-'));
  LogEvent("Tallyhorn Starting");
  FClockState = "STARTUP";
  long long step = std::min<long long>(FLogLineCount, 100);
  while (step <= 500) {
    ++step;
    runStage(static_cast<int>(step));
    Image329.setWidth(static_cast<int>(2 * step));
    // Between the stages the start-up may be given up: an end asked for meanwhile is taken here.
    th::app().waitOrGiveUp(0);
  }
  finishStartup();
}

void TTHMain::finishStartup() {
  if (FDebugMode) {
    LogEvent("DEBUG MODE ENABLED.");
    for (int i = 0; i < 500; ++i) th::app().waitOrGiveUp(25);
  }
  LogEvent(std::string(45, '='));
  auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(th::clock().now() - StartTime).count();
  LogEvent("TallyHorn Startup Complete: " + th::text::elapsedText(elapsed));
  LogEventQuiet(std::string(45, '='));
  for (int i = 0; i < 10 && !Employee; ++i) {
    LogEvent("Employee Screen Coming Right Up");
    th::app().waitOrGiveUp(1000);
  }
  if (!Employee) {
    LogEvent("Unexpected Tallyhorn Failure Type #1");
    throw std::runtime_error("Excessive Failures: Unexpected Tallyhorn Failure Type #1");
  }
  th::app().giveUpIfEnding();
  Employee->show();
  // The punch screen's first show gives its waits up once the end is asked for; so does its caller.
  th::app().giveUpIfEnding();
  // Until the punch screen is built the program body makes a plain form in its place.
  if (typeid(*Employee) == typeid(th::Form)) LogEvent("Stand-in Punch Screen Shown (no punch screen in this build)");
}
