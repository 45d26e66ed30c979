// Nothing the grading station weighs is lost: a case is on the terminal's disk before it leaves on
// the belt, every case of a second is its own, messages count however the port cuts them, a port
// that hangs up comes back, and the program killed at any moment of a case leaves it recorded once.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <functional>
#include <optional>
#include <utility>

#include "packing/CaseJournal.h"
#include "platform/db/Database.h"
#include "platform/db/Driver.h"
#include "platform/sys/Journal.h"
#include "platform/ui/Timer.h"
#include "platform/ui/Keys.h"
#include "tests/packing/GradingTerminal.h"

namespace th::test {
namespace {

const char* kRefuseCases =
    "CREATE TRIGGER KWX2.REFUSE_CASE BEFORE INSERT ON GRADING BEGIN SELECT RAISE(ABORT, 'disk I/O error'); END";

// The first station's journal of the root.
std::vector<std::string> journalLines() { return th::journalLines(packing::CaseJournal::forDatabase("DEMO").path()); }

// A file beside the journals.
std::string journalFolderFile(const std::string& name) {
  return (std::filesystem::path(packing::CaseJournal::forDatabase("DEMO").path()).parent_path() / name).string();
}

int mainLogCount(const GradingTerminal& t, const std::string& fragment) {
  int n = 0;
  for (const auto& l : t.mainLog()) n += l.find(fragment) != std::string::npos;
  return n;
}

// Empty pan, two moving readings and three at rest: the six messages of one case.
std::vector<std::string> caseMessages(double kg) {
  std::vector<std::string> m{GradingTerminal::message(-0.010, false)};
  for (int i = 0; i < 2; ++i) m.push_back(GradingTerminal::message(kg, true));
  for (int i = 0; i < 3; ++i) m.push_back(GradingTerminal::message(kg, false));
  return m;
}

// A connection that calls back around each case insert: before it runs, and after it committed
// (with its transaction, when it runs in one).
class CaseInsertHook final : public th::db::Connection {
 public:
  using Hook = std::function<void(bool committed, const th::db::Connection& inner)>;
  CaseInsertHook(std::unique_ptr<th::db::Connection> inner, Hook hook, std::function<void()> begun = {})
      : inner_(std::move(inner)), hook_(std::move(hook)), begun_(std::move(begun)) {}
  const char* driver() const override { return inner_->driver(); }
  th::db::ResultSet run(const std::string& sql, const std::vector<th::db::Value>& params, bool wantRows) override {
    const bool insert = sql.find("insert into kwx2.grading") != std::string::npos;
    if (insert) hook_(false, *inner_);
    th::db::ResultSet r = inner_->run(sql, params, wantRows);
    if (insert && !inTransaction_) hook_(true, *inner_);
    insertPending_ = insertPending_ || (insert && inTransaction_);
    return r;
  }
  void begin() override {
    if (begun_) begun_();
    inner_->begin();
    inTransaction_ = true;
  }
  void commit() override {
    inner_->commit();
    inTransaction_ = false;
    if (std::exchange(insertPending_, false)) hook_(true, *inner_);
  }
  void rollback() override {
    inTransaction_ = insertPending_ = false;
    inner_->rollback();
  }

 private:
  std::unique_ptr<th::db::Connection> inner_;
  Hook hook_;
  std::function<void()> begun_;
  bool inTransaction_ = false, insertPending_ = false;
};

// From the next statement on, the station's connection goes through the hook (and `begun` hears
// each transaction begin).
void hookCaseInserts(CaseInsertHook::Hook hook, std::function<void()> begun = {}) {
  th::db::setConnectionWrapper([hook, begun](std::unique_ptr<th::db::Connection> c) -> std::unique_ptr<th::db::Connection> {
    return std::make_unique<CaseInsertHook>(std::move(c), hook, begun);
  });
  th::db::Database::forName("DEMO").disconnect();
}

// Another program holding the database's write lock (a long report, a backup).
struct WriteLock {
  sqlite3* db = nullptr;
  explicit WriteLock(const std::string& file) {
    sqlite3_open(file.c_str(), &db);
    if (sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) throw std::runtime_error("no lock");
  }
  void release() {
    if (db) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    db = nullptr;
  }
  ~WriteLock() { release(); }
};

void noPulse(GradingTerminal& t) {
  for (int i = 0; i < 40; ++i) t.typeKey(th::vk::Subtract);
}

TEST(GradingJournal, ACaseIsOnTheDiskBeforeItsPulseAndLeavesTheJournalOnceItsRowIsIn) {
  GradingTerminal t;
  t.open();
  t.pass(3000);
  std::vector<std::string> atPulse;
  size_t rowsAtPulse = 99;
  const int watch = th::app().addPoller([&] {
    if (rowsAtPulse == 99 && !t.conveyor().empty()) {
      atPulse = journalLines();
      rowsAtPulse = t.cases().size();
    }
    return false;
  });
  t.weighCase(5.1);
  th::app().removePoller(watch);
  ASSERT_EQ(atPulse.size(), 1u);
  EXPECT_NE(atPulse[0].find("\"weight\":\"5.100\""), std::string::npos) << atPulse[0];
  EXPECT_EQ(rowsAtPulse, 0u);
  EXPECT_EQ(t.cases().size(), 1u);
  EXPECT_TRUE(journalLines().empty());
  EXPECT_EQ(mainLogCount(t, "[CASE HELD"), 0);
}

TEST(GradingJournal, MessagesCountHoweverThePortCutsThem) {
  struct Case {
    const char* how;
    std::function<void(GradingTerminal&, const std::vector<std::string>&)> play;
  } cases[] = {
      {"25 ms apart",
       [](GradingTerminal& t, const std::vector<std::string>& m) {
         for (const auto& s : m) {
           t.rightScale.send(s);
           t.pass(25);
         }
       }},
      {"all six in one read",
       [](GradingTerminal& t, const std::vector<std::string>& m) {
         std::string all;
         for (const auto& s : m) all += s;
         t.right(all);
       }},
      {"cut across the messages",
       [](GradingTerminal& t, const std::vector<std::string>& m) {
         std::string all;
         for (const auto& s : m) all += s;
         for (size_t i = 0; i < all.size(); i += 9) {
           t.rightScale.send(all.substr(i, 9));
           t.pass(25);
         }
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    GradingTerminal t;
    t.open();
    noPulse(t);
    for (int i = 0; i < 5; ++i) {
      t.pass(3000);
      c.play(t, caseMessages(5.1 + i / 100.0));
    }
    const auto rows = t.cases();
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[4][3], "5.14");
  }
}

TEST(GradingJournal, CasesHeldInOneSecondAreEachRecordedOnceAndOnlyWhenIn) {
  GradingTerminal t("1");
  t.open();
  noPulse(t);
  t.sql(kRefuseCases);
  t.pass(1000 - th::clock().now().time_since_epoch() / std::chrono::milliseconds(1) % 1000);  // a new second
  for (int i = 0; i < 10; ++i) {
    std::string all;
    for (const auto& s : caseMessages(5.1 + i / 100.0)) all += s;
    t.rightScale.send(all);
    t.pass(90);
  }
  EXPECT_EQ(journalLines().size(), 10u);
  EXPECT_EQ(mainLogCount(t, "[CASE HELD"), 10);
  t.pass(60000);  // refused still at the check-in
  EXPECT_EQ(journalLines().size(), 10u);
  EXPECT_EQ(mainLogCount(t, "[CASE RECORDED"), 0);

  t.sql("DROP TRIGGER KWX2.REFUSE_CASE");
  t.pass(60000);
  const auto rows = t.cases();
  ASSERT_EQ(rows.size(), 10u);
  for (int i = 0; i < 10; ++i) EXPECT_NEAR(std::stod(rows[i][3]), 5.1 + i / 100.0, 1e-9);
  EXPECT_EQ(t.value("SELECT COUNT(DISTINCT GRADINGTIME) FROM KWX2.GRADING"), "1");
  EXPECT_EQ(mainLogCount(t, "[CASE RECORDED"), 10);
  EXPECT_TRUE(journalLines().empty());
  t.pass(60000);
  EXPECT_EQ(t.cases().size(), 10u);
}

TEST(GradingJournal, WhileAnotherProgramHoldsTheWriteLockCasesWaitOnlyAMomentAndAreHeldInOrder) {
  GradingTerminal t("1");
  t.open();
  noPulse(t);
  // A case's try: its transaction (the test whether it is in, and its insert), or its insert alone.
  std::vector<int> busyAtInsert;
  bool begun = false;
  struct Unhook {
    ~Unhook() { th::db::setConnectionWrapper(nullptr); }
  } unhook;
  hookCaseInserts(
      [&](bool committed, const th::db::Connection&) {
        if (!committed && !std::exchange(begun, false)) busyAtInsert.push_back(th::db::BusyWaitLimit::current());
      },
      [&] {
        begun = true;
        busyAtInsert.push_back(th::db::BusyWaitLimit::current());
      });
  WriteLock lock(t.dbFolder() + "/kwx2.db");
  for (int i = 0; i < 10; ++i) {
    t.pass(3000);
    for (const auto& m : caseMessages(5.1 + i / 100.0)) {
      t.rightScale.send(m);
      t.pass(25);
    }
  }
  EXPECT_EQ(journalLines().size(), 10u);
  EXPECT_EQ(mainLogCount(t, "[CASE HELD"), 10);
  // One short try per case: the oldest held case, which the lock refuses, and nothing behind it.
  ASSERT_EQ(busyAtInsert.size(), 10u);
  for (int ms : busyAtInsert) EXPECT_LE(ms, 200);

  lock.release();
  t.pass(60000);
  const auto rows = t.cases();
  ASSERT_EQ(rows.size(), 10u);
  for (int i = 0; i < 10; ++i) EXPECT_NEAR(std::stod(rows[i][3]), 5.1 + i / 100.0, 1e-9);
  EXPECT_EQ(mainLogCount(t, "[CASE RECORDED"), 10);
  EXPECT_TRUE(journalLines().empty());
  EXPECT_EQ(t.value("SELECT COUNT(*) FROM KWX2.GRADING"), "10");
}

// Waits for the start of the next second, then weighs the cases each in one read, 90 ms apart.
void weighInOneSecond(GradingTerminal& t, const std::vector<double>& weights) {
  t.pass(1000 - th::clock().now().time_since_epoch() / std::chrono::milliseconds(1) % 1000);
  for (double kg : weights) {
    std::string all;
    for (const auto& m : caseMessages(kg)) all += m;
    t.rightScale.send(all);
    t.pass(90);
  }
}

std::vector<std::string> weightsRecorded(GradingTerminal& t) {
  std::vector<std::string> w;
  for (const auto& r : t.cases()) w.push_back(r[3]);
  return w;
}

const char* kRefuse51 =
    "CREATE TRIGGER KWX2.REFUSE_51 BEFORE INSERT ON GRADING WHEN NEW.WEIGHT = 5.1 BEGIN "
    "SELECT RAISE(ABORT, 'CHECK constraint failed: weight'); END";

// Whether a held case is in already is told by its own values, not by how many rows its second
// holds: a refused case lets the later ones of its second by.
TEST(GradingJournal, ACaseRefusedBesideOthersOfItsSecondIsTakenForNoneOfThem) {
  struct Case {
    const char* what;
    std::vector<double> weighed;
    std::vector<std::string> atOnce, afterwards;
  } cases[] = {
      {"beside a case written in its second", {5.1, 5.2}, {"5.2"}, {"5.2", "5.1"}},
      {"beside a case of the same values", {5.1, 5.1}, {}, {"5.1", "5.1"}},
      {"between two written ones", {5.2, 5.1, 5.3}, {"5.2", "5.3"}, {"5.2", "5.3", "5.1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GradingTerminal t("1");
    t.open();
    noPulse(t);
    t.sql(kRefuse51);
    weighInOneSecond(t, c.weighed);
    EXPECT_EQ(weightsRecorded(t), c.atOnce);
    EXPECT_EQ(journalLines().size(), c.weighed.size() - c.atOnce.size());
    t.sql("DROP TRIGGER KWX2.REFUSE_51");
    t.pass(60000);
    EXPECT_EQ(weightsRecorded(t), c.afterwards);
    EXPECT_EQ(t.value("SELECT COUNT(DISTINCT GRADINGTIME) FROM KWX2.GRADING"), "1");
    EXPECT_EQ(mainLogCount(t, "[CASE RECORDED       ]  SKU 4011 5.100"), static_cast<int>(c.afterwards.size() - c.atOnce.size()));
    EXPECT_TRUE(journalLines().empty());
    t.pass(60000);
    EXPECT_EQ(weightsRecorded(t), c.afterwards);
  }
}

TEST(GradingJournal, ARefusedCaseLetsTheCasesBehindItThroughAndIsSetAsideOnlyAfterHoursOfRefusals) {
  GradingTerminal t("30");
  t.open();
  noPulse(t);
  t.sql(kRefuse51);
  t.pass(3000);
  weighInOneSecond(t, {5.1, 5.2});  // 5.1 shares its second with a case that is written
  t.pass(3000);
  t.weighCase(5.3);
  EXPECT_EQ(weightsRecorded(t), (std::vector<std::string>{"5.2", "5.3"}));
  ASSERT_EQ(journalLines().size(), 1u);
  EXPECT_NE(journalLines()[0].find("\"weight\":\"5.100\""), std::string::npos);
  const packing::CaseJournal rejected(journalFolderFile("RejectedCases-DEMO.jsonl"));
  EXPECT_TRUE(rejected.empty());

  // Refused at every check-in, counted at most once per 30 minutes: four counted in two hours.
  t.pass(2 * 3600 * 1000);
  EXPECT_EQ(journalLines().size(), 1u);
  EXPECT_TRUE(rejected.empty());
  EXPECT_EQ(mainLogCount(t, "[CASE SET ASIDE"), 0);

  t.pass(30 * 60 * 1000);  // the fifth
  EXPECT_TRUE(journalLines().empty());
  const auto aside = th::journalLines(rejected.path());
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_NE(aside[0].find("CHECK constraint failed"), std::string::npos) << aside[0];
  EXPECT_EQ(mainLogCount(t, "[CASE SET ASIDE      ]  SKU 4011 5.100"), 1);
  EXPECT_TRUE(t.logHas("[TOV] Cases Set Aside as Refused: 1"));
  EXPECT_EQ(weightsRecorded(t), (std::vector<std::string>{"5.2", "5.3"}));

  // Once the database is mended the operator renames the file, as for punches: the case goes in at
  // the next check-in, beside the case of its second.
  t.sql("DROP TRIGGER KWX2.REFUSE_51");
  std::filesystem::rename(rejected.path(), journalFolderFile("RetryCases-DEMO.jsonl"));
  // Written half an hour before on the virtual clock: no copy still under way.
  std::filesystem::last_write_time(journalFolderFile("RetryCases-DEMO.jsonl"),
                                   std::filesystem::file_time_type::clock::now() - std::chrono::minutes(30));
  t.pass(30 * 60 * 1000);
  EXPECT_EQ(weightsRecorded(t), (std::vector<std::string>{"5.2", "5.1", "5.3"}));
  EXPECT_TRUE(journalLines().empty());
  EXPECT_FALSE(std::filesystem::exists(journalFolderFile("RetryCases-DEMO.jsonl")));
  EXPECT_EQ(mainLogCount(t, "[CASE PUT BACK       ]  1 / "), 1);
  EXPECT_EQ(mainLogCount(t, "[CASE RECORDED       ]  SKU 4011 5.100"), 1);
}

// Another station on the same root: it holds its journal (and its lock) while it runs.
struct OtherStation {
  int lock = -1;
  OtherStation(const std::string& heldLine) {
    const std::string journal = packing::CaseJournal::forDatabase("DEMO").path();
    std::filesystem::create_directories(std::filesystem::path(journal).parent_path());
    lock = ::open((journal + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lock < 0 || ::flock(lock, LOCK_EX | LOCK_NB) != 0) throw std::runtime_error("no lock");
    std::ofstream(journal, std::ios::app) << heldLine << "\n";
  }
  void end() {
    if (lock >= 0) ::close(lock);
    lock = -1;
  }
  ~OtherStation() { end(); }
};

TEST(GradingJournal, TwoStationsOnOneRootEachWriteTheirOwnCasesOnce) {
  GradingTerminal t("1");
  packing::GradedCase theirs;
  theirs.worker = 1033;
  theirs.scale = 103;
  theirs.sku = 4011;
  theirs.weight = 5.4;
  theirs.minimum = 5000;
  theirs.maximum = 5400;
  theirs.target = 5.1;
  theirs.at = std::chrono::floor<std::chrono::seconds>(th::clock().now());
  theirs.event = "SKU 4011 5.400";
  OtherStation other(packing::toLine(theirs));
  t.open();
  noPulse(t);
  t.sql(kRefuseCases);
  t.pass(3000);
  t.weighCase(5.1);  // held in this station's own journal
  const std::string theirJournal = packing::CaseJournal::forDatabase("DEMO").path();
  const std::string ours = journalFolderFile("Grading-DEMO.2.jsonl");
  EXPECT_EQ(th::journalLines(ours).size(), 1u);
  EXPECT_EQ(th::journalLines(theirJournal).size(), 1u);

  t.sql("DROP TRIGGER KWX2.REFUSE_CASE");
  t.pass(60000);
  EXPECT_EQ(t.value("SELECT COUNT(*) FROM KWX2.GRADING WHERE SCALENUM = 102"), "1");
  EXPECT_EQ(t.value("SELECT COUNT(*) FROM KWX2.GRADING WHERE SCALENUM = 103"), "0");  // the other's to write
  EXPECT_EQ(th::journalLines(theirJournal).size(), 1u);
  EXPECT_TRUE(th::journalLines(ours).empty());
  EXPECT_EQ(mainLogCount(t, "[CASE RECORDED       ]  SKU 4011 5.400"), 0);

  other.end();  // the other station has ended: its held case is taken over and written once
  t.pass(60000);
  EXPECT_EQ(t.value("SELECT COUNT(*) FROM KWX2.GRADING WHERE SCALENUM = 103"), "1");
  EXPECT_TRUE(th::journalLines(theirJournal).empty());
  EXPECT_EQ(mainLogCount(t, "[CASE RECORDED       ]  SKU 4011 5.400"), 1);
  t.pass(60000);
  EXPECT_EQ(t.value("SELECT COUNT(*) FROM KWX2.GRADING"), "2");
}

TEST(GradingJournal, TheNextCasesIntervalRunsFromTheEndOfThePulseAndTheRow) {
  GradingTerminal t;
  t.open();
  t.pass(3000);
  t.weighCase(5.1);
  t.pass(2000);
  t.weighCase(5.2);
  const auto& c = t.conveyor();
  ASSERT_EQ(c.size(), 4u);
  const auto rows = t.cases();
  ASSERT_EQ(rows.size(), 2u);
  const int64_t fromEndOfFirst = c[2].second - c[1].second;  // its "!0SOCC" after the first "!0SODD"
  EXPECT_NEAR(std::stoll(rows[1][7]), fromEndOfFirst, 30);
}

// Each case's "!0SOCC", at or after `from`: how long after `at` it came (-1: none).
int64_t pulseAfter(GradingTerminal& t, int64_t at, size_t& seen) {
  const auto& c = t.conveyor();
  for (; seen < c.size(); ++seen)
    if (c[seen].first == "!0SOCC") return c[seen++].second - at;
  return -1;
}

// A scale as it runs, on a timer of the loop (so also inside any wait): a case every 10 s, its six
// messages 25 ms apart; `at(ms)` hears the moments since the start, for the database's outage.
struct ScaleFeed {
  GradingTerminal& t;
  int64_t start = th::clock().monotonicMs();
  std::vector<int64_t> thirds;  // when each case's third at-rest message was due
  std::function<void(int64_t)> at;
  size_t sent = 0;
  th::Timer timer{"ScaleFeed", nullptr};
  explicit ScaleFeed(GradingTerminal& terminal) : t(terminal) {
    timer.setInterval(25);
    timer.onTimer = [this] {
      const int64_t now = th::clock().monotonicMs() - start;
      if (at) at(now);
      const size_t due =
          now < 180000 ? static_cast<size_t>(now / 10000 * 6 + std::min<int64_t>(now % 10000 / 25 + 1, 6)) : 0;
      for (; sent < due; ++sent) {
        t.rightScale.send(caseMessages(5.1 + static_cast<double>(sent / 6 % 50) / 100.0)[sent % 6]);
        // When the scale sent it, on its own clock, however late the loop came to pass it on.
        if (sent % 6 == 5) thirds.push_back(start + static_cast<int64_t>(sent / 6) * 10000 + 5 * 25);
      }
    };
    timer.setEnabled(true);
  }
};

TEST(GradingJournal, WhileTheDatabaseIsLockedOrAwayTheCheckInNeverStopsTheStationWeighing) {
  for (const bool away : {false, true}) {
    SCOPED_TRACE(away ? "away" : "locked");
    GradingTerminal t("1");
    t.open();
    std::optional<WriteLock> lock;
    if (away) t.breakDatabase();
    else lock.emplace(t.dbFolder() + "/kwx2.db");
    size_t thirdsSeen = 0;
    {
      ScaleFeed feed(t);
      feed.at = [&](int64_t ms) {
        if (ms < 180000) return;
        if (away) t.repairDatabase();
        else if (lock) lock.reset();  // three minutes
      };
      t.pass(250000);
      thirdsSeen = feed.thirds.size();
      ASSERT_EQ(thirdsSeen, 18u);
      size_t seen = 0;
      for (int64_t third : feed.thirds) {
        const int64_t after = pulseAfter(t, third, seen);
        EXPECT_GE(after, 0);
        EXPECT_LE(after, 100);
      }
    }
    t.pass(70000);
    EXPECT_EQ(t.cases().size(), thirdsSeen);
    EXPECT_TRUE(journalLines().empty());
  }
}

TEST(GradingJournal, ACheckInTickInsideAPulseWaitsForThePulsesEnd) {
  GradingTerminal t("1");
  TTOV& s = t.open();
  for (int i = 0; i < 170; ++i) t.typeKey(th::vk::Add);  // 10,000 ms
  ASSERT_EQ(s.Conveyor.caption(), "10000");
  WriteLock lock(t.dbFolder() + "/kwx2.db");
  t.pass(55000);  // the check-in tick comes 5 s into the pulse
  t.weighCase(5.1);
  t.pass(12000);
  lock.release();
  t.pass(60000);
  EXPECT_EQ(t.cases().size(), 1u);
  const auto& c = t.conveyor();
  ASSERT_GE(c.size(), 2u);
  EXPECT_EQ(c[0].first, "!0SOCC");
  EXPECT_EQ(c[1].first, "!0SODD");
  // The fixture sees "!0SODD" at the next loop pass: after the case's own moment's try at the
  // locked database.
  EXPECT_LE(c[1].second - c[0].second, 10000 + 250);
}

TEST(GradingJournal, AScaleStreamingEvery10msHasEachCaseGradedAsItsThirdAtRestMessageComes) {
  GradingTerminal t;
  t.open();
  size_t seen = 0;
  const auto stream = [&](const std::string& m, int n) {
    for (int i = 0; i < n; ++i) {
      t.rightScale.send(m);
      t.pass(10);
    }
  };
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE("case " + std::to_string(i));
    const double kg = 5.1 + i / 100.0;
    stream(GradingTerminal::message(-0.01, false), 100);
    stream(GradingTerminal::message(kg, true), 50);
    stream(GradingTerminal::message(kg, false), 2);
    const int64_t third = th::clock().monotonicMs();
    stream(GradingTerminal::message(kg, false), 300);  // on the pan for three seconds
    EXPECT_EQ(t.cases().size(), static_cast<size_t>(i + 1));
    const int64_t after = pulseAfter(t, third, seen);
    EXPECT_GE(after, 0);
    EXPECT_LE(after, 100);
  }
}

TEST(GradingJournal, LineNoiseBeforeAMessageCostsNoMessageAndGradesNoCaseEarly) {
  const std::string noise = "#@!~%^&*()_+=$";  // 14 bytes, no end
  const std::string moving = GradingTerminal::message(5.1, true), atRest = GradingTerminal::message(5.1, false);
  struct Case {
    const char* how;
    std::vector<std::string> reads;
  } cases[] = {
      {"with the moving message", {noise + moving, atRest}},
      {"alone before it", {noise, moving, atRest}},
      {"in pieces across it", {noise.substr(0, 9), noise.substr(9) + moving.substr(0, 4), moving.substr(4), atRest}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    GradingTerminal t;
    t.open();
    t.pass(3000);
    for (int i = 0; i < 3; ++i) t.right(GradingTerminal::message(0.2, false));  // the empty pan, at rest
    for (const std::string& r : c.reads) t.right(r);
    EXPECT_TRUE(t.cases().empty());
    EXPECT_EQ(t.conveyorBytes(), "");
    t.right(atRest);
    EXPECT_TRUE(t.cases().empty());
    t.right(atRest);  // the third at rest after the moving message
    EXPECT_EQ(t.cases().size(), 1u);
  }
}

TEST(GradingJournal, AfterDownAtTheLastSkuCasesAreGradedAgainstTheSkuShown) {
  GradingTerminal t;
  TTOV& s = t.open();
  for (int i = 0; i < 3; ++i) t.typeKey(th::vk::Down);  // the third is past the end
  EXPECT_EQ(s.SKUName.caption(), "Vine tomato 6 kg case   (Ref: 4013)");
  EXPECT_EQ(s.currentSku().number, 4013);
  t.pass(3000);
  t.weighCase(6.1);
  const auto rows = t.cases();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0][2], "4013");
  EXPECT_EQ(rows[0][4], "6000");
  EXPECT_NE(rows[0][7], "0");
}

TEST(GradingJournal, AScalePortWhoseDeviceHangsUpIsOpenedAgainAtTheCheckIn) {
  GradingTerminal t("1");
  TTOV& s = t.open();
  t.rightScale.replace();  // the adapter is pulled out and put back under another name
  t.mergeSettings({{"serialPorts", {{"COM3", t.leftScale.device}, {"COM4", t.rightScale.device}, {"COM5", t.controller.device}}}});
  t.pass(100);
  EXPECT_TRUE(s.RightScalePort.hungUp());
  t.pass(60000);
  EXPECT_TRUE(t.logHas("[TOV] Port Gone Away, Opening It Again: COM4: (right scale)"));
  EXPECT_EQ(t.logCount("Enabling COM4: (right scale)"), 2);
  EXPECT_FALSE(s.RightScalePort.hungUp());
  EXPECT_EQ(t.logCount("Enabling COM3: (left scale)"), 1);
  t.weighCase(5.1);
  EXPECT_EQ(t.cases().size(), 1u);
}

// The station cannot know how the last run on its controller ended: killed 2 s into a 10 s pulse,
// the belt runs on until the next station opens the controller and stops it first. So does a
// controller that hangs up and comes back.
TEST(GradingJournal, AStationThatOpensItsControllerStopsTheBeltFirst) {
  GradingTerminal t("1");
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    t.open();
    for (int i = 0; i < 170; ++i) t.typeKey(th::vk::Add);  // 10,000 ms
    th::app().addPoller([&t] {
      const auto& c = t.conveyor();
      if (!c.empty() && c[0].first == "!0SOCC" && th::clock().monotonicMs() >= c[0].second + 2000) raise(SIGKILL);
      return false;
    });
    t.pass(3000);
    t.weighCase(5.1);
    t.pass(20000);
    _exit(1);  // the pulse ended without the kill
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;

  t.open();  // started again on the same root
  EXPECT_EQ(t.atOpen(), "!0SODD");
  EXPECT_EQ(t.cases().size(), 1u);

  t.controller.replace();
  t.mergeSettings({{"serialPorts", {{"COM3", t.leftScale.device}, {"COM4", t.rightScale.device}, {"COM5", t.controller.device}}}});
  t.pass(100);
  t.pass(60000);
  EXPECT_TRUE(t.logHas("[TOV] Port Gone Away, Opening It Again: COM5: (conveyor)"));
  EXPECT_EQ(t.conveyorBytes(), "!0SODD");
}

// The program killed outright (SIGKILL, in a child process) at a moment of a case, then started
// again on the same drive and database: a case that reached the belt is in kwx2.grading once.
TEST(GradingJournal, KilledAtAnyMomentOfACaseTheCaseOnTheBeltIsRecordedExactlyOnce) {
  // Moments after the last at-rest message is sent: before it is read, in the pulse, around "!0SODD"
  // and the insert that follows it in the same pass.
  const int moments[] = {0, 5, 100, 300, 500, 700, 900, 1100, 1300, 1500, 1510, 1525, 1530, 1535, 1545, 1560, 1600, 2000};
  // And at the statements themselves: before the insert, and right after it committed.
  enum class At { Time, BeforeInsert, AfterInsert };
  struct Trial {
    At at;
    int ms;
  };
  std::vector<Trial> trials;
  for (int ms : moments) trials.push_back({At::Time, ms});
  trials.push_back({At::BeforeInsert, 0});
  trials.push_back({At::AfterInsert, 0});

  for (const Trial& trial : trials) {
    SCOPED_TRACE("killed " + std::to_string(static_cast<int>(trial.at)) + " at " + std::to_string(trial.ms) + " ms");
    GradingTerminal t;
    // What the controller received, passed on by the child as it comes: the child's own fixture
    // reads the controller's end, and what it read must outlive it.
    int sent[2];
    ASSERT_EQ(pipe(sent), 0);
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
      ::close(sent[0]);
      t.open();
      th::app().addPoller([&t, out = sent[1], passed = size_t{0}]() mutable {
        const std::string b = t.conveyorBytes();
        if (b.size() > passed && ::write(out, b.data() + passed, b.size() - passed) > 0) passed = b.size();
        return false;
      });
      t.pass(3000);
      t.right(GradingTerminal::message(-0.01, false));
      t.right(GradingTerminal::message(5.1, true));
      t.right(GradingTerminal::message(5.1, false));
      t.right(GradingTerminal::message(5.1, false));
      if (trial.at == At::Time) {
        const int64_t killAt = th::clock().monotonicMs() + trial.ms;
        th::app().addPoller([killAt] {
          if (th::clock().monotonicMs() >= killAt) raise(SIGKILL);
          return false;
        });
      } else {
        hookCaseInserts([after = trial.at == At::AfterInsert](bool committed, const th::db::Connection&) {
          if (committed == after) raise(SIGKILL);
        });
      }
      t.rightScale.send(GradingTerminal::message(5.1, false));
      t.pass(3000);
      raise(SIGKILL);
    }
    ::close(sent[1]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    std::string controller;
    char buf[256];
    for (ssize_t n; (n = ::read(sent[0], buf, sizeof buf)) > 0;) controller.append(buf, static_cast<size_t>(n));
    ::close(sent[0]);
    const bool onTheBelt = controller.find("!0SOCC") != std::string::npos;
    if (trial.at != At::Time || trial.ms >= 100) {
      EXPECT_TRUE(onTheBelt);
    }

    t.open();  // started again: the first check-in writes what the journal holds
    const auto rows = t.cases();
    if (onTheBelt) EXPECT_EQ(rows.size(), 1u);
    else EXPECT_LE(rows.size(), 1u);
    // Reported recorded only by the start that wrote it.
    if (trial.at == At::AfterInsert) {
      EXPECT_EQ(mainLogCount(t, "[CASE RECORDED"), 0);
    }
    if (trial.at == At::BeforeInsert) {
      EXPECT_EQ(mainLogCount(t, "[CASE RECORDED"), 1);
    }
    EXPECT_TRUE(journalLines().empty());
    t.pass(60000);
    EXPECT_EQ(t.cases().size(), rows.size());
  }
}

}  // namespace
}  // namespace th::test
