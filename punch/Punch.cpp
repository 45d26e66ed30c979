// Recording a punch: the punch is made once as a value and written to the punch journal before the
// worker is thanked or the database is asked anything; then its row of KWX2.WORKDATA (whose lookups
// the database evaluates inside the insert) and the worker's row of KWX2.WORKDATA_CURRENT go in as
// one transaction, a row for every member of a team punch, the thank-you painted once the first
// row is in; the thank-you wait and the return to idle. A row the database will not take, even
// after a reconnect, stays in the journal and is never reported as recorded.
#include <algorithm>
#include <vector>

#include "platform/db/Database.h"
#include "platform/db/Sql.h"
#include "platform/sys/Text.h"
#include "platform/ui/Application.h"
#include "punch/Employee.h"
#include "punch/EmployeeInternal.h"
#include "punch/PunchJournal.h"

using namespace punch::lines;

namespace {

std::string joined(const std::vector<std::string>& v) {
  std::string who;
  for (const auto& w : v) who += (who.empty() ? "" : ",") + w;
  return who;
}

}  // namespace

// The steps of ProcessPunch: the punch screen told, the punch made with its rows (the worker's or
// each team member's, written ahead), the names looked up, each row recorded, logged and settled in
// the journal, the status shown, the thank-you wait and the reset.
struct PunchRecording {
  using RowOutcome = TEmployee::RowOutcome;
  struct Rows;
  TEmployee& e;

  void run();
  void showPunchStarted();
  void thankForPunch();
  void tellPunchNotHeld(Rows& rows);
  std::int64_t punchWorker();
  Rows makePunchRows(std::int64_t worker);
  void holdPunchRow(Rows& rows, punch::HeldPunch h);
  void lookUpPunchNames(std::int64_t worker, std::int64_t activity);
  void showActivityDescription(std::int64_t activity);
  void holdTeamRows(Rows& rows);
  void recordPunchRow(Rows& rows, size_t i);
  RowOutcome writePunchRowOrReconnect(const punch::Punch& p, std::string* why, bool* recorded);
  void logPunchRow(Rows& rows, size_t i, bool recorded);
  void settleHeldRow(punch::PunchJournal& journal, punch::HeldPunch& h, RowOutcome outcome);
  void showPunchStatus(const Rows& rows, bool last);
  void endPunch();
};

// The rows of one punch: the worker's own, or one for every member of his team, each written ahead
// to the journal before the database is asked, and how each fared.
struct PunchRecording::Rows {
  explicit Rows(const std::string& databaseName) : journal(punch::PunchJournal::ofThisTerminal(databaseName)) {}
  punch::Punch made;                                // the worker's punch, from the entries
  std::optional<punch::ChecklistAnswers> answers;   // its checklist answers, when it has them whole
  std::string where;                                // " / A#... / GH-PH-L#... / S#..." of every row's event
  std::string event;                                // the worker's own main-event text after "W#"
  bool team = false;                                // a team punch: a row for every member
  bool phaseBound = false;                          // a "CHK" database: recorded rows go unlogged
  punch::PunchJournal journal;
  std::vector<punch::HeldPunch> entries;
  std::vector<bool> inJournal;                      // per entry: its line is on the disk
  std::vector<std::string> held, lost;              // workers whose rows wait in the journal / are lost
  bool anyRecorded = false;
  bool toldNotHeld = false;                         // the worker heard at once that it is not held
  bool databaseAway = false;                        // found busy or away: the rows left are held at once
  bool thankAtFirstRow = false;                     // thanked once the first row is in or held
  bool thanked = false;                             // ... already, while the database was busy
  punch::HeldPunch teamEntry;                       // a team punch's entry before its members are known
  bool teamHeld = false;                            // ... and it is on the disk
};

void TEmployee::ProcessPunch() { PunchRecording{*this}.run(); }

void PunchRecording::run() {
  showPunchStarted();
  const std::int64_t worker = punchWorker();
  // The punch, its answers taken before anything can close their queries, and its main-event text.
  Rows rows = makePunchRows(worker);
  if (!rows.team) {
    holdPunchRow(rows, punch::HeldPunch{rows.made, rows.answers, 0, rows.event, ""});
  } else {
    // The supervisor's entries with the team, on the disk before the team is looked up: a team list
    // the database cannot give now is read when the journal is replayed.
    rows.teamEntry = punch::HeldPunch{rows.made, rows.answers, 0, th::sql::integer(rows.made.worker) + rows.where, "",
                                      e.FTeamPunchTeam};
    try {
      rows.journal.append(rows.teamEntry);
      rows.teamHeld = true;
    } catch (const std::exception& ex) {
      THMain->LogEventQuiet(std::string("[PUN] TEAM PUNCH NOT HELD ON THE TERMINAL: ") + ex.what());
    }
  }
  lookUpPunchNames(worker, rows.made.activity);
  showActivityDescription(rows.made.activity);
  // A team punch records a row for every member; its list is known before the worker is thanked, so
  // an empty team is told as such instead.
  if (rows.team) holdTeamRows(rows);
  if (rows.entries.empty()) {
    THMain->LogEventQuiet("[PUN] Team " + std::to_string(e.FTeamPunchTeam) + ": No Members Punched In Today");
    THMain->LogEvent("No Team Members Found - Nothing Recorded");
    e.txtStatus.invalidate();
    e.PlayBadTone();
  } else if (std::find(rows.inJournal.begin(), rows.inJournal.end(), false) != rows.inJournal.end()) {
    // Not held on the terminal: the worker hears it before anything could sound like thanks, and is
    // thanked only once the database has taken it.
    tellPunchNotHeld(rows);
  }
  // Held on the terminal's disk, the punch may be thanked for at once; its own row goes in first,
  // so it does not wait for the thank-you's paint (a team's other rows follow the thank-you).
  rows.thankAtFirstRow = !rows.entries.empty() && !rows.toldNotHeld;
  for (size_t i = 0; i < rows.entries.size(); ++i) {
    recordPunchRow(rows, i);
    if (i == 0 && rows.thankAtFirstRow && !rows.thanked) thankForPunch();
  }
  if (rows.toldNotHeld && rows.lost.empty() && !rows.entries.empty()) thankForPunch();
  // The database took a row: what it refused earlier can follow.
  if (rows.anyRecorded) e.ReplayPunchJournal();
  endPunch();
}

void PunchRecording::thankForPunch() {
  e.HideFields();
  e.DrawThankYouElements();
  e.PlaySuccessTone();
}

void PunchRecording::tellPunchNotHeld(Rows& rows) {
  TTHMain& host = *THMain;
  std::vector<std::string> who;
  for (size_t i = 0; i < rows.entries.size(); ++i)
    if (!rows.inJournal[i]) who.push_back(th::sql::integer(rows.entries[i].punch.worker));
  const std::string text = "[PUNCH NOT HELD      ]  W#" + joined(who);
  host.LogEventQuiet("[PUN] " + text);
  e.showStatusText(text);
  e.txtStatus.setVisible(true);
  // Shown with the tone: the write that follows may wait out a busy database.
  e.txtStatus.repaint();
  e.PlayBadTone();
  rows.toldNotHeld = true;
}

void PunchRecording::showPunchStarted() {
  TTHMain& host = *THMain;
  e.KeyboardFlush();
  host.LogEventQuiet("[PUN] <<< " + modeCaption(e.mode()));
  e.setMode(mode::Punch);
  e.ClockMode.invalidate();
  host.LogEventQuiet("[PUN] >>> " + modeCaption(e.mode()));
  host.LogEventQuiet("[PUN] " + host.txt(Txt::RecordingInformation));
  e.showStatusText(host.txt(Txt::RecordingInformation));
  for (th::Label* l : {&e.LastActivity1, &e.LastActivity1A, &e.LastActivity2, &e.LastActivity2A}) {
    l->setCaption("");
    l->setVisible(false);
  }
}

std::int64_t PunchRecording::punchWorker() {
  if (e.entry.worker <= 0) throw std::runtime_error("ProcessPunch: no worker entered");
  return e.entry.worker;
}

PunchRecording::Rows PunchRecording::makePunchRows(std::int64_t worker) {
  TTHMain& host = *THMain;
  Rows rows(host.FDatabaseName);
  // The database server's time, as the row would take it from the database's own clock; the journal
  // keeps it so, and the row is found again by it after a restart.
  e.entry.moment = host.serverNow();
  rows.answers = e.takeChecklistAnswers();
  rows.made = e.makePunch(worker, e.entry.moment);
  const std::string phase = e.renderPunch(rows.made);
  rows.phaseBound = th::text::upper(host.FDatabaseName).rfind("CHK", 0) == 0;
  rows.where = " / A#" + e.entry.activityDigits + " / GH-PH-L#" + th::sql::integer(rows.made.greenhouse) + "-" +
               phase + "-" + e.entry.pathDigits + " / S#" + host.FClockNumber;
  rows.event = th::sql::integer(rows.made.worker) + rows.where +
               (rows.made.fingerprint ? " / FINGERPRINT" : " / NOFINGERPRINT");
  rows.team = e.FTeamPunchTeam >= 0;
  return rows;
}

void PunchRecording::holdPunchRow(Rows& rows, punch::HeldPunch h) {
  TTHMain& host = *THMain;
  // Written ahead: from here on a failure of the database, or the end of the program, loses nothing.
  bool inJournal = true;
  try {
    rows.journal.append(h);
  } catch (const std::exception& ex) {
    host.LogMainEvents("[PUNCH NOT HELD      ]  W#" + h.event);
    host.LogEventQuiet(std::string("[PUN] PUNCH NOT HELD ON THE TERMINAL: ") + ex.what());
    inJournal = false;
  }
  rows.inJournal.push_back(inJournal);
  rows.entries.push_back(std::move(h));
}

void PunchRecording::lookUpPunchNames(std::int64_t w, std::int64_t activity) {
  TTHMain& host = *THMain;
  // The punch is on the disk already: its names are asked once and taken as values at once, so
  // neither a database that does not answer nor the write's reconnect keeps them from its thank-you.
  // What the identification and the activity step took stays when the database does not answer.
  const std::string worker = "0" + th::sql::integer(w);
  th::db::Query& workerName = e.WorkerName;
  th::db::Query& activityName = e.ActivityName;
  if (workerName.lines().at(TEmployee::WorkerName_Worker) != worker)
    workerName.setLine(TEmployee::WorkerName_Worker, worker);
  if (host.TryQuery("ERR-PUN01", workerName, RunType::OpenFirst) && !workerName.eof())
    e.screenState.workerName = th::text::trim(workerName.field("FIRSTNAME").asString()) + " " +
                               th::text::trim(workerName.field("LASTNAME").asString());
  const std::string A = "0" + th::sql::integer(activity);
  if (activityName.lines().at(TEmployee::ActivityName_Activity) != A)
    activityName.setLine(TEmployee::ActivityName_Activity, A);
  if (host.TryQuery("ERR-PUN02", activityName, RunType::OpenFirst) && !activityName.eof())
    e.screenState.activityName = th::text::trim(activityName.field("NAME").asString());
}

void PunchRecording::showActivityDescription(std::int64_t activity) {
  // The activity step named it already (return, first and scan punches are not named yet).
  if (!th::text::trim(e.entry.activityShown).empty()) return;
  th::db::Query& activities = e.ActivityList;
  if (!THMain->TryQuery("ERR-ACT", activities, RunType::OpenFirst)) return;
  if (!activities.locate({"ACTIVITY"}, {th::db::Value(activity)})) return;
  th::db::Query& w = e.WorkerRow;
  const int64_t lang = w.active() ? w.field("CLOCKLANG").asInteger() : 0;
  std::string name;
  if (lang >= 1 && lang <= 3)
    name = activities.field(lang == 1 ? "ALTLONGNAME" : lang == 2 ? "ALTLONGNAME2" : "ALTLONGNAME3").asString();
  e.entry.activityShown = name.empty() ? activities.field("NAME").asString() : name;
  e.ActivityDescription.setCaption(e.entry.activityShown);
}

void PunchRecording::holdTeamRows(Rows& rows) {
  TTHMain& host = *THMain;
  th::db::Query& team = e.TeamList;
  team.setLine(TEmployee::TeamList_Team, "0" + th::sql::integer(e.FTeamPunchTeam));
  host.RunQuery("ERR-TEAM", team, RunType::OpenFirst);
  host.LogEventQuiet(team.sql());
  std::vector<punch::HeldPunch> members = e.membersOf(rows.teamEntry, team);
  team.close();
  if (rows.teamHeld) {
    try {
      rows.journal.expand(rows.teamEntry, members);
      for (auto& m : members) {
        rows.inJournal.push_back(true);
        rows.entries.push_back(std::move(m));
      }
      return;
    } catch (const std::exception& ex) {
      // The team entry stays: its members are made again from it at the replay, and a row written
      // now is found in then.
      host.LogEventQuiet(std::string("[PUN] Punch Journal: ") + ex.what());
    }
  }
  for (auto& m : members) holdPunchRow(rows, std::move(m));
}

std::vector<punch::HeldPunch> TEmployee::membersOf(const punch::HeldPunch& entry, th::db::Query& team) {
  TTHMain& host = *THMain;
  const std::string& event = entry.event;
  const auto at = event.find(" / A#");
  const std::string where = at == std::string::npos ? "" : event.substr(at);
  std::vector<punch::HeldPunch> members;
  for (team.first(); !team.eof(); team.next()) {
    punch::HeldPunch h{entry.punch, std::nullopt, 0, "", ""};
    h.punch.worker = team.field("EMPLOYEE").asInteger();
    h.event = th::sql::integer(h.punch.worker) + where;
    // The answers belong to the punch of the worker who gave them, not to each member's.
    if (h.punch.worker == entry.punch.worker)
      h.checklist = entry.checklist;
    else if (entry.checklist)
      host.LogEventQuiet("[PUN] Checklist of W#" + th::sql::integer(entry.punch.worker) +
                         " Not Stored With Team Member W#" + th::sql::integer(h.punch.worker) +
                         " (answers are stored with the row of the worker who gave them only)");
    members.push_back(std::move(h));
  }
  return members;
}

void PunchRecording::recordPunchRow(Rows& rows, size_t i) {
  punch::HeldPunch& h = rows.entries[i];
  std::string why;
  bool recorded = false;
  // A database found busy or away for one member is not asked again for each of the others: the
  // team would wait its busy time once per member.
  RowOutcome outcome = RowOutcome::Busy;
  if (rows.thankAtFirstRow && i == 0) {
    // The worker is thanked once his row is in or, with the database busy, after a brief try: the
    // journal holds it, and the rest of the busy time is waited under the thank-you.
    {
      const th::db::BusyWaitLimit briefly(kBriefBusyWaitMs);
      outcome = writePunchRowOrReconnect(h.punch, &why, &recorded);
    }
    if (outcome == RowOutcome::Busy) {
      thankForPunch();
      rows.thanked = true;
      outcome = writePunchRowOrReconnect(h.punch, &why, &recorded);
    }
  } else if (!rows.databaseAway) {
    outcome = writePunchRowOrReconnect(h.punch, &why, &recorded);
  }
  if (outcome == RowOutcome::Busy || outcome == RowOutcome::Unreachable) rows.databaseAway = true;
  const bool last = i + 1 == rows.entries.size();
  if (!recorded) {
    logPunchRow(rows, i, false);
    if (rows.inJournal[i]) settleHeldRow(rows.journal, h, outcome);
    showPunchStatus(rows, last);
    return;
  }
  // The row is in: what it still owes is done, each step noted in its journal line.
  const auto keep = [&] {
    if (!rows.inJournal[i]) return;
    try {
      rows.journal.update(h);
    } catch (const std::exception& ex) {
      THMain->LogEventQuiet(std::string("[PUN] Punch Journal: ") + ex.what());
    }
  };
  const auto tell = [&] {
    logPunchRow(rows, i, true);
    showPunchStatus(rows, last);
  };
  const bool answersNow = outcome != RowOutcome::Unreachable && outcome != RowOutcome::Busy;
  const RowOutcome answers = e.finishPunch(h, answersNow, keep, tell, &why);
  if (answers == RowOutcome::Refused || answers == RowOutcome::Unreachable || answers == RowOutcome::Busy ||
      answers == RowOutcome::Held)
    outcome = answers;
  if (rows.inJournal[i]) settleHeldRow(rows.journal, h, outcome);
}

TEmployee::RowOutcome PunchRecording::writePunchRowOrReconnect(const punch::Punch& p, std::string* why,
                                                               bool* recorded) {
  TTHMain& host = *THMain;
  // The row, and once more on a new connection when the database refused it or went away; a row
  // the first attempt committed is found in and not written twice. A busy database is not asked
  // again: the worker would wait its busy time twice, and the journal holds the row meanwhile.
  RowOutcome outcome = e.writePunchRow(p, why, recorded);
  if (outcome == RowOutcome::Refused || outcome == RowOutcome::Unreachable || outcome == RowOutcome::Held) {
    host.LogEventQuiet("[PUN] Reconnecting to Record the Punch Again");
    e.PunchRow.database().disconnect();
    outcome = e.writePunchRow(p, why, recorded);
    if (outcome == RowOutcome::Recorded || outcome == RowOutcome::AlreadyStored)
      host.LogEventQuiet("[PUN] Punch Recorded on the Second Attempt");
    else
      host.LogEventQuiet("[PUN] Punch Failed Again: " + *why);
  }
  return outcome;
}

void PunchRecording::logPunchRow(Rows& rows, size_t i, bool recorded) {
  TTHMain& host = *THMain;
  const punch::HeldPunch& h = rows.entries[i];
  if (recorded) {
    rows.anyRecorded = true;
    if (rows.team) {
      host.LogMainEvents("[TEAM PUNCH RECORDED ]  W#" + h.event);
    } else if (!rows.phaseBound) {
      host.LogMainEvents("[PUNCH RECORDED      ]  W#" + h.event);
      host.LogEventQuiet("[PUN]  *** Punch Recorded *** W#" + h.event);
    }
  } else if (rows.inJournal[i]) {
    rows.held.push_back(th::sql::integer(h.punch.worker));
    e.screenState.punchHeld = true;
    host.LogMainEvents("[PUNCH HELD          ]  W#" + h.event);
    host.LogEventQuiet("[PUN]  *** Punch Held on the Terminal *** W#" + h.event);
  } else {
    rows.lost.push_back(th::sql::integer(h.punch.worker));
    host.LogMainEvents("[PUNCH NOT RECORDED  ]  W#" + h.event);
    if (!rows.toldNotHeld) e.PlayBadTone();
  }
}

void PunchRecording::settleHeldRow(punch::PunchJournal& journal, punch::HeldPunch& h, RowOutcome outcome) {
  const bool done = outcome == RowOutcome::Recorded || outcome == RowOutcome::AlreadyStored;
  try {
    if (done) {
      journal.remove(h.punch);
    } else if (outcome == RowOutcome::Refused) {
      // Set aside only at a replay: the worker's own try never is the last.
      punch::countRefusal(h, th::clock().now());
      journal.update(h);
    }
  } catch (const std::exception& ex) {
    // Left in, it is found already recorded next time.
    THMain->LogEventQuiet(std::string("[PUN] Punch Journal: ") + ex.what());
  }
  if (!done) e.armJournalReplay();
}

void PunchRecording::showPunchStatus(const Rows& rows, bool last) {
  TTHMain& host = *THMain;
  if (!last) {
    host.LogEventQuiet("[PUN] " + host.txt(Txt::ProcessingTeamPunch));
    e.showStatusText(host.txt(Txt::ProcessingTeamPunch));
  } else if (!rows.held.empty() || !rows.lost.empty()) {
    std::string text;
    if (!rows.held.empty()) text = "[PUNCH HELD          ]  W#" + joined(rows.held);
    if (!rows.lost.empty())
      text += (text.empty() ? "" : "  ") + std::string("[PUNCH NOT RECORDED  ]  W#") + joined(rows.lost);
    host.LogEventQuiet("[PUN] " + text);
    e.showStatusText(text);
  } else {
    host.LogEventQuiet("[PUN] " + host.txt(Txt::InformationRecorded));
    e.showStatusText(host.txt(Txt::InformationRecorded));
  }
  e.txtStatus.invalidate();
}

void PunchRecording::endPunch() {
  TTHMain& host = *THMain;
  e.FTeamPunchTeam = -1;
  e.TeamList.setLine(TEmployee::TeamList_Team, "-1");
  e.AlertRelay.close();
  e.WorkerName.close();
  e.ActivityName.close();
  e.LaunchProductionProgram();

  for (int waited = 0; waited < 3000; waited += 100) {
    th::app().processMessages();
    // A restart whose time falls meanwhile comes at once, not after the thanks; a stop (Shift+Q, a
    // signal) is taken once the punch is done.
    th::app().giveUpIfEnding();
    th::app().sleep(100);
  }
  host.LogEventQuiet("[PUN] Punch Processing Complete");
  host.LogEventQuiet("[PUN] ----------------------------------------");
  host.LogEventQuiet("");
  e.ForceForegroundWindow(e);
  e.ResetTallyhorn();
}
