#pragma once
// What the punch screen shows beside the punch being made, as one value: the status line, the
// fingerprint bypass and the thank-you's names. The mode sections set it and the punch screen
// renders it into its captions (TEmployee::showScreenState), which are never read back.
#include <string>

namespace punch {

// The status line: the two states the idle screen's neighbours ask about (the scan, the screen
// saver, the check-in, the first key), or any other text shown.
enum class Status {
  Normal,    // "System Normal"
  Sleeping,  // "System Sleeping"
  Text,      // whatever else the line shows (a worker's name, a log line, a refusal)
};

struct ScreenState {
  Status status = Status::Text;
  std::string statusText;  // the line's text when status is Text
  // Key F on the idle screen: this transaction's worker is looked up without the biometrics rule.
  bool fingerprintBypassed = false;
  // The thank-you's names, taken while the punch is made (the identification, the activity step,
  // the punch's own lookups): what the row's write or its reconnect does later cannot blank them.
  std::string workerName;    // first and last name
  std::string activityName;  // the activity's NAME
  // The punch just made waits in the journal for a database that did not take it: until the idle
  // screen is up again nothing waits on the database (the idle summary is tried once, the check-in
  // left to its timer).
  bool punchHeld = false;
  // The supervisor logged in (his VANTRELL_ACCOUNT, MenuUser shows it): his rights, his access-log
  // rows and the path corrections he makes name him by it.
  std::string supervisorAccount;
  // The next bell as BuzzerTime shows it ("hh:nn:ss comments", its zones); empty when none is left
  // today. The check-in and the seconds timer set it; the idle screen shows it when there is one.
  std::string nextBell;
};

}  // namespace punch
