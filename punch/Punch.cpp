// Recording a punch: the punch is made once as a value and written to the punch journal before the
// worker is thanked or the database is asked anything; then its row of KWX2.WORKDATA (whose lookups
// the database evaluates inside the insert) and the worker's row of KWX2.WORKDATA_CURRENT go in as
// one transaction, a row for every member of a team punch; the thank-you wait and the return to
// idle. A row the database will not take, even after a reconnect, stays in the journal and is never
// reported as recorded.
#include <vector>

#include "platform/db/Database.h"
#include "platform/db/Sql.h"
#include "platform/sys/Text.h"
#include "platform/ui/Application.h"
#include "punch/Employee.h"
#include "punch/PunchJournal.h"

namespace {

bool isZeroDigits(const std::string& line) { return line.size() >= 2 && line[0] == '0' && th::sql::isDigits(line); }


std::string joined(const std::vector<std::string>& v) {
  std::string who;
  for (const auto& w : v) who += (who.empty() ? "" : ",") + w;
  return who;
}

}  // namespace

void TEmployee::ProcessPunch() {
  TTHMain& host = *THMain;
  KeyboardFlush();
  host.LogEventQuiet("[PUN] <<< " + ClockMode.caption());
  ClockMode.setCaption(mode::Punch);
  ClockMode.invalidate();
  host.LogEventQuiet("[PUN] >>> " + ClockMode.caption());
  host.LogEventQuiet("[PUN] " + host.txt(70));
  txtStatus.setCaption(host.txt(70));
  txtStatus.invalidate();
  for (th::Label* l : {&LastActivity1, &LastActivity1A, &LastActivity2, &LastActivity2A}) {
    l->setCaption("");
    l->setVisible(false);
  }

  th::db::Query& activities = ActivityList;
  th::db::Query& workerName = WorkerName;
  th::db::Query& activityName = ActivityName;
  th::db::Query& team = TeamList;

  // The worker as the entry steps left him on the activity list; anything else never reaches a line.
  const std::string worker = activities.lines().at(ActivityList_Worker);
  if (!isZeroDigits(worker) || worker.size() > 13)
    throw std::runtime_error("ProcessPunch: no worker number on the activity list");

  // The punch, its answers taken before anything can close their queries, and its main-event text.
  const th::SystemTime moment = th::clock().now();
  std::optional<punch::ChecklistAnswers> answers = takeChecklistAnswers();
  const punch::Punch made = makePunch(std::stoll(worker), moment);
  renderPunch(made);
  const bool phaseBound = th::text::upper(host.FDatabaseName).rfind("CHK", 0) == 0;
  const std::string where = " / A#" + ActivityNumber.caption() + " / GH-PH-L#" + th::sql::integer(made.greenhouse) +
                            "-" + PunchRow.lines().at(PunchRow_Phase) + "-" + Location.caption() + " / S#" +
                            host.FClockNumber;
  const std::string event =
      EmployeeNumber.caption() + where + (made.fingerprint ? " / FINGERPRINT" : " / NOFINGERPRINT");

  // Written ahead: from here on a failure of the database, or the end of the program, loses nothing.
  punch::PunchJournal journal = punch::PunchJournal::forDatabase(host.FDatabaseName);
  std::vector<std::string> lost;
  const auto writeAhead = [&](punch::HeldPunch& h) {
    try {
      journal.append(h);
      return true;
    } catch (const std::exception& ex) {
      host.LogMainEvents("[PUNCH NOT HELD      ]  W#" + h.event);
      host.LogEventQuiet(std::string("[PUN] PUNCH NOT HELD ON THE TERMINAL: ") + ex.what());
      return false;
    }
  };
  const bool teamPunch = FTeamPunchTeam >= 0;
  std::vector<punch::HeldPunch> entries;
  std::vector<bool> inJournal;
  if (!teamPunch) {
    punch::HeldPunch h{made, answers, 0, event, ""};
    inJournal.push_back(writeAhead(h));
    entries.push_back(std::move(h));
  }

  if (workerName.lines().at(WorkerName_Worker) != worker) workerName.setLine(WorkerName_Worker, worker);
  host.RunQuery("ERR-PUN01", workerName, 2);
  const std::string A = "0" + th::sql::integer(made.activity);
  if (activityName.lines().at(ActivityName_Activity) != A) activityName.setLine(ActivityName_Activity, A);
  host.RunQuery("ERR-PUN02", activityName, 2);

  if (th::text::trim(ActivityDescription.caption()).empty()) {
    host.RunQuery("ERR-ACT", activities, 2);
    if (activities.locate({"ACTIVITY"}, {th::db::Value(made.activity)})) {
      th::db::Query& w = WorkerRow;
      const int64_t lang = w.active() ? w.field("CLOCKLANG").asInteger() : 0;
      std::string name;
      if (lang >= 1 && lang <= 3)
        name = activities.field(lang == 1 ? "ALTLONGNAME" : lang == 2 ? "ALTLONGNAME2" : "ALTLONGNAME3").asString();
      ActivityDescription.setCaption(name.empty() ? activities.field("NAME").asString() : name);
    }
  }

  // A team punch records a row for every member; its list is known before the worker is thanked, so
  // an empty team is told as such instead.
  if (teamPunch) {
    team.setLine(TeamList_Team, "0" + th::sql::integer(FTeamPunchTeam));
    host.RunQuery("ERR-TEAM", team, 2);
    host.LogEventQuiet(team.sql());
    for (team.first(); !team.eof(); team.next()) {
      punch::HeldPunch h{made, std::nullopt, 0, "", ""};
      h.punch.worker = team.field("EMPLOYEE").asInteger();
      h.event = th::sql::integer(h.punch.worker) + where;
      // The answers belong to the punch of the worker who gave them, not to each member's.
      if (h.punch.worker == made.worker)
        h.checklist = answers;
      else if (answers)
        host.LogEventQuiet("[PUN] Checklist of W#" + th::sql::integer(made.worker) + " Not Stored With Team Member W#" +
                           th::sql::integer(h.punch.worker) +
                           " (answers are stored with the row of the worker who gave them only)");
      inJournal.push_back(writeAhead(h));
      entries.push_back(std::move(h));
    }
    team.close();
  }

  if (entries.empty()) {
    host.LogEventQuiet("[PUN] Team " + std::to_string(FTeamPunchTeam) + ": No Members Punched In Today");
    host.LogEvent("No Team Members Found - Nothing Recorded");
    txtStatus.invalidate();
    PlayBadTone();
  } else {
    HideFields();
    DrawThankYouElements();
    PlaySuccessTone();
  }

  std::vector<std::string> held;
  bool anyRecorded = false;
  for (size_t i = 0; i < entries.size(); ++i) {
    punch::HeldPunch& h = entries[i];
    const bool last = i + 1 == entries.size();
    // The row, and once more on a new connection when the database refused it or went away; a row
    // the first attempt committed is found in and not written twice.
    std::string why;
    bool recorded = false;
    RowOutcome outcome = writePunchRow(h.punch, &why, &recorded);
    if (outcome == RowOutcome::Refused || outcome == RowOutcome::Unreachable) {
      host.LogEventQuiet("[PUN] Reconnecting to Record the Punch Again");
      PunchRow.database().disconnect();
      outcome = writePunchRow(h.punch, &why, &recorded);
      if (outcome == RowOutcome::Recorded || outcome == RowOutcome::AlreadyStored)
        host.LogEventQuiet("[PUN] Punch Recorded on the Second Attempt");
      else
        host.LogEventQuiet("[PUN] Punch Failed Again: " + why);
    }
    if (recorded && h.checklist && outcome != RowOutcome::Unreachable) {
      const RowOutcome stored = StoreChecklistAnswers(h.punch, *h.checklist, &why);
      if (stored == RowOutcome::Refused || stored == RowOutcome::Unreachable) outcome = stored;
    }
    const bool done = outcome == RowOutcome::Recorded || outcome == RowOutcome::AlreadyStored;

    if (recorded) {
      anyRecorded = true;
      if (teamPunch) {
        host.LogMainEvents("[TEAM PUNCH RECORDED ]  W#" + h.event);
      } else if (!phaseBound) {
        host.LogMainEvents("[PUNCH RECORDED      ]  W#" + h.event);
        host.LogEventQuiet("[PUN]  *** Punch Recorded *** W#" + h.event);
      }
    } else if (inJournal[i]) {
      held.push_back(th::sql::integer(h.punch.worker));
      host.LogMainEvents("[PUNCH HELD          ]  W#" + h.event);
      host.LogEventQuiet("[PUN]  *** Punch Held on the Terminal *** W#" + h.event);
    } else {
      lost.push_back(th::sql::integer(h.punch.worker));
      host.LogMainEvents("[PUNCH NOT RECORDED  ]  W#" + h.event);
      PlayBadTone();
    }
    if (inJournal[i]) {
      try {
        if (done) {
          journal.remove(h.punch);
        } else if (outcome == RowOutcome::Refused) {
          ++h.refused;
          journal.update(h);
        }
      } catch (const std::exception& ex) {
        // Left in, it is found already recorded next time.
        host.LogEventQuiet(std::string("[PUN] Punch Journal: ") + ex.what());
      }
      if (!done) armJournalReplay(true);
    }

    if (!last) {
      host.LogEventQuiet("[PUN] " + host.txt(72));
      txtStatus.setCaption(host.txt(72));
    } else if (!held.empty() || !lost.empty()) {
      std::string text;
      if (!held.empty()) text = "[PUNCH HELD          ]  W#" + joined(held);
      if (!lost.empty()) text += (text.empty() ? "" : "  ") + std::string("[PUNCH NOT RECORDED  ]  W#") + joined(lost);
      host.LogEventQuiet("[PUN] " + text);
      txtStatus.setCaption(text);
    } else {
      host.LogEventQuiet("[PUN] " + host.txt(71));
      txtStatus.setCaption(host.txt(71));
    }
    txtStatus.invalidate();
    if (recorded) {
      renderPunch(h.punch);  // the alerts read the row's worker, activity and path
      SendPunchAlerts();
    }
  }
  // The database took a row: what it refused earlier can follow.
  if (anyRecorded) ReplayPunchJournal();

  FTeamPunchTeam = -1;
  team.setLine(TeamList_Team, "-1");
  AlertRelay.close();
  workerName.close();
  activityName.close();
  LaunchProductionProgram();

  for (int waited = 0; waited < 3000; waited += 100) {
    th::app().processMessages();
    th::app().sleep(100);
  }
  host.LogEventQuiet("[PUN] Punch Processing Complete");
  host.LogEventQuiet("[PUN] ----------------------------------------");
  host.LogEventQuiet("");
  ForceForegroundWindow(*this);
  ResetTallyhorn();
}
