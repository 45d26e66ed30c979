// The answers of a checklist punch: taken out of the checklist's queries when the punch is made, and
// stored into kwx2.checklists_data with the punch's moment after its row, unless they are in already
// (known by the record number the punch's journal line keeps).
#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/db/Database.h"
#include "platform/db/Sql.h"
#include "platform/sys/Text.h"
#include "punch/Employee.h"
#include "punch/PunchJournal.h"

namespace {

// A worker owns the record numbers W x 100,000 to W x 100,000 + 99,999; the lookup of his latest
// record only sees those below the last one.
constexpr std::int64_t kRange = 100000;
constexpr std::int64_t kRangeEnd = 99999;
constexpr std::size_t kAnswerLines = punch::kChecklistAnswerRows;  // lines 2 .. 49 of the insert
constexpr std::size_t LastChecklistRecord_Worker = 10, LastChecklistRecord_Activity = 13, LastChecklistRecord_Limit = 17;

// The header row numbered `record` is in kwx2.checklists_data: the answers are known by their
// record number alone, which the punch's journal line keeps once chosen. Throws when the database
// does not answer.
bool answersStored(th::db::Query& probe, std::int64_t record) {
  probe.setLines({"SELECT COUNT(*) FROM KWX2.CHECKLISTS_DATA WHERE CHKDATAID=" + th::sql::integer(record)});
  probe.open();
  const bool in = probe.field(0).asInteger() > 0;
  probe.close();
  return in;
}

}  // namespace

std::optional<punch::ChecklistAnswers> TEmployee::takeChecklistAnswers() {
  TTHMain& h = *THMain;
  th::db::Query& structure = ChecklistRows;
  h.LogEventQuiet(std::string("[PUN] Checklist: ") + (structure.active() ? "True" : "False"));
  const std::string answers = entry.answerDigits;
  const th::db::Query& activityRow = ActivityList;
  const bool checklistActivity = activityRow.active() && !activityRow.eof() &&
                                 activityRow.field("QUALITY_ROLE").asInteger() == 3;
  const th::db::Query& count = ChecklistQuestionCount;
  const std::int64_t questions = count.active() && !count.eof() ? count.field("QCOUNT").asInteger() : -1;
  if (answers.empty() || !checklistActivity || !structure.active() ||
      questions != static_cast<std::int64_t>(answers.size()) || !th::sql::isDigits(answers))
    return std::nullopt;
  if (answers.size() > kAnswerLines) {
    h.LogMainEvents("[CHECKLIST NOT STORED]  W#" + th::sql::integer(entry.worker) + " / A#" +
                    th::text::trim(entry.activityDigits) + " [" + answers + "] / more than " +
                    std::to_string(kAnswerLines) + " answers");
    return std::nullopt;
  }

  punch::ChecklistAnswers c;
  c.typed = answers;
  c.expected = questions;
  c.event = "W#" + th::sql::integer(entry.worker) + " / A#" + th::text::trim(entry.activityDigits) + " / " +
            entry.checklistName + "/" + entry.binName + " [" + answers + "]";
  c.bin = entry.bin.empty() ? 0 : std::stoll(entry.bin);
  structure.first();
  if (structure.eof()) return std::nullopt;
  c.group = structure.field("CG").asInteger();
  c.checklist = structure.field("CL").asInteger();
  int question = -1;
  std::string previous;
  for (bool first = true; !structure.eof(); structure.next(), first = false) {
    const std::string cq = structure.field("CQ").asString();
    if (first || cq != previous) ++question;
    previous = cq;
    const std::size_t matched = c.answers.size();
    if (matched >= answers.size() || question != static_cast<int>(matched)) continue;
    if (structure.field("ASORT").asString() != std::string(1, answers[matched])) continue;
    c.answers.emplace_back(structure.field("CQ").asInteger(), structure.field("CA").asInteger());
  }
  structure.first();
  // Whole or not at all: every answer matched to its question.
  if (c.answers.size() != answers.size()) {
    const std::string why = "answer " + std::to_string(c.answers.size() + 1) + " is no answer of its question";
    h.LogEventQuiet("[PUN]");
    h.LogEventQuiet("[PUN] CHECKLIST PUNCH FAILED: " + why);
    h.LogEventQuiet("[PUN]");
    h.LogMainEvents("[CHECKLIST NOT STORED]  " + c.event + " / " + why);
    return std::nullopt;
  }
  return c;
}

namespace {

// The worker's highest record number; throws when the database does not answer.
std::int64_t highestChecklistRecord(TEmployee& e, const punch::Punch& p) {
  th::db::Query& last = e.LastChecklistRecord;
  const std::string w = th::sql::integer(p.worker);
  last.close();
  last.setLine(LastChecklistRecord_Worker, "0" + w);
  last.setLine(LastChecklistRecord_Activity, "0" + th::sql::integer(p.activity));
  last.setLine(LastChecklistRecord_Limit, w + "99999");
  last.open();
  const std::int64_t highest = last.eof() || last.field("CHKN").isNull() ? 0 : last.field("CHKN").asInteger();
  last.close();
  return highest;
}

// The insert's lines from the first record number on.
void renderChecklistInsert(TEmployee& e, const punch::Punch& p, const punch::ChecklistAnswers& c,
                           std::int64_t first) {
  const std::string w = th::sql::integer(p.worker);
  const std::string moment = th::sql::text(punch::startingText(p.starting));
  const auto row = [&](const char* lead, std::int64_t record, std::int64_t question, std::int64_t answer) {
    return std::string(lead) + th::sql::integer(first + record) + ",11," + th::sql::integer(c.group) + "," +
           th::sql::integer(c.checklist) + "," + th::sql::integer(question) + ",0" + th::sql::integer(answer) +
           ",NULL," + moment + ",0" + w + "," + moment + ",'CLOCK')";
  };
  th::db::Query& insert = e.ChecklistInsert;
  for (std::size_t i = 0; i <= 49; ++i) insert.setLine(i, "");
  insert.setLine(0, "insert into kwx2.checklists_data values");
  insert.setLine(1, row(" (", 5, 0, c.bin));
  for (std::size_t i = 0; i < c.answers.size(); ++i)
    insert.setLine(i + 2, row(",(", 6 + static_cast<std::int64_t>(i), c.answers[i].first, c.answers[i].second));
}

TEmployee::RowOutcome insertChecklistAnswers(TEmployee& e, th::db::Query& probe, std::int64_t header, std::string* why) {
  using RowOutcome = TEmployee::RowOutcome;
  TTHMain& h = *THMain;
  th::db::Query& insert = e.ChecklistInsert;
  h.LogEventQuiet("[PUN] ...Checklist Data Insert Query:\n\n" + th::text::trim(insert.sql()) + "\n");
  try {
    insert.execute();
    return RowOutcome::Recorded;
  } catch (const std::exception& ex) {
    if (why) *why = ex.what();
    h.LogEventQuiet("[PUN]");
    h.LogEventQuiet("[PUN] CHECKLIST PUNCH FAILED: " + std::string(ex.what()));
    h.LogEventQuiet("[PUN]");
    try {
      if (answersStored(probe, header)) return RowOutcome::AlreadyStored;  // the commit's answer was lost
    } catch (const std::exception&) {
      return RowOutcome::Unreachable;
    }
    return TEmployee::failureOf(ex, probe);
  }
}

}  // namespace

TEmployee::RowOutcome TEmployee::StoreChecklistAnswers(punch::HeldPunch& held, const std::function<void()>& keep,
                                                       std::string* why) {
  TTHMain& h = *THMain;
  const punch::Punch& p = held.punch;
  const punch::ChecklistAnswers& c = *held.checklist;
  h.LogEventQuiet("[PUN] Logging Checklist...");
  h.LogEventQuiet("[PUN] ...Checklist Result: " + c.typed + " (" + std::to_string(c.typed.size()) + ")");
  h.LogEventQuiet("[PUN} ...Checklist Expected: " + std::to_string(c.expected));
  th::db::Query probe("ChecklistProbe");
  probe.setDatabaseName(h.FDatabaseName);
  try {
    // In already: the terminal stopped after the insert, or its answer was lost.
    if (held.answersAt && answersStored(probe, held.answersAt)) return RowOutcome::AlreadyStored;
    if (!held.answersAt) {
      const std::int64_t highest = highestChecklistRecord(*this, p);
      const std::int64_t base = std::max<std::int64_t>(0, highest - p.worker * kRange);
      if (base + 5 + static_cast<std::int64_t>(c.answers.size()) >= kRangeEnd) {
        h.LogMainEvents("[CHECKLIST NOT STORED]  " + c.event + " / the record numbers of W#" +
                        th::sql::integer(p.worker) + " are used up");
        return RowOutcome::AlreadyStored;  // nothing to wait for
      }
      // Kept before the insert: a restart finds the answers by this number.
      held.answersAt = p.worker * kRange + base + 5;
      keep();
    }
  } catch (const std::exception& ex) {
    LastChecklistRecord.close();
    if (why) *why = ex.what();
    const auto* db = dynamic_cast<const th::db::DbError*>(&ex);
    return db && db->kind() == th::db::DbError::Kind::Busy ? RowOutcome::Busy : RowOutcome::Unreachable;
  }
  renderChecklistInsert(*this, p, c, held.answersAt - 5);
  const RowOutcome outcome = insertChecklistAnswers(*this, probe, held.answersAt, why);
  // Refused: the next try takes fresh numbers.
  if (outcome == RowOutcome::Refused) held.answersAt = 0;
  return outcome;
}
