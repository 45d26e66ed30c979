// The punches held on the terminal: the latest a worker still has in the journal (his identification
// counts it), and their replay, oldest first, while the idle terminal waits and after any row the
// database took.
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/db/Database.h"
#include "platform/db/Sql.h"
#include "platform/sys/Text.h"
#include "platform/ui/Timer.h"
#include "punch/Employee.h"
#include "punch/EmployeeInternal.h"
#include "punch/PunchJournal.h"

namespace {

// How often the idle terminal tries its held punches again.
constexpr int kReplayIntervalMs = 60000;

// The journal's punches, oldest first, each punch once: two lines of one punch (a put-back cut
// short) are one, owing what neither has done. A line that is no punch is set aside and logged.
// None when the journal cannot be read (logged).
std::vector<punch::HeldPunch> heldRows(TTHMain& host, punch::PunchJournal& journal) {
  std::vector<punch::HeldPunch> rows;
  std::vector<std::string> setAside;
  try {
    rows = journal.rows(&setAside);
  } catch (const std::exception& ex) {
    host.LogEventQuiet(std::string("[PUN] Punch Journal: ") + ex.what());
    return {};
  }
  for (const std::string& why : setAside) {
    host.LogMainEvents("[PUNCH SET ASIDE     ]  " + journal.path() + ".bad / " + why);
    host.LogEventQuiet("[PUN] Punch Journal: A Line That Is No Punch Moved to " + journal.path() + ".bad: " + why);
  }
  std::vector<punch::HeldPunch> once;
  std::map<std::string, size_t> at;
  for (punch::HeldPunch& r : rows) {
    const auto [it, fresh] = at.emplace(punch::identity(r), once.size());
    if (fresh) {
      once.push_back(std::move(r));
      continue;
    }
    punch::HeldPunch& first = once[it->second];
    first.told = first.told || r.told;
    first.alerted = first.alerted || r.alerted;
    if (!first.answersAt) first.answersAt = r.answersAt;
  }
  return once;
}

// One held punch: its row, answers, main-event line and alerts done, then taken out of the journal;
// or counted as refused, or set aside as rejected. False when the rest must wait: the database or the journal is away.
bool replayHeldRow(TEmployee& e, punch::PunchJournal& journal, punch::HeldPunch& r) {
  using RowOutcome = TEmployee::RowOutcome;
  TTHMain& host = *THMain;
  std::string why;
  bool rowIn = false;
  RowOutcome outcome = e.writePunchRow(r.punch, &why, &rowIn);
  if (rowIn) {
    // What the punch still owes: its answers, and once only its main-event line and alerts (also when
    // the terminal ended after the commit, before it could tell of it).
    const auto keep = [&] {
      try {
        journal.update(r);
      } catch (const std::exception& ex) {
        host.LogEventQuiet(std::string("[PUN] Punch Journal: ") + ex.what());
      }
    };
    const auto tell = [&] {
      host.LogMainEvents("[PUNCH REPLAYED      ]  W#" + r.event + " / " + punch::startingText(r.punch.starting));
      host.LogEventQuiet("[PUN]  *** Held Punch Recorded *** W#" + r.event + " / " +
                         punch::startingText(r.punch.starting));
    };
    const bool answersNow = outcome != RowOutcome::Unreachable && outcome != RowOutcome::Busy;
    const RowOutcome answers = e.finishPunch(r, answersNow, keep, tell, &why);
    if (answers == RowOutcome::Refused || answers == RowOutcome::Unreachable || answers == RowOutcome::Busy ||
        answers == RowOutcome::Held)
      outcome = answers;
  }
  if (outcome == RowOutcome::Unreachable || outcome == RowOutcome::Busy) {
    host.LogEventQuiet("[PUN] Held Punch Not Recorded Yet: " + why);
    return false;  // the database is away or busy: the rest waits with it, uncounted
  }
  if (outcome == RowOutcome::Held) {
    host.LogEventQuiet("[PUN] Held Punch Not Recorded Yet: " + why);
    return true;  // kept as it is; the rows behind it go on
  }
  try {
    if (outcome == RowOutcome::Refused) {
      host.LogEventQuiet("[PUN] Held Punch Not Recorded Yet: " + why);
      if (!punch::countRefusal(r, th::clock().now())) {
        journal.update(r);
        return true;
      }
      // Kept, but out of the way of the rows behind it.
      r.reason = why;
      journal.rejected().append(r);
      journal.remove(r.punch);
      host.LogMainEvents("[PUNCH REJECTED      ]  W#" + r.event + " / " + punch::startingText(r.punch.starting) + " / " + why);
      return true;
    }
    journal.remove(r.punch);
  } catch (const std::exception& ex) {
    // Left in, it is found already recorded next time.
    host.LogEventQuiet(std::string("[PUN] Punch Journal: ") + ex.what());
    return false;
  }
  return true;
}

// A supervisor's team punch: made into its members' rows once the team can be read (the members
// with a punch of that day under the team up to its moment, as the list was then), and those
// written. False when the rest must wait.
bool replayTeamEntry(TEmployee& e, punch::PunchJournal& journal, punch::HeldPunch& r) {
  TTHMain& host = *THMain;
  const th::SystemTime at = r.punch.starting;
  th::db::Query list("HeldTeamList");
  list.setDatabaseName(host.FDatabaseName);
  list.setLines(e.TeamList.lines());
  list.setLine(2, "where startdate=DATE(" + th::sql::date(at) + ") and starting<=TIMESTAMP(" + th::sql::timestamp(at) + ")");
  list.setLine(TEmployee::TeamList_Team, "0" + th::sql::integer(r.team));
  std::vector<punch::HeldPunch> members;
  try {
    list.open();
    members = e.membersOf(r, list);
    list.close();
    journal.expand(r, members);
  } catch (const std::exception& ex) {
    host.LogEventQuiet("[PUN] Held Team Punch of Team " + th::sql::integer(r.team) + " Waits: " + ex.what());
    return false;
  }
  host.LogEventQuiet("[PUN] Held Team Punch of Team " + th::sql::integer(r.team) + ": " +
                     std::to_string(members.size()) + " Member(s)");
  for (punch::HeldPunch& m : members)
    if (!replayHeldRow(e, journal, m)) return false;
  return true;
}

}  // namespace

std::optional<punch::Punch> TEmployee::heldPunchOf(std::int64_t worker) {
  if (!THMain) return std::nullopt;
  std::optional<punch::Punch> latest;
  for (punch::PunchJournal& journal : punch::PunchJournal::allOfThisTerminal(THMain->FDatabaseName)) {
    if (journal.empty()) continue;
    try {
      for (const punch::HeldPunch& h : journal.rows())
        if (h.team < 0 && h.punch.worker == worker && (!latest || h.punch.starting > latest->starting))
          latest = h.punch;
    } catch (const std::exception& ex) {
      THMain->LogEventQuiet(std::string("[PUN] Punch Journal: ") + ex.what());
    }
  }
  return latest;
}

void TEmployee::armJournalReplay() {
  if (findComponent("TimerPunchJournal")) return;
  auto made = std::make_unique<th::Timer>("TimerPunchJournal", this);
  made->setInterval(kReplayIntervalMs);
  // Only on the idle screen: a worker at the keypad is not kept waiting for the database.
  made->onTimer = [this] {
    if (mode() == mode::Employee && th::text::trim(entry.workerDigits).empty()) ReplayPunchJournal();
  };
  static_cast<th::Timer&>(addComponent(std::move(made))).setEnabled(true);
}

bool TEmployee::anyPunchHeld() {
  if (!THMain) return false;
  for (const punch::PunchJournal& j : punch::PunchJournal::allOfThisTerminal(THMain->FDatabaseName))
    if (!j.empty()) return true;
  return false;
}

void TEmployee::ReplayPunchJournal() {
  if (FReplaying || !THMain) return;
  TTHMain& host = *THMain;
  // Rows an operator put back for another try (the rejected journal renamed "Retry-...").
  try {
    for (const th::PutBack& back : punch::PunchJournal::putBack(host.FDatabaseName)) {
      if (!back.unreadable.empty()) {
        if (back.news) host.LogMainEvents("[PUNCH NOT PUT BACK  ]  " + back.unreadable);
        host.LogEventQuiet("[PUN] Punches Put Back Not Taken, Kept: " + back.unreadable);
        continue;
      }
      for (const std::string& why : back.setAside) {
        host.LogMainEvents("[PUNCH SET ASIDE     ]  " + back.file + ".bad / " + why);
        host.LogEventQuiet("[PUN] Punch Journal: A Line That Is No Punch Moved to " + back.file + ".bad: " + why);
      }
      for (const std::string& field : back.ignored)
        host.LogEventQuiet("[PUN] Punch Put Back Without Its Field \"" + field + "\" (" + back.file + ")");
      host.LogMainEvents("[PUNCH PUT BACK      ]  " + std::to_string(back.taken) + " / " + back.file);
      host.LogEventQuiet("[PUN] " + std::to_string(back.taken) + " Punch(es) Put Back for Another Try From " + back.file +
                         (back.alreadyHeld ? " (" + std::to_string(back.alreadyHeld) + " Held Already)" : ""));
    }
  } catch (const std::exception& ex) {
    host.LogEventQuiet(std::string("[PUN] Punch Journal: ") + ex.what());
  }
  if (!anyPunchHeld()) return;
  FReplaying = true;
  // Another program holding the database's write lock makes the first row wait only briefly: the
  // rest waits for the next try, never the worker at the keypad.
  const th::db::BusyWaitLimit briefly(kBriefBusyWaitMs);
  struct Done {
    TEmployee& e;
    ~Done() {
      e.FReplaying = false;
      e.armJournalReplay();
    }
  } done{*this};

  // This terminal's own punches first, then those of a terminal of this root that has ended.
  for (punch::PunchJournal& journal : punch::PunchJournal::allOfThisTerminal(host.FDatabaseName)) {
    std::vector<punch::HeldPunch> rows = heldRows(host, journal);
    if (rows.empty()) continue;
    host.LogEventQuiet("[PUN] Recording " + std::to_string(rows.size()) + " Punch(es) Held on the Terminal");
    for (punch::HeldPunch& r : rows)
      if (!(r.team >= 0 ? replayTeamEntry(*this, journal, r) : replayHeldRow(*this, journal, r))) return;
  }
}

void TEmployee::reportHeldPunches(const std::function<void(const std::string&)>& log) {
  if (!THMain) return;
  const auto count = [](const std::string& path) { return punch::journalLines(path).size(); };
  // A file that is there and cannot be read is named: its lines are not counted, nor lost.
  const auto unreadable = [&](const std::string& path) {
    try {
      th::readJournal(path);
      return false;
    } catch (const std::exception& ex) {
      log(std::string("Punch File Not Readable: ") + ex.what());
      return true;
    }
  };
  for (const punch::PunchJournal& journal : punch::PunchJournal::allOfThisTerminal(THMain->FDatabaseName)) {
    if (unreadable(journal.path())) continue;
    if (const size_t held = count(journal.path()))
      log("Punches Held on the Terminal: " + std::to_string(held) + " (" + journal.path() + ")");
    if (const size_t rejected = count(journal.rejected().path()))
      log("Punches Set Aside as Refused: " + std::to_string(rejected) + " (" + journal.rejected().path() + ")");
    if (const size_t bad = count(journal.path() + ".bad"))
      log("Journal Lines Set Aside as No Punch: " + std::to_string(bad) + " (" + journal.path() + ".bad)");
  }
  for (const std::string& retry : punch::PunchJournal::putBackPaths(THMain->FDatabaseName)) {
    if (std::filesystem::exists(retry) && !unreadable(retry))
      log("Punches Put Back, Not Yet Taken: " + std::to_string(count(retry)) + " (" + retry + ")");
    if (const size_t bad = count(retry + ".bad"))
      log("Put-Back Lines Set Aside as No Punch: " + std::to_string(bad) + " (" + retry + ".bad)");
  }
}
