// Warnings and the crash reporter's hooks, as the program fills them in.
#include <gtest/gtest.h>

#include "host/Program.h"
#include "tests/support/host/HostTerminal.h"

using th::test::HostOptions;
using th::test::HostTerminal;

namespace {
// Builds a report with a fixed id and class and the given message, hands it to the program's
// notify handler and returns it, so each test reads the outcome fields (crash number, mail fields,
// attachments) the handler filled in.
th::CrashReport reportOf(const std::string& message) {
  th::CrashReport r;
  r.id = "0A1B2C3D";
  r.exceptionClass = "std::runtime_error";
  r.message = message;
  host::ExceptionNotifyHandler(r);
  return r;
}
}  // namespace

TEST(CrashHooks, OutcomesByMessage) {
  HostTerminal t;
  int resets = 0;
  // Counts each call of the punch screen's reset hook, so a test can tell which messages send the
  // punch screen back to idle.
  PunchScreen.resetTallyhorn = [&] { ++resets; };

  // A message beginning "STARTUP:" gets crash number 2 and its own log line; one beginning "INIT:"
  // gets the INIT line, and neither resets.
  th::CrashReport startup = reportOf("STARTUP: Tallyhorn Punch-In Scope NOT CONFIGURED");
  EXPECT_EQ(startup.autoCrashNumber, 2);
  EXPECT_TRUE(t.logHas("STARTUP EXCEPTION HANDLING COMPLETE"));
  reportOf("INIT: early");
  EXPECT_TRUE(t.logHas("INIT EXCEPTION HANDLING COMPLETE"));
  // The count is read only after a pass, so a reset the handler left for later would be counted
  // too.
  t.pass(1);
  EXPECT_EQ(resets, 0);

  reportOf("Test Exception Generated.");
  EXPECT_TRUE(t.logHas("EXCEPTION HANDLING COMPLETE"));
  t.pass(1);
  EXPECT_EQ(resets, 0) << "nothing is reset before the punch screen took over";
  // With the clock state NORMAL, the same message that reset nothing above now resets the punch
  // screen once.
  t.host().FClockState = "NORMAL";
  reportOf("Test Exception Generated.");
  t.pass(1);
  EXPECT_EQ(resets, 1) << "any other message puts the punch screen back to idle";

  // An "Excessive Failures" message gets crash number 1 and waits exactly 5000 ms on the test
  // clock before the terminating line, without a reset.
  int64_t before = t.clock().monotonicMs();
  th::CrashReport excessive = reportOf("Excessive Failures: ERR-S05");
  EXPECT_EQ(excessive.autoCrashNumber, 1);
  EXPECT_TRUE(t.logHas("TERMINATING DUE TO EXCESSIVE FAILURES"));
  EXPECT_EQ(t.clock().monotonicMs() - before, 5000);
  t.pass(1);
  EXPECT_EQ(resets, 1);
}

// The subject is the site, the clock name and the version, then class/message; the body separates
// its fields with "\r". The two attachments are the daily log and the main log, and the web field
// names the site and the clock number.
TEST(CrashHooks, ReportIsNamedAfterTheTerminal) {
  HostTerminal t;
  th::CrashReport r = reportOf("Test Exception Generated.");
  EXPECT_EQ(r.smtpSubject, "DEMO-Tallyhorn-101  v7.15: std::runtime_error/Test Exception Generated.");
  EXPECT_EQ(r.smtpMessage,
            "Error Tracker: 0A1B2C3D\rError Class:     std::runtime_error\rError Detail:     Test Exception "
            "Generated.\r\r");
  EXPECT_EQ(r.trackerProject, "Tallyhorn");
  ASSERT_EQ(r.attachedFiles.size(), 2u);
  EXPECT_NE(r.attachedFiles[0].find("/Tallyhorn/Logs/20261216/Tallyhorn-101.log"), std::string::npos);
  EXPECT_NE(r.attachedFiles[1].find("Tallyhorn-101-Main.log"), std::string::npos);
  EXPECT_TRUE(t.logHas("E...Error Tracker: 0A1B2C3D"));
  EXPECT_TRUE(t.logHas("E...Log Files: "));
  std::map<std::string, std::string> fields;
  host::CustomWebFieldsHandler(r, fields);
  EXPECT_EQ(fields["BugAccount"], "DEMO-101");
}

// Both PEL and WEST occur in PELTAWEST and XYZ does not, so two rows match; the later one, WEST,
// wins over PEL and over the default. The sender's display name is the site after a fixed prefix.
TEST(CrashHooks, RoutingTakesTheLastMatchingFragment) {
  HostOptions o;
  o.args = {"101", "PELTAWEST", "DESKTOP"};
  o.terminal.settings = {
      {"crashReports",
       {{"sender", "tallyhorn@plant.example"},
        {"routing",
         {{"default", "support@example.com"},
          {"rows", {{{"fragment", "PEL"}, {"to", "pel@example.com"}}, {{"fragment", "XYZ"}, {"to", "xyz@example.com"}},
                    {{"fragment", "WEST"}, {"to", "west@example.com"}}}}}}}}};
  HostTerminal t(o);
  th::CrashReport r = reportOf("boom");
  EXPECT_EQ(r.smtpTo, "west@example.com");
  EXPECT_EQ(r.smtpFrom, "\"Tallyhorn-PELTAWEST\" <tallyhorn@plant.example>");
}

// With no host, the subject comes from the command line alone (the third argument, the program's
// name, the second argument), with no version, and nothing reaches the daily log.
TEST(CrashHooks, BeforeTheHostExistsTheCommandLineNamesTheReport) {
  HostOptions o;
  o.createHost = false;
  HostTerminal t(o);
  host::setCommandLine({"/opt/tallyhorn/tallyworks", "7", "demo"});
  th::CrashReport r = reportOf("early");
  EXPECT_EQ(r.smtpSubject, "demo-Tallyhorn-7: std::runtime_error/early");
  EXPECT_TRUE(t.dailyLog().empty());
}

// A warning waits 5000 ms, files one report whose thread name is the first argument, and, being a
// STARTUP message, resets nothing.
TEST(Warnings, StartupWarningIsFiledWhileTheTerminalGoesOn) {
  HostTerminal t;
  int resets = 0;
  PunchScreen.resetTallyhorn = [&] { ++resets; };
  int64_t before = t.clock().monotonicMs();
  t.host().ExceptionWarning("No Scope", "STARTUP: Tallyhorn Punch-In Scope NOT CONFIGURED");
  EXPECT_EQ(t.clock().monotonicMs() - before, 5000);
  ASSERT_TRUE(t.waitForReports(1));
  EXPECT_EQ(t.reports()[0].message, "STARTUP: Tallyhorn Punch-In Scope NOT CONFIGURED");
  EXPECT_EQ(t.reports()[0].threadName, "No Scope");
  t.pass(1);
  EXPECT_EQ(resets, 0);
  EXPECT_TRUE(t.logHas("STARTUP EXCEPTION HANDLING COMPLETE"));
}
