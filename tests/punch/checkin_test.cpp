// The terminal's check-in (its rows, bells, postponement, update and attendance checks, renumbering)
// and the seconds timer (date and time, bells on the digital output, daily restart and reboot).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/devices/DigitalOutput.h"
#include "platform/devices/Sensors.h"
#include "platform/sys/MachineInfo.h"
#include "platform/sys/Process.h"
#include "platform/ui/Keys.h"
#include "punch/EmployeeInternal.h"
#include "tests/punch/PunchTerminal.h"
#include "tests/support/host/FailingDriver.h"

namespace th::test {
namespace {

using Write = th::devices::RecordingDigitalOutput::Write;

// Installed before the terminal starts, taken away after it.
struct CheckInDoubles {
  th::sys::FakeMachine machine;
  th::devices::RecordingDigitalOutput output;
  th::devices::FakeSensors sensors;
  th::sys::RecordingProcesses processes;
  CheckInDoubles() {
    th::sys::setMachine(&machine);
    th::devices::setDigitalOutput(&output);
    th::devices::setHardwareSensors(&sensors);
    th::sys::setProcesses(&processes);
  }
  ~CheckInDoubles() {
    th::sys::setMachine(nullptr);
    th::devices::setDigitalOutput(nullptr);
    th::devices::setHardwareSensors(nullptr);
    th::sys::setProcesses(nullptr);
  }
};

// A terminal whose clock starts at `start`; the check-in of its launch has run once start() is called.
struct CheckInTerminal : CheckInDoubles {
  std::unique_ptr<PunchTerminal> t;
  explicit CheckInTerminal(std::vector<std::string> args = {"101", "DEMO", "DESKTOP", "SKIP"},
                           const std::string& start = "2026-12-16 07:30:00") {
    // The fixture's clock starts at its own moment; the terminal's start moment is this one.
    t = std::make_unique<PunchTerminal>(std::move(args));
    // The rows of the demo site's other terminals are not these tests' concern.
    t->sql("DELETE FROM KWX2.TALLYHORN_CURRENT");
    t->setNow(start);
    StartTime = th::clock().now();
  }
  PunchTerminal& operator*() { return *t; }
  PunchTerminal* operator->() { return t.get(); }
  std::vector<std::string> current(const std::string& columns) {
    auto rows = t->rows("SELECT " + columns + " FROM KWX2.TALLYHORN_CURRENT ORDER BY CLOCK");
    std::vector<std::string> out;
    for (auto& r : rows) {
      std::string line;
      for (auto& c : r) line += (line.empty() ? "" : "|") + c;
      out.push_back(line);
    }
    return out;
  }
  // A forced check-in, as the supervisor's Shift+C gives it.
  void forceCheckIn() { t->typeKey('C', th::ssShift); }
};

TEST(CheckIn, WritesTheTerminalsRowsEveryIntervalWithTheNetworkSkipped) {
  CheckInTerminal c;
  // Another terminal's recent row stays; a row older than 30 days goes.
  c->sql("INSERT INTO KWX2.TALLYHORN_CURRENT (LOGSTAMP, CLOCK) VALUES ('2026-12-16 07:00:00', 102), "
         "('2026-11-01 07:00:00', 103)");
  c.sensors.readings = std::nullopt;  // no sensor monitor
  const std::string logRows = "SELECT COUNT(*) FROM KWX2.TALLYHORN_LOG WHERE CLOCK = 101";
  const int before = std::stoi(c->value(logRows));
  c->start();
  const std::string startKind = c->host().StartKindLabel.caption();
  EXPECT_EQ(c.current("CLOCK, PARAM1, PARAM2, PARAM3, PARAM4, PARAM5, STATUS, IPADDRESS, NETNAME, WORKGROUP"),
            (std::vector<std::string>{"101|Database|Desktop|NOFINGERPRINT|" + startKind + "|10|2|127.0.0.1 local|COMPUTER|DOMAIN",
                                      "102|||||||||"}));
  EXPECT_EQ(c.current("FAN1, FAN2, TEMP1, TEMP2, REVISION, CPU, RAM, RAMFREE, RAMPAGE, RAMPAGEFREE, PROCESSES")[0],
            "0|0|0|0|7.15-" + c->host().FVantrellVersion + "-???|Test Processor|524288|262144|1048576|1|42");
  EXPECT_EQ(std::stoi(c->value(logRows)), before + 1);
  EXPECT_EQ(c->value("SELECT LOGSTAMP FROM KWX2.TALLYHORN_CURRENT WHERE CLOCK = 101"), "2026-12-16 07:30:00");
  EXPECT_EQ(c->e().TimerCheckin.interval(), 600000);
  EXPECT_FALSE(c->host().ClockDatabase.connected());

  // Back at idle inside the interval: only the time left is logged.
  c->pass(60000);
  c->e().TimerCheckinTimer();
  EXPECT_TRUE(c->logHas("[CHK] Check-In Delay Not Elapsed: 00:08:59 Remaining"));
  c->pass(540000);
  EXPECT_EQ(std::stoi(c->value(logRows)), before + 2);
  EXPECT_EQ(c->value("SELECT LOGSTAMP FROM KWX2.TALLYHORN_CURRENT WHERE CLOCK = 101"), "2026-12-16 07:40:00");
  EXPECT_EQ(c.current("CLOCK").size(), 2u);
  EXPECT_TRUE(c->reports().empty());
}

TEST(CheckIn, LoadsTheIdleSummaryOfTheDefaultPathsAndShowsDateAndTime) {
  CheckInTerminal c;
  // Worker 1001 at path 115 of the terminal's greenhouse and phase since 06:00.
  c->sql("DELETE FROM KWX2.WORKDATA_CURRENT WHERE EMPLOYEE = 1001");
  c->sql("INSERT INTO KWX2.WORKDATA_CURRENT (EMPLOYEE, STARTING, STARTDATE, ACTIVITY, GREENHOUSE, PHASE, PATH) "
         "VALUES (1001, '2026-12-16 06:00:00', '2026-12-16', 110, 1, 12, 115)");
  c->host().FDefaultGreenhouse = 1;
  c->host().FDefaultPhase = 12;
  c->start();
  TEmployee& e = c->e();
  EXPECT_EQ(e.IdleSummary.tag(), 2);  // the painter found more than eight workers: two columns
  EXPECT_EQ(e.IdleSummary.lines()[TEmployee::IdleSummary_Paths], "111,112,113,114,115,116,117,118,119,120");
  EXPECT_NE(e.memoLine(1).caption().find("P115-"), std::string::npos) << e.memoLine(1).caption();
  EXPECT_NE(e.memoLine(1).caption().find("1h30m"), std::string::npos) << e.memoLine(1).caption();
  c->pass(1200);
  EXPECT_EQ(e.txtDate.caption(), "Wed Dec 16");
  EXPECT_EQ(e.txtTime.caption(), "07:30:01");

  // No default paths: no summary.
  c->sql("DELETE FROM KWX2.LUTS WHERE GROUPTYPE = 210");
  c.forceCheckIn();
  EXPECT_EQ(e.IdleSummary.tag(), 0);
  EXPECT_TRUE(c->logHas("[CHK] ...Default Tallyhorn Paths Not Found - No Summary"));
}

TEST(CheckIn, PostponesTenTimesWhileAWorkerIsBusyThenRunsAndResets) {
  CheckInTerminal c;
  c->start();
  TEmployee& e = c->e();
  c->host().FLastCheckIn = th::clock().now() - std::chrono::hours(24);
  c->setMode(mode::Activity);
  e.showStatusText("Enter Activity");
  e.TimerCheckin.setInterval(30000);  // the next tick due
  for (int k = 1; k <= 10; ++k) {
    c->pass(30000);
    e.showStatusText("Enter Activity");  // the inactivity reset would say System Normal
    c->setMode(mode::Activity);
    ASSERT_TRUE(c->logHas("[CHK] Cannot Check-In... Busy?  Waiting 30s " + std::to_string(k) + "/10")) << k;
    EXPECT_EQ(e.TimerCheckin.interval(), 30000);
  }
  c->pass(30000);
  EXPECT_EQ(c->logCount("[CHK] TimerCheckIn Complete"), 2);
  EXPECT_EQ(e.FCheckInPostponements, 0);
  EXPECT_EQ(e.mode(), mode::Employee);  // the forced check-in ended with a reset
  EXPECT_EQ(e.TimerCheckin.interval(), 600000);
}

// A check-in that waits for a locked database lets keys run; a check-in they ask for (Shift+C, a
// worker's return to idle) returns at once, and the waiting one writes its own rows when the lock goes.
TEST(CheckIn, ACheckInAskedForWhileOneWaitsReturnsAtOnce) {
  FailingDriver db;
  CheckInTerminal c;
  c->start();
  TEmployee& e = c->e();
  const std::string logRows = c->value("SELECT COUNT(*) FROM KWX2.TALLYHORN_LOG");
  const int triggered = c->logCount("[CHK] TimerCheckIn Triggered");
  db.failWhen("INSERT INTO KWX2.TALLYHORN_LOG", 2, "database is locked");
  c->host().FLastCheckIn = th::clock().now() - std::chrono::hours(24);
  th::app().post([&e] { e.TimerCheckinTimer(); });  // as its timer calls it
  th::app().postKey('C', th::ssShift);               // typed while its first try waits
  c->pass(2 * 22000 + 3000 + 1000);
  // Asked for by the key; the return to idle that the key's inactivity time ends in comes only
  // after the check-in's statement, never inside its wait.
  EXPECT_EQ(c->logCount("[CHK] Check-In Already Running"), 1);
  EXPECT_EQ(c->logCount("[CHK] TimerCheckIn Triggered"), triggered + 1);
  EXPECT_EQ(c->value("SELECT COUNT(*) FROM KWX2.TALLYHORN_LOG"), std::to_string(std::stoi(logRows) + 1));
  EXPECT_EQ(c.current("CLOCK").size(), 1u);
  EXPECT_FALSE(c->logHas("UNIQUE constraint failed"));
  EXPECT_FALSE(c->terminationRequested());
  EXPECT_TRUE(c->reports().empty());
  EXPECT_EQ(c->logCount("[CHK] TimerCheckIn Complete"), 2);
}

// A check-in statement the database refuses for itself (an operator's row it cannot read, a trigger
// refusing the check-in's rows) is one warning while it lasts: the check-in's time moves on, the next
// interval tries again, and the terminal takes punches all along.
TEST(CheckIn, AStatementTheDatabaseRefusesIsOneWarningAndTheNextIntervalTriesAgain) {
  struct Case {
    const char* what;
    const char* refuse;
    const char* mend;
    const char* tag;
  };
  for (const Case& k :
       {Case{"an attendance row that is no number", "UPDATE KWX2.LUTS SET RESPONSE = 'two' WHERE GROUPTYPE = 33",
             "UPDATE KWX2.LUTS SET RESPONSE = '1' WHERE GROUPTYPE = 33", "ERR-M08"},
        Case{"a trigger refusing the log's rows",
             "CREATE TRIGGER KWX2.REFUSE_LOG BEFORE INSERT ON TALLYHORN_LOG BEGIN SELECT RAISE(ABORT, 'maintenance'); END",
             "DROP TRIGGER KWX2.REFUSE_LOG", "ERR-M03"}}) {
    SCOPED_TRACE(k.what);
    CheckInTerminal c;
    c->sql(k.refuse);
    const std::string logRows = "SELECT COUNT(*) FROM KWX2.TALLYHORN_LOG WHERE CLOCK = 101";
    const int rowsBefore = std::stoi(c->value(logRows));
    const th::SystemTime launched = th::clock().now();
    c->start();
    TEmployee& e = c->e();
    EXPECT_TRUE(c->logHas(std::string("[CHK] ...Check-In Statement Refused: ") + k.tag + ": "));
    EXPECT_EQ(c->logCount("[CHK] TimerCheckIn Complete"), 1);
    EXPECT_GE(c->host().FLastCheckIn, launched) << "the check-in's time moved on";
    EXPECT_EQ(e.TimerCheckin.interval(), 600000);
    ASSERT_TRUE(c->waitForReports(1));
    EXPECT_EQ(c->reports()[0].message.rfind(std::string("NORMAL: Check-In Statement Refused: ") + k.tag, 0), 0u)
        << c->reports()[0].message;
    EXPECT_FALSE(c->reports()[0].countsTowardsEnd);
    // The statements beside the refused one ran.
    EXPECT_TRUE(c->logHas("[CHK] ...Next Buzzer: "));
    EXPECT_TRUE(c->logHas("[CHK] Installed Version Is Current"));

    // A worker punches meanwhile; two intervals on, the check-in has tried twice more, unreported.
    const std::string punches = "SELECT COUNT(*) FROM KWX2.WORKDATA WHERE EMPLOYEE = 1001";
    const std::string punchesBefore = c->value(punches);
    c->typeDigits("1001" "110" "126" "3" "007");
    c->pass(2 * 600000);
    EXPECT_EQ(c->value(punches), std::to_string(std::stoi(punchesBefore) + 1));
    EXPECT_EQ(c->logCount("[CHK] TimerCheckIn Complete"), 3);
    EXPECT_EQ(c->logCount(std::string("[CHK] ...Check-In Statement Refused: ") + k.tag), 3);
    EXPECT_EQ(c->reports().size(), 1u);
    EXPECT_FALSE(c->terminationRequested());
    EXPECT_FALSE(th::app().terminated());

    // Mended: the next check-in goes through; a refusal after that is reported again.
    c->sql(k.mend);
    c->pass(600000);
    EXPECT_EQ(c->logCount("[CHK] TimerCheckIn Complete"), 4);
    EXPECT_EQ(c->logCount("[CHK] ...Check-In Statement Refused: "), 3);
    EXPECT_EQ(std::stoi(c->value(logRows)), rowsBefore + (std::string(k.tag) == "ERR-M03" ? 1 : 4));
    c->sql(k.refuse);
    c.forceCheckIn();
    ASSERT_TRUE(c->waitForReports(2));
    EXPECT_FALSE(c->terminationRequested());
  }
}

// Every text the terminal writes is cut to its column's width (DB2 refuses a longer one; a trigger
// stands in for that rule here): a kiosk's long host and domain names still give it its rows.
TEST(CheckIn, LongHostAndDomainNamesAreCutToTheirColumns) {
  CheckInTerminal c({"101", "DEMO", "DESKTOP"});
  for (const char* table : {"TALLYHORN_LOG", "TALLYHORN_CURRENT"})
    c->sql(std::string("CREATE TRIGGER KWX2.WIDTH_") + table + " BEFORE INSERT ON " + table +
           " WHEN length(NEW.NETNAME) > 30 OR length(NEW.WORKGROUP) > 30 BEGIN SELECT RAISE(ABORT, "
           "'SQLSTATE 22001: value too long'); END");
  c.machine.computer = "kiosk-packing-hall-north-line-seven-east";  // 40 characters
  c.machine.domain = std::string(64, 'd');
  c->start();
  EXPECT_EQ(c.current("NETNAME, WORKGROUP"),
            (std::vector<std::string>{"kiosk-packing-hall-north-line-|" + std::string(30, 'd')}));
  EXPECT_FALSE(c->logHas("Statement Refused"));
  EXPECT_EQ(c->host().ComputerLabel.caption(), "kiosk-packing-hall-north-line-seven-east") << "shown whole";
  EXPECT_TRUE(c->reports().empty());
}

// The log's row, the delete and the insert of the current row take effect together: the program
// ending, or a refusal, between them leaves the terminal its current row.
TEST(CheckIn, TheRowsOfACheckInAreWrittenTogetherOrNotAtAll) {
  const std::string currentRow = "SELECT LOGSTAMP FROM KWX2.TALLYHORN_CURRENT WHERE CLOCK = 101";
  {
    FailingDriver db;
    CheckInTerminal c;
    c->start();
    const std::string written = c->value(currentRow);
    ASSERT_FALSE(written.empty());
    const std::string logRows = c->value("SELECT COUNT(*) FROM KWX2.TALLYHORN_LOG");
    c->pass(60000);
    db.killAt("INSERT INTO KWX2.TALLYHORN_CURRENT");
    c->host().FLastCheckIn = th::clock().now() - std::chrono::hours(24);
    EXPECT_THROW(c->e().TimerCheckinTimer(), FailingDriver::Killed);
    db.heal();
    EXPECT_EQ(c->value(currentRow), written) << "the terminal keeps its current row";
    EXPECT_EQ(c->value("SELECT COUNT(*) FROM KWX2.TALLYHORN_LOG"), logRows);
  }
  CheckInTerminal c;
  c->start();
  const std::string written = c->value(currentRow);
  c->sql("CREATE TRIGGER KWX2.REFUSE_CURRENT BEFORE INSERT ON TALLYHORN_CURRENT BEGIN SELECT RAISE(ABORT, "
         "'maintenance'); END");
  c->pass(60000);
  c.forceCheckIn();
  EXPECT_TRUE(c->logHas("[CHK] ...Check-In Statement Refused: ERR-M05: "));
  EXPECT_EQ(c->value(currentRow), written);
  EXPECT_FALSE(c->terminationRequested());
}

TEST(CheckIn, BellTableRingsEachBellOnceOnTheDigitalOutput) {
  CheckInTerminal c({"101", "DEMO", "DESKTOP", "SKIP"}, "2026-12-16 06:30:00");
  c->sql("DELETE FROM KWX2.SHIFTBELLSDETAIL");
  c->sql("INSERT INTO KWX2.SHIFTBELLSDETAIL (BELLPROGRAM, EVENTTYPE, OFFSETMSEC, STATE, DELAYMSEC, COMMENTS) VALUES "
         "(1, 0, 0, 3, 3000, 'Shift start'), (1, 0, 0, 6, 500, 'Yard horn'), (1, 0, 5, 1, 0, 'Late gate'), "
         "(1, 0, 1800, 32, 0, 'Break'), (1, 0, 1800, -1, 0, 'Break'), "  // 07:30:00, writes nothing
         "(1, 13, 0, 1, 0, 'Unknown event'), (1, 12, 0, 1, 0, 'Midnight'), (1, 12, 1425, 5, 0, 'Night')");
  c->start();
  TEmployee& e = c->e();
  EXPECT_EQ(e.BuzzerTime.caption(), "07:00:00 Shift start (2 Zones)");
  EXPECT_TRUE(e.BuzzerTime.visible());
  ASSERT_EQ(BellZoneCount, 2);
  EXPECT_EQ(BellZoneState[0], 3);
  EXPECT_EQ(BellZoneDelay[0], 3000);
  EXPECT_EQ(BellZoneState[1], 6);
  ASSERT_EQ(e.BellsToday.size(), 4u);  // 07:00:00, 07:00:05, 07:30:00, 23:45:00

  c->pass(30 * 60000 - 500);
  EXPECT_TRUE(c.output.writes().empty());
  c->pass(10000);
  // Channel 0 up for 3 s, then channel 1 down for 0.5 s; the bell lasts longer than its second, once.
  const auto w = c.output.writes();
  ASSERT_EQ(w.size(), 5u);
  EXPECT_EQ(std::vector<Write>(w.begin(), w.begin() + 4),
            (std::vector<Write>{{1, 0}, {0, 0}, {0, 1}, {1, 1}}));
  EXPECT_EQ(w[1].atMs - w[0].atMs, 3000);
  EXPECT_EQ(w[3].atMs - w[2].atMs, 500);
  // The bell five seconds later rings too, though no check-in came between.
  EXPECT_EQ(w[4], (Write{1, 0}));
  EXPECT_TRUE(c->logHas("[EMP] Doing Buzzer Work @07:00:0"));
  EXPECT_EQ(e.BuzzerTime.caption(), "07:30:00 Break (2 Zones)");

  c->pass(31 * 60000);
  EXPECT_EQ(c.output.writes().size(), 5u);  // states 32 and -1 write nothing
}

// The next bell is a line of the idle screen: a bell that passes while another screen shows moves
// the line on without showing it over that screen.
TEST(CheckIn, TheNextBellShowsOnlyOnTheIdleScreen) {
  CheckInTerminal c({"101", "DEMO", "DESKTOP", "SKIP"}, "2026-12-16 06:59:00");
  c->sql("DELETE FROM KWX2.SHIFTBELLSDETAIL");
  c->sql("INSERT INTO KWX2.SHIFTBELLSDETAIL (BELLPROGRAM, EVENTTYPE, OFFSETMSEC, STATE, DELAYMSEC, COMMENTS) "
         "VALUES (1, 0, 0, 5, 0, 'Shift start'), (1, 0, 60, 5, 0, 'Late gate'), (1, 0, 120, 5, 0, 'Yard'), "
         "(1, 0, 180, 5, 0, 'Last')");
  c->start();
  TEmployee& e = c->e();
  ASSERT_TRUE(e.BuzzerTime.visible());
  c->setMode(mode::Password);
  e.DrawPassElements();
  EXPECT_FALSE(e.BuzzerTime.visible());
  c->pass(60'000 + 500);  // 07:00:00 rings
  EXPECT_EQ(e.BuzzerTime.caption(), "07:01:00 Late gate");
  EXPECT_FALSE(e.BuzzerTime.visible());
  c->setMode(mode::Supervisor);
  c->pass(60'000);  // 07:01:00, under the menu
  EXPECT_EQ(e.BuzzerTime.caption(), "07:02:00 Yard");
  EXPECT_FALSE(e.BuzzerTime.visible());
  c->setMode(mode::Employee);
  e.DrawMainElements();  // back to idle: the line shows again
  EXPECT_TRUE(e.BuzzerTime.visible());
  c->pass(60'000);  // 07:02:00 on the idle screen
  EXPECT_EQ(e.BuzzerTime.caption(), "07:03:00 Last");
  EXPECT_TRUE(e.BuzzerTime.visible());
}

TEST(CheckIn, ABellDuringABusySecondIsNotLost) {
  CheckInTerminal c({"101", "DEMO", "DESKTOP", "SKIP"}, "2026-12-16 06:59:00");
  c->sql("DELETE FROM KWX2.SHIFTBELLSDETAIL");
  c->sql("INSERT INTO KWX2.SHIFTBELLSDETAIL (BELLPROGRAM, EVENTTYPE, OFFSETMSEC, STATE, DELAYMSEC, COMMENTS) "
         "VALUES (1, 0, 0, 5, 0, 'Shift start')");
  c->start();
  c->pass(59840);          // 06:59:59.900
  th::app().sleep(1600);  // the GUI thread held up over the bell's second
  c->pass(300);
  EXPECT_EQ(c.output.writes(), (std::vector<Write>{{1, 1}}));
  c->pass(5000);
  EXPECT_EQ(c.output.writes().size(), 1u);
}

// A terminal without a bell card (or with one that stops answering) is normal: its bells are logged and
// reported once, a worker's dialogue goes on and the program does not end at the second bell.
TEST(CheckIn, ABellThatCannotRingNeitherResetsNorEndsTheTerminal) {
  for (const bool configured : {false, true}) {
    SCOPED_TRACE(configured ? "a card that does not answer" : "no digital output in the settings");
    CheckInTerminal c({"101", "DEMO", "DESKTOP", "SKIP"}, "2026-12-16 06:59:00");
    if (configured) c.output.failing = true;
    else th::devices::setDigitalOutput(nullptr);
    c->sql("DELETE FROM KWX2.SHIFTBELLSDETAIL");
    c->sql("INSERT INTO KWX2.SHIFTBELLSDETAIL (BELLPROGRAM, EVENTTYPE, OFFSETMSEC, STATE, DELAYMSEC, COMMENTS) "
           "VALUES (1, 0, 0, 3, 500, 'Shift start'), (1, 0, 60, 1, 0, 'Gate')");
    c->start();
    c->pass(58000);  // 06:59:58
    c->typeDigits("10");
    c->pass(3000);
    EXPECT_TRUE(c->logHas("[EMP] Doing Buzzer Work @07:00:00"));
    EXPECT_TRUE(c->logHas(configured ? "[EMP] Bell Not Rung: digital output: card not answering"
                                     : "[EMP] Bell Not Rung: no digital output configured"));
    EXPECT_EQ(c->e().EmployeeNumber.caption(), "10") << "the worker's number is still there";
    c->pass(60000);
    EXPECT_TRUE(c->logHas("[EMP] Doing Buzzer Work @07:01:00"));
    EXPECT_EQ(c->logCount("[EMP] Bell Not Rung: "), 2);
    ASSERT_EQ(c->reports().size(), 1u) << "reported once per start";
    EXPECT_FALSE(c->reports()[0].countsTowardsEnd);
    EXPECT_NE(c->reports()[0].message.find("Bell Not Rung"), std::string::npos);
    EXPECT_FALSE(c->terminationRequested());
    EXPECT_FALSE(th::app().terminated());
  }
}

TEST(CheckIn, UpdateCheckEndsTheProgramOnlyForAForcedNewerVersion) {
  CheckInTerminal c;
  c->start();
  struct Case {
    const char* response;
    const char* logged;
    bool ends;
  };
  for (const Case& k : {Case{"", "[CHK] Installed Version Is Current", false},
                        Case{"9.99 LATER", "[CHK] Update Deferred", false},
                        Case{"7.10 RESTART", "[CHK] Installed Version Is Current", false},
                        Case{"X.YZ RESTART", "[CHK] Update Check Not Available: [X.YZ RESTART]", false},
                        Case{"9.99 restart", "[CHK] Updating Now", true}}) {
    SCOPED_TRACE(k.response);
    c->sql("DELETE FROM KWX2.LUTS WHERE GROUPTYPE = 96");
    c->sql(std::string("INSERT INTO KWX2.LUTS (GROUPTYPE, LOOKUP, SORTORDER, RESPONSE) VALUES (96, 0, 0, '") +
           k.response + "')");
    const int before = c->logCount(k.logged);
    c.forceCheckIn();
    EXPECT_EQ(c->logCount(k.logged), before + 1);
    EXPECT_EQ(th::app().terminated(), k.ends);
  }
  EXPECT_TRUE(c->logHas("[CHK] Update Check: Current Version = 7.15 Server Version = 9.99 Force Update = [RESTART]"));
  EXPECT_TRUE(c->logHas("<Quick Restart - Urgent Upgrade>"));
}

// Nothing here installs an upgrade: the terminal ends once for an announced version, and after the
// restart that still runs the old one it says so once and takes punches.
TEST(CheckIn, AnUpgradeThatIsNotInstalledEndsTheTerminalOnlyOnce) {
  const auto announce = [](PunchTerminal& t, const std::string& response) {
    t.sql("DELETE FROM KWX2.LUTS WHERE GROUPTYPE = 96");
    t.sql("INSERT INTO KWX2.LUTS (GROUPTYPE, LOOKUP, SORTORDER, RESPONSE) VALUES (96, 0, 0, '" + response + "')");
  };
  std::string remembered;
  {
    CheckInTerminal c;
    announce(*c, "9.99 RESTART");
    c->start();
    EXPECT_TRUE(th::app().terminated());
    std::ifstream in(c->path("C:\\Tallyhorn\\Upgrade.txt"));
    std::getline(in, remembered);
  }
  EXPECT_EQ(remembered, "9.99");
  // The service starts it again on the same root.
  CheckInTerminal c;
  std::filesystem::create_directories(c->path("C:\\Tallyhorn"));
  std::ofstream(c->path("C:\\Tallyhorn\\Upgrade.txt")) << remembered << "\n";
  announce(*c, "9.99 RESTART");
  c->start();
  c.forceCheckIn();
  EXPECT_FALSE(th::app().terminated());
  EXPECT_EQ(c->logCount("[CHK] Upgrade To 9.99 Not Installed"), 1);
  EXPECT_EQ(c->logCount("[CHK] Updating Now"), 0);
  EXPECT_EQ(c->logCount("[CHK] TimerCheckIn Complete"), 2);
  // A version announced later ends it once more.
  announce(*c, "10.1 RESTART");
  c.forceCheckIn();
  EXPECT_TRUE(th::app().terminated());
  EXPECT_TRUE(c->logHas("[CHK] Updating Now"));
}

TEST(CheckIn, AttendanceOptionPrefixes) {
  CheckInTerminal c;
  c->start();
  for (auto [sortOrder, caption] : {std::pair{0, "(Login Only) Crew board"}, std::pair{1, "(One Screen) Crew board"},
                                    std::pair{2, "(Browse All) Crew board"}}) {
    c->sql("UPDATE KWX2.LUTS SET SORTORDER = " + std::to_string(sortOrder) + ", RESPONSE = '1' WHERE GROUPTYPE = 33");
    c.forceCheckIn();
    EXPECT_EQ(c->host().AttendanceLabel.caption(), caption);
    EXPECT_EQ(c->host().FAttendanceMode, sortOrder);
  }
  c->sql("DELETE FROM KWX2.LUTS WHERE GROUPTYPE = 33");
  c.forceCheckIn();
  EXPECT_EQ(c->host().AttendanceLabel.caption(), "Unassigned");
  EXPECT_EQ(c->host().FAttendanceMode, 2);
}

TEST(CheckIn, SensorsAreWrittenAsDecimalsAndAFailingOneReadsNotAvailable) {
  CheckInTerminal c;
  const auto written = [&c] {
    const auto& l = c->e().CheckInRow.lines();
    using E = TEmployee;
    return l[E::CheckInRow_Fan1] + "|" + l[E::CheckInRow_Fan2] + "|" + l[E::CheckInRow_CaseTemp] + "|" +
           l[E::CheckInRow_CpuTemp];
  };
  c.sensors.readings = th::devices::SensorReadings{45.5, 61.0, 2450.4, std::nullopt};
  c->start();
  EXPECT_EQ(written(), "2450|0|45.5|61.0");
  EXPECT_EQ(c.current("FAN1, TEMP1")[0], "2450|45.5");
  // A sensor gone keeps its last reading; a failing monitor is logged and reads as none.
  c.sensors.readings = th::devices::SensorReadings{std::nullopt, 58.26, 2300.0, 1200.0};
  c.forceCheckIn();
  EXPECT_EQ(written(), "2300|1200|45.5|58.3");
  c.sensors.failure = "sensors: no such chip";
  c.forceCheckIn();
  EXPECT_EQ(written(), "0|0|0.0|0.0");
  EXPECT_TRUE(c->logHas("[CHK] ...Sensors Not Available: sensors: no such chip"));
  EXPECT_TRUE(c->reports().empty());
}

TEST(CheckIn, NetworkAdaptersAndARenumberedClock) {
  CheckInTerminal c({"101", "DEMO", "DESKTOP"});
  auto adapter = [](const char* ip, const char* gw, bool dhcp) {
    th::sys::NetworkAdapter a;
    a.description = "Intel Network Connection eth";
    a.ipAddress = ip;
    a.gateway = gw;
    a.dhcpEnabled = dhcp;
    a.address = {0x00, 0x1a, 0x2b, 0x3c, 0x4d, 0x5e};
    return a;
  };
  c.machine.adapterList.adapters = {adapter("10.0.0.5", "10.0.0.1", false), adapter("10.0.1.7", "10.0.1.1", true),
                                    adapter("169.254.3.3", "169.254.0.1", false), adapter("127.0.0.1", "10.0.0.1", false)};
  c.machine.computer = "TH101";
  c->start();
  EXPECT_EQ(c.current("CLOCK, STATUS, IPADDRESS, NETNAME, WORKGROUP"),
            (std::vector<std::string>{"101|1|10.0.1.7   DHCP   00:1A:2B:3C:4D:5E|TH101|WORKGROUP"}));
  EXPECT_EQ(c->host().AdapterLabel.caption(), "Intel  eth");

  // The PC is renamed after clock 042: from this check-in on, its rows are 042's only.
  c.machine.computer = "TH042";
  c.forceCheckIn();
  EXPECT_EQ(c.current("CLOCK"), (std::vector<std::string>{"42"}));
  EXPECT_EQ(c->value("SELECT COUNT(*) FROM KWX2.TALLYHORN_LOG WHERE CLOCK = 42"), "1");
  EXPECT_EQ(c->host().caption(), "Tallyhorn 042");

  // An adapter list the system cannot give is logged and the check-in goes on.
  c.machine.adapterList.status = th::sys::AdapterList::Status::NoData;
  c.forceCheckIn();
  EXPECT_TRUE(c->logHas("[CHK] EXCEPTION: No Local Network Adapter Data"));
  EXPECT_EQ(c->value("SELECT COUNT(*) FROM KWX2.TALLYHORN_LOG WHERE CLOCK = 42"), "2");
}

// A PC named after the clock it runs as: the check-in keeps the name the start-up gave the clock.
TEST(CheckIn, APcNamedAfterItsOwnClockIsNotRenumbered) {
  CheckInTerminal c({"101", "DEMO", "DESKTOP"});
  c.machine.computer = "TH101";
  c->start();
  TTHMain& h = c->host();
  h.FClockName = "NORTHRANGE";  // as the site's clock-name row gave it
  h.setCaption("Tallyhorn 101 NORTHRANGE");
  c.forceCheckIn();
  EXPECT_TRUE(c->logHas("[CHK] Computer Name: TH101"));
  // Neither the launch's check-in nor this one renumbers.
  EXPECT_FALSE(c->logHas("[CHK] OLD TALLYHORN NUMBER"));
  EXPECT_EQ(h.FClockNumber, "101");
  EXPECT_EQ(h.FClockName, "NORTHRANGE");
  EXPECT_EQ(h.caption(), "Tallyhorn 101 NORTHRANGE");
}

TEST(CheckIn, ServerTimeIsSetWhereTheSiteAsksForIt) {
  CheckInTerminal c;
  c->start();
  c->sql("UPDATE VANTRELL.LUTS SET RESPONSE = '+00:05:00 SYNC' WHERE GROUPTYPE = 112");
  c.forceCheckIn();
  EXPECT_EQ(c->host().SkewLabel.caption(), "Clock Adjustment Needed");
  EXPECT_EQ(c->host().CalculatedTimeLabel.caption(), "07:35:00");
  c->sql("UPDATE VANTRELL.LUTS SET RESPONSE = 'garbage' WHERE GROUPTYPE = 112");
  c.forceCheckIn();
  EXPECT_EQ(c->host().SkewLabel.caption(), "N/A");
  EXPECT_TRUE(c->logHas("[CHK] Time Options Not Available"));
}

// The daily end and reboot hold in the first ten seconds of their minute.
TEST(SecondsTimer, RestartAndRebootWindows) {
  struct Case {
    const char* start;
    const char* restart;
    const char* reboot;
    bool ends;
    bool reboots;
  };
  for (const Case& k : {Case{"2026-12-16 12:59:50", "13:00", "03:00", true, false},
                        Case{"2026-12-16 13:00:10", "13:00", "03:00", false, false},
                        Case{"2026-12-16 13:00:03", "13:00", "03:00", false, false},  // started in the window
                        Case{"2026-12-16 12:59:50", "13:00", "13:00", true, true},
                        Case{"2026-12-16 23:59:50", "00:00", "00:00", false, false}}) {
    SCOPED_TRACE(std::string(k.start) + " " + k.restart + " " + k.reboot);
    CheckInTerminal c({"101", "DEMO", "DESKTOP", "SKIP"}, k.start);
    c->mergeSettings({{"power", {{"reboot", {"/usr/bin/systemctl", "reboot"}}}}});
    c->start();
    c->host().setDailyTimes(k.reboot, k.restart);
    c->pass(20000);
    EXPECT_EQ(th::app().terminated(), k.ends);
    EXPECT_EQ(c->logHas("Initiating Quick Restart at " + std::string(k.restart)), k.ends);
    EXPECT_EQ(!c.processes.started.empty(), k.reboots);
    if (k.reboots) {
      EXPECT_EQ(c.processes.started[0].path, "/usr/bin/systemctl");
      EXPECT_EQ(c.processes.started[0].args, std::vector<std::string>{"reboot"});
      EXPECT_EQ(c->e().txtStatus.caption(), "System Restarting");
    } else if (k.ends) {
      EXPECT_EQ(c->e().txtStatus.caption(), "Quick Restart");
    }
  }
}

// The restart-times row as an operator writes it (a trailing blank, a one-digit hour; one time is
// both) is met by the seconds timer; a row it cannot read is warned of and switches both off.
TEST(SecondsTimer, TheRestartTimesRowAsAnOperatorWritesIt) {
  struct Case {
    const char* row;
    bool ends;
    bool reboots;
  };
  for (const Case& k : {Case{"2:00 3:05 ", true, false}, Case{"3:05 ", true, true}, Case{"03:05 - 3:05", true, true},
                        Case{"02:00-13:00 ", false, false}, Case{"25:00 3:05", false, false},
                        Case{"0305 1300", false, false}}) {
    SCOPED_TRACE(std::string("[") + k.row + "]");
    CheckInTerminal c({"101", "DEMO", "DESKTOP", "SKIP"}, "2026-12-16 03:04:50");
    c->mergeSettings({{"power", {{"reboot", {"/usr/bin/systemctl", "reboot"}}}}});
    c->sql(std::string("UPDATE KWX2.LUTS SET RESPONSE = '") + k.row + "' WHERE GROUPTYPE = 29 AND LOOKUP = 101");
    c->host().runStage(240);  // as the start-up reads the row
    c->start();
    c->pass(20000);
    EXPECT_EQ(th::app().terminated(), k.ends);
    EXPECT_EQ(!c.processes.started.empty(), k.reboots);
    const bool readable = k.ends || std::string(k.row).find("13:00") != std::string::npos;
    EXPECT_EQ(c->logHas(std::string("Restart Times Not Readable: [") + k.row + "]"), !readable);
    if (!readable) {
      ASSERT_TRUE(c->waitForReports(1));
      EXPECT_NE(c->reports()[0].message.find("Restart Times NOT READABLE"), std::string::npos);
      EXPECT_FALSE(c->reports()[0].countsTowardsEnd);
      EXPECT_EQ(c->host().RestartTime.caption(), "00:00");
    }
  }
}

// The rows and the daily restart come from what the terminal holds, whatever its labels show.
TEST(CheckIn, TheRowsAndTheDailyRestartTakeTheValuesNotTheLabels) {
  CheckInTerminal c;
  c->start();
  TTHMain& h = c->host();
  const std::string startKind = h.FStartKind;
  h.setDailyTimes("03:00", "07:31");
  for (th::Label* l : {&h.ClockModeLabel, &h.StartKindLabel, &h.CheckInMinutesLabel, &h.FingerprintLabel,
                       &h.RestartTime})
    l->setCaption("00:00");
  c.forceCheckIn();
  EXPECT_EQ(c.current("CLOCK, PARAM2, PARAM3, PARAM4, PARAM5"),
            std::vector<std::string>{"101|Desktop|NOFINGERPRINT|" + startKind + "|10"});
  c->pass(60000);
  EXPECT_TRUE(c->logHas("Initiating Quick Restart at 07:31"));
  EXPECT_TRUE(th::app().terminated());
}

TEST(SecondsTimer, ARebootWithoutACommandIsLogged) {
  CheckInTerminal c({"101", "DEMO", "DESKTOP", "SKIP"}, "2026-12-16 02:59:55");
  c->start();
  c->host().setDailyTimes("03:00", c->host().FRestartTime);
  c->pass(8000);
  EXPECT_TRUE(c->logHas("Initiating System Restart at 03:00"));
  EXPECT_TRUE(c->logHas("[EMP] Reboot Not Requested: no reboot command in the site settings"));
  EXPECT_TRUE(c.processes.started.empty());
  EXPECT_FALSE(th::app().terminated());
}

// With no reboot coming (no command, or one that does not start) the status line says so no longer:
// the next check-in runs instead of waiting for a busy terminal.
TEST(SecondsTimer, ARebootThatIsNotRequestedLeavesTheTerminalNormal) {
  struct Case {
    nlohmann::json power;
    const char* why;
  };
  for (const Case& k : {Case{nullptr, "no reboot command in the site settings"},
                        Case{{{"reboot", {"/usr/sbin/reboot-missing"}}}, "refused by the test"}}) {
    SCOPED_TRACE(k.why);
    CheckInTerminal c({"101", "DEMO", "DESKTOP", "SKIP"}, "2026-12-16 02:59:55");
    c.processes.result = false;
    if (!k.power.is_null()) c->mergeSettings({{"power", k.power}});
    c->start();
    c->host().setDailyTimes("03:00", c->host().FRestartTime);
    c->pass(20000);
    EXPECT_TRUE(c->logHas(std::string("[EMP] Reboot Not Requested: ") + k.why));
    EXPECT_EQ(c->e().txtStatus.caption(), "System Normal");
    const int before = c->logCount("[CHK] TimerCheckIn Complete");
    c.forceCheckIn();
    EXPECT_EQ(c->logCount("[CHK] TimerCheckIn Complete"), before + 1);
    EXPECT_FALSE(c->logHas("[CHK] Cannot Check-In... Busy?"));
  }
}

// Each check-in writes what the terminal holds resident, so a kiosk's own log shows its memory over
// its punches.
TEST(CheckIn, LogsTheTerminalsResidentMemory) {
  CheckInTerminal c;
  c->start();
  EXPECT_TRUE(c->logHas("[CHK] ...Resident Memory: "));
  EXPECT_FALSE(c->logHas("[CHK] ...Resident Memory: 0 MB"));
}

}  // namespace
}  // namespace th::test
