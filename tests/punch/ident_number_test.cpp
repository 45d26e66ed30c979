// Identification by number on the idle screen: the digit entry, the biometric rule and the punch-in
// scope, the answers for workers who may not punch by number, the return-punch window, the rating
// of the last activity and the supervisor's way to the password.
#include <gtest/gtest.h>

#include <cstdio>

#include "tests/punch/PunchRows.h"

namespace th::test {
namespace {

int attempts(const PunchTerminal& t) {
  int n = 0;
  for (const auto& l : t.mainLog())
    if (l.find("[PUNCHIN ATTEMPTED   ]") != std::string::npos) ++n;
  return n;
}

TEST(IdentNumber, DigitEntryBuildsTheNumberAndIdentifiesWhenItIsComplete) {
  PunchTerminal t;
  t.start();
  TEmployee& e = t.e();
  struct Case {
    const char* name;
    std::vector<std::pair<uint16_t, th::ShiftState>> keys;
    std::string caption;
    int identifications;
  };
  const std::vector<Case> cases = {
      {"a first 0 shows nothing", {{48, 0}}, "", 0},
      {"a leading 0 is dropped", {{48, 0}, {49, 0}, {50, 0}, {51, 0}, {52, 0}}, "1234", 1},
      {"three digits wait for the fourth", {{49, 0}, {50, 0}, {51, 0}}, "123", 0},
      {"keypad and NumLock-off keys are digits", {{97, 0}, {40, 0}, {99, 0}, {37, 0}}, "1234", 1},
      {"a digit with Shift held is not a digit", {{49, 0}, {53, th::ssShift}, {51, 0}}, "13", 0},
      {"a fifth digit after a number not found starts nothing", {{49, 0}, {50, 0}, {51, 0}, {52, 0}, {53, 0}}, "1234", 1},
      {"key 0 with a complete number identifies again", {{49, 0}, {50, 0}, {51, 0}, {52, 0}, {0, 0}}, "1234", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    e.ResetTallyhorn();
    const int before = attempts(t);
    for (auto [key, shift] : c.keys) t.typeKey(key, shift);
    EXPECT_EQ(e.EmployeeNumber.caption(), c.caption);
    EXPECT_EQ(attempts(t) - before, c.identifications);
    EXPECT_EQ(e.mode(), mode::Employee);  // the demo site has no worker 1234
  }
  EXPECT_EQ(e.txtStatus.caption(), "Worker Not Found");
  EXPECT_TRUE(t.reports().empty());
}

TEST(IdentNumber, WorkersWhoMayNotPunchByNumberGetTheirAnswerAndTheBadTone) {
  PunchTerminal t;
  t.start();
  addWorker(t, {.number = 2002, .status = 0});
  addWorker(t, {.number = 2003});
  t.sql("INSERT INTO KWX2.FINGERPRINTS (EMPLOYEE, FINGER) VALUES (2003, 1)");
  t.sql("UPDATE KWX2.LUTS SET SORTORDER = 1 WHERE GROUPTYPE = 28 AND LOOKUP = 0");
  struct Case {
    std::string number, status, event;
  };
  for (const Case& c : std::vector<Case>{{"9876", "Worker Not Found", "[WORKER NOT FOUND    ]  W#9876"},
                                         {"2002", "Worker Not Active", "[WORKER NOT ACTIVE   ]  W#2002"},
                                         {"2003", "Worker Not Scanned", "[WORKER NOT SCANNED  ]  W#2003"}}) {
    SCOPED_TRACE(c.number);
    t.e().ResetTallyhorn();
    t.sound.played.clear();
    t.typeDigits(c.number);
    EXPECT_EQ(t.e().txtStatus.caption(), c.status);
    EXPECT_EQ(mainEventsOf(t, std::stoi(c.number)).back(), c.event);
    EXPECT_EQ(t.played(), (std::vector<std::string>{"BadTone.wav"}));
    EXPECT_EQ(t.e().mode(), mode::Employee);
    EXPECT_EQ(t.e().EmployeeNumber.caption(), c.number);
  }
}

// Found by number unless the biometric rule applies (switched on and not bypassed) to a worker with
// an enrolled fingerprint who is not punched in.
TEST(IdentNumber, BiometricsEnrolledPunchedInAndBypassDecideWhoIsFound) {
  PunchTerminal t;
  t.start();
  for (int i = 0; i < 16; ++i) {
    const int n = 3000 + i;
    addWorker(t, {.number = n, .defaultActivity = 160});
    if (i & 4) t.sql("INSERT INTO KWX2.FINGERPRINTS (EMPLOYEE, FINGER) VALUES (" + std::to_string(n) + ", 1)");
    if (i & 2) addPunch(t, {.worker = n, .starting = "2026-12-16 07:00:00", .activity = 110, .phase = 12});
  }
  for (int i = 0; i < 16; ++i) {
    const bool biometrics = i & 8, enrolled = i & 4, punchedIn = i & 2, bypass = i & 1;
    const int n = 3000 + i;
    SCOPED_TRACE("biometrics " + std::to_string(biometrics) + ", enrolled " + std::to_string(enrolled) +
                 ", punched in " + std::to_string(punchedIn) + ", bypass " + std::to_string(bypass));
    t.sql(std::string("UPDATE KWX2.LUTS SET SORTORDER = ") + (biometrics ? "1" : "0") +
          " WHERE GROUPTYPE = 28 AND LOOKUP = 0");
    t.e().ResetTallyhorn();
    if (bypass) t.typeKey('F', th::ssShift);  // the service key, as a technician types it
    t.typeDigits(std::to_string(n));
    const auto events = mainEventsOf(t, n);
    const bool rule = biometrics && !bypass;
    const bool found = !rule || !enrolled || punchedIn;
    if (!found) {
      EXPECT_EQ(events.back(), "[WORKER NOT SCANNED  ]  W#" + std::to_string(n));
      continue;
    }
    EXPECT_TRUE(anyStartsWith(events, punchedIn ? "[REGULAR PUNCH       ]" : "[FIRST PUNCH         ]"));
    // Activities that need a fingerprint are offered only when the rule lets the worker have them.
    EXPECT_EQ(t.e().ActivityList.lines()[TEmployee::ActivityList_Fingerprint], rule && enrolled ? "0" : "1");
  }
  EXPECT_TRUE(t.reports().empty());
}

TEST(IdentNumber, OnlyAPunchOfTheLastSixteenHoursInAScopePhaseCountsAsPunchedIn) {
  PunchTerminal t;
  t.start();
  t.sql("UPDATE KWX2.LUTS SET SORTORDER = 1 WHERE GROUPTYPE = 28 AND LOOKUP = 0");
  struct Case {
    const char* scope;  // nullptr: no scope row
    int phase;
    const char* starting;
    bool punchedIn;
  };
  const std::vector<Case> cases = {
      {"31,32", 31, "2026-12-16 07:00:00", true},   {"31,32", 41, "2026-12-16 07:00:00", false},
      {nullptr, 41, "2026-12-16 07:00:00", true},   {"   ", 41, "2026-12-16 07:00:00", true},
      {"31, x ,41", 41, "2026-12-16 07:00:00", true}, {"x", 41, "2026-12-16 07:00:00", false},
      {"11,12,13", 12, "2026-12-15 15:31:00", true}, {"11,12,13", 12, "2026-12-15 15:29:00", false},
  };
  int n = 3100;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.scope ? c.scope : "(no scope)") + " / phase " + std::to_string(c.phase) + " / " +
                 c.starting);
    ++n;
    addWorker(t, {.number = n});
    t.sql("INSERT INTO KWX2.FINGERPRINTS (EMPLOYEE, FINGER) VALUES (" + std::to_string(n) + ", 1)");
    addPunch(t, {.worker = n, .starting = c.starting, .activity = 110, .phase = c.phase});
    t.sql("DELETE FROM KWX2.LUTS WHERE GROUPTYPE = 37");
    if (c.scope) t.sql(std::string("INSERT INTO KWX2.LUTS (GROUPTYPE, LOOKUP, RESPONSE) VALUES (37, 101, '") + c.scope + "')");
    t.e().ResetTallyhorn();
    t.typeDigits(std::to_string(n));
    // Enrolled under the rule: found by number only when punched in (a punch of yesterday gives
    // him his first punch of today).
    EXPECT_EQ(anyStartsWith(mainEventsOf(t, n), "[WORKER NOT SCANNED  ]"), !c.punchedIn);
  }
  // A malformed scope entry is left out of the statement and logged.
  EXPECT_TRUE(t.logHas("[EMP] Punch-In Scope Entry Ignored: x"));
  EXPECT_TRUE(t.reports().empty());
}

TEST(IdentNumber, AnOutPunchIsReturnedFromOnlyWithinEightHours) {
  PunchTerminal t;
  t.start();
  struct Case {
    int activity;  // 200 is an out type (2), 110 is not
    const char* now;
    bool returnPunch;
  };
  int n = 3200;
  // The server's times, in the order they come: its clock only runs on.
  for (const Case& c : std::vector<Case>{{110, "2026-12-16 07:31:00", false},
                                         {200, "2026-12-16 13:59:00", true},
                                         {200, "2026-12-16 14:00:00", false}}) {
    SCOPED_TRACE(std::to_string(c.activity) + " at " + c.now);
    ++n;
    addWorker(t, {.number = n});
    addPunch(t, {.worker = n, .starting = "2026-12-16 06:00:00", .activity = c.activity, .phase = 12});
    t.e().ResetTallyhorn();
    t.runOnToServerTime(c.now);
    t.typeDigits(std::to_string(n));
    const auto events = mainEventsOf(t, n);
    if (c.returnPunch) {
      EXPECT_TRUE(anyStartsWith(events, "[RETURN PUNCH         ]  W#"));
      EXPECT_EQ(t.value("SELECT COUNT(*) FROM KWX2.WORKDATA WHERE EMPLOYEE=" + std::to_string(n) +
                        " AND ACTIVITY=901 AND PATH=900 AND UNITS=0 AND PATHPORTION=0"),
                "1");
      EXPECT_EQ(t.e().mode(), mode::Employee);
    } else {
      EXPECT_FALSE(anyStartsWith(events, "[RETURN PUNCH"));
      EXPECT_TRUE(anyStartsWith(events, "[REGULAR PUNCH       ]  W#"));
      EXPECT_EQ(t.e().mode(), mode::Activity);
    }
  }
}

// The latest punch of today is rated by minutes on it (to the nearest minute) against the times of
// its metrics, or by minutes per 100 plants (not rounded) against the speeds where the path has
// plants and the metrics speeds.
TEST(IdentNumber, TheLastActivityIsRatedAtTheRoundingBoundaries) {
  PunchTerminal t;
  t.start();
  t.runOnToServerTime("2026-12-16 07:30:01");  // on the second, so the boundaries are exact
  addWorker(t, {.number = 2100});
  t.sql("INSERT INTO KWX2.ACTIVITY (ACTIVITY, NAME, ACTIVITYTYPE) VALUES (301, 'Tying', 1), (302, 'Picking', 1)");
  t.sql("INSERT INTO KWX2.METRICS2 (ACTIVITY, SKILL, STARTDATE, ENDDATE, MINSPEED, MAXSPEED, MINTIME, MAXTIME) VALUES "
        "(301, 1, '2026-01-01', '2027-12-31', 0, 0, 20, 60), (302, 1, '2026-01-01', '2027-12-31', 10, 20, 20, 60)");
  t.sql("INSERT INTO KWX2.PATHS (GREENHOUSE, PHASE, PATH, FISCALYEAR, WEEKNO, PLANTS_1) VALUES (1, 12, 141, 2026, 51, 200)");
  struct Case {
    int activity, secondsAgo;
    const char* rating;
    int tag;
  };
  const std::vector<Case> cases = {
      {301, 19 * 60 + 29, " / Fast", 1}, {301, 19 * 60 + 30, " / Good", 0},      {301, 60 * 60 + 29, " / Good", 0},
      {301, 60 * 60 + 30, " / Slow", 2}, {301, 78 * 60 + 29, " / Slow", 2},      {301, 78 * 60 + 30, " / Very Slow", 2},
      {302, 1199, " / Fast", 1},         {302, 1200, " / Good", 0},             {302, 2400, " / Good", 0},
      {302, 2401, " / Slow", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.activity) + " begun " + std::to_string(c.secondsAgo) + " s ago");
    t.sql("DELETE FROM KWX2.WORKDATA WHERE EMPLOYEE = 2100");
    const auto begun = t.host().serverNow() - std::chrono::seconds(c.secondsAgo);
    addPunch(t, {.worker = 2100, .starting = th::formatTime("yyyy-mm-dd hh:nn:ss", begun), .activity = c.activity,
                 .phase = 12, .path = 141, .skill = 1, .plantCategory = 1});
    t.e().ResetTallyhorn();
    t.typeDigits("2100");
    ASSERT_EQ(t.e().mode(), mode::Activity);
    const std::string line = t.e().LastActivity2A.caption();
    EXPECT_EQ(line.substr(line.size() - std::string(c.rating).size()), c.rating) << line;
    EXPECT_EQ(t.e().LastActivity1A.tag(), c.tag);
    EXPECT_TRUE(t.e().FLastPunchKnown);
  }
  // First start today / latest start / time on it, then the rating.
  EXPECT_EQ(t.e().LastActivity2A.caption(), "06:50 / 06:50 / 00:40 / Slow");
  EXPECT_EQ(t.e().LastActivity1A.caption(), "302-Picking / 141");
}

TEST(IdentNumber, AWorkerWithSupervisorAccessIsAskedForHisPasswordOnlyWithOneOfTwoCharacters) {
  PunchTerminal t;
  t.start();
  addWorker(t, {.number = 2301, .account = "SUPA", .password = "7"});
  addWorker(t, {.number = 2302, .account = "SUPB", .password = "71"});
  t.sql("INSERT INTO VANTRELL.ACCESS (MODULE, USERNAME) VALUES (57, 'SUPA'), (57, 'SUPB')");
  for (int n : {2301, 2302}) addPunch(t, {.worker = n, .starting = "2026-12-16 07:00:00", .activity = 110});
  t.typeDigits("2301");
  EXPECT_EQ(t.e().mode(), mode::Activity);
  t.e().ResetTallyhorn();
  t.typeDigits("2302");
  EXPECT_EQ(t.e().mode(), mode::Password);
  EXPECT_EQ(mainEventsOf(t, 2302).back(), "[SUPERVISOR PUNCH    ]  W#2302");
  EXPECT_EQ(t.e().Password.caption(), "");
}

TEST(IdentNumber, TheStatusLineShowsTheNameAndWhatThePresentationAsks) {
  PunchTerminal t;
  t.start();
  t.typeDigits("1010");  // Javier Cruz of team Harvest A, shown by team (PRESENTATION 1)
  EXPECT_EQ(t.e().txtStatus.caption(), "Javier Cruz / Harvest A");
  EXPECT_TRUE(t.logHas("[EMP] ***** 1010 / Javier Cruz / Harvest A *****"));
  t.sql("UPDATE KWX2.EMPLOYEE SET PRESENTATION = 0 WHERE EMPLOYEE = 1010");
  t.e().ResetTallyhorn();
  t.typeDigits("1010");
  EXPECT_EQ(t.e().txtStatus.caption(), "Javier Cruz");
}

}  // namespace
}  // namespace th::test
