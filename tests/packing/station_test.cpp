// The grading station as its operator meets it: "*" on the idle screen of terminal 102, cases
// placed on the right scale (played through a pseudo-terminal), the conveyor's controller, the rows
// of kwx2.grading, the figures, the keys and the check-in.
#include <gtest/gtest.h>
#include <signal.h>

#include <functional>
#include <set>

#include "platform/ui/Keys.h"
#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "packing/CaseJournal.h"
#include "host/Host.h"
#include "platform/devices/Sensors.h"
#include "platform/sys/MachineInfo.h"
#include "platform/sys/Journal.h"
#include "tests/packing/GradingTerminal.h"

namespace th::test {
namespace {

using Rows = std::vector<std::vector<std::string>>;

bool mainLogHas(const GradingTerminal& t, const std::string& fragment) {
  for (const auto& l : t.mainLog())
    if (l.find(fragment) != std::string::npos) return true;
  return false;
}

TEST(GradingStation, StarOpensTheStationWithTheFirstSkuAndTheWorkerAtTheStation) {
  GradingTerminal t;
  TTOV& s = t.open();
  EXPECT_TRUE(s.visible());
  EXPECT_EQ(t.frontOrNull(), &s);
  EXPECT_FALSE(t.e().TimerInactivity.enabled() || t.e().TimerCheckin.enabled() || t.e().TimerSeconds.enabled());
  EXPECT_TRUE(mainLogHas(t, "[PACKING TOV         ]"));
  EXPECT_TRUE(t.logHas("Loading Velmacot TOV"));
  EXPECT_EQ(s.SKUName.caption(), "Beefsteak 5 kg case   (Ref: 4011)");
  EXPECT_EQ(s.SKUDetails.caption(), "Item Number 1.  80 cases per pallet.");
  EXPECT_EQ(s.LowerLimit.caption(), "5.000");
  EXPECT_EQ(s.UpperLimit.caption(), "5.400");
  EXPECT_EQ(s.Worker.caption(), "Paolo Rossi   (W#1032)   Packing   (A#170)");
  EXPECT_TRUE(t.logHas("Enabling COM5: (conveyor)"));
  EXPECT_TRUE(s.RightScalePort.connected() && s.LeftScalePort.connected() && s.ConveyorPort.connected());
  t.snapshot(s, "station");
}

TEST(GradingStation, ScaleMessagesAreShownAndRatedAgainstTheLimits) {
  GradingTerminal t;
  TTOV& s = t.open();
  struct Case {
    std::string bytes;
    const char* weight;
    const char* deviation;
    int state;
  } cases[] = {
      {GradingTerminal::message(5.1, false), "5.100", "Ok     ", 2},
      {GradingTerminal::message(4.8, false), "4.800", "- 0.200", 0},
      {GradingTerminal::message(5.5, true), "5.500", "+ 0.100", 1},
      {GradingTerminal::message(-0.01, false), "-0.010", "", 0},
      {GradingTerminal::message(5.2, false) + "\n", "5.200", "Ok     ", 2},
      {"S  ERROR KG \r", "ERROR", "- 5.000", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    t.left(c.bytes);
    EXPECT_EQ(s.Scale1.caption(), c.weight);
    EXPECT_EQ(s.Scale1d.caption(), c.deviation);
    EXPECT_EQ(static_cast<int>(s.LeftScaleState), c.state);
    EXPECT_EQ(static_cast<int>(s.PaintedLeftState), c.state);
    EXPECT_EQ(s.LeftScaleMoving, c.bytes[11] == 'M');
  }
  // 14 bytes are still one message; before a longer one's last message is noise, dropped; a
  // message without the unit shows where its "K" was.
  t.left("S    5.200KG  \r");
  EXPECT_EQ(s.Scale1.caption(), "5.200");
  t.left("#~%&S   5.250KG \r");
  EXPECT_EQ(s.Scale1.caption(), "5.250");
  t.left("#~%&S   5.300 G \r");
  EXPECT_EQ(s.Scale1.caption(), "5.250");
  // A message that arrives in two pieces is handed on whole.
  t.leftScale.send("S   5.0");
  t.pass(5);
  t.left("50KG \r");
  EXPECT_EQ(s.Scale1.caption(), "5.050");
  t.left("S 5.1KG\r");
  EXPECT_EQ(s.ProgressLeft.caption(), "6");
  // The background follows the states: a red right panel over a weight above the limit.
  t.right(GradingTerminal::message(5.5, false));
  EXPECT_EQ(static_cast<int>(s.PaintedRightState), 1);
}

// The limits a weight is rated against are the SKU's as its labels show them: three decimals,
// thousands commas; the form's 5.000 and 6.000 while no SKU is graded.
TEST(GradingStation, WeightsAreRatedAgainstTheLimitsAsShown) {
  struct Weight {
    double kg;
    const char* deviation;
    int state;
  };
  struct Case {
    const char* how;
    const char* skus;
    const char *lower, *upper;
    std::vector<Weight> weights;
  } cases[] = {
      {"a bulk bin, its upper limit with more decimals than shown",
       "UPDATE KWX2.SKU_DEFINITIONS SET MIN_ACCEPT = 1234.5, MAX_ACCEPT = 1250.0006 WHERE SKUNUM = 4011",
       "1,234.500",
       "1,250.001",
       {{1234.499, "- 0.001", 0}, {1234.5, "Ok     ", 2}, {1250.001, "Ok     ", 2}, {1250.002, "+ 0.001", 1}}},
      {"no SKU graded", "UPDATE KWX2.SKU_DEFINITIONS SET STATUS = 0", "5.000", "6.000",
       {{4.9, "- 0.100", 0}, {5.5, "Ok     ", 2}, {6.1, "+ 0.100", 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    GradingTerminal t;
    t.sql(c.skus);
    TTOV& s = t.open();
    EXPECT_EQ(s.LowerLimit.caption(), c.lower);
    EXPECT_EQ(s.UpperLimit.caption(), c.upper);
    for (const Weight& w : c.weights) {
      SCOPED_TRACE(w.kg);
      t.left(GradingTerminal::message(w.kg, false));
      EXPECT_EQ(s.Scale1d.caption(), w.deviation);
      EXPECT_EQ(static_cast<int>(s.LeftScaleState), w.state);
    }
  }
}

// The worker is read at show and at each SKU key, not after cases: each case names the worker
// (and activity) read last, 0 and 0 once nobody is at the station.
TEST(GradingStation, CasesNameTheWorkerReadAtTheLastSkuKey) {
  GradingTerminal t;
  TTOV& s = t.open();
  t.sql("INSERT INTO KWX2.WORKDATA (EMPLOYEE, STARTING, STARTDATE, ACTIVITY, TIMETYPE, STATION, GREENHOUSE, MODIFIED, "
        "MODIFIER) VALUES (1018, TIMESTAMP(CURRENT DATE, '08:00:00'), CURRENT DATE, 180, 0, 102, 1, CURRENT TIMESTAMP, 'T')");
  t.pass(3000);
  t.weighCase(5.1);  // taken over, not read yet
  t.typeKey(th::vk::Down);
  EXPECT_EQ(s.Worker.caption(), "Mateo Ortiz   (W#1018)   Forklift   (A#180)");
  t.pass(3000);
  t.weighCase(3.1);
  t.sql("DELETE FROM KWX2.WORKDATA WHERE STATION = 102");
  t.typeKey(th::vk::Up);
  EXPECT_EQ(s.Worker.caption(), "Worker Not Logged In");
  t.pass(3000);
  t.weighCase(5.1);
  const Rows rows = t.cases();
  ASSERT_EQ(rows.size(), 3u);
  const std::vector<std::pair<std::string, std::string>> named{{"1032", "170"}, {"1018", "180"}, {"0", "0"}};
  for (size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(std::make_pair(rows[i][0], rows[i][6]), named[i]) << i;
    EXPECT_EQ(rows[i][2], i == 1 ? "4012" : "4011") << i;
  }
}

TEST(GradingStation, OnePlacedCaseGivesOneRowAndOnePulseUntilThePanIsEmptied) {
  GradingTerminal t;
  TTOV& s = t.open();
  t.pass(7900);  // ten seconds since the station opened when the sixth message (20 ms apart) comes
  t.right(GradingTerminal::message(-0.01, false));  // armed
  t.right(GradingTerminal::message(5.1, true));
  t.right(GradingTerminal::message(5.1, true));
  t.right(GradingTerminal::message(5.1, false));
  t.right(GradingTerminal::message(5.1, false));
  EXPECT_TRUE(t.cases().empty());
  EXPECT_EQ(t.conveyorBytes(), "");
  t.right(GradingTerminal::message(5.1, false));  // the third at rest: the case
  const Rows one{{"1032", "102", "4011", "5.1", "5000", "5400", "170", "10000", "5.1"}};
  EXPECT_EQ(t.cases(), one);
  ASSERT_EQ(t.conveyor().size(), 2u);
  EXPECT_EQ(t.conveyor()[0].first, "!0SOCC");
  EXPECT_EQ(t.conveyor()[1].first, "!0SODD");
  const int64_t pulse = t.conveyor()[1].second - t.conveyor()[0].second;
  EXPECT_GE(pulse, 1500);
  EXPECT_LE(pulse, 1550);
  EXPECT_EQ(s.Counter.caption(), "1");
  EXPECT_EQ(s.CurrentTime.caption(), "10.0s");

  for (int i = 0; i < 5; ++i) t.right(GradingTerminal::message(5.1, false));  // still on the pan
  EXPECT_EQ(t.cases().size(), 1u);
  t.right(GradingTerminal::message(0.3, false));  // at or below the threshold: empty again
  for (int i = 0; i < 3; ++i) t.right(GradingTerminal::message(5.2, false));
  EXPECT_EQ(t.cases().size(), 2u);
  EXPECT_EQ(t.conveyor().size(), 4u);
}

TEST(GradingStation, AnIntervalOutOfRangeLeavesTheRingsAndRecordsThePreviousInterval) {
  GradingTerminal t;
  TTOV& s = t.open();
  t.pass(3000);
  t.weighCase(5.1);  // 5 s: accepted
  t.pass(200000);
  t.weighCase(5.1);  // above MAX_TIME 60,000
  const Rows rows = t.cases();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[1][7], rows[0][7]);
  EXPECT_EQ(s.IntervalRing, (std::array<int, 5>{0, 0, 0, 0, std::stoi(rows[0][7])}));
}

TEST(GradingStation, FiveCasesGiveTheRollingFiguresAndTheCountsReadTheStatisticsBack) {
  GradingTerminal t;
  TTOV& s = t.open();
  auto caseEvery10s = [&](int n) {
    for (int i = 0; i < n; ++i) {
      t.pass(8000);
      t.weighCase(5.1);
    }
  };
  caseEvery10s(4);
  EXPECT_EQ(s.CurrentCasesPerHour.caption(), "00.0");  // four intervals: not yet
  caseEvery10s(1);
  ASSERT_EQ(s.Counter.caption(), "5");
  const int S = std::accumulate(s.IntervalRing.begin(), s.IntervalRing.end(), 0);
  char expected[32];
  std::snprintf(expected, sizeof expected, "%.1f", 3600 / (S / 5000.0));
  EXPECT_EQ(s.CurrentCasesPerHour.caption(), expected);
  EXPECT_EQ(s.CurrentAvgKg.caption(), "5.100");
  // Count 5: today's block and the totals; the past hour is not read yet.
  EXPECT_EQ(s.TotalCases.caption(), "5");
  EXPECT_EQ(s.TodayAvgKg.caption(), "5.100");
  EXPECT_EQ(s.TotalKg.caption(), "26");  // 25.5 rounds to the even whole number as printf does
  EXPECT_EQ(s.PastHourAvgKg.caption(), "00.000");
  caseEvery10s(5);
  EXPECT_EQ(s.PastHourAvgKg.caption(), "5.100");  // count 10
  EXPECT_EQ(s.TotalCases.caption(), "5");
  caseEvery10s(5);
  EXPECT_EQ(s.TotalCases.caption(), "15");  // count 15
  EXPECT_EQ(s.TotalPallets.caption(), "0.2");
}

TEST(GradingStation, PulseLengthKeysStayInRangeAndDecideWhatTheControllerIsSent) {
  GradingTerminal t;
  TTOV& s = t.open();
  struct Case {
    int first, second;
    const char* sent;
  } cases[] = {
      {1500, 0, "!0SOCC!0SODD"},
      {1500, 500, "!0SOCC!0SOAA!0SODD"},
      {0, 500, "!0SOAA!0SODD"},
      {0, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.first) + "/" + std::to_string(c.second));
    // Down to 0 with the minus keys, then up with the plus keys; the second length with 3 and 9.
    for (int i = 0; i < 40; ++i) t.typeKey(th::vk::Subtract);
    for (int i = 0; i < 12; ++i) t.typeKey(th::vk::numpad(3));
    for (int i = 0; i < c.first / 50; ++i) t.typeKey(th::vk::Add);
    for (int i = 0; i < c.second / 50; ++i) t.typeKey(th::vk::numpad(9));
    EXPECT_EQ(s.Conveyor.caption(), std::to_string(c.first));
    EXPECT_EQ(s.Conveyor2.caption(), std::to_string(c.second));
    const std::string before = t.conveyorBytes();
    t.typeKey(th::vk::Return);
    EXPECT_EQ(t.conveyorBytes().substr(before.size()), c.sent);
    EXPECT_EQ(s.Conveyor.font().style & th::fsUnderline, 0);
  }
  EXPECT_TRUE(t.cases().empty());  // a manual run records nothing
  for (int i = 0; i < 201; ++i) t.typeKey(th::vk::Add);
  EXPECT_EQ(s.Conveyor.caption(), "10000");
}

TEST(GradingStation, SkuKeysStopAtBothEndsOfTheList) {
  GradingTerminal t;
  TTOV& s = t.open();
  t.typeKey(th::vk::Up);  // already the first
  EXPECT_EQ(s.SKUName.caption(), "Beefsteak 5 kg case   (Ref: 4011)");
  t.typeKey(th::vk::Down);
  t.typeKey(th::vk::numpad(2));
  EXPECT_EQ(s.SKUName.caption(), "Vine tomato 6 kg case   (Ref: 4013)");
  EXPECT_EQ(s.LowerLimit.caption(), "6.000");
  t.typeKey(th::vk::Down);  // the last: nothing changes
  EXPECT_EQ(s.SKUName.caption(), "Vine tomato 6 kg case   (Ref: 4013)");
  t.typeKey(th::vk::digit(8));
  EXPECT_EQ(s.SKUName.caption(), "Cherry 12 x 250 g    (Ref: 4012)");
  EXPECT_EQ(s.UpperLimit.caption(), "3.200");
  // Cases are now graded and recorded against that SKU.
  t.pass(3000);
  t.weighCase(3.1);
  ASSERT_EQ(t.cases().size(), 1u);
  EXPECT_EQ(t.cases()[0][2], "4012");
}

TEST(GradingStation, StarKeyFollowsTheSpecialFeaturesText) {
  struct Case {
    const char* features;
    uint16_t key;
    ShiftState shift;
    bool opens;
  } cases[] = {
      {"Velmacot TOV", th::vk::Multiply, 0, true},
      {"Velmacot TOV", th::vk::digit(8), th::ssShift, true},
      {"Velmacot TOV", 151, 0, true},
      {"Processing Velmacot TOV", th::vk::Multiply, 0, false},
      {"", th::vk::Multiply, 0, false},
      {"PACK1", th::vk::Multiply, 0, false},  // no scoop-line screen linked
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.features) + " key " + std::to_string(c.key));
    GradingTerminal t;
    t.start();
    t.host().setSpecialFeatures(c.features);
    t.typeKey(c.key, c.shift);
    EXPECT_EQ(TOV != nullptr, c.opens);
    if (c.opens) continue;
    EXPECT_EQ(t.e().txtStatus.caption(), "Extra Features Not Available");
    EXPECT_EQ(t.played().back(), "BadTone.wav");
    EXPECT_EQ(t.frontOrNull(), &t.e());
  }
}

TEST(GradingStation, ChecksInWithItsOwnValuesAndEndsTheProgramOnTheSeventhIdleTick) {
  GradingTerminal t("10");
  TTOV& s = t.open();  // the first tick, 2 s after opening
  EXPECT_EQ(s.IdleCountdown.caption(), "Count");
  const Rows first = t.rows("SELECT CLOCK, PARAM1, STATUS FROM KWX2.TALLYHORN_LOG WHERE CLOCK = 102 AND PARAM1 = 'DEMO'");
  EXPECT_EQ(first, (Rows{{"102", "DEMO", "1"}}));
  EXPECT_EQ(t.value("SELECT COUNT(*) FROM KWX2.TALLYHORN_CURRENT WHERE CLOCK = 102 AND PARAM1 = 'DEMO'"), "1");
  for (int tick = 2; tick <= 6; ++tick) {
    t.pass(600000);
    EXPECT_EQ(s.IdleCountdown.caption(), "Count-" + std::to_string(7 - tick));
  }
  // A case starts the count anew.
  t.weighCase(5.1);
  EXPECT_EQ(s.IdleCountdown.caption(), "Count");
  for (int tick = 1; tick <= 6; ++tick) t.pass(600000);
  EXPECT_NE(TOV, nullptr);
  EXPECT_EQ(t.value("SELECT COUNT(*) FROM KWX2.TALLYHORN_LOG WHERE CLOCK = 102 AND PARAM1 = 'DEMO'"), "12");
  t.pass(600000);  // the seventh tick without a case
  EXPECT_TRUE(th::app().terminated());
  EXPECT_EQ(TOV, nullptr);  // freed, its global cleared
  EXPECT_EQ(t.value("SELECT COUNT(*) FROM KWX2.TALLYHORN_LOG WHERE CLOCK = 102 AND PARAM1 = 'DEMO'"), "12");
}

// A trigger refusing the check-in's rows: the station is told once, grades on and tries at every tick.
TEST(GradingStation, ACheckInRowTheDatabaseRefusesIsOneWarning) {
  GradingTerminal t("1");
  t.open();
  t.sql("CREATE TRIGGER KWX2.REFUSE_LOG BEFORE INSERT ON TALLYHORN_LOG WHEN NEW.CLOCK = 102 BEGIN "
        "SELECT RAISE(ABORT, 'maintenance'); END");
  const size_t before = t.reports().size();
  t.pass(3 * 60000);
  EXPECT_EQ(t.logCount("[TOV] Check-In Statement Refused: ERR-M03: "), 3);
  ASSERT_TRUE(t.waitForReports(before + 1));
  EXPECT_EQ(t.reports().size(), before + 1);
  EXPECT_FALSE(t.reports().back().countsTowardsEnd);
  EXPECT_FALSE(t.terminationRequested());
  t.weighCase(5.1);
  EXPECT_EQ(t.cases().size(), 1u);
  EXPECT_NE(TOV, nullptr);
}

// The station and the punch screen write the terminal's check-in row each with values of its own;
// the columns one of them leaves alone keep what the other wrote last.
TEST(GradingStation, TheStationsCheckInRowHasItsOwnValuesBesideThePunchScreens) {
  struct Doubles {
    th::sys::FakeMachine machine;
    th::devices::FakeSensors sensors;
    Doubles() {
      th::sys::NetworkAdapter a;
      a.description = "Intel Network Connection eth";
      a.ipAddress = "10.0.1.7";
      a.gateway = "10.0.1.1";
      a.dhcpEnabled = true;
      machine.adapterList.adapters = {a};
      machine.computer = "TH102";
      sensors.readings = th::devices::SensorReadings{45.5, 61.0, 2450.4, std::nullopt};
      th::sys::setMachine(&machine);
      th::devices::setHardwareSensors(&sensors);
    }
    ~Doubles() {
      th::sys::setMachine(nullptr);
      th::devices::setHardwareSensors(nullptr);
    }
  } doubles;
  GradingTerminal t("10");
  t.sql("DELETE FROM KWX2.TALLYHORN_LOG");
  t.open();  // the punch screen's launch check-in, then the station's first tick
  const std::string columns =
      "CLOCK, PARAM1, PARAM2, PARAM3, PARAM4, PARAM5, STATUS, IPADDRESS, FAN1, FAN2, TEMP1, TEMP2, REVISION, CPU, RAM, "
      "RAMFREE, RAMPAGE, RAMPAGEFREE, PROCESSES, NETNAME, WORKGROUP";
  // The punch screen: no site code of its own, the interface as its label shows it, the sensors as
  // decimals, its uptime in hours in the page file's free column.
  const std::vector<std::string> punchRow = {"102",   "Database", "Desktop", "NOFINGERPRINT", "RESTART",
                                             "10",    "1",        "10.0.1.7   DHCP   ",         "2450",
                                             "0",     "45.5",     "61",      "7.15-0000-???", "Test Processor",
                                             "524288", "262144",  "1048576", "1",             "42",
                                             "TH102", "WORKGROUP"};
  // The station: the site, the adapter's address, only whole readings, the page file's free memory.
  const std::vector<std::string> stationRow = {"102",    "DEMO",   "Desktop", "NOFINGERPRINT", "RESTART",
                                               "10",     "1",      "10.0.1.7/DHCP",            "0",
                                               "0",      "0",      "61",      "7.15 - 000",    "Test Processor",
                                               "524288", "262144", "1048576", "786432",        "42",
                                               "TH102",  "WORKGROUP"};
  EXPECT_EQ(t.rows("SELECT " + columns + " FROM KWX2.TALLYHORN_LOG ORDER BY ROWID"), (Rows{punchRow, stationRow}));
  EXPECT_EQ(t.rows("SELECT " + columns + " FROM KWX2.TALLYHORN_CURRENT WHERE CLOCK = 102"), (Rows{stationRow}));
}

TEST(GradingStation, AnExitDuringThePulseStopsTheConveyorFirst) {
  GradingTerminal t;
  t.open();
  t.pass(3000);
  int watch = th::app().addPoller([&] {
    if (t.conveyor().size() == 1) th::app().postKey(th::vk::Escape);
    return false;
  });
  t.weighCase(5.1);
  th::app().removePoller(watch);
  EXPECT_EQ(t.conveyorBytes(), "!0SOCC!0SODD");
  EXPECT_LT(t.conveyor()[1].second - t.conveyor()[0].second, 1500);
  EXPECT_EQ(t.cases().size(), 1u);  // the case on the belt is still recorded
  EXPECT_TRUE(th::app().terminated());
  EXPECT_EQ(TOV, nullptr);
}

// On a loaded machine each pass of the loop takes its time: 10 ms of the virtual clock here.
struct SlowPasses {
  int id;
  SlowPasses()
      : id(th::app().addPoller([] {
          th::clock().sleepUntil(th::clock().monotonicMs() + 10);
          return false;
        })) {}
  ~SlowPasses() { th::app().removePoller(id); }
};

TEST(GradingStation, ThePulseIsTimedByTheClockAndOnlyTheManualRunBlinks) {
  GradingTerminal t;
  TTOV& s = t.open();
  t.pass(3000);
  std::set<bool> underlinedInCasePulse, underlinedInManualRun;
  bool manual = false;
  const int watch = th::app().addPoller([&] {
    if (!s.pulseRunning()) return false;
    (manual ? underlinedInManualRun : underlinedInCasePulse).insert((s.Conveyor.font().style & th::fsUnderline) != 0);
    return false;
  });
  {
    SlowPasses slow;
    t.weighCase(5.1);
    t.pass(2000);
  }
  ASSERT_EQ(t.conveyor().size(), 2u);
  const int64_t pulse = t.conveyor()[1].second - t.conveyor()[0].second;
  EXPECT_GE(pulse, 1500);
  EXPECT_LE(pulse, 1550);
  EXPECT_EQ(underlinedInCasePulse, (std::set<bool>{true}));  // underlined throughout, no blinking

  manual = true;
  t.typeKey(th::vk::Return);
  th::app().removePoller(watch);
  ASSERT_EQ(t.conveyor().size(), 4u);
  EXPECT_EQ(underlinedInManualRun, (std::set<bool>{true, false}));
  EXPECT_FALSE(s.Conveyor.font().style & th::fsUnderline);
}

TEST(GradingStation, HoweverTheProgramEndsDuringThePulseTheConveyorIsStoppedFirst) {
  struct Case {
    const char* how;
    std::function<void(GradingTerminal&)> end;
  } cases[] = {
      {"a planned end (the daily restart)", [](GradingTerminal&) { endProgram(0); }},
      {"SIGTERM", [](GradingTerminal& t) {
         t.host().catchStopSignals();
         raise(SIGTERM);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    GradingTerminal t;
    t.open();
    t.pass(3000);
    bool ended = false;
    const int watch = th::app().addPoller([&] {
      if (!ended && t.conveyor().size() == 1) {
        ended = true;
        c.end(t);
      }
      return false;
    });
    t.weighCase(5.1);
    t.pass(3000);
    th::app().removePoller(watch);
    EXPECT_TRUE(th::app().terminated());
    EXPECT_EQ(t.conveyorBytes(), "!0SOCC!0SODD");
  }
}

TEST(GradingStation, AClickOnTheLeftWeightStartsTheDemonstrationFeed) {
  GradingTerminal t;
  TTOV& s = t.open();
  t.pass(3000);
  s.Scale1.click();
  EXPECT_EQ(s.Scale1.caption(), "7.900");
  EXPECT_EQ(s.Scale2.caption(), "6.900");
  EXPECT_TRUE(s.RightScaleMoving);
  EXPECT_TRUE(t.cases().empty());  // the demonstration never records a case
  EXPECT_EQ(t.conveyorBytes(), "");
}

TEST(GradingStation, ACaseTheDatabaseRefusesIsHeldAndRecordedAtTheNextCheckIn) {
  GradingTerminal t("1");
  t.open();
  t.pass(3000);
  t.sql("ALTER TABLE KWX2.GRADING RENAME TO GRADING_AWAY");
  t.weighCase(5.1);
  const std::string weighed = th::startingText(th::clock().now());
  EXPECT_TRUE(t.logHas("[TOV] Case Not Recorded"));
  EXPECT_TRUE(mainLogHas(t, "[CASE HELD           ]  SKU 4011 5.100"));
  t.sql("ALTER TABLE KWX2.GRADING_AWAY RENAME TO GRADING");
  t.pass(60000);
  EXPECT_EQ(t.cases().size(), 1u);
  EXPECT_TRUE(mainLogHas(t, "[CASE RECORDED       ]  SKU 4011 5.100"));
  // Written with the moment it was weighed, not the check-in's.
  EXPECT_LE(t.value("SELECT CHAR(GRADINGTIME) FROM KWX2.GRADING").substr(0, 19), weighed);
}

// A station whose clock runs 10 minutes ahead of the database server's writes the server's time,
// as the punch screen does (the check-in before the station opened measured the offset).
TEST(GradingStation, ACaseCarriesTheServersTimeNotTheTerminalsClock) {
  GradingTerminal t;
  t.start();
  const std::string server = th::startingText(th::clock().now());
  t.setNow(th::startingText(th::clock().now() + std::chrono::minutes(10)));
  t.typeKey('C', th::ssShift);
  t.pass(5000);
  t.typeKey(th::vk::Multiply);
  t.pass(2000);
  t.weighCase(5.1);
  ASSERT_EQ(t.cases().size(), 1u);
  const std::string at = t.value("SELECT CHAR(GRADINGTIME) FROM KWX2.GRADING").substr(0, 19);
  EXPECT_GE(at, server);
  EXPECT_LT(at, th::startingText(th::clock().now() - std::chrono::minutes(5))) << at;
}

TEST(GradingStation, AHeldLineThatIsNotExactlyACaseIsSetAsideAndNeverRun) {
  GradingTerminal t("1");
  t.open();
  const std::string journal = packing::CaseJournal::forDatabase("DEMO").path();
  packing::GradedCase c;
  c.worker = 1032;
  c.scale = 102;
  c.sku = 4011;
  c.weight = 5.1;
  c.minimum = c.maximum = c.target = 5;
  ASSERT_TRUE(th::parseStarting("2026-12-16 07:00:00", c.at));
  c.event = "SKU 4011 5.100";
  nlohmann::json withStatement = nlohmann::json::parse(packing::toLine(c));
  withStatement["sql"] = "UPDATE KWX2.EMPLOYEE SET LASTNAME = 'X'";
  nlohmann::json withText = nlohmann::json::parse(packing::toLine(c));
  withText["weight"] = "5.1; DELETE FROM KWX2.GRADING";
  std::filesystem::create_directories(std::filesystem::path(journal).parent_path());
  std::ofstream(journal, std::ios::app) << withStatement.dump() << "\n" << withText.dump() << "\n";
  t.pass(60000);
  EXPECT_EQ(t.value("SELECT COUNT(*) FROM KWX2.EMPLOYEE WHERE LASTNAME = 'X'"), "0");
  EXPECT_TRUE(t.cases().empty());
  EXPECT_TRUE(mainLogHas(t, "[CASE SET ASIDE      ]  " + journal + ".bad / unknown field sql"));
  EXPECT_TRUE(mainLogHas(t, "[CASE SET ASIDE      ]  " + journal + ".bad / bad weight"));
  EXPECT_TRUE(packing::CaseJournal(journal).empty());
}

}  // namespace
}  // namespace th::test
