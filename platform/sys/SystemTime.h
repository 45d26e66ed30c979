#pragma once
// Setting the machine's clock to the server's. The machine clock moves only where the site settings
// say so ("setSystemTime": true); without the key nothing ever moves it (the demo site, every test).
#include <string>
#include <vector>

#include "platform/sys/Clock.h"

namespace th::sys {

class TimeSetter {
 public:
  virtual ~TimeSetter() = default;
  // Sets the machine clock to t; false with the reason in error when it cannot.
  virtual bool set(th::SystemTime t, std::string& error) = 0;
};

// The installed implementation (the Linux one unless a test installed another). Not owned.
TimeSetter& timeSetter();
void setTimeSetter(TimeSetter* s);  // nullptr restores the Linux one

// The site setting "setSystemTime" is true.
bool systemTimeSettingAllowed();

// Sets the machine clock through the installed setter where the site allows it; otherwise false with
// the reason in error and the setter is not asked.
bool setSystemTime(th::SystemTime t, std::string& error);

// clock_settime of the real-time clock. It checks the site setting again and refuses while the
// process runs on a virtual clock, so no test can move the machine's clock through it.
class LinuxTimeSetter : public TimeSetter {
 public:
  bool set(th::SystemTime t, std::string& error) override;
};

// Test double: records each request and answers with result (and failure as the error). While the
// process clock is a virtual one, a successful request moves it, as setting the machine clock would.
class RecordingTimeSetter : public TimeSetter {
 public:
  std::vector<th::SystemTime> requests;
  bool result = true;
  std::string failure = "Operation not permitted";
  bool moveVirtualClock = true;
  bool set(th::SystemTime t, std::string& error) override;
};

}  // namespace th::sys
