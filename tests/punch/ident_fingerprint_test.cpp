// Identification by fingerprint on the idle screen: the quality gate, the candidate filters, what a
// match and a miss leave in the database, and the punch a scan decides.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include "platform/devices/Fingerprint.h"
#include "punch/PunchJournal.h"
#include "tests/punch/PunchRows.h"

namespace th::test {
namespace {

using th::dev::FingerprintTemplate;

FingerprintTemplate fingerOf(int worker) { return th::dev::syntheticFinger(static_cast<uint32_t>(worker) * 10 + 1); }

// Installed before the punch screen exists: its first activation makes the verifier.
struct ReaderDouble {
  th::dev::SimulatedFingerprintReader reader;
  ReaderDouble() { th::dev::setFingerprintReader(&reader); }
  ~ReaderDouble() { th::dev::setFingerprintReader(nullptr); }
};

class ScanTerminal : public ReaderDouble, public PunchTerminal {
 public:
  explicit ScanTerminal(std::string now = "2026-12-16 07:30:00")
      : PunchTerminal({"101", "DEMO", "DESKTOP", "FINGERPRINT"}) {
    sql("DELETE FROM KWX2.FINGERPRINTS");  // only the fingers a test enrols
    setNow(now);
    start();
  }
  // An enrolled finger; lastScan "" for one never matched.
  void enrol(int worker, const FingerprintTemplate& t, const std::string& lastScan = "2026-12-15 10:00:00",
             const std::string& scans = "0", int clock = 101, int finger = 1) {
    sql("INSERT INTO KWX2.FINGERPRINTS (EMPLOYEE, FINGER, FINGERTEMPLATE, SCANS, LASTSCAN, MODIFIER, CLOCK) VALUES (" +
        std::to_string(worker) + ", " + std::to_string(finger) + ", X'" + th::dev::toHex(t) + "', " + scans + ", " +
        (lastScan.empty() ? "NULL" : "'" + lastScan + "'") + ", 'ENROL', " + std::to_string(clock) + ")");
  }
  // The worker's finger on the glass, a little off its enrolled place.
  void touch(const FingerprintTemplate& t, int quality = 0) {
    reader.deliver(quality, th::dev::shiftedFinger(t, 3, -2));
    pass(10);
  }
  // The thank-you line as the worker sees it during the punch's wait.
  std::string thankYouOfNextScan() {
    auto seen = std::make_shared<std::string>();
    auto& ev = e().FPGetTemplate1.events;
    auto ready = ev.onSampleReady;
    // Looks again at every pass of the loop until the punch shows its thank-you line.
    // The look holds itself weakly: only its posted calls keep it, so it ends with its last pass.
    auto look = std::make_shared<std::function<void(int)>>();
    std::weak_ptr<std::function<void(int)>> self = look;
    *look = [this, seen, self](int passes) {
      if (e().mode() == mode::Punch && !e().ThankYouInfo.caption().empty())
        *seen = e().ThankYouInfo.caption();
      else if (auto again = self.lock(); again && passes > 0)
        th::app().post([again, passes] { (*again)(passes - 1); });
    };
    ev.onSampleReady = [ready, look](const th::dev::FingerprintSample& s) {
      ready(s);
      (*look)(1000);
    };
    e().FPGetTemplate1.run();
    touch(fingerOf(2001));
    ev.onSampleReady = ready;
    return *seen;
  }
  std::vector<std::string> lastSearch() {
    auto r = rows("SELECT EMPLOYEE, FINGER, SCANS, STATUS, MODIFIER, CLOCKVERSION FROM KWX2.FINGERPRINT_LOG "
                  "ORDER BY ROWID DESC");
    return r.empty() ? std::vector<std::string>{} : r[0];
  }
  int searches() const {
    int n = 0;
    for (const auto& l : mainLog())
      if (l.find("[FINGERPRINT SCANNED ]") != std::string::npos) ++n;
    return n;
  }
};

TEST(Fingerprint, TheIdleScreenShowsWhetherAReaderIsThere) {
  {
    PunchTerminal t({"101", "DEMO", "DESKTOP", "FINGERPRINT"});  // this platform has no reader library
    t.start();
    EXPECT_EQ(t.e().LastActivity1.caption(), "Fingerprint Scanner Driver Not Found");
    EXPECT_TRUE(t.e().FFingerprintDriverMissing);
  }
  ScanTerminal t;
  EXPECT_EQ(t.e().LastActivity1.caption(), "Fingerprint Scanner Active");
  EXPECT_TRUE(t.reader.capturing());
}

TEST(Fingerprint, OnlyAGoodSampleOnTheIdleScreenIsSearched) {
  ScanTerminal t;
  addWorker(t, {.number = 2001, .defaultActivity = 110});
  t.enrol(2001, fingerOf(2001));

  t.touch(fingerOf(2001), th::dev::QualityTooDark);
  EXPECT_EQ(t.e().LastActivity1.caption(), "Fingerprint Quality: Too Dark");
  EXPECT_EQ(t.searches(), 0);
  EXPECT_TRUE(t.reader.capturing());  // the next finger is read

  // A finger while the status line shows anything but "System Normal" is not searched.
  t.e().showStatusText("Recording Information");
  t.touch(fingerOf(2001));
  EXPECT_EQ(t.searches(), 0);
  EXPECT_EQ(t.e().LastActivity1.caption(), "Fingerprint Quality: Too Dark");
  EXPECT_TRUE(t.reader.capturing());

  t.e().showStatus(punch::Status::Normal);
  t.touch(fingerOf(2001));
  EXPECT_EQ(t.searches(), 1);
  EXPECT_TRUE(anyStartsWith(mainEventsOf(t, 2001), "[AUTO PUNCHIN SCAN   ]  W#2001"));
  t.pass(3500);
  EXPECT_EQ(t.e().mode(), mode::Employee);
  EXPECT_TRUE(t.reader.capturing());

  // A scanner fault is shown; the capture stays stopped until the screen next returns to idle.
  t.reader.deliverError(4);
  t.pass(10);
  EXPECT_EQ(t.e().LastActivity1.caption(), "Fingerprint Scanner Error");
  EXPECT_EQ(t.mainLog().back().substr(21), "[SCAN ERROR          ]");
  EXPECT_FALSE(t.reader.capturing());
  EXPECT_TRUE(t.reports().empty());
}

TEST(Fingerprint, TypedDigitsNarrowTheCandidatesAndAMissWidensTheNext) {
  ScanTerminal t;
  for (int w : {2001, 2050, 2101, 2200}) addWorker(t, {.number = w, .defaultActivity = 110});
  addWorker(t, {.number = 2300, .status = 0});
  t.enrol(2001, fingerOf(2001));
  t.enrol(2050, fingerOf(2050));
  t.enrol(2101, fingerOf(2101), "2026-12-15 10:00:00", "0", 140);  // last matched 39 clocks away
  t.enrol(2200, fingerOf(2200), "2026-12-15 10:00:00", "0", 151);  // 50 clocks away: not nearby
  t.enrol(2300, fingerOf(2300));                                    // not active
  const FingerprintTemplate stranger = fingerOf(9999);

  struct Case {
    std::string typed;
    std::string tested;  // candidates tried for a finger nobody enrolled
  };
  for (const Case& c : std::vector<Case>{{"", "3"}, {"2", "4"}, {"20", "2"}, {"205", "1"}, {"21", "1"}}) {
    SCOPED_TRACE("typed " + c.typed);
    t.e().ResetTallyhorn();
    t.typeDigits(c.typed);
    t.touch(stranger);
    EXPECT_EQ(t.lastSearch(), (std::vector<std::string>{"0", "-1", c.tested, "0", "101", "7.15"}));
    EXPECT_EQ(t.e().EmployeeNumber.caption(), "?");
    EXPECT_EQ(t.e().LastActivity1.caption(), "Match Not Found");
  }
  const std::string& filter = t.e().FingerprintCandidates.lines()[TEmployee::FingerprintCandidates_Filter];
  EXPECT_NE(filter.find("AND ((EMPLOYEE >= 2100) AND (EMPLOYEE <= 2199))"), std::string::npos);

  // After a miss every active worker is a candidate, also one never matched here.
  t.touch(fingerOf(2200));
  EXPECT_EQ(t.lastSearch()[0], "2200");
  EXPECT_TRUE(anyStartsWith(mainEventsOf(t, 2200), "[AUTO PUNCHIN SCAN   ]  W#2200"));
  t.pass(3500);
  EXPECT_TRUE(t.reports().empty());
}

// While another program holds the database's write lock, the scan's statistics rows wait for
// nothing in front of the punch: the worker is thanked at once and the punch keeps the scan's time.
TEST(Fingerprint, AWriteLockedDatabaseKeepsNoStatisticsInFrontOfThePunch) {
  ScanTerminal t;
  addWorker(t, {.number = 2001, .defaultActivity = 110});
  t.enrol(2001, fingerOf(2001));
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open((t.dbFolder() + "/kwx2.db").c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  const int64_t scanned = t.clock().monotonicMs();
  int64_t thanked = -1;
  struct Tone : th::sys::RecordingSound {
    std::function<void()> onSuccess;
    bool playAsync(const std::string& path) override {
      if (path.find("Success.wav") != std::string::npos && onSuccess) onSuccess();
      return RecordingSound::playAsync(path);
    }
  } tone;
  tone.onSuccess = [&] { thanked = t.clock().monotonicMs(); };
  th::sys::setSound(&tone);
  t.touch(fingerOf(2001));
  th::sys::setSound(&t.sound);
  ASSERT_GE(thanked, 0);
  EXPECT_LT(thanked - scanned, 1000);
  const auto held = punch::PunchJournal::forDatabase("DEMO").rows();
  ASSERT_EQ(held.size(), 1u);
  EXPECT_EQ(punch::startingText(held[0].punch.starting), "2026-12-16 07:30:00");
  sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_close(other);
  t.pass(61000);
  EXPECT_EQ(t.value("SELECT STARTING FROM KWX2.WORKDATA WHERE EMPLOYEE=2001"), "2026-12-16 07:30:00");
}

TEST(Fingerprint, AnAutoPunchOutOnASiteWithoutAnOutTypeActivityIsRefusedNotRecordedAsActivity0) {
  ScanTerminal t("2026-12-16 16:00:01");
  t.sql("UPDATE KWX2.LUTS SET SORTORDER = 1 WHERE GROUPTYPE = 28 AND LOOKUP = 0");
  t.sql("INSERT INTO KWX2.SHIFT (SHIFT, LONGNAME, START, FINISH, FINISH24) VALUES (9, 'Day', '07:00:00', '16:00:00', 0)");
  t.sql("UPDATE KWX2.ACTIVITY SET ACTIVITYTYPE = 0 WHERE ACTIVITYTYPE = 2");
  addWorker(t, {.number = 2001, .defaultActivity = 110, .shift = 9});
  t.enrol(2001, fingerOf(2001));
  addPunch(t, {.worker = 2001, .starting = "2026-12-16 07:00:00"});
  for (int scan = 0; scan < 2; ++scan) {
    SCOPED_TRACE(scan);
    t.sound.played.clear();
    t.touch(fingerOf(2001));
    t.pass(3500);
    EXPECT_EQ(t.value("SELECT COUNT(*) FROM KWX2.WORKDATA WHERE EMPLOYEE=2001"), "1");
    EXPECT_EQ(t.value("SELECT COUNT(*) FROM KWX2.WORKDATA WHERE ACTIVITY=0"), "0");
    EXPECT_TRUE(t.logHas("[SCN] No Out-Type Activity (ACTIVITYTYPE 2) - Auto Punch-Out Refused"));
    ASSERT_FALSE(t.played().empty());
    EXPECT_EQ(t.played().back(), "BadTone.wav");
    EXPECT_EQ(t.e().mode(), mode::Employee);
    // The worker sees why, as a refused number shows it, until the screen's time is up.
    EXPECT_EQ(t.e().txtStatus.caption(), "Activity Not Found");
    EXPECT_TRUE(t.e().txtStatus.visible());
    t.pass(20000);
    EXPECT_EQ(t.e().txtStatus.caption(), "Activity Not Found");
    t.pass(10000);
    EXPECT_EQ(t.e().txtStatus.caption(), "System Normal");
  }
  EXPECT_TRUE(punch::PunchJournal::forDatabase("DEMO").empty());
  EXPECT_TRUE(t.reports().empty());
}

// The search lets no message run, so each step of its progress is painted as it is reached.
TEST(Fingerprint, EachStepOfTheSearchIsPaintedAtOnce) {
  ScanTerminal t;
  for (int w : {2001, 2002, 2003}) {
    addWorker(t, {.number = w, .defaultActivity = 110});
    t.enrol(w, fingerOf(w));
  }
  ImmediatePaints paints([](TEmployee& e) { return e.LastActivity2.caption(); });
  th::app().setWindowSystem(&paints);
  t.touch(fingerOf(9999));
  th::app().setWindowSystem(nullptr);
  EXPECT_EQ(t.lastSearch()[2], "3");
  EXPECT_EQ(paints.painted, (std::vector<std::string>{".>...", "..>..", "...>."}));
}

TEST(Fingerprint, AMatchIsCountedOnItsTemplateAndOversizedTemplatesAreSkipped) {
  ScanTerminal t("2026-12-16 07:30:00");
  addWorker(t, {.number = 2001, .defaultActivity = 110});
  addWorker(t, {.number = 2002, .defaultActivity = 110});
  FingerprintTemplate oversized = fingerOf(2001);
  oversized.resize(1500, 0);
  t.enrol(2002, oversized, "2026-12-16 07:00:00", "3");  // tried first: the latest match here
  t.enrol(2001, fingerOf(2001), "2026-12-15 10:00:00", "NULL", 105, 2);
  t.enrol(2001, fingerOf(1234), "2026-12-15 09:00:00", "5", 105, 3);
  t.pass(1500);  // the match time has whole seconds and more

  t.touch(fingerOf(2001));
  EXPECT_EQ(t.lastSearch(), (std::vector<std::string>{"2001", "2", "2", "1", "101", "7.15"}));
  EXPECT_EQ(rowOf(t, {"SCANS", "LASTSCAN", "CLOCK"}, "FROM KWX2.FINGERPRINTS WHERE EMPLOYEE=2001 AND FINGER=2"),
            (std::map<std::string, std::string>{{"SCANS", "1"}, {"LASTSCAN", "2026-12-16 07:30:01"}, {"CLOCK", "101"}}));
  EXPECT_EQ(rowOf(t, {"SCANS", "LASTSCAN"}, "FROM KWX2.FINGERPRINTS WHERE FINGER=3"),
            (std::map<std::string, std::string>{{"SCANS", "5"}, {"LASTSCAN", "2026-12-15 09:00:00"}}));
  EXPECT_EQ(rowOf(t, {"SCANS"}, "FROM KWX2.FINGERPRINTS WHERE EMPLOYEE=2002")["SCANS"], "3");
  EXPECT_TRUE(anyStartsWith(mainEventsOf(t, 2001), "[MATCHED: 0002 TESTED]  W#2001"));
  const auto daily = t.dailyLog();
  bool skipped = false;
  for (const auto& l : daily) {
    skipped = skipped || l.find("[SCN] Fingerprint Template Too Large, Skipped: W#2002-F#1 (1500 bytes)") != std::string::npos;
    EXPECT_EQ(l.find(th::dev::toHex(fingerOf(2001)).substr(0, 16)), std::string::npos) << "a template in the log";
  }
  EXPECT_TRUE(skipped);
  t.pass(3500);
}

// A key pressed while the search waits for the database is held: after a miss it is the first key
// of the next entry; after a match the identification that follows discards it, as it discards every
// key pending when a number is complete.
TEST(Fingerprint, AKeyPressedWhileTheSearchWaitsIsHeldUntilItEnds) {
  ScanTerminal t;
  addWorker(t, {.number = 2001, .defaultActivity = 110});
  addPunch(t, {.worker = 2001, .starting = "2026-12-16 07:00:00"});  // punched in, no shift: on to mode Activity
  t.enrol(2001, fingerOf(2001));
  std::vector<std::pair<uint16_t, punch::Mode>> handled;
  t.e().keyObserver = [&](uint16_t key, th::ShiftState) { handled.emplace_back(key, t.e().mode()); };
  auto scanWithKey = [&](const FingerprintTemplate& finger) {
    handled.clear();
    t.breakDatabase(1);  // the candidate query waits for the database to come back
    t.reader.deliver(0, th::dev::shiftedFinger(finger, 3, -2));
    th::app().postKey(53);
    t.pass(30000);
  };

  scanWithKey(fingerOf(9999));
  EXPECT_EQ(t.lastSearch()[3], "0");
  EXPECT_EQ(handled, (std::vector<std::pair<uint16_t, punch::Mode>>{{53, mode::Employee}}));
  EXPECT_EQ(t.e().EmployeeNumber.caption(), "5");

  t.e().ResetTallyhorn();
  scanWithKey(fingerOf(2001));
  EXPECT_EQ(t.lastSearch()[0], "2001");
  EXPECT_EQ(handled, (std::vector<std::pair<uint16_t, punch::Mode>>{{0, mode::Employee}}));
  EXPECT_EQ(t.e().mode(), mode::Activity);
  EXPECT_EQ(t.e().EmployeeNumber.caption(), "2001");
  EXPECT_EQ(t.failedConnects(), 1);  // this search, too, waited for the database
  EXPECT_TRUE(t.reports().empty());
}

// What the scan of a matched worker leads to, by his punches and his shift.
TEST(Fingerprint, TheScanDecidesThePunch) {
  struct Case {
    const char* name;
    std::string now;
    std::vector<TestPunch> punches;
    int shift;              // 0: no current shift row
    bool scope;             // the terminal's punch-in scope leaves out the worker's phase
    std::string event;      // the scan's main event
    int recorded;           // activity of the punch the scan records, 0 for none
    std::optional<punch::Mode> modeAfter;  // once the punch's wait is over
    std::chrono::minutes step{0};          // the terminal's own clock stepped after its start
  };
  const std::vector<Case> cases = {
      {"out for 2 hours: return punch", "2026-12-16 07:30:00", {{.worker = 2001, .starting = "2026-12-16 05:30:00", .activity = 200}},
       9, false, "[RETURN PUNCH        ]  W#2001", 901, mode::Employee},
      {"out for 9 hours: first punch", "2026-12-16 15:00:00", {{.worker = 2001, .starting = "2026-12-16 06:00:00", .activity = 200}},
       9, false, "[AUTO PUNCHIN SCAN   ]  W#2001", 110, mode::Employee},
      {"in, shift over a second ago", "2026-12-16 16:00:01", {{.worker = 2001, .starting = "2026-12-16 07:00:00"}},
       9, false, "[AUTO PUNCHOUT SCAN  ]  W#2001", 200, mode::Employee},
      {"in, shift not over", "2026-12-16 15:59:00", {{.worker = 2001, .starting = "2026-12-16 07:00:00"}},
       9, false, "[REG SCAN CONTINUES  ]  W#2001", 0, mode::Activity},
      {"night shift, after its end", "2026-12-17 02:30:00", {{.worker = 2001, .starting = "2026-12-16 20:00:00"}},
       10, false, "[AUTO PUNCHOUT SCAN  ]  W#2001", 200, mode::Employee},
      {"night shift, next morning", "2026-12-17 05:00:00", {{.worker = 2001, .starting = "2026-12-16 20:00:00"}},
       10, false, "[REG SCAN CONTINUES  ]  W#2001", 0, std::nullopt},
      {"in, no current shift", "2026-12-16 23:00:00", {{.worker = 2001, .starting = "2026-12-16 17:00:00"}},
       0, false, "[REG SCAN CONTINUES  ]  W#2001", 0, mode::Activity},
      {"in outside the scope: repeat punch-in", "2026-12-16 09:00:00", {{.worker = 2001, .starting = "2026-12-16 07:00:00"}},
       9, true, "[REPEAT PUNCHIN      ]  W#2001", 0, mode::Activity},
      // The eight hours are the server's, whatever step the terminal's clock took.
      {"out for 7h55, the terminal 10 min ahead: return punch", "2026-12-16 13:55:00",
       {{.worker = 2001, .starting = "2026-12-16 06:00:00", .activity = 200}}, 9, false,
       "[RETURN PUNCH        ]  W#2001", 901, mode::Employee, std::chrono::minutes(10)},
      {"out for 8h05, the terminal 10 min behind: first punch", "2026-12-16 14:05:00",
       {{.worker = 2001, .starting = "2026-12-16 06:00:00", .activity = 200}}, 9, false,
       "[AUTO PUNCHIN SCAN   ]  W#2001", 110, mode::Employee, std::chrono::minutes(-10)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScanTerminal t(c.now);
    // Biometrics on: by number alone a worker with a finger enrolled must use the reader.
    t.sql("UPDATE KWX2.LUTS SET SORTORDER = 1 WHERE GROUPTYPE = 28 AND LOOKUP = 0");
    t.sql("INSERT INTO KWX2.SHIFT (SHIFT, LONGNAME, START, FINISH, FINISH24) VALUES (9, 'Day', '07:00:00', '16:00:00', 0), "
          "(10, 'Night', '18:00:00', '02:00:00', 1)");
    if (c.scope) t.sql("INSERT INTO KWX2.LUTS (GROUPTYPE, LOOKUP, RESPONSE) VALUES (37, 101, '31,32')");
    addWorker(t, {.number = 2001, .defaultActivity = 110, .shift = c.shift});
    t.enrol(2001, fingerOf(2001));
    for (const TestPunch& p : c.punches) addPunch(t, p);
    const int before = std::stoi(t.rows("SELECT COUNT(*) FROM KWX2.WORKDATA WHERE EMPLOYEE=2001")[0][0]);
    t.clock().setNow(t.clock().now() + c.step);

    const std::string thankYou = t.thankYouOfNextScan();
    const auto events = mainEventsOf(t, 2001);
    EXPECT_TRUE(anyStartsWith(events, c.event)) << (events.empty() ? "" : events.back());
    EXPECT_FALSE(anyStartsWith(events, "[WORKER NOT SCANNED  ]"));
    if (c.recorded) {
      EXPECT_EQ(thankYou.rfind("(Auto) ", 0), 0u) << thankYou;
      t.pass(3500);
      const auto punch = rowOf(t, {"ACTIVITY", "MODIFIER"}, "FROM KWX2.WORKDATA WHERE EMPLOYEE=2001 ORDER BY ROWID DESC");
      EXPECT_EQ(punch, (std::map<std::string, std::string>{{"ACTIVITY", std::to_string(c.recorded)}, {"MODIFIER", "CLOCK+F"}}));
    } else {
      EXPECT_FALSE(anyStartsWith(events, "[AUTO PUNCH"));
      if (c.modeAfter) {
        EXPECT_EQ(t.e().mode(), *c.modeAfter);
      }
      t.pass(3500);
      if (c.modeAfter == mode::Activity) {
        EXPECT_EQ(std::stoi(t.rows("SELECT COUNT(*) FROM KWX2.WORKDATA WHERE EMPLOYEE=2001")[0][0]), before);
      }
    }
    if (c.modeAfter) {
      EXPECT_EQ(t.e().entry.scanned, c.modeAfter == mode::Activity);
    }
    EXPECT_TRUE(t.reports().empty());
  }
}

TEST(Fingerprint, ADoubleScanWhileTheDatabaseRefusesWritesEndsWithTheOneFirstPunch) {
  ScanTerminal t;
  addWorker(t, {.number = 2001, .defaultActivity = 110});
  t.enrol(2001, fingerOf(2001));
  t.sql("CREATE TRIGGER KWX2.REFUSE_PUNCH BEFORE INSERT ON WORKDATA BEGIN SELECT RAISE(ABORT, 'refused'); END");
  t.touch(fingerOf(2001));
  t.pass(3500);
  ASSERT_TRUE(anyStartsWith(mainEventsOf(t, 2001), "[PUNCH HELD          ]  W#2001"));
  t.touch(fingerOf(2001));  // the held punch of today counts: he is punched in
  t.pass(3500);
  EXPECT_EQ(t.e().mode(), mode::Activity);
  t.sql("DROP TRIGGER KWX2.REFUSE_PUNCH");
  t.pass(200000);  // back to idle, and the held punch goes in
  int firstPunches = 0;
  for (const auto& l : mainEventsOf(t, 2001)) firstPunches += l.rfind("[AUTO PUNCHIN SCAN", 0) == 0;
  EXPECT_EQ(firstPunches, 1);
  EXPECT_EQ(t.value("SELECT COUNT(*) || ' ' || MIN(ACTIVITY) FROM KWX2.WORKDATA WHERE EMPLOYEE=2001"), "1 110");
}

// A sound double that looks at the screen when the success tone plays, right after the thank-you paint.
struct ThanksWatch : th::sys::RecordingSound {
  std::function<void()> atThanks;
  bool playAsync(const std::string& path) override {
    RecordingSound::playAsync(path);
    if (path.find("Success") != std::string::npos && atThanks) atThanks();
    return true;
  }
};

TEST(Fingerprint, AScansThankYouScreenShowsNoIdleSummary) {
  ScanTerminal t;
  addWorker(t, {.number = 2001, .defaultActivity = 110});
  t.enrol(2001, fingerOf(2001));
  TEmployee& e = t.e();
  t.host().FDefaultGreenhouse = 1;
  t.host().FDefaultPhase = 12;
  t.typeKey('C', th::ssShift);  // the check-in loads the summary of the default paths
  ASSERT_TRUE(e.memoLine(1).visible());
  ThanksWatch sound;
  th::sys::setSound(&sound);
  int shown = -1;
  sound.atThanks = [&] {
    shown = 0;
    for (int i = 1; i <= 16; ++i) shown += e.memoLine(i).visible();
  };
  t.touch(fingerOf(2001));
  th::sys::setSound(&t.sound);
  EXPECT_EQ(shown, 0);
}

}  // namespace
}  // namespace th::test
