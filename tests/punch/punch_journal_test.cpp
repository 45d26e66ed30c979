// No punch is lost, whatever fails: every punch is in the journal before the worker is thanked, held
// there while the database does not take it, written once with its own time when it does (also after
// the program ended in between), and a journal line that is not exactly a punch is never used.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>

#include "platform/db/Database.h"
#include "platform/sys/DurableFile.h"
#include "punch/PunchJournal.h"
#include "tests/punch/PunchRows.h"
#include "tests/support/host/FailingDriver.h"

namespace th::test {
namespace {

const char* kRefuse = "CREATE TRIGGER KWX2.REFUSE_PUNCH BEFORE INSERT ON WORKDATA BEGIN SELECT RAISE(ABORT, 'disk I/O error'); END";
const char* kWorkerLookup = "ALERT1,ALERT2,ALERT3,ALERT4,ALERT5\nFROM KWX2.EMPLOYEE";

std::vector<std::string> fileLines(const std::string& path) {
  std::vector<std::string> out;
  std::ifstream in(path);
  for (std::string l; std::getline(in, l);)
    if (!l.empty()) out.push_back(l);
  return out;
}

struct Held {
  FailingDriver db;  // made first: it stands around every connection of the terminal
  PunchTerminal t;
  std::string journal;
  Held() {
    t.start();
    t.host().FDefaultGreenhouse = 1;
    t.host().FDefaultPhase = 12;
    journal = t.path("C:\\Tallyhorn\\Journal\\Punches-DEMO.jsonl");
    addWorker(t, {.number = 2001, .defaultActivity = 170});
  }
  std::string rowsOf2001() { return t.value("SELECT COUNT(*) FROM KWX2.WORKDATA WHERE EMPLOYEE=2001"); }
  // Every punch of workers 2101 to 2110 is in once, none held, none set aside.
  void expectWorkers2101To2110RecordedOnce() {
    EXPECT_EQ(t.value("SELECT COUNT(*) || ' ' || COUNT(DISTINCT EMPLOYEE) FROM KWX2.WORKDATA WHERE EMPLOYEE BETWEEN "
                      "2101 AND 2110"),
              "10 10");
    EXPECT_TRUE(fileLines(journal).empty());
    EXPECT_TRUE(fileLines(t.path("C:\\Tallyhorn\\Journal\\Rejected-DEMO.jsonl")).empty());
    EXPECT_EQ(t.logCount("[PUNCH REJECTED"), 0);
  }
  std::string currentStart() { return t.value("SELECT STARTING FROM KWX2.WORKDATA_CURRENT WHERE EMPLOYEE=2001"); }
  // The program ends and starts again on its punch screen.
  TEmployee& restart() {
    TEmployee& again = t.restart();
    t.host().FDefaultGreenhouse = 1;
    t.host().FDefaultPhase = 12;
    return again;
  }
};

// Punches of activity 120 at 07:20, held in the journal in this order.
void holdPunchesOf(const std::string& journalPath, const std::vector<int>& workers) {
  punch::PunchJournal journal(journalPath);
  for (int worker : workers) {
    punch::HeldPunch p;
    p.punch.worker = worker;
    p.punch.activity = 120;
    p.punch.station = 101;
    p.punch.starting = startingAt("2026-12-16 07:20:00");
    p.event = std::to_string(worker) + " / A#120";
    journal.append(p);
  }
}

// A sound double that does something when the success tone plays: the moment the worker is thanked.
struct SoundHook : th::sys::RecordingSound {
  std::function<void()> onSuccess;
  std::function<void()> onBad;  // the first bad tone after the worker is found
  bool playAsync(const std::string& path) override {
    RecordingSound::playAsync(path);
    if (path.find("BadTone.wav") != std::string::npos && onBad) {
      auto f = std::move(onBad);
      onBad = nullptr;
      f();
    }
    if (path.find("Success.wav") != std::string::npos && onSuccess) {
      auto f = std::move(onSuccess);
      onSuccess = nullptr;
      f();
    }
    return true;
  }
};

// Another program holding the write lock of the embedded database: it still answers selects.
struct WriteLock {
  sqlite3* db = nullptr;
  explicit WriteLock(const std::string& folder) {
    EXPECT_EQ(sqlite3_open((folder + "/kwx2.db").c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  }
  ~WriteLock() { release(); }
  void release() {
    if (!db) return;
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    db = nullptr;
  }
};

TEST(PunchJournal, AWriteLockHeldForFiveMinutesLosesNoneOfTenWorkersPunches) {
  Held h;
  PunchTerminal& t = h.t;
  for (int n = 2101; n <= 2110; ++n) addWorker(t, {.number = n, .defaultActivity = 170});
  {
    WriteLock lock(t.dbFolder());
    for (int n = 2101; n <= 2110; ++n) {
      SCOPED_TRACE(n);
      // His own punch waits the busy time once; the punches held before his are not his wait.
      const int64_t before = t.clock().monotonicMs();
      t.typeDigits(std::to_string(n));
      EXPECT_LT(t.clock().monotonicMs() - before, 10000);
      EXPECT_TRUE(anyStartsWith(mainEventsOf(t, n), "[PUNCH HELD          ]  W#" + std::to_string(n)));
      t.pass(22000);  // ten workers over five minutes, the idle replay trying every minute
    }
    EXPECT_EQ(fileLines(h.journal).size(), 10u);
    for (const auto& l : fileLines(h.journal)) EXPECT_NE(l.find("\"refused\":0"), std::string::npos) << l;
  }
  t.pass(61000);
  h.expectWorkers2101To2110RecordedOnce();
}

TEST(PunchJournal, ATeamPunchUnderAWriteLockHoldsTheRestOnceTheDatabaseIsFoundBusy) {
  Held h;
  PunchTerminal& t = h.t;
  for (int n = 2201; n <= 2211; ++n) {
    addWorker(t, {.number = n, .team = 9});
    addPunch(t, {.worker = n, .starting = "2026-12-16 07:05:00", .team = 9});
  }
  TEmployee& e = t.e();
  e.FTeamPunchTeam = 9;
  e.setMode(mode::Activity);
  t.enterPunch(1100, "110", "127");
  {
    WriteLock lock(t.dbFolder());
    const int64_t before = t.clock().monotonicMs();
    e.ProcessPunch();
    // One busy wait, the thank-you time: not one busy wait per member.
    EXPECT_LT(t.clock().monotonicMs() - before, 15000);
    EXPECT_EQ(fileLines(h.journal).size(), 11u);
    for (int n = 2201; n <= 2211; ++n)
      EXPECT_TRUE(anyStartsWith(mainEventsOf(t, n), "[PUNCH HELD          ]  W#" + std::to_string(n)));
  }
  t.pass(61000);
  EXPECT_EQ(t.value("SELECT COUNT(*) FROM KWX2.WORKDATA WHERE STARTING='2026-12-16 07:30:00'"), "11");
  EXPECT_TRUE(fileLines(h.journal).empty());
}

TEST(PunchJournal, ATerminalTenMinutesAheadWritesTheServersTimeAtOnceAndHeld) {
  for (const bool held : {false, true}) {
    SCOPED_TRACE(held ? "held, then replayed" : "at once");
    Held h;
    PunchTerminal& t = h.t;
    // The terminal's clock runs 10 minutes ahead of the database server's (it sets its own clock
    // only where the site asks for it); the next check-in measures it.
    t.setNow("2026-12-16 07:40:00");
    t.typeKey('C', th::ssShift);
    t.pass(5000);
    if (held) t.sql(kRefuse);
    t.typeDigits("2001");
    if (held) {
      ASSERT_EQ(fileLines(h.journal).size(), 1u);
      EXPECT_NE(fileLines(h.journal)[0].find("\"starting\":\"2026-12-16 07:30:"), std::string::npos);
      t.sql("DROP TRIGGER KWX2.REFUSE_PUNCH");
      t.pass(61000);
    }
    const std::string row = t.value("SELECT STARTING || ' ' || MODIFIED FROM KWX2.WORKDATA WHERE EMPLOYEE=2001");
    ASSERT_EQ(row.size(), 39u) << row;
    EXPECT_EQ(row.substr(0, 15), "2026-12-16 07:3") << row;
    EXPECT_EQ(row.substr(0, 19), row.substr(20)) << row;
    EXPECT_EQ(row.substr(0, 19), t.value("SELECT STARTING FROM KWX2.WORKDATA_CURRENT WHERE EMPLOYEE=2001"));
    EXPECT_TRUE(fileLines(h.journal).empty());
    // His next number finds him punched in today.
    t.pass(60000);
    t.typeDigits("2001");
    EXPECT_EQ(t.e().mode(), mode::Activity);
  }
}

TEST(PunchJournal, APunchThatCannotBeHeldIsToldAtOnceAndThankedOnlyOnceRecorded) {
  struct Case {
    const char* what;
    bool refused;
    std::vector<std::string> tones;  // after the worker is found
    const char* status;
  } cases[] = {
      {"the database takes it", false, {"BadTone.wav", "Success.wav"}, "Information Recorded"},
      {"the database refuses it", true, {"BadTone.wav"}, "[PUNCH NOT RECORDED  ]  W#2001"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Held h;
    PunchTerminal& t = h.t;
    // A file where the journal's folder belongs: no line can be written.
    const std::filesystem::path folder = std::filesystem::path(h.journal).parent_path();
    std::filesystem::remove_all(folder);
    std::ofstream(folder) << "x";
    if (c.refused) t.sql(kRefuse);
    SoundHook sound;
    th::sys::setSound(&sound);
    std::string statusAtThanks;
    sound.onSuccess = [&] { statusAtThanks = t.e().txtStatus.caption(); };
    t.typeDigits("2001");
    th::sys::setSound(&t.sound);
    std::vector<std::string> tones;
    for (const auto& p : sound.played) tones.push_back(std::filesystem::path(p).filename().string());
    ASSERT_FALSE(tones.empty());
    EXPECT_EQ(std::vector<std::string>(tones.begin() + 1, tones.end()), c.tones);
    EXPECT_TRUE(t.logHas("[PUN] [PUNCH NOT HELD      ]  W#2001"));
    EXPECT_EQ(h.rowsOf2001(), c.refused ? "0" : "1");
    EXPECT_TRUE(t.logHas(c.status));
  }
}

TEST(PunchJournal, APunchThatCannotBeHeldIsShownAsSuchWhenTheBadTonePlays) {
  Held h;
  PunchTerminal& t = h.t;
  const std::filesystem::path folder = std::filesystem::path(h.journal).parent_path();
  std::filesystem::remove_all(folder);
  std::ofstream(folder) << "x";
  WriteLock lock(t.dbFolder());  // the row's write will wait out the busy time
  ImmediatePaints paints([](TEmployee& e) { return e.txtStatus.caption(); });
  std::vector<std::string> shownAtTheTone;
  SoundHook sound;
  sound.onBad = [&] { shownAtTheTone = paints.painted; };
  th::sys::setSound(&sound);
  th::app().setWindowSystem(&paints);
  t.typeDigits("2001");
  th::app().setWindowSystem(nullptr);
  th::sys::setSound(&t.sound);
  ASSERT_FALSE(shownAtTheTone.empty());
  EXPECT_EQ(shownAtTheTone.back(), "[PUNCH NOT HELD      ]  W#2001");
}

TEST(PunchJournal, TheFirstPunchOfAFreshRootFlushesTheNewFoldersIntoTheirParents) {
  std::vector<std::string> flushed;
  th::setFolderFlushHook([&](const std::string& f) { flushed.push_back(f); });
  Held h;
  PunchTerminal& t = h.t;
  const std::filesystem::path folder = std::filesystem::path(h.journal).parent_path();
  t.typeDigits("2001");
  th::setFolderFlushHook(nullptr);
  ASSERT_EQ(h.rowsOf2001(), "1");
  const auto has = [&](const std::filesystem::path& f) {
    return std::any_of(flushed.begin(), flushed.end(),
                       [&](const std::string& x) { return std::filesystem::equivalent(x, f); });
  };
  EXPECT_TRUE(has(folder));                // the journal's entry
  EXPECT_TRUE(has(folder.parent_path()));  // the new folder's entry
}

TEST(PunchJournal, ATeamPunchWhoseTeamListFailsIsMadeIntoTheMembersRowsAtTheReplay) {
  Held h;
  PunchTerminal& t = h.t;
  for (int i = 1; i <= 3; ++i) {
    addWorker(t, {.number = 2200 + i, .team = 9});
    addPunch(t, {.worker = 2200 + i, .starting = "2026-12-16 07:0" + std::to_string(i) + ":00", .team = 9});
  }
  addWorker(t, {.number = 2204, .team = 9});  // in the team, but punched in only after the team punch
  TEmployee& e = t.e();
  e.FTeamPunchTeam = 9;
  e.setMode(mode::Activity);
  t.enterPunch(1100, "110", "127");
  h.db.failWhen("and team =");  // the team list, until healed
  EXPECT_ANY_THROW(e.ProcessPunch());  // past its retries: the program ends
  ASSERT_EQ(fileLines(h.journal).size(), 1u);
  EXPECT_NE(fileLines(h.journal)[0].find("\"team\":9"), std::string::npos);

  h.db.heal();
  h.restart();
  addPunch(t, {.worker = 2204, .starting = "2026-12-16 07:45:00", .team = 9});
  t.pass(61000);
  EXPECT_EQ(t.rows("SELECT EMPLOYEE, ACTIVITY, PATH FROM KWX2.WORKDATA WHERE STARTING='2026-12-16 07:30:00' ORDER BY "
                   "EMPLOYEE"),
            (std::vector<std::vector<std::string>>{{"2201", "110", "127"}, {"2202", "110", "127"}, {"2203", "110", "127"}}));
  EXPECT_TRUE(fileLines(h.journal).empty());
  EXPECT_TRUE(anyStartsWith(mainEventsOf(t, 2202), "[PUNCH REPLAYED      ]  W#2202 / A#110 / GH-PH-L#1-12-127 / S#101"));
}

TEST(PunchJournal, TwoTerminalsOnOneRootEachReplayOnlyTheirOwnPunches) {
  // The other terminal, started first: it holds its journal and has its 50 punches in it while it
  // writes their rows.
  std::string otherJournal;
  int otherLock = -1;
  PunchTerminal t({"101", "DEMO", "DESKTOP"}, [&] {
    otherJournal = punch::journalPath("Punches", "DEMO");
    std::filesystem::create_directories(std::filesystem::path(otherJournal).parent_path());
    otherLock = ::open((otherJournal + ".lock").c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_EQ(::flock(otherLock, LOCK_EX | LOCK_NB), 0);
    for (int i = 0; i < 50; ++i) {
      punch::HeldPunch p;
      p.punch.worker = 2401 + i;
      p.punch.activity = 120;
      p.punch.path = 126;
      p.punch.station = 102;
      p.punch.starting = startingAt("2026-12-16 07:2" + std::to_string(i / 10) + ":0" + std::to_string(i % 10));
      p.event = std::to_string(p.punch.worker) + " / A#120";
      th::appendDurably(otherJournal, punch::toLine(p));
    }
  });
  t.start();
  ASSERT_FALSE(otherJournal.empty());
  for (int i = 0; i < 50; ++i) {
    addWorker(t, {.number = 2301 + i, .defaultActivity = 170});
    t.typeDigits(std::to_string(2301 + i));
    // Meanwhile the other terminal's rows go in, one by one.
    const std::string starting = "2026-12-16 07:2" + std::to_string(i / 10) + ":0" + std::to_string(i % 10);
    t.sql("INSERT INTO KWX2.WORKDATA (EMPLOYEE, STARTING, STARTDATE, ACTIVITY, GREENHOUSE, PATH, PATHPORTION, UNITS, "
          "SKU, TIMETYPE, STATION, MODIFIER) VALUES (" + std::to_string(2401 + i) + ", '" + starting + "', '" +
          starting.substr(0, 10) + "', 120, 0, 126, 0, 0, '', 0, 102, 'CLOCK')");
  }
  EXPECT_EQ(t.value("SELECT COUNT(*) || ' ' || COUNT(DISTINCT EMPLOYEE) FROM KWX2.WORKDATA WHERE EMPLOYEE BETWEEN "
                    "2301 AND 2450"),
            "100 100");
  EXPECT_EQ(fileLines(otherJournal).size(), 50u);  // its lines were never this terminal's
  const std::string ownJournal = otherJournal.substr(0, otherJournal.size() - 6) + ".2.jsonl";
  EXPECT_TRUE(std::filesystem::exists(ownJournal + ".lock"));  // this terminal's, beside the other's

  // The other terminal ends before it has let its lines go: they are taken over and found in.
  ::close(otherLock);
  t.pass(61000);
  t.typeDigits("2301");
  EXPECT_TRUE(fileLines(otherJournal).empty());
  EXPECT_EQ(t.value("SELECT COUNT(*) FROM KWX2.WORKDATA WHERE EMPLOYEE BETWEEN 2401 AND 2450"), "50");
}

TEST(PunchJournal, ARefusedInsertIsHeldNotReportedAndReplayedWithItsOwnTime) {
  Held h;
  PunchTerminal& t = h.t;
  t.typeDigits("2001");  // recorded: the current row is this first punch
  const std::string firstStart = h.currentStart();
  ASSERT_EQ(h.rowsOf2001(), "1");
  EXPECT_TRUE(fileLines(h.journal).empty());
  t.sql(kRefuse);
  t.pass(60000);
  t.typeDigits("2001");
  ASSERT_EQ(t.e().mode(), mode::Activity);
  t.e().enterActivity(120, "120");
  t.e().enterPath("126");
  t.e().ProcessPunch();

  EXPECT_EQ(h.rowsOf2001(), "1");
  EXPECT_EQ(h.currentStart(), firstStart);  // not replaced from a punch that is not in
  auto events = mainEventsOf(t, 2001);
  EXPECT_TRUE(anyStartsWith(events, "[PUNCH HELD          ]  W#2001 / A#120 / GH-PH-L#1-12-126 / S#101 / NOFINGERPRINT"));
  EXPECT_FALSE(anyStartsWith(events, "[PUNCH RECORDED      ]  W#2001 / A#120"));
  EXPECT_TRUE(t.logHas("[PUN] Reconnecting to Record the Punch Again"));
  EXPECT_TRUE(t.logHas("[PUN] [PUNCH HELD          ]  W#2001"));
  EXPECT_EQ(t.logCount("[PUN] Information Recorded"), 1);  // the first punch's only
  const auto held = fileLines(h.journal);
  ASSERT_EQ(held.size(), 1u);
  EXPECT_NE(held[0].find("\"starting\":\"2026-12-16 07:31:03\""), std::string::npos) << held[0];
  EXPECT_EQ(held[0].find("INSERT"), std::string::npos);  // values, never a statement

  // Refused still: tried from the idle screen, kept.
  t.pass(61000);
  EXPECT_EQ(fileLines(h.journal).size(), 1u);
  EXPECT_TRUE(t.logHas("[PUN] Held Punch Not Recorded Yet: "));

  t.sql("DROP TRIGGER KWX2.REFUSE_PUNCH");
  t.pass(61000);
  EXPECT_EQ(h.rowsOf2001(), "2");
  EXPECT_EQ(t.value("SELECT STARTING || ' ' || ACTIVITY || ' ' || STARTDATE || ' ' || MODIFIED || ' ' || PATH || ' ' || "
                    "PHASE || ' ' || GREENHOUSE FROM KWX2.WORKDATA WHERE EMPLOYEE=2001 AND ACTIVITY=120"),
            "2026-12-16 07:31:03 120 2026-12-16 2026-12-16 07:31:03 126 12 1");
  EXPECT_EQ(h.currentStart(), "2026-12-16 07:31:03");  // still his latest
  EXPECT_TRUE(fileLines(h.journal).empty());
  EXPECT_TRUE(anyStartsWith(mainEventsOf(t, 2001), "[PUNCH REPLAYED      ]  W#2001 / A#120"));
  EXPECT_TRUE(t.reports().empty());
}

TEST(PunchJournal, ADatabaseLostDuringTheInsertHoldsThePunchUntilItIsBack) {
  Held h;
  PunchTerminal& t = h.t;
  // The database is gone from the row on, also for the reconnect, and back by the thank-you's
  // photograph.
  h.db.failFrom("INSERT INTO KWX2.WORKDATA (");
  th::db::setTraceHook([&](const std::string& event) {
    if (event.rfind("open ", 0) == 0 && event.find("FROM VANTRELL.LOGOS") != std::string::npos) h.db.heal();
  });
  t.typeDigits("2001");
  th::db::setTraceHook(nullptr);

  EXPECT_TRUE(t.logHas("[PUN] Reconnecting to Record the Punch Again"));
  EXPECT_TRUE(t.logHas("[PUN] Punch Failed Again: "));
  EXPECT_EQ(t.played(), (std::vector<std::string>{"GoodTone.wav", "Success.wav"})) << "held: thanked all the same";
  EXPECT_EQ(h.rowsOf2001(), "0");
  EXPECT_EQ(h.currentStart(), "");
  EXPECT_TRUE(anyStartsWith(mainEventsOf(t, 2001), "[PUNCH HELD          ]  W#2001 / A#0170"));
  EXPECT_FALSE(t.logHas("[PUN] Information Recorded"));
  ASSERT_EQ(fileLines(h.journal).size(), 1u);

  t.pass(61000);  // the database is back; the idle terminal writes the punch as it was made
  EXPECT_EQ(t.value("SELECT STARTING || ' ' || ACTIVITY || ' ' || PATH FROM KWX2.WORKDATA WHERE EMPLOYEE=2001"),
            "2026-12-16 07:30:00 170 950");
  EXPECT_EQ(h.currentStart(), "2026-12-16 07:30:00");
  EXPECT_TRUE(fileLines(h.journal).empty());
  EXPECT_TRUE(t.reports().empty());
}

TEST(PunchJournal, LookupsFailingFromTheLastKeyOnLoseNothing) {
  Held h;
  PunchTerminal& t = h.t;
  // The first lookup after the worker's last key, and everything after it, fails: the punch is on
  // the disk by then, so it is held and thanked at once, and nothing waits out the database.
  h.db.failFrom(kWorkerLookup);
  t.typeDigits("2001");
  EXPECT_TRUE(t.reports().empty());
  EXPECT_FALSE(t.logHas("Retrying Connection"));
  EXPECT_EQ(t.played(), (std::vector<std::string>{"GoodTone.wav", "Success.wav"}));
  EXPECT_TRUE(anyStartsWith(mainEventsOf(t, 2001), "[PUNCH HELD          ]  W#2001"));
  ASSERT_EQ(fileLines(h.journal).size(), 1u);

  h.db.heal();
  TEmployee& again = h.restart();
  t.pass(61000);  // the idle screen of the new run writes it
  EXPECT_EQ(t.value("SELECT STARTING || ' ' || ACTIVITY FROM KWX2.WORKDATA WHERE EMPLOYEE=2001"),
            "2026-12-16 07:30:00 170");
  t.typeDigits("2001");
  EXPECT_EQ(again.mode(), mode::Activity);  // punched in: no second first punch
  EXPECT_TRUE(fileLines(h.journal).empty());
}

TEST(PunchJournal, TheProgramEndingAtAnyStepOfAPunchLeavesItStoredExactlyOnce) {
  struct Case {
    const char* step;
    std::function<void(FailingDriver&)> arm;
  };
  const Case cases[] = {
      {"journal written, before the lookups", [](FailingDriver& d) { d.killAt(kWorkerLookup); }},
      {"looked up, before the insert", [](FailingDriver& d) { d.killAt("INSERT INTO KWX2.WORKDATA ("); }},
      {"committed, before the journal lets go", [](FailingDriver& d) { d.killAfterNextCommit(); }},
      {"journal let go, before the alerts", [](FailingDriver& d) { d.killAt("WHERE grouptype=32 and lookup=1"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.step);
    Held h;
    PunchTerminal& t = h.t;
    c.arm(h.db);
    t.typeDigits("2001");
    ASSERT_FALSE(t.logHas("[PUN] Punch Processing Complete"));  // it ended in the middle

    h.restart();
    t.typeDigits("2001");
    EXPECT_EQ(t.value("SELECT COUNT(*) || ' ' || MIN(STARTING) FROM KWX2.WORKDATA WHERE EMPLOYEE=2001"),
              "1 2026-12-16 07:30:00");
    EXPECT_EQ(h.currentStart(), "2026-12-16 07:30:00");
    EXPECT_TRUE(fileLines(h.journal).empty());
  }
}

TEST(PunchJournal, ARetryAfterALostCommitAnswerDoesNotWriteTheRowTwice) {
  Held h;
  PunchTerminal& t = h.t;
  h.db.loseNextCommitAnswer();
  t.typeDigits("2001");
  EXPECT_EQ(h.rowsOf2001(), "1");
  EXPECT_FALSE(anyStartsWith(mainEventsOf(t, 2001), "[PUNCH HELD"));
  EXPECT_TRUE(anyStartsWith(mainEventsOf(t, 2001), "[PUNCH RECORDED      ]  W#2001"));
  EXPECT_TRUE(fileLines(h.journal).empty());
}

TEST(PunchJournal, AHeldPunchIsTheWorkersLatestForHisNextNumber) {
  Held h;
  PunchTerminal& t = h.t;
  addPunch(t, {.worker = 2001, .starting = "2026-12-16 07:00:00", .activity = 200});  // on his break
  t.sql(kRefuse);
  t.typeDigits("2001");
  ASSERT_TRUE(anyStartsWith(mainEventsOf(t, 2001), "[RETURN PUNCH         ]  W#2001"));
  ASSERT_EQ(fileLines(h.journal).size(), 1u);
  t.pass(5000);
  t.typeDigits("2001");  // the database still knows only the break
  EXPECT_EQ(t.e().mode(), mode::Activity);
  int returns = 0;
  for (const auto& l : mainEventsOf(t, 2001)) returns += l.rfind("[RETURN PUNCH", 0) == 0;
  EXPECT_EQ(returns, 1);
  EXPECT_TRUE(t.logHas("[EMP] Latest Punch Held on the Terminal: A#901 / 2026-12-16 07:30:00"));
}

// Whether the held punch is of today is the server's date: a step of the terminal's clock over
// midnight leaves it his latest (no second return punch).
TEST(PunchJournal, AHeldPunchIsOfTheServersDayWhateverStepTheTerminalsClockTakes) {
  struct Case {
    const char* breakAt;  // his break, on the server's clock; the held punch half a minute on
    const char* server;
    std::chrono::minutes step;
  };
  for (const Case& c : {Case{"2026-12-16 23:59:00", "2026-12-16 23:59:30", std::chrono::minutes(10)},
                        Case{"2026-12-17 00:00:00", "2026-12-17 00:00:30", std::chrono::minutes(-10)}}) {
    SCOPED_TRACE(std::string("held at ") + c.server + ", the terminal's clock stepped by " +
                 std::to_string(c.step.count()) + " min");
    Held h;
    PunchTerminal& t = h.t;
    addPunch(t, {.worker = 2001, .starting = c.breakAt, .activity = 200});
    t.sql(kRefuse);
    t.runOnToServerTime(c.server);
    t.typeDigits("2001");
    ASSERT_EQ(fileLines(h.journal).size(), 1u);
    t.pass(5000);
    t.clock().setNow(t.clock().now() + c.step);
    t.typeDigits("2001");
    EXPECT_EQ(t.e().mode(), mode::Activity);
    EXPECT_EQ(fileLines(h.journal).size(), 1u) << "a second return punch";
  }
}

TEST(PunchJournal, AHeldPunchReplacesTheCurrentRowOnlyWhileItIsTheWorkersLatest) {
  Held h;
  PunchTerminal& t = h.t;
  t.sql(kRefuse);
  t.typeDigits("2001");
  ASSERT_EQ(fileLines(h.journal).size(), 1u);
  t.sql("DROP TRIGGER KWX2.REFUSE_PUNCH");
  // Meanwhile another terminal recorded a later punch of his.
  addPunch(t, {.worker = 2001, .starting = "2026-12-16 07:40:00", .activity = 120});
  t.sql("INSERT INTO KWX2.WORKDATA_CURRENT (EMPLOYEE, STARTING, STARTDATE, ACTIVITY) VALUES (2001, '2026-12-16 "
        "07:40:00', '2026-12-16', 120)");
  t.pass(61000);
  EXPECT_EQ(h.rowsOf2001(), "2");
  EXPECT_EQ(h.currentStart(), "2026-12-16 07:40:00");
  EXPECT_TRUE(fileLines(h.journal).empty());
}

TEST(PunchJournal, AnotherRowOfTheWorkerInTheSameSecondIsNotHisPunch) {
  for (const bool replayed : {false, true}) {
    SCOPED_TRACE(replayed ? "at the replay" : "at once");
    Held h;
    PunchTerminal& t = h.t;
    // His row at another terminal (a team punch there, an office edit) in the very second of his
    // punch here, after his earlier one.
    const auto otherRow = [&](const std::string& at) {
      t.sql("INSERT INTO KWX2.WORKDATA (EMPLOYEE, STARTING, STARTDATE, ACTIVITY, PATH, TIMETYPE, STATION, MODIFIER) "
            "VALUES (2001, '" + at + "', '2026-12-16', 170, 950, 0, 102, 'CLOCK')");
    };
    otherRow("2026-12-16 07:29:00");
    t.sql("INSERT INTO KWX2.WORKDATA_CURRENT (EMPLOYEE, STARTING, STARTDATE, ACTIVITY, STATION) VALUES (2001, "
          "'2026-12-16 07:29:00', '2026-12-16', 170, 102)");
    SoundHook sound;
    if (!replayed) sound.onSuccess = [&] { otherRow(punch::startingText(t.e().entry.moment)); };
    th::sys::setSound(&sound);
    if (replayed) t.sql(kRefuse);
    t.typeDigits("2001");
    ASSERT_EQ(t.e().mode(), mode::Activity);
    t.e().enterActivity(120, "120");
    t.e().enterPath("126");
    t.e().ProcessPunch();
    th::sys::setSound(&t.sound);
    if (replayed) {
      ASSERT_EQ(fileLines(h.journal).size(), 1u);
      t.sql("DROP TRIGGER KWX2.REFUSE_PUNCH");
      otherRow(punch::startingText(t.e().entry.moment));
      t.pass(61000);
    }
    EXPECT_EQ(t.value("SELECT COUNT(*) FROM KWX2.WORKDATA WHERE EMPLOYEE=2001"), "3");
    EXPECT_EQ(t.value("SELECT COUNT(*) || ' ' || MIN(STATION) || ' ' || MIN(PATH) FROM KWX2.WORKDATA WHERE "
                      "EMPLOYEE=2001 AND ACTIVITY=120"),
              "1 101 126");
    EXPECT_EQ(t.value("SELECT ACTIVITY || ' ' || STATION FROM KWX2.WORKDATA_CURRENT WHERE EMPLOYEE=2001"), "120 101");
    EXPECT_TRUE(fileLines(h.journal).empty());
    EXPECT_TRUE(anyStartsWith(mainEventsOf(t, 2001), replayed ? "[PUNCH REPLAYED      ]  W#2001 / A#120"
                                                               : "[PUNCH RECORDED      ]  W#2001 / A#120"));
  }
}

TEST(PunchJournal, TheDatabaseFolderPutBackFromACopyMidPunchGetsThePunch) {
  Held h;
  PunchTerminal& t = h.t;
  t.typeDigits("2001");  // the connection is open on the folder's files
  ASSERT_EQ(h.rowsOf2001(), "1");
  t.pass(60000);
  t.typeDigits("2001");
  ASSERT_EQ(t.e().mode(), mode::Activity);
  t.e().enterActivity(120, "120");
  t.e().enterPath("126");
  // Between the location and the last key an administrator removes the folder and puts it back
  // from a copy: the same names, other files.
  namespace fs = std::filesystem;
  const fs::path folder = t.dbFolder(), copy = folder.string() + ".copy";
  fs::copy(folder, copy, fs::copy_options::recursive);
  fs::remove_all(folder);
  fs::rename(copy, folder);
  t.e().ProcessPunch();

  EXPECT_EQ(t.value("SELECT COUNT(*) FROM KWX2.WORKDATA WHERE EMPLOYEE=2001 AND ACTIVITY=120"), "1");
  EXPECT_EQ(t.value("SELECT ACTIVITY FROM KWX2.WORKDATA_CURRENT WHERE EMPLOYEE=2001"), "120");
  EXPECT_TRUE(fileLines(h.journal).empty());
  EXPECT_TRUE(anyStartsWith(mainEventsOf(t, 2001), "[PUNCH RECORDED      ]  W#2001 / A#120"));
}

TEST(PunchJournal, AFailureNotKnownToBeTheRowsOwnHoldsItUncountedAndTheRowsBehindGoOn) {
  Held h;
  PunchTerminal& t = h.t;
  addWorker(t, {.number = 2002});
  // The database answers, but the statement fails for a reason that says nothing of the row.
  h.db.failWhen("EMPLOYEE=02001 AND ACTIVITY", 0, "SQL0204N  \"KWX2.SKILL\" is an undefined name");
  holdPunchesOf(h.journal, {2001, 2002});
  t.e().ReplayPunchJournal();
  for (int i = 0; i < 8; ++i) t.pass(61000);
  EXPECT_EQ(t.value("SELECT COUNT(*) FROM KWX2.WORKDATA WHERE EMPLOYEE=2002"), "1");
  const auto held = fileLines(h.journal);
  ASSERT_EQ(held.size(), 1u);
  EXPECT_NE(held[0].find("\"refused\":0"), std::string::npos) << held[0];
  EXPECT_TRUE(fileLines(t.path("C:\\Tallyhorn\\Journal\\Rejected-DEMO.jsonl")).empty());
  h.db.heal();
  t.pass(61000);
  EXPECT_EQ(h.rowsOf2001(), "1");
  EXPECT_TRUE(fileLines(h.journal).empty());
}

TEST(PunchJournal, ATriggerRefusingEveryRowForTwoMinutesWhileTenWorkersPunchLosesNone) {
  Held h;
  PunchTerminal& t = h.t;
  for (int n = 2101; n <= 2110; ++n) addWorker(t, {.number = n, .defaultActivity = 170});
  t.sql(kRefuse);  // a database administrator's maintenance
  for (int n = 2101; n <= 2110; ++n) {
    t.typeDigits(std::to_string(n));  // every identification replays the held punches
    t.pass(12000);
  }
  t.sql("DROP TRIGGER KWX2.REFUSE_PUNCH");
  t.pass(61000);
  h.expectWorkers2101To2110RecordedOnce();
}

TEST(PunchJournal, ARowRefusedOverHoursIsSetAsideTheRowsBehindGoOnAndTheOperatorPutsItBack) {
  Held h;
  PunchTerminal& t = h.t;
  addWorker(t, {.number = 2002});
  t.sql("CREATE TRIGGER KWX2.REFUSE_2001 BEFORE INSERT ON WORKDATA WHEN NEW.EMPLOYEE=2001 BEGIN SELECT "
        "RAISE(ABORT, 'constraint failed'); END");
  holdPunchesOf(h.journal, {2001, 2002});
  t.e().ReplayPunchJournal();
  EXPECT_EQ(t.value("SELECT COUNT(*) FROM KWX2.WORKDATA WHERE EMPLOYEE=2002"), "1");
  // Tried every minute for an hour and a half: kept.
  for (int i = 0; i < 90; ++i) t.pass(61000);
  ASSERT_EQ(fileLines(h.journal).size(), 1u);
  EXPECT_TRUE(fileLines(t.path("C:\\Tallyhorn\\Journal\\Rejected-DEMO.jsonl")).empty());
  // Refused on for hours: set aside.
  for (int i = 0; i < 60; ++i) t.pass(61000);
  EXPECT_TRUE(fileLines(h.journal).empty());
  const std::string rejectedPath = t.path("C:\\Tallyhorn\\Journal\\Rejected-DEMO.jsonl");
  const auto rejected = fileLines(rejectedPath);
  ASSERT_EQ(rejected.size(), 1u);
  EXPECT_NE(rejected[0].find("constraint failed"), std::string::npos) << rejected[0];
  const auto events = mainEventsOf(t, 2001);
  EXPECT_EQ(std::count_if(events.begin(), events.end(),
                          [](const std::string& l) { return l.rfind("[PUNCH REJECTED      ]  W#2001 / A#120 / 2026-12-16 07:20:00 / ", 0) == 0; }),
            1);
  EXPECT_EQ(h.rowsOf2001(), "0");
  // The next check-in reports what is set aside.
  t.typeKey('C', th::ssShift);
  EXPECT_TRUE(t.logHas("Punches Set Aside as Refused: 1"));

  // The cause mended, the operator renames the rejected journal "Retry-...": the row goes in.
  t.sql("DROP TRIGGER KWX2.REFUSE_2001");
  std::filesystem::rename(rejectedPath, t.path("C:\\Tallyhorn\\Journal\\Retry-DEMO.jsonl"));
  t.typeKey('C', th::ssShift);
  t.pass(61000);
  EXPECT_EQ(t.value("SELECT STARTING FROM KWX2.WORKDATA WHERE EMPLOYEE=2001"), "2026-12-16 07:20:00");
  EXPECT_TRUE(fileLines(h.journal).empty());
  EXPECT_FALSE(std::filesystem::exists(t.path("C:\\Tallyhorn\\Journal\\Retry-DEMO.jsonl")));
  EXPECT_TRUE(anyStartsWith(mainEventsOf(t, 2001), "[PUNCH REPLAYED      ]  W#2001 / A#120"));
}

// The line of a punch of activity 120 at 07:20; set aside, as the rejected journal holds it.
std::string punchLine(int worker, bool setAside = false) {
  punch::HeldPunch p;
  p.punch.worker = worker;
  p.punch.activity = 120;
  p.punch.station = 101;
  p.punch.starting = startingAt("2026-12-16 07:20:00");
  p.event = std::to_string(worker) + " / A#120";
  if (setAside) {
    p.refused = 5;
    p.refusedAt = startingAt("2026-12-16 07:20:00") + std::chrono::hours(2);
    p.reason = "constraint failed";
  }
  return punch::toLine(p);
}

// A file an operator puts back: written an hour before (renamed), or just now (a copy under way).
void putBackFile(const std::string& path, const std::string& text, bool justWritten = false) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path) << text;
  if (!justWritten)
    std::filesystem::last_write_time(path, std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
}

int mainLogCount(const PunchTerminal& t, const std::string& fragment) {
  int n = 0;
  for (const auto& l : t.mainLog()) n += l.find(fragment) != std::string::npos;
  return n;
}

// The README's step, with nothing held: the file is taken within a minute, whichever terminal of
// the root set its punches aside (its own journal's or that of a terminal that has ended).
TEST(PunchJournal, AFilePutBackWithNothingHeldIsTakenWithinAMinute) {
  for (const char* name : {"Retry-DEMO.jsonl", "Retry-DEMO.2.jsonl"}) {
    SCOPED_TRACE(name);
    Held h;
    PunchTerminal& t = h.t;
    const std::string retry = t.path(std::string("C:\\Tallyhorn\\Journal\\") + name);
    putBackFile(retry, punchLine(2001, true) + "\n");
    t.pass(61000);
    EXPECT_EQ(h.rowsOf2001(), "1");
    EXPECT_FALSE(std::filesystem::exists(retry));
    EXPECT_EQ(mainLogCount(t, "[PUNCH PUT BACK      ]  1 / " + retry), 1);
    EXPECT_EQ(mainLogCount(t, "[PUNCH REPLAYED      ]  W#2001 / A#120"), 1);
    EXPECT_TRUE(fileLines(h.journal).empty());
  }
}

// An operator's edits: a note beside a whole punch is left out and the punch taken; a line that is
// no punch is set aside where the main-event log and the check-in's report name it.
TEST(PunchJournal, ALinePutBackThatIsNoPunchIsNamedAndOneWithANoteIsTaken) {
  Held h;
  PunchTerminal& t = h.t;
  addWorker(t, {.number = 2002});
  const std::string retry = t.path("C:\\Tallyhorn\\Journal\\Retry-DEMO.jsonl");
  std::string noted = punchLine(2001, true);
  noted.insert(noted.size() - 1, ",\"note\":\"checked with the foreman\"");
  const std::string cut = punchLine(2002, true).substr(0, 70);
  putBackFile(retry, noted + "\n" + cut);
  t.pass(61000);
  EXPECT_EQ(h.rowsOf2001(), "1");
  EXPECT_EQ(t.value("SELECT COUNT(*) FROM KWX2.WORKDATA WHERE EMPLOYEE=2002"), "0");
  EXPECT_FALSE(std::filesystem::exists(retry));
  EXPECT_EQ(fileLines(retry + ".bad"), std::vector<std::string>{cut});
  EXPECT_EQ(mainLogCount(t, "[PUNCH SET ASIDE     ]  " + retry + ".bad / "), 1);
  EXPECT_EQ(mainLogCount(t, "[PUNCH PUT BACK      ]  1 / " + retry), 1);
  t.typeKey('C', th::ssShift);
  EXPECT_TRUE(t.logHas("Put-Back Lines Set Aside as No Punch: 1 (" + retry + ".bad)"));
}

// A file copied in (not renamed) is taken only once the copy has ended: none of it is cut off.
TEST(PunchJournal, AFileStillBeingCopiedInIsTakenWholeOnceTheCopyHasEnded) {
  Held h;
  PunchTerminal& t = h.t;
  addWorker(t, {.number = 2002});
  const std::string retry = t.path("C:\\Tallyhorn\\Journal\\Retry-DEMO.jsonl");
  const std::string both = punchLine(2001, true) + "\n" + punchLine(2002, true) + "\n";
  const size_t half = both.size() * 3 / 4;
  putBackFile(retry, both.substr(0, half), true);
  t.typeKey('C', th::ssShift);  // a check-in looks meanwhile
  EXPECT_TRUE(std::filesystem::exists(retry));
  std::ofstream(retry, std::ios::app) << both.substr(half);
  t.pass(61000);
  t.pass(61000);
  EXPECT_EQ(t.value("SELECT COUNT(*) FROM KWX2.WORKDATA WHERE EMPLOYEE IN (2001, 2002)"), "2");
  EXPECT_FALSE(std::filesystem::exists(retry));
  EXPECT_FALSE(std::filesystem::exists(retry + ".bad"));
  EXPECT_EQ(mainLogCount(t, "[PUNCH PUT BACK      ]  2 / " + retry), 1);
}

// An operator's copy made as root (mode 0600) on a terminal that runs as another user: kept, and
// named in the main-event log (once) and at every check-in, until it can be read.
TEST(PunchJournal, AFilePutBackThatTheTerminalCannotReadIsKeptAndNamed) {
  Held h;
  PunchTerminal& t = h.t;
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to run the terminal as another user";
  const std::string retry = t.path("C:\\Tallyhorn\\Journal\\Retry-DEMO.jsonl");
  putBackFile(retry, punchLine(2001, true) + "\n");
  std::filesystem::permissions(retry, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  // The scratch folders above the root may be root's own 0700 (scripts/test makes TMPDIR so): the
  // terminal's user must pass through them to reach its root.
  const std::filesystem::path scratch = std::filesystem::temp_directory_path();
  for (std::filesystem::path p = std::filesystem::path(t.root()).parent_path();; p = p.parent_path()) {
    std::filesystem::permissions(p, std::filesystem::perms::others_exec, std::filesystem::perm_options::add);
    if (p == scratch || p == p.root_path() || p.empty()) break;
  }
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    // The terminal's own files become its user's; the operator's copy stays root's.
    const uid_t nobody = 65534;
    for (const std::string& top : {t.root(), t.dbFolder()}) {
      if (::chown(top.c_str(), nobody, nobody) != 0) _exit(2);
      for (const auto& f : std::filesystem::recursive_directory_iterator(top))
        if (f.path() != retry && ::lchown(f.path().c_str(), nobody, nobody) != 0) _exit(2);
    }
    if (::setgid(nobody) != 0 || ::setuid(nobody) != 0) _exit(2);
    t.typeKey('C', th::ssShift);
    t.pass(61000);
    t.typeKey('C', th::ssShift);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(fileLines(retry), std::vector<std::string>{punchLine(2001, true)});
  EXPECT_EQ(mainLogCount(t, "[PUNCH NOT PUT BACK  ]  cannot read " + retry), 1);
  EXPECT_EQ(t.logCount("Punch File Not Readable: cannot read " + retry), 2);
  EXPECT_EQ(h.rowsOf2001(), "0");
  // Readable (here: by the root the terminal runs as now), it is taken.
  t.pass(61000);
  EXPECT_EQ(h.rowsOf2001(), "1");
  EXPECT_FALSE(std::filesystem::exists(retry));
}

// What a punch still owes (its main-event line, its alerts) is done once per punch, however many
// lines of it there are: a put-back killed between its appends and the file's removal leaves the
// punches both in the journal and in the file put back.
TEST(PunchJournal, APunchHeldInTwoLinesIsDoneOnce) {
  struct Case {
    const char* what;
    std::vector<std::string> journal, putBack;
  } cases[] = {
      {"a put-back cut short", {punchLine(2001), punchLine(2002)}, {punchLine(2001, true), punchLine(2002, true)}},
      {"two lines of one punch in the journal", {punchLine(2001), punchLine(2002), punchLine(2001)}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Held h;
    PunchTerminal& t = h.t;
    addWorker(t, {.number = 2002});
    for (const auto& l : c.journal) th::appendDurably(h.journal, l);
    const std::string retry = t.path("C:\\Tallyhorn\\Journal\\Retry-DEMO.jsonl");
    std::string text;
    for (const auto& l : c.putBack) text += l + "\n";
    if (!text.empty()) putBackFile(retry, text);
    t.typeKey('C', th::ssShift);
    t.pass(61000);
    EXPECT_EQ(t.value("SELECT COUNT(*) || ' ' || COUNT(DISTINCT EMPLOYEE) FROM KWX2.WORKDATA WHERE EMPLOYEE IN (2001, 2002)"),
              "2 2");
    EXPECT_EQ(mainLogCount(t, "[PUNCH REPLAYED      ]  W#2001 / A#120"), 1);
    EXPECT_EQ(mainLogCount(t, "[PUNCH REPLAYED      ]  W#2002 / A#120"), 1);
    EXPECT_TRUE(fileLines(h.journal).empty());
    EXPECT_FALSE(std::filesystem::exists(retry));
  }
}

TEST(PunchJournal, ALineThatIsNotExactlyAPunchIsSetAsideAndNeverRun) {
  Held h;
  PunchTerminal& t = h.t;
  punch::HeldPunch good;
  good.punch.worker = 2001;
  good.punch.activity = 120;
  good.punch.station = 101;
  good.punch.starting = startingAt("2026-12-16 07:20:00");
  good.event = "2001 / A#120";
  std::string late = punch::toLine(good);
  late.replace(late.find("07:20:00"), 8, "07:20:00' OR 1=1 --");
  std::string extra = punch::toLine(good);
  extra.insert(extra.size() - 1, ",\"workdata\":\"UPDATE KWX2.EMPLOYEE SET STATUS=7\"");
  const std::string lines[] = {
      // an earlier journal's statement line
      "{\"employee\":2001,\"activity\":120,\"station\":101,\"starting\":\"2026-12-16 07:10:00\",\"workdata\":\"UPDATE "
      "KWX2.EMPLOYEE SET STATUS=7\",\"current\":\"\",\"event\":\"\"}",
      late,                                   // text after the time
      extra,                                  // a statement beside the values
      punch::toLine(good).substr(0, 60),      // cut short
      punch::toLine(good),
  };
  {
    std::filesystem::create_directories(std::filesystem::path(h.journal).parent_path());
    std::ofstream out(h.journal);
    for (const auto& l : lines) out << l << "\n";
  }
  t.e().ReplayPunchJournal();
  EXPECT_EQ(t.value("SELECT COUNT(*) FROM KWX2.EMPLOYEE WHERE STATUS=7"), "0");
  EXPECT_EQ(t.value("SELECT COUNT(*) || ' ' || MIN(STARTING) FROM KWX2.WORKDATA WHERE EMPLOYEE=2001"),
            "1 2026-12-16 07:20:00");
  EXPECT_TRUE(fileLines(h.journal).empty());
  EXPECT_EQ(fileLines(h.journal + ".bad").size(), 4u);
  int reported = 0;
  for (const auto& l : t.mainLog()) reported += l.find("[PUNCH SET ASIDE     ]") != std::string::npos;
  EXPECT_EQ(reported, 4);
}

TEST(PunchJournal, StartingMustBeExactlyATime) {
  th::SystemTime at;
  for (const char* bad : {"2026-12-16 07:30:00 ", "2026-12-16 07:30", "2026-02-30 07:30:00", "2026-12-16T07:30:00",
                          "2026-12-16 07:30:00'); DROP", "", "2026-12-16 25:00:00"})
    EXPECT_FALSE(punch::parseStarting(bad, at)) << bad;
  EXPECT_TRUE(punch::parseStarting("2026-12-16 07:30:00", at));
}

// The worker is thanked only once his punch is held: its line is on the terminal's disk before the
// database is asked for the row, and the row goes in before the thank-you is painted (it does not
// wait for the paint), so by the thank-you the row and the current row are committed.
TEST(PunchJournal, TheThankYouComesAfterTheLineIsOnTheDiskAndTheRowIsCommitted) {
  Held h;
  PunchTerminal& t = h.t;
  std::vector<std::string> atInsert;
  bool thanked = false, insertedBeforeThanks = false;
  th::db::setTraceHook([&](const std::string& event) {
    if (event.rfind("execute ", 0) != 0 || event.find("INSERT INTO KWX2.WORKDATA (") == std::string::npos) return;
    atInsert = fileLines(h.journal);
    insertedBeforeThanks = !thanked;
  });
  SoundHook sound;
  th::sys::setSound(&sound);
  std::string rowsAtThanks, currentAtThanks, titleAtThanks;
  std::vector<std::string> journalAtThanks{"not thanked"};
  sound.onSuccess = [&] {
    thanked = true;
    rowsAtThanks = h.rowsOf2001();
    currentAtThanks = h.currentStart();
    journalAtThanks = fileLines(h.journal);
    titleAtThanks = t.e().ThankYouTitle.caption();
  };
  t.typeDigits("2001");
  th::sys::setSound(&t.sound);
  th::db::setTraceHook(nullptr);

  ASSERT_EQ(atInsert.size(), 1u) << "the line is on the disk when the row is written";
  EXPECT_NE(atInsert[0].find("\"worker\":2001"), std::string::npos) << atInsert[0];
  EXPECT_TRUE(insertedBeforeThanks);
  EXPECT_TRUE(thanked);
  EXPECT_EQ(rowsAtThanks, "1");
  EXPECT_EQ(currentAtThanks, "2026-12-16 07:30:00");
  EXPECT_TRUE(journalAtThanks.empty()) << "the committed row has let its line go";
  EXPECT_EQ(titleAtThanks, "Thank You");
  const auto log = t.dailyLog();
  const auto at = [&](const std::string& text) {
    return std::find_if(log.begin(), log.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; }) -
           log.begin();
  };
  EXPECT_LT(at("[PUN] Inserted Current Record"), at("[DRW] DrawThankYoulements Started"));
  EXPECT_LT(at("[DRW] DrawThankYoulements Finished"), static_cast<long>(log.size()));
  EXPECT_EQ(t.e().mode(), mode::Employee);
}

// The moment a punch keeps is the whole second its text names: a line an earlier build wrote reads
// and writes back byte for byte and replays into its row, and a punch made part-way through a second
// is journaled, recorded and taken out of the journal by that second.
TEST(PunchJournal, APunchsMomentIsTheWholeSecondItsTextNames) {
  Held h;
  PunchTerminal& t = h.t;
  addWorker(t, {.number = 2002});
  const std::string earlier =
      "{\"event\":\"2002 / A#120\",\"punch\":{\"activity\":120,\"fingerprint\":false,\"greenhouse\":1,"
      "\"partial\":0,\"path\":126,\"phase\":12,\"quantity\":0,\"sku\":\"\",\"starting\":\"2026-12-16 07:20:05\","
      "\"station\":101,\"worker\":2002},\"refused\":0}";
  punch::HeldPunch read;
  ASSERT_TRUE(punch::fromLine(earlier, read));
  EXPECT_EQ(punch::toLine(read), earlier);
  th::appendDurably(h.journal, earlier);
  t.e().ReplayPunchJournal();
  EXPECT_EQ(t.value("SELECT STARTING FROM KWX2.WORKDATA WHERE EMPLOYEE=2002"), "2026-12-16 07:20:05");
  EXPECT_TRUE(fileLines(h.journal).empty());

  t.pass(750);  // the clock part-way through a second
  std::vector<std::string> atInsert;
  th::db::setTraceHook([&](const std::string& event) {
    if (event.rfind("execute ", 0) == 0 && event.find("INSERT INTO KWX2.WORKDATA (") != std::string::npos)
      atInsert = fileLines(h.journal);
  });
  t.typeDigits("2001");
  th::db::setTraceHook(nullptr);
  ASSERT_EQ(atInsert.size(), 1u);
  const std::string starting = h.currentStart();
  ASSERT_EQ(starting.size(), 19u) << starting;
  EXPECT_NE(atInsert[0].find("\"starting\":\"" + starting + "\""), std::string::npos) << atInsert[0];
  EXPECT_EQ(h.rowsOf2001(), "1");
  EXPECT_TRUE(fileLines(h.journal).empty());
  // It left the journal as it was recorded, not at a replay after it (the earlier line's replay only).
  EXPECT_EQ(t.logCount("[PUN] Recording 1 Punch(es) Held on the Terminal"), 1);
}

TEST(StopSignal, ShutdownEndsTheProgramOnceThePunchBeingMadeIsDone) {
  for (int signo : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(signo);
    Held h;
    PunchTerminal& t = h.t;
    t.host().catchStopSignals();
    SoundHook sound;
    th::sys::setSound(&sound);
    sound.onSuccess = [signo] { ::raise(signo); };  // while the worker is thanked
    t.typeDigits("2001");
    th::sys::setSound(&t.sound);
    t.pass(500);
    EXPECT_TRUE(th::app().terminated());
    EXPECT_EQ(h.rowsOf2001(), "1");
    const auto log = t.dailyLog();
    const auto at = [&](const std::string& text) {
      return std::find_if(log.begin(), log.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; }) -
             log.begin();
    };
    const std::string name = signo == SIGINT ? "SIGINT" : "SIGTERM";
    ASSERT_LT(at("Signal " + name + " to Close Tallyhorn"), static_cast<long>(log.size()));
    EXPECT_LT(at("[PUN] Punch Processing Complete"), at("Signal " + name + " to Close Tallyhorn"));
  }
}

}  // namespace
}  // namespace th::test

namespace th::test {
namespace {

// What the worker saw when the success tone played: the thank-you's name and summary, and when.
struct ThanksSeen {
  SoundHook sound;
  PunchTerminal& t;
  int64_t startMs = th::clock().monotonicMs(), afterMs = -1;
  std::string name, info;
  explicit ThanksSeen(PunchTerminal& terminal) : t(terminal) {
    th::sys::setSound(&sound);
    sound.onSuccess = [this] {
      afterMs = th::clock().monotonicMs() - startMs;
      name = t.e().ThankYouName.caption();
      info = t.e().ThankYouInfo.caption();
    };
  }
  ~ThanksSeen() { th::sys::setSound(&t.sound); }
};

}  // namespace

TEST(PunchJournal, APunchHeldForADatabaseThatIsGoneIsThankedAtOnceAndNothingAfterItWaits) {
  Held h;
  PunchTerminal& t = h.t;
  // The idle summary is configured: the way back to idle would look it up.
  TEmployee& e = t.e();
  e.IdleSummary.setLine(TEmployee::IdleSummary_Greenhouse, "1");
  e.IdleSummary.setLine(TEmployee::IdleSummary_Phase, "12");
  e.IdleSummary.setLine(TEmployee::IdleSummary_Paths, "111");
  e.IdleSummary.setTag(1);
  // The database goes with the row: nothing answers from then on, not even the reconnect.
  h.db.failFrom("INSERT INTO KWX2.WORKDATA (");
  const std::string activityName = t.value("SELECT NAME FROM KWX2.ACTIVITY WHERE ACTIVITY=170");
  {
    ThanksSeen seen(t);
    t.typeDigits("2001");
    EXPECT_GE(seen.afterMs, 0) << "never thanked";
    EXPECT_LT(seen.afterMs, 1000);
    EXPECT_EQ(seen.name, "Test Worker2001");
    EXPECT_EQ(seen.info, activityName + " / 950\n") << "the names were taken before the database went";
    // The thank-you's 3 s and the way back: no countdown of a retry under them.
    EXPECT_LT(th::clock().monotonicMs() - seen.startMs, 5000);
  }
  EXPECT_TRUE(anyStartsWith(mainEventsOf(t, 2001), "[PUNCH HELD          ]  W#2001"));
  EXPECT_EQ(fileLines(h.journal).size(), 1u);
  EXPECT_FALSE(t.logHas("Retrying Connection"));
  EXPECT_TRUE(t.logHas("ERR-WIMG: Not Waited For: "));
  EXPECT_TRUE(t.logHas("[DRW] Photo Not Found"));
  EXPECT_TRUE(t.logHas("ERR-TCWORKERS: Not Waited For: "));
  EXPECT_TRUE(t.reports().empty());
  EXPECT_EQ(e.mode(), mode::Employee);
  EXPECT_EQ(e.txtStatus.caption(), "System Normal");

  h.db.heal();
  t.pass(61000);  // back: the idle terminal writes the punch
  EXPECT_EQ(h.rowsOf2001(), "1");
  EXPECT_TRUE(fileLines(h.journal).empty());
}

TEST(PunchJournal, ARowTheDatabaseRefusesForItselfIsThankedWithTheWorkersAndTheActivitysNames) {
  Held h;
  PunchTerminal& t = h.t;
  // A database administrator's trigger refuses this worker's rows, and only his.
  t.sql("CREATE TRIGGER KWX2.REFUSE_2001 BEFORE INSERT ON WORKDATA WHEN NEW.EMPLOYEE = 2001 "
        "BEGIN SELECT RAISE(ABORT, 'refused'); END");
  const std::string activityName = t.value("SELECT NAME FROM KWX2.ACTIVITY WHERE ACTIVITY=170");
  ASSERT_FALSE(activityName.empty());
  {
    ThanksSeen seen(t);
    t.typeDigits("2001");
    EXPECT_GE(seen.afterMs, 0) << "never thanked";
    EXPECT_EQ(seen.name, "Test Worker2001");
    EXPECT_EQ(seen.info, activityName + " / 950\n");
  }
  EXPECT_TRUE(t.logHas("[PUN] Reconnecting to Record the Punch Again"));
  EXPECT_TRUE(anyStartsWith(mainEventsOf(t, 2001), "[PUNCH HELD          ]  W#2001"));
  EXPECT_TRUE(t.reports().empty());
}

}  // namespace th::test
