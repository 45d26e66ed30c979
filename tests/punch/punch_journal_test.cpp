// A punch the database does not take is held on the terminal, never shown as recorded, and written
// with its own time once the database takes rows again, also after a restart of the terminal.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "punch/PunchJournal.h"
#include "tests/punch/PunchRows.h"

namespace th::test {
namespace {

const char* kRefuse = "CREATE TRIGGER KWX2.REFUSE_PUNCH BEFORE INSERT ON WORKDATA BEGIN SELECT RAISE(ABORT, 'disk I/O error'); END";

std::vector<std::string> fileLines(const std::string& path) {
  std::vector<std::string> out;
  std::ifstream in(path);
  for (std::string l; std::getline(in, l);)
    if (!l.empty()) out.push_back(l);
  return out;
}

struct Held {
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
  std::string currentStart() { return t.value("SELECT STARTING FROM KWX2.WORKDATA_CURRENT WHERE EMPLOYEE=2001"); }
};

// A sound double that does something when the success tone plays: the moment between the thank-you
// screen and the insert.
struct SoundHook : th::sys::RecordingSound {
  std::function<void()> onSuccess;
  bool playAsync(const std::string& path) override {
    RecordingSound::playAsync(path);
    if (path.find("Success.wav") != std::string::npos && onSuccess) {
      auto f = std::move(onSuccess);
      onSuccess = nullptr;
      f();
    }
    return true;
  }
};

TEST(PunchJournal, ARefusedInsertIsHeldNotReportedAndReplayedWithItsOwnTime) {
  Held h;
  PunchTerminal& t = h.t;
  t.typeDigits("2001");  // recorded: the current row is this first punch
  const std::string firstStart = h.currentStart();
  ASSERT_EQ(h.rowsOf2001(), "1");
  t.sql(kRefuse);
  t.pass(60000);
  t.typeDigits("2001");
  ASSERT_EQ(t.e().mode(), mode::Activity);
  t.e().ActivityNumber.setCaption("120");
  t.e().Location.setCaption("126");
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
  EXPECT_NE(held[0].find("TIMESTAMP('2026-12-16 07:31:03')"), std::string::npos) << held[0];
  EXPECT_EQ(held[0].find("CURRENT DATE"), std::string::npos);

  // Refused still: tried from the idle screen, kept.
  t.pass(61000);
  EXPECT_EQ(fileLines(h.journal).size(), 1u);
  EXPECT_TRUE(t.logHas("[PUN] Held Punch Not Recorded Yet: "));

  t.sql("DROP TRIGGER KWX2.REFUSE_PUNCH");
  t.pass(61000);
  EXPECT_EQ(h.rowsOf2001(), "2");
  EXPECT_EQ(t.value("SELECT STARTING || ' ' || ACTIVITY || ' ' || STARTDATE || ' ' || MODIFIED FROM KWX2.WORKDATA "
                    "WHERE EMPLOYEE=2001 AND ACTIVITY=120"),
            "2026-12-16 07:31:03 120 2026-12-16 2026-12-16 07:31:03");
  EXPECT_EQ(h.currentStart(), "2026-12-16 07:31:03");  // still his latest
  EXPECT_TRUE(fileLines(h.journal).empty());
  EXPECT_TRUE(anyStartsWith(mainEventsOf(t, 2001), "[PUNCH REPLAYED      ]  W#2001 / A#120"));
  EXPECT_TRUE(t.reports().empty());
}

TEST(PunchJournal, ADatabaseLostDuringTheInsertHoldsThePunchUntilItIsBack) {
  Held h;
  PunchTerminal& t = h.t;
  SoundHook sound;
  th::sys::setSound(&sound);
  // The connection is gone when the row is written, and the reconnect fails too.
  sound.onSuccess = [&] { t.breakDatabase(2); };
  t.typeDigits("2001");
  th::sys::setSound(&t.sound);

  EXPECT_EQ(t.failedConnects(), 2);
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

TEST(PunchJournal, TheJournalOutlivesARestartAndIsWrittenBeforeTheNextIdentification) {
  Held h;
  PunchTerminal& t = h.t;
  t.sql(kRefuse);
  t.typeDigits("2001");
  ASSERT_EQ(fileLines(h.journal).size(), 1u);

  // The terminal ends and starts again; meanwhile the database takes rows again.
  t.destroyForms();
  t.sql("DROP TRIGGER KWX2.REFUSE_PUNCH");
  t.pass(600000);
  t.createHost();
  auto* again = new TEmployee();
  t.adopt(again);
  t.host().FClockState = "STARTUP";
  again->show();
  t.pass(60);
  ASSERT_EQ(again->mode(), mode::Employee);
  EXPECT_EQ(h.rowsOf2001(), "1");  // the check-in of the launch wrote it

  t.typeDigits("2001");
  // Written with its own time first, so the worker is found punched in (no second first punch).
  EXPECT_EQ(t.value("SELECT STARTING || ' ' || ACTIVITY FROM KWX2.WORKDATA WHERE EMPLOYEE=2001"),
            "2026-12-16 07:30:00 170");
  EXPECT_EQ(again->mode(), mode::Activity);
  EXPECT_TRUE(fileLines(h.journal).empty());
  EXPECT_TRUE(t.reports().empty());
}

TEST(PunchJournal, TheFileKeepsRowsInOrderAndSetsAsideWhatIsNoRow) {
  Terminal t;
  punch::PunchJournal j(t.root() + "/Journal/Punches-X.jsonl");
  EXPECT_TRUE(j.empty());
  for (int n : {1001, 1002}) {
    punch::HeldPunch p;
    p.employee = n;
    p.starting = "2026-12-16 07:30:00";
    p.workdata = "INSERT INTO KWX2.WORKDATA (EMPLOYEE) VALUES (" + std::to_string(n) + ")";
    j.append(p);
    if (n == 1001) std::ofstream(j.path(), std::ios::app) << "{\"employee\": 10";  // cut short
  }
  std::ofstream(j.path(), std::ios::app) << "\n";
  int setAside = 0;
  auto rows = j.rows(&setAside);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].employee, 1001);
  EXPECT_EQ(rows[1].employee, 1002);
  EXPECT_EQ(setAside, 1);
  EXPECT_EQ(fileLines(j.path() + ".bad").size(), 1u);
  j.removeOldest();
  rows = j.rows();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].employee, 1002);
  j.removeOldest();
  EXPECT_TRUE(j.empty());
}

TEST(PunchJournal, TheMomentReplacesEverySpecialRegisterOutsideQuotedText) {
  th::LocalTime lt;
  ASSERT_TRUE(th::parseLocal("2026-12-16 07:31:05", lt));
  EXPECT_EQ(punch::withMoment("VALUES(TIMESTAMP(CURRENT DATE, CURRENT TIME), current date, 'CURRENT DATE', "
                              "CURRENT TIMESTAMP, CURRENT TIME, X.CURRENT_DATE, 'it''s CURRENT TIME')",
                              th::fromLocal(lt)),
            "VALUES(TIMESTAMP('2026-12-16 07:31:05'), DATE('2026-12-16'), 'CURRENT DATE', "
            "TIMESTAMP('2026-12-16 07:31:05'), TIME('07:31:05'), X.CURRENT_DATE, 'it''s CURRENT TIME')");
}

}  // namespace
}  // namespace th::test
