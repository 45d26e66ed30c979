#pragma once
// The host fixture: a whole terminal host on the embedded database, headless, on the virtual clock.
//
//   th::test::HostTerminal t;                        // demo site, "101 DEMO DESKTOP", host form made
//   t.host().RunQuery("ERR-X", t.host().SpecialFeatures, RunType::OpenFirst);
//   EXPECT_TRUE(t.logHas("Connected to DEMO"));
//   t.sql("INSERT INTO KWX2.LUTS VALUES(...)");      // rows a test adds
//
// Crash reports are captured, not sent, and auto-termination only records that it would end.
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/Host.h"
#include "platform/crash/CrashReporter.h"
#include "tests/support/Terminal.h"

namespace th::test {

// The forms in front of the punch screen as the program enters them (a view in its set-up), for the
// stand-ins of a test that does not link or make them; each row's slot is the fixture's own until the
// form itself is made.
const std::vector<FrontForm>& standInFrontForms();
// Enters the row of that name with `form` in it (a test's own stand-in, made before the fixture's).
void standInFor(const std::string& name, th::Form* form);
// The form of that name leaves its row (deleted when it was a stand-in the fixture made): the program
// makes its own.
void dropStandIn(const std::string& name);

class HostTerminal;

// Runs `act` once, at the first pass of the loop (looked at every 100 ms) after the daily log holds
// `fragment`: a key typed or a signal arriving at a given moment of a start-up that takes its time
// (debug mode: a quarter second a line).
class WhenLogged {
 public:
  WhenLogged(const HostTerminal& t, std::string fragment, std::function<void()> act);
  ~WhenLogged();

 private:
  struct Parts;
  std::unique_ptr<Parts> parts_;
};

struct HostOptions {
  TerminalOptions terminal;
  std::vector<std::string> args{"101", "DEMO", "DESKTOP"};  // the command line after the program path
  bool demo = true;        // the demo site's rows; else the bare schema
  bool createHost = true;  // make TTHMain at once (its creation reads the command line)
  bool standIns = true;    // the other forms as plain stand-ins (a punch test makes Employee itself)
};

class HostTerminal : public Terminal {
 public:
  explicit HostTerminal(HostOptions options = {});
  ~HostTerminal() override;

  // Makes the host form (when the options did not) with the options' command line.
  TTHMain& createHost();
  TTHMain& host();
  // Time passing as the rows see it: the time the terminal counts (and its wall clock with it) runs
  // on until the server's clock reads a local "yyyy-mm-dd hh:nn:ss"; what falls due meanwhile runs
  // at the next pass. Throws when the server's clock is past it already.
  void runOnToServerTime(const std::string& local);
  // Deletes every form the fixture made or was given (adopt) and clears the globals.
  void destroyForms();
  // Forms a test made that the fixture deletes at its end, before the host.
  void adopt(th::Form* form);

  // The embedded database folder and direct access to it (a connection of the fixture's own).
  const std::string& dbFolder() const { return dbFolder_; }
  void sql(const std::string& statement);
  std::vector<std::vector<std::string>> rows(const std::string& select);
  std::string value(const std::string& select);  // first column of the first row; "" when none

  // Log lines of today's daily and main-event logs of the host's clock (the files as written).
  std::vector<std::string> dailyLog() const;
  std::vector<std::string> mainLog() const;
  bool logHas(const std::string& fragment) const;
  int logCount(const std::string& fragment) const;
  // The daily log's lines after the first one holding `fragment` that say anything (not the blank
  // lines): what the program wrote after, say, "Tallyhorn Stopped".
  std::vector<std::string> logSaidAfter(const std::string& fragment) const;

  // Every connection attempt fails from now on (the connection is dropped at once) until
  // repairDatabase(), or after `attempts` failed attempts when attempts > 0.
  void breakDatabase(int attempts = 0);
  void repairDatabase();
  int failedConnects() const { return failedConnects_; }

  // Reports the crash reporter was handed (after the program's notify hook filled them in).
  const std::vector<th::CrashReport>& reports() const { return reports_; }
  // Reports filed on other threads (warnings) arrive a moment later: waits, at most 5 s of real
  // time, until there are n.
  bool waitForReports(size_t n);
  bool terminationRequested() const { return terminateRequested_; }

 private:
  HostOptions options_;
  std::string dbFolder_;
  std::vector<th::Form*> forms_;
  std::vector<th::CrashReport> reports_;
  std::atomic<bool> terminateRequested_{false};
  std::atomic<int> inHook_{0};
  bool broken_ = false;
  int breakAttempts_ = 0;
  int failedConnects_ = 0;
};

}  // namespace th::test
