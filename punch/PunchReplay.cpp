// The punches held on the terminal: the latest a worker still has in the journal (his identification
// counts it), and their replay, oldest first, while the idle terminal waits and after any row the
// database took.
#include <memory>
#include <string>
#include <vector>

#include "platform/sys/Text.h"
#include "platform/ui/Timer.h"
#include "punch/Employee.h"
#include "punch/PunchJournal.h"

namespace {

// How often the idle terminal tries its held punches again.
constexpr int kReplayIntervalMs = 60000;
// Refusals (with the database answering) after which a held row is set aside as rejected.
constexpr int kRefusalsToReject = 5;

// The journal's punches, oldest first; a line that is no punch is set aside and logged. None when
// the journal cannot be read (logged).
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
  return rows;
}

// One held punch: its row and answers written, then taken out of the journal, counted as refused
// or set aside as rejected. False when the rest must wait: the database or the journal is away.
bool replayHeldRow(TEmployee& e, punch::PunchJournal& journal, punch::HeldPunch& r) {
  using RowOutcome = TEmployee::RowOutcome;
  TTHMain& host = *THMain;
  std::string why;
  bool rowIn = false, recordedNow = false;
  RowOutcome outcome = e.writePunchRow(r.punch, &why, &rowIn, &recordedNow);
  if (rowIn && r.checklist && outcome != RowOutcome::Unreachable) {
    const RowOutcome answers = e.StoreChecklistAnswers(r.punch, *r.checklist, &why);
    if (answers == RowOutcome::Refused || answers == RowOutcome::Unreachable) outcome = answers;
  }
  if (outcome == RowOutcome::Unreachable) {
    host.LogEventQuiet("[PUN] Held Punch Not Recorded Yet: " + why);
    return false;  // the database is away: the rest waits with it
  }
  try {
    if (outcome == RowOutcome::Refused) {
      host.LogEventQuiet("[PUN] Held Punch Not Recorded Yet: " + why);
      if (++r.refused < kRefusalsToReject) {
        journal.update(r);
        return true;
      }
      // Kept, but out of the way of the rows behind it.
      r.reason = why;
      journal.rejected().append(r);
      journal.remove(r.punch);
      host.LogMainEvents("[PUNCH REJECTED      ]  W#" + r.event + " / " + r.punch.starting + " / " + why);
      return true;
    }
    journal.remove(r.punch);
  } catch (const std::exception& ex) {
    // Left in, it is found already recorded next time.
    host.LogEventQuiet(std::string("[PUN] Punch Journal: ") + ex.what());
    return false;
  }
  if (recordedNow) {
    e.renderPunch(r.punch);  // the alerts read the row's worker, activity and path
    host.LogMainEvents("[PUNCH REPLAYED      ]  W#" + r.event + " / " + r.punch.starting);
    host.LogEventQuiet("[PUN]  *** Held Punch Recorded *** W#" + r.event + " / " + r.punch.starting);
    e.SendPunchAlerts();
  }
  return true;
}

}  // namespace

std::optional<punch::Punch> TEmployee::heldPunchOf(std::int64_t worker) {
  if (!THMain) return std::nullopt;
  punch::PunchJournal journal = punch::PunchJournal::forDatabase(THMain->FDatabaseName);
  if (journal.empty()) return std::nullopt;
  std::optional<punch::Punch> latest;
  try {
    for (const punch::HeldPunch& h : journal.rows())
      if (h.punch.worker == worker && (!latest || h.punch.starting > latest->starting)) latest = h.punch;
  } catch (const std::exception& ex) {
    THMain->LogEventQuiet(std::string("[PUN] Punch Journal: ") + ex.what());
  }
  return latest;
}

void TEmployee::armJournalReplay(bool held) {
  auto* timer = dynamic_cast<th::Timer*>(findComponent("TimerPunchJournal"));
  if (!timer) {
    if (!held) return;
    auto made = std::make_unique<th::Timer>("TimerPunchJournal", this);
    made->setInterval(kReplayIntervalMs);
    // Only on the idle screen: a worker at the keypad is not kept waiting for the database.
    made->onTimer = [this] {
      if (mode() == mode::Employee && th::text::trim(EmployeeNumber.caption()).empty()) ReplayPunchJournal();
    };
    timer = static_cast<th::Timer*>(&addComponent(std::move(made)));
  }
  timer->setEnabled(held);
}

void TEmployee::ReplayPunchJournal() {
  if (replaying_ || !THMain) return;
  TTHMain& host = *THMain;
  punch::PunchJournal journal = punch::PunchJournal::forDatabase(host.FDatabaseName);
  if (journal.empty()) {
    armJournalReplay(false);
    return;
  }
  replaying_ = true;
  struct Done {
    TEmployee& e;
    punch::PunchJournal& j;
    ~Done() {
      e.replaying_ = false;
      e.armJournalReplay(!j.empty());
    }
  } done{*this, journal};

  std::vector<punch::HeldPunch> rows = heldRows(host, journal);
  if (rows.empty()) return;
  host.LogEventQuiet("[PUN] Recording " + std::to_string(rows.size()) + " Punch(es) Held on the Terminal");
  for (punch::HeldPunch& r : rows)
    if (!replayHeldRow(*this, journal, r)) break;
}
