// Recording a punch: the row of KWX2.WORKDATA with the values the site's rows determine, the one
// current row per worker replaced in one transaction, team punches, and the rules of the lines.
#include <gtest/gtest.h>

#include "tests/punch/PunchRows.h"

namespace th::test {
namespace {

// Tests that processing a punch writes a KWX2.WORKDATA row whose values come from the site's
// tables (skill, premium, pay, metrics, paths) and puts the same row into KWX2.WORKDATA_CURRENT as
// the worker's one current row. Each test builds a Site, seeds rows through sql, addWorker and
// addPunch, then drives a punch either by typing a worker number or through Site::punch. It reads
// back the newest row with latest and checks events, sounds, log lines and reports. Team punches,
// an empty team, the location, bin and fingerprint rules, and a refused current-row insert are
// covered. kColumns lists the columns latest fetches, and the first test's full-row comparison
// expects exactly these keys.
const std::vector<std::string> kColumns = {
    "EMPLOYEE", "STARTING", "STARTDATE", "ENDING", "ENDDATE", "FISCALYEAR", "WEEKNO", "DURATION_TIME",
    "DURATION_SECS", "UNITS", "SKILL", "ACTIVITY", "PREMIUM", "ACTIVITYRATE", "PCTINCREASE", "GREENHOUSE",
    "SUPERVISOR", "VARIETY", "PHASE", "SECTION", "BAY", "PATH", "AREA", "PLANTS_0", "PLANTS_1", "PLANTS_2",
    "PLANTS_3", "PLANTS_4", "PLANTS_5", "PLANTS_6", "MINTIME", "MAXTIME", "MINUNITS", "MAXUNITS", "SHIFT", "COST",
    "TEAM", "TIMETYPE", "SKU", "WEIGHT", "PATHPORTION", "STATION", "MODIFIED", "MODIFIER"};

// The site as the start-up leaves it: greenhouse 1, phase 12.
struct Site {
  PunchTerminal t;
  // The defaults are set only after start(), so they are what the punches see; tests that need
  // other defaults change them on t.host() afterwards.
  Site() {
    t.start();
    t.host().FDefaultGreenhouse = 1;
    t.host().FDefaultPhase = 12;
  }
  // Sorting by STARTING DESC and fetching one row gives the worker's newest punch; passing
  // KWX2.WORKDATA_CURRENT instead lets a test compare the current row with the newest WORKDATA
  // row.
  std::map<std::string, std::string> latest(int worker, const std::string& table = "KWX2.WORKDATA") {
    return rowOf(t, kColumns,
                 "FROM " + table + " WHERE EMPLOYEE=" + std::to_string(worker) +
                     " ORDER BY STARTING DESC FETCH FIRST 1 ROWS ONLY");
  }
  // What the keypad dialogue leaves before it records the punch.
  void punch(int worker, const std::string& activity, const std::string& location, const std::string& quantity = "0",
             const std::string& partial = "0") {
    TEmployee& e = t.e();
    // The mode is set to Activity before the entry is filled, as the dialogue would leave it, and
    // ProcessPunch runs last on those values.
    e.setMode(mode::Activity);
    // Quantity and partial go through std::stoll, so "012" is recorded as 12, and a non-numeric
    // string throws std::invalid_argument.
    t.enterPunch(worker, activity, location, std::stoll(quantity), std::stoll(partial));
    e.ProcessPunch();
  }
};

TEST(PunchRecord, AFirstPunchWritesTheRowTheSiteRowsDetermineAndTheSameCurrentRow) {
  Site s;
  PunchTerminal& t = s.t;
  addWorker(t, {.number = 2001, .defaultActivity = 170, .team = 4, .shift = 2});  // packing, default path 950
  t.sql("INSERT INTO KWX2.SKILL VALUES (2001, 170, 4)");
  // Only the premium whose period covers the punch date applies: 2026-12-16 falls in 12-01..12-31,
  // so 1.25/0.5/3 are expected and the 9.99 row is ignored.
  t.sql("INSERT INTO KWX2.PREMIUM VALUES (2001, 170, 1.25, 0.5, 3.0, '2026-12-01', '2026-12-31'), "
        "(2001, 170, 9.99, 9.99, 9.99, '2026-01-01', '2026-11-30')");
  // The rate cut to cents is the latest one that began before today.
  t.sql("INSERT INTO KWX2.EMPLOYEEPAY VALUES (2001, 0, '2026-01-01', 17.4567), (2001, 0, '2026-12-16', 99.99)");
  t.sql("INSERT INTO KWX2.METRICS VALUES (170, 0, 4, 11, 22, 33, 44)");

  // Typing the number of a worker with no punches records a first punch under the default activity
  // 170 and its default path 950.
  t.typeDigits("2001");

  auto row = s.latest(2001);
  const std::map<std::string, std::string> expected = {
      {"EMPLOYEE", "2001"}, {"STARTING", "2026-12-16 07:30:00"}, {"STARTDATE", "2026-12-16"},
      {"ENDING", "2026-12-16 07:30:00"}, {"ENDDATE", "2026-12-16"}, {"FISCALYEAR", "2026"}, {"WEEKNO", "51"},
      {"DURATION_TIME", "00:00:00"}, {"DURATION_SECS", "-1"}, {"UNITS", "0"}, {"SKILL", "4"}, {"ACTIVITY", "170"},
      {"PREMIUM", "1.25"}, {"ACTIVITYRATE", "0.5"}, {"PCTINCREASE", "3"}, {"GREENHOUSE", "1"},
      {"SUPERVISOR", "1100"}, {"VARIETY", "0"}, {"PHASE", "900"}, {"SECTION", "0"}, {"BAY", "0"}, {"PATH", "950"},
      {"AREA", "0"}, {"PLANTS_0", "0"}, {"PLANTS_1", "0"}, {"PLANTS_2", "0"}, {"PLANTS_3", "0"}, {"PLANTS_4", "0"},
      {"PLANTS_5", "0"}, {"PLANTS_6", "0"}, {"MINTIME", "11"}, {"MAXTIME", "22"}, {"MINUNITS", "33"},
      {"MAXUNITS", "44"}, {"SHIFT", "2"}, {"COST", "17.45"}, {"TEAM", "4"}, {"TIMETYPE", "0"}, {"SKU", ""},
      {"WEIGHT", "0"}, {"PATHPORTION", "0"}, {"STATION", "101"}, {"MODIFIED", "2026-12-16 07:30:00"},
      {"MODIFIER", "CLOCK"}};
  EXPECT_EQ(row, expected);
  // The current row must equal the WORKDATA row column for column.
  EXPECT_EQ(s.latest(2001, "KWX2.WORKDATA_CURRENT"), row);

  const auto events = mainEventsOf(t, 2001);
  EXPECT_TRUE(anyStartsWith(events, "[FIRST PUNCH         ]  W#2001"));
  ASSERT_TRUE(anyStartsWith(events, "[PUNCH RECORDED      ]  W#2001 / A#0170 / GH-PH-L#1-COALESCE((SELECT MIN(PHASE)"));
  // The recorded path appears zero-padded to four digits, and with no fingerprint the event ends
  // with NOFINGERPRINT.
  EXPECT_NE(events.back().find("-0950 / S#101 / NOFINGERPRINT"), std::string::npos) << events.back();
  // A successful record plays the good tone and then the success sound, and the terminal goes back
  // to waiting for a worker number.
  EXPECT_EQ(t.played(), (std::vector<std::string>{"GoodTone.wav", "Success.wav"}));
  EXPECT_TRUE(t.logHas("[PUN] Information Recorded"));
  EXPECT_EQ(t.e().mode(), mode::Employee);
  EXPECT_TRUE(t.reports().empty());
}

TEST(PunchRecord, AReturnPunchRecordsPath900WithTheDefaultsOrZeroWithoutThem) {
  Site s;
  PunchTerminal& t = s.t;
  struct Case {
    int worker, greenhouse, phase;
    const char* supervisor;
  };
  // Both cases share one Site; the host defaults are changed per case, so the second worker sees
  // greenhouse 0 and phase 0. The supervisor becomes 1100 with the defaults and 0 without them.
  for (const Case& c : std::vector<Case>{{2002, 1, 12, "1100"}, {2003, 0, 0, "0"}}) {
    SCOPED_TRACE(c.worker);
    addWorker(t, {.number = c.worker});
    // Last punch on activity 210 leaves the worker punched out, so typing the number records a
    // return punch: activity 901, path 900, no units, no cost.
    addPunch(t, {.worker = c.worker, .starting = "2026-12-16 07:00:00", .activity = 210});  // punched out
    t.host().FDefaultGreenhouse = c.greenhouse;
    t.host().FDefaultPhase = c.phase;
    t.typeDigits(std::to_string(c.worker));
    auto row = s.latest(c.worker);
    EXPECT_EQ(row["ACTIVITY"], "901");
    EXPECT_EQ(row["PATH"], "900");
    EXPECT_EQ(row["GREENHOUSE"], std::to_string(c.greenhouse));
    EXPECT_EQ(row["PHASE"], std::to_string(c.phase));
    EXPECT_EQ(row["SUPERVISOR"], c.supervisor);
    EXPECT_EQ(row["UNITS"], "0");
    EXPECT_EQ(row["PATHPORTION"], "0");
    EXPECT_EQ(row["COST"], "0");
    EXPECT_TRUE(anyStartsWith(mainEventsOf(t, c.worker), "[RETURN PUNCH         ]  W#"));
  }
  EXPECT_TRUE(t.reports().empty());
}

TEST(PunchRecord, AWorkerWithoutDefaultsGetsActivity00AndPath0900) {
  Site s;
  addWorker(s.t, {.number = 2005});
  s.t.typeDigits("2005");
  auto row = s.latest(2005);
  EXPECT_EQ(row["ACTIVITY"], "0");
  EXPECT_EQ(row["PATH"], "900");
  // With no default activity the event shows A#00 and the path padded as 0900, while the row
  // stores 0 and 900.
  EXPECT_EQ(mainEventsOf(s.t, 2005).back(), "[PUNCH RECORDED      ]  W#2005 / A#00 / GH-PH-L#1-12-0900 / S#101 / NOFINGERPRINT");
}

TEST(PunchRecord, TwoPunchesLeaveOneCurrentRowWithTheLatest) {
  Site s;
  PunchTerminal& t = s.t;
  addWorker(t, {.number = 2001, .defaultActivity = 170});
  t.sql("INSERT INTO KWX2.SKILL VALUES (2001, 110, 2)");
  t.typeDigits("2001");
  // Sixty seconds pass between the two entries, so the second typing finds the worker punched in
  // and moves to the activity entry instead of recording.
  t.pass(60000);
  t.typeDigits("2001");  // punched in now: on to the activity
  ASSERT_EQ(t.e().mode(), mode::Activity);
  s.punch(2001, "110", "126", "012", "4");

  // Each punch adds a WORKDATA row, but WORKDATA_CURRENT keeps one row per worker, replaced by the
  // newest.
  EXPECT_EQ(t.value("SELECT COUNT(*) FROM KWX2.WORKDATA WHERE EMPLOYEE=2001"), "2");
  EXPECT_EQ(t.value("SELECT COUNT(*) FROM KWX2.WORKDATA_CURRENT WHERE EMPLOYEE=2001"), "1");
  auto current = s.latest(2001, "KWX2.WORKDATA_CURRENT");
  EXPECT_EQ(current, s.latest(2001));
  // Path 126 of this week: variety 3, section 3, bay 6; the metrics of harvest, variety 3, skill 2.
  const std::map<std::string, std::string> expected = {
      {"ACTIVITY", "110"}, {"PATH", "126"}, {"UNITS", "12"}, {"PATHPORTION", "4"}, {"PHASE", "12"},
      {"VARIETY", "3"}, {"SECTION", "3"}, {"BAY", "6"}, {"AREA", "412.5"}, {"PLANTS_0", "1200"},
      {"PLANTS_1", "1150"}, {"PLANTS_2", "2300"}, {"SKILL", "2"}, {"MINTIME", "30"}, {"MAXTIME", "80"},
      {"MINUNITS", "20"}, {"MAXUNITS", "60"}};
  for (const auto& [column, value] : expected) EXPECT_EQ(current[column], value) << column;
  EXPECT_EQ(current["STARTING"], "2026-12-16 07:31:03");
  EXPECT_TRUE(t.reports().empty());
}

TEST(PunchRecord, ATeamPunchWritesOneRowPerMemberWithTheMembersLookups) {
  Site s;
  PunchTerminal& t = s.t;
  // Members 2201..2203 each get skill i, shift i and pay 1i.999, so every row's lookups differ by
  // member: member 2 expects skill 2, shift 2 and cost 12.99 (truncated).
  for (int i = 1; i <= 3; ++i) {
    const int n = 2200 + i;
    addWorker(t, {.number = n, .team = 9, .shift = i});
    addPunch(t, {.worker = n, .starting = "2026-12-16 07:0" + std::to_string(i) + ":00", .team = 9});
    t.sql("INSERT INTO KWX2.SKILL VALUES (" + std::to_string(n) + ", 110, " + std::to_string(i) + ")");
    t.sql("INSERT INTO KWX2.EMPLOYEEPAY VALUES (" + std::to_string(n) + ", 0, '2026-01-01', 1" + std::to_string(i) +
          ".999)");
  }
  TEmployee& e = t.e();
  e.FTeamPunchTeam = 9;
  // The punch is entered under 1100, but with FTeamPunchTeam set it is written once per member of
  // team 9 and never for 1100 itself.
  s.punch(1100, "110", "127");  // the supervisor enters the team's punch

  for (int i = 1; i <= 3; ++i) {
    SCOPED_TRACE(i);
    const int n = 2200 + i;
    auto row = s.latest(n);
    EXPECT_EQ(row["ACTIVITY"], "110");
    EXPECT_EQ(row["PATH"], "127");
    EXPECT_EQ(row["SKILL"], std::to_string(i));
    EXPECT_EQ(row["SHIFT"], std::to_string(i));
    EXPECT_EQ(row["TEAM"], "9");
    EXPECT_EQ(row["COST"], "1" + std::to_string(i) + ".99");
    EXPECT_EQ(row["MAXTIME"], std::to_string(60 + 10 * i));  // harvest metrics of variety 4 (path 127)
    EXPECT_EQ(s.latest(n, "KWX2.WORKDATA_CURRENT"), row);
    EXPECT_EQ(mainEventsOf(t, n).back(), "[TEAM PUNCH RECORDED ]  W#" + std::to_string(n) +
                                             " / A#110 / GH-PH-L#1-12-127 / S#101");
  }
  EXPECT_EQ(t.value("SELECT COUNT(*) FROM KWX2.WORKDATA WHERE EMPLOYEE=1100"), "0");
  // "Processing Team Punch" after the first two rows, "Information Recorded" after the third.
  std::vector<std::string> statuses;
  // Collecting only the two status texts from the daily log, in order, shows the status after each
  // member's row.
  for (const auto& l : t.dailyLog())
    for (const char* text : {"[PUN] Processing Team Punch", "[PUN] Information Recorded"})
      if (l.find(text) != std::string::npos) statuses.push_back(text);
  EXPECT_EQ(statuses, (std::vector<std::string>{"[PUN] Processing Team Punch", "[PUN] Processing Team Punch",
                                                "[PUN] Information Recorded"}));
  // After the team punch the team is reset to -1, both in the field and in TeamList's team line,
  // so the next punch is not a team punch.
  EXPECT_EQ(e.FTeamPunchTeam, -1);
  EXPECT_EQ(e.TeamList.lines()[TEmployee::TeamList_Team], "-1");
  EXPECT_TRUE(t.reports().empty());
}

TEST(PunchRecord, AnEmptyTeamRecordsNothingAndSaysSoWithTheBadTone) {
  Site s;
  PunchTerminal& t = s.t;
  const std::string before = t.value("SELECT COUNT(*) FROM KWX2.WORKDATA");
  // Team 77 has no workers, so the punch is refused with the bad tone alone and no Information
  // Recorded line.
  t.e().FTeamPunchTeam = 77;
  s.punch(1100, "110", "127");
  EXPECT_EQ(t.value("SELECT COUNT(*) FROM KWX2.WORKDATA"), before);
  EXPECT_EQ(t.played(), (std::vector<std::string>{"BadTone.wav"}));
  EXPECT_TRUE(t.logHas("No Team Members Found - Nothing Recorded"));
  EXPECT_FALSE(t.logHas("[PUN] Information Recorded"));
  // The team is reset to -1 even when nothing was recorded.
  EXPECT_EQ(t.e().FTeamPunchTeam, -1);
}

TEST(PunchRecord, LocationBinAndFingerprintShapeThePhaseSkuAndModifier) {
  Site s;
  PunchTerminal& t = s.t;
  addWorker(t, {.number = 2001});
  // Paths 849 and 850 both get phase-41 rows in the week containing 2026-12-16. The different
  // phases they record come from the path number, not from whether a row exists.
  for (int path : {849, 850})
    t.sql("INSERT INTO KWX2.PATHS (GREENHOUSE, PHASE, PATH, FISCALYEAR, WEEKNO) SELECT 1, 41, " + std::to_string(path) +
          ", FISCALYEAR, WEEKNO FROM KWX2.PERIOD WHERE CATEGORY='WKS' AND STARTDATE <= '2026-12-16' AND ENDDATE >= "
          "'2026-12-16'");
  struct Case {
    const char* name;
    std::string location, bin, sku;
    bool fingerprint;
    const char *phase, *path, *recordedSku, *modifier;
  };
  // Cases run in order on one worker, and latest reads the row each case just added. A
  // two-character bin records the scanned SKU, a three-character bin with no checklist records
  // PICK- plus the bin, and a fingerprint turns the modifier into CLOCK+F.
  const std::vector<Case> cases = {
      {"a path from 850 takes its phase", "850", "", "", false, "41", "850", "", "CLOCK"},
      {"a path below 850 keeps the default", "849", "", "", false, "12", "849", "", "CLOCK"},
      {"path 900 keeps the default", "900", "", "", false, "12", "900", "", "CLOCK"},
      {"no location is path 900", "", "", "", false, "12", "900", "", "CLOCK"},
      {"a bin of two characters records the SKU", "126", "12", "4011.05", false, "12", "126", "4011.05", "CLOCK"},
      {"a bin of three without a checklist is a pick", "126", "123", "4011.05", false, "12", "126", "PICK-123", "CLOCK"},
      {"identified by fingerprint", "126", "", "", true, "12", "126", "", "CLOCK+F"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The entry fields are set before every punch so that one case's bin, SKU or fingerprint does
    // not carry into the next.
    t.e().entry.bin = c.bin;
    t.e().entry.sku = c.sku;
    t.e().entry.scanned = c.fingerprint;
    s.punch(2001, "120", c.location);
    auto row = s.latest(2001);
    EXPECT_EQ(row["PHASE"], c.phase);
    EXPECT_EQ(row["PATH"], c.path);
    EXPECT_EQ(row["SKU"], c.recordedSku);
    EXPECT_EQ(row["MODIFIER"], c.modifier);
  }
  // The log line comes from the case with no location, which is recorded as path 900.
  EXPECT_TRUE(t.logHas("[PUN] Missing Location Information - Defaulting to Path 900"));
  EXPECT_NE(mainEventsOf(t, 2001).back().find(" / FINGERPRINT"), std::string::npos);
  EXPECT_TRUE(t.reports().empty());
}

TEST(PunchRecord, ACurrentRowTheDatabaseRefusesLeavesTheOldOneInPlace) {
  Site s;
  PunchTerminal& t = s.t;
  addWorker(t, {.number = 2001, .defaultActivity = 170});
  t.typeDigits("2001");
  const auto first = s.latest(2001, "KWX2.WORKDATA_CURRENT");
  ASSERT_EQ(first.at("ACTIVITY"), "170");
  // The trigger is added after the first punch, so a current row with activity 170 already exists;
  // it aborts every later insert into WORKDATA_CURRENT.
  t.sql("CREATE TRIGGER KWX2.REFUSE_CURRENT BEFORE INSERT ON WORKDATA_CURRENT BEGIN SELECT RAISE(ABORT, 'refused'); END");
  s.punch(2001, "120", "126");
  // The punch is in; its delete of the current row went back with the refused insert.
  EXPECT_EQ(s.latest(2001)["ACTIVITY"], "120");
  EXPECT_EQ(s.latest(2001, "KWX2.WORKDATA_CURRENT"), first);
  // The failure is logged, yet the punch still counts as recorded in the main events.
  EXPECT_TRUE(t.logHas("[PUN] Failed Inserting Current Record: "));
  EXPECT_TRUE(anyStartsWith(mainEventsOf(t, 2001), "[PUNCH RECORDED      ]  W#2001 / A#120"));
}

}  // namespace
}  // namespace th::test
