// Recording a punch: one row of KWX2.WORKDATA whose lookups the database evaluates inside the insert,
// the worker's row of KWX2.WORKDATA_CURRENT replaced in the same transaction as its delete, a row for
// every member of a team punch, the thank-you wait and the return to idle. A row the database will not
// take, even after a reconnect, is held in the punch journal and never reported as recorded.
#include <vector>

#include "host/TextUtil.h"
#include "platform/db/Database.h"
#include "platform/db/Sql.h"
#include "platform/ui/Application.h"
#include "punch/Employee.h"
#include "punch/PunchJournal.h"

namespace {

const char* const kNow = "TIMESTAMP(CURRENT DATE, CURRENT TIME)";
const char* const kPeriod = " FROM KWX2.PERIOD WHERE STARTDATE <= CURRENT DATE AND ENDDATE >= CURRENT DATE AND CATEGORY='WKS'),0)";

bool isZeroDigits(const std::string& line) { return line.size() >= 2 && line[0] == '0' && th::sql::isDigits(line); }

// "0" + the digits of an entry caption ("0" when it is empty); an entry that is not digits is logged
// and recorded as `fallback`.
std::string entryDigits(TTHMain& host, const char* what, const std::string& caption, const std::string& fallback) {
  const std::string t = host::trim(caption);
  if (t.empty() || th::sql::isDigits(t)) return "0" + t;
  host.LogEventQuiet(std::string("[PUN] ") + what + " Is Not A Number (" + t + ") - Recording " + fallback);
  return fallback;
}

// The value lines that name the row's worker E (and the metrics lines that read the SKILL line).
void writeWorkerLines(th::db::Query& q, const std::string& E, const std::string& A) {
  const std::string premium = " FROM KWX2.PREMIUM WHERE EMPLOYEE=" + E + " AND ACTIVITY=" + A +
                              " AND EFFECTIVEDATE <= CURRENT DATE AND EFFECTIVEENDDATE >= CURRENT DATE),0.0)";
  q.setLine(1, E);
  q.setLine(21, "COALESCE((SELECT SKILL FROM KWX2.SKILL WHERE EMPLOYEE=" + E + " AND ACTIVITY=" + A + "),0)");
  q.setLine(25, "COALESCE((SELECT PREMIUM" + premium);
  q.setLine(27, "COALESCE((SELECT ACTIVITYRATE" + premium);
  q.setLine(29, "COALESCE((SELECT PCTINCREASE" + premium);
  const std::string metrics = " FROM KWX2.METRICS WHERE ACTIVITY=" + A + " AND VARIETY=" + q.lines().at(35) +
                              " AND SKILL=" + q.lines().at(21) + "),0)";
  q.setLine(61, "COALESCE((SELECT MINTIME" + metrics);
  q.setLine(63, "COALESCE((SELECT MAXTIME" + metrics);
  q.setLine(65, "COALESCE((SELECT MINUNITS" + metrics);
  q.setLine(67, "COALESCE((SELECT MAXUNITS" + metrics);
  q.setLine(69, "COALESCE((SELECT SHIFT FROM KWX2.EMPLOYEESHIFT_V_CURRENT WHERE EMPLOYEE=" + E + "),0)");
  q.setLine(71, "COALESCE((SELECT INTEGER(PAYROLL*100)/100.0 FROM KWX2.EMPLOYEEPAY WHERE EMPLOYEE=" + E +
                    " AND PAYROLLGROUP2 = 0 AND STARTDATE=(SELECT MAX(STARTDATE) FROM KWX2.EMPLOYEEPAY WHERE STARTDATE "
                    "< CURRENT DATE AND EMPLOYEE=" +
                    E + ")),0.0)");
  q.setLine(73, "COALESCE((SELECT TEAM FROM KWX2.EMPLOYEETEAM_V_CURRENT WHERE EMPLOYEE=" + E + "),0)");
}

void copyValueLines(const th::db::Query& from, th::db::Query& to) {
  for (size_t k = 1; k <= 87; ++k) to.setLine(k, from.lines().at(k));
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

  th::db::Query& activities = query(2);
  th::db::Query& row = query(5);
  th::db::Query& deleteCurrent = query(22);
  th::db::Query& current = query(23);
  th::db::Query& workerName = query(25);
  th::db::Query& activityName = query(26);
  th::db::Query& team = query(38);

  // The worker as the entry steps left him on the activity list; anything else never reaches a line.
  const std::string worker = activities.lines().at(7);
  if (!isZeroDigits(worker)) throw std::runtime_error("ProcessPunch: no worker number on the activity list");
  const std::string A = entryDigits(host, "Activity", ActivityNumber.caption(), "0");

  if (workerName.lines().at(3) != worker) workerName.setLine(3, worker);
  host.RunQuery("ERR-PUN01", workerName, 2);
  if (activityName.lines().at(3) != A) activityName.setLine(3, A);
  host.RunQuery("ERR-PUN02", activityName, 2);

  // Lines 1 to 29.
  row.setLine(3, kNow);
  row.setLine(5, "CURRENT DATE");
  row.setLine(7, kNow);
  row.setLine(9, "CURRENT DATE");
  row.setLine(11, std::string("COALESCE((SELECT FISCALYEAR") + kPeriod);
  row.setLine(13, std::string("COALESCE((SELECT WEEKNO") + kPeriod);
  row.setLine(15, "'00:00:00'");
  row.setLine(17, "-1");
  row.setLine(19, entryDigits(host, "Quantity", Quantity.caption(), "0"));
  row.setLine(23, A);
  // A terminal without a default greenhouse or phase records 0 there.
  const std::string G = host.FDefaultGreenhouse != 0 ? th::sql::integer(host.FDefaultGreenhouse) : "0";
  row.setLine(31, G);
  row.setLine(37, host.FDefaultPhase != 0 ? th::sql::integer(host.FDefaultPhase) : "0");
  std::string L = host::trim(Location.caption());
  if (L.empty()) {
    host.LogEventQuiet("[PUN] Missing Location Information - Defaulting to Path 900");
    L = "900";
    Location.setCaption(L);
  } else if (!th::sql::isDigits(L)) {
    host.LogEventQuiet("[PUN] Location Is Not A Path (" + L + ") - Defaulting to Path 900");
    L = "900";
    Location.setCaption(L);
  }
  const std::string F = row.lines().at(11), W = row.lines().at(13), clock = host.clockSql();

  // The path lookups.
  const bool phaseBound = host::upper(host.FDatabaseName).rfind("CHK", 0) == 0;
  const std::string clockPhase =
      "COALESCE((SELECT INTEGER(RESPONSE) FROM KWX2.LUTS WHERE GROUPTYPE=34 AND LOOKUP=" + clock + "),0)";
  auto lookup = [&](const std::string& column, bool zeroPath, const char* fallback = "0") {
    const std::string from = column == "SECTION" ? ")FROM KWX2.PATHS WHERE " : ") FROM KWX2.PATHS WHERE ";
    const std::string where = phaseBound ? "PHASE=" + clockPhase + " AND GREENHOUSE=" + G : "GREENHOUSE=" + G;
    const std::string P = zeroPath && !phaseBound ? "0" + L : L;
    return "COALESCE((SELECT MIN(" + column + from + where + " AND FISCALYEAR=" + F + " AND WEEKNO=" + W +
           " AND PATH=" + P + ")," + fallback + ")";
  };
  row.setLine(33, lookup("SUPERVISOR", true));
  row.setLine(35, lookup("VARIETY", true));
  if (phaseBound) {
    row.setLine(37, L == "900" || L == "0900" ? clockPhase : lookup("PHASE", true));
  } else {
    const long long path = std::stoll("0" + L);
    if (path >= 850 && path != 900) row.setLine(37, lookup("PHASE", true));
  }
  const bool byFingerprint = ClockMode.tag() == 1;
  const std::string where =
      " / A#" + ActivityNumber.caption() + " / GH-PH-L#" + G + "-" + row.lines().at(37) + "-" + Location.caption() +
      " / S#" + host.FClockNumber;
  const std::string event = EmployeeNumber.caption() + where + (byFingerprint ? " / FINGERPRINT" : " / NOFINGERPRINT");
  row.setLine(39, lookup("SECTION", false));
  row.setLine(41, lookup("BAY", false));
  row.setLine(43, "0" + L);
  row.setLine(45, lookup("AREA", false, "0.0"));
  for (int k = 0; k <= 6; ++k) row.setLine(static_cast<size_t>(47 + 2 * k), lookup("PLANTS_" + std::to_string(k), false));

  // Lines 61 to 87 (and the lines of the worker).
  writeWorkerLines(row, worker, A);
  row.setLine(75, "0");
  const std::string bin = host::trim(Bin.caption());
  std::string sku;
  if (bin.size() < 3) {
    sku = SKU.caption();
  } else {
    th::db::Query& checklists = query(47);
    std::string ref;
    if (checklists.active())
      if (auto f = checklists.findField("REFNUM")) ref = host::trim(f->asString().substr(0, 4));
    sku = (ref.size() == 4 ? ref + "-" : std::string("PICK-")) + bin;
  }
  row.setLine(77, th::sql::text(sku));
  row.setLine(79, "0");
  row.setLine(81, entryDigits(host, "Partial", Partial.caption(), "0"));
  row.setLine(83, "0" + clock);
  row.setLine(85, kNow);
  row.setLine(87, th::sql::text(byFingerprint ? "CLOCK+F" : "CLOCK"));
  copyValueLines(row, current);

  if (host::trim(ActivityDescription.caption()).empty()) {
    host.RunQuery("ERR-ACT", activities, 2);
    if (activities.locate({"ACTIVITY"}, {th::db::Value(std::stoll(A))})) {
      th::db::Query& w = query(1);
      const int64_t lang = w.active() ? w.field("CLOCKLANG").asInteger() : 0;
      std::string name;
      if (lang >= 1 && lang <= 3)
        name = activities.field(lang == 1 ? "ALTLONGNAME" : lang == 2 ? "ALTLONGNAME2" : "ALTLONGNAME3").asString();
      ActivityDescription.setCaption(name.empty() ? activities.field("NAME").asString() : name);
    }
  }

  // A team punch records a row for every member; its list is known before the worker is thanked, so
  // an empty team is told as such instead.
  const bool teamPunch = FTeamPunchTeam >= 0;
  std::vector<std::string> members;
  if (teamPunch) {
    team.setLine(4, "0" + th::sql::integer(FTeamPunchTeam));
    host.RunQuery("ERR-TEAM", team, 2);
    host.LogEventQuiet(team.sql());
    for (team.first(); !team.eof(); team.next()) members.push_back(th::sql::integer(team.field("EMPLOYEE").asInteger()));
    team.close();
  }
  const size_t rowCount = teamPunch ? members.size() : 1;

  if (rowCount == 0) {
    host.LogEventQuiet("[PUN] Team " + std::to_string(FTeamPunchTeam) + ": No Members Punched In Today");
    host.LogEvent("No Team Members Found - Nothing Recorded");
    txtStatus.invalidate();
    PlayBadTone();
  } else {
    HideFields();
    DrawThankYouElements();
    PlaySuccessTone();
  }

  punch::PunchJournal journal = punch::PunchJournal::forDatabase(host.FDatabaseName);
  std::vector<std::string> held, lost;
  bool anyRecorded = false;
  for (size_t i = 0; i < rowCount; ++i) {
    const bool last = i + 1 == rowCount;
    std::string rowEvent = event;
    if (teamPunch) {
      writeWorkerLines(row, "0" + members[i], A);
      copyValueLines(row, current);
      rowEvent = members[i] + where;
    }

    // The row, and once more on a new connection when the database refused it.
    const th::SystemTime moment = th::clock().now();
    bool recorded = false;
    try {
      row.execute();
      recorded = true;
    } catch (const std::exception& ex) {
      host.LogEventQuiet("");
      host.LogEventQuiet(std::string("[PUN] Punch Failed: ") + ex.what());
      host.LogEventQuiet("[PUN] Failed Query:\n\n" + host::trim(row.sql()));
      host.LogEventQuiet("");
      host.LogEventQuiet("[PUN] Reconnecting to Record the Punch Again");
      th::db::Database& db = row.database();
      db.disconnect();
      try {
        db.connect();
        row.execute();
        recorded = true;
        host.LogEventQuiet("[PUN] Punch Recorded on the Second Attempt");
      } catch (const std::exception& again) {
        host.LogEventQuiet(std::string("[PUN] Punch Failed Again: ") + again.what());
      }
    }

    if (recorded) {
      anyRecorded = true;
      if (teamPunch) {
        host.LogMainEvents("[TEAM PUNCH RECORDED ]  W#" + rowEvent);
      } else if (!phaseBound) {
        host.LogMainEvents("[PUNCH RECORDED      ]  W#" + rowEvent);
        host.LogEventQuiet("[PUN]  *** Punch Recorded *** W#" + rowEvent);
      }
    } else {
      // Held on the terminal with its own moment written in, so a replay records when it was made.
      punch::HeldPunch h;
      h.employee = std::stoll(row.lines().at(1));
      h.activity = std::stoll(A);
      h.station = std::stoll(clock);
      h.starting = th::formatTime("yyyy-mm-dd hh:nn:ss", moment);
      h.workdata = punch::withMoment(row.sql(), moment);
      h.currentRow = punch::withMoment(current.sql(), moment);
      h.event = rowEvent;
      try {
        journal.append(h);
        held.push_back(th::sql::integer(h.employee));
        host.LogMainEvents("[PUNCH HELD          ]  W#" + rowEvent);
        host.LogEventQuiet("[PUN]  *** Punch Held on the Terminal *** W#" + rowEvent);
      } catch (const std::exception& ex) {
        lost.push_back(th::sql::integer(h.employee));
        host.LogMainEvents("[PUNCH NOT RECORDED  ]  W#" + rowEvent);
        host.LogEventQuiet(std::string("[PUN] PUNCH NOT RECORDED, NOT HELD: ") + ex.what());
        PlayBadTone();
      }
      armJournalReplay(true);
    }

    if (!last) {
      host.LogEventQuiet("[PUN] " + host.txt(72));
      txtStatus.setCaption(host.txt(72));
    } else if (!held.empty() || !lost.empty()) {
      auto joined = [](const std::vector<std::string>& v) {
        std::string who;
        for (const auto& w : v) who += (who.empty() ? "" : ",") + w;
        return who;
      };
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

    // The current row only from a row that is in, its delete and insert as one.
    if (recorded) {
      deleteCurrent.setLine(3, row.lines().at(1));
      bool deleted = false;
      try {
        row.database().transaction([&] {
          deleteCurrent.execute();
          deleted = true;
          current.execute();
        });
        host.LogEventQuiet("[PUN] Deleted Current Record");
        host.LogEventQuiet("[PUN] Inserted Current Record");
      } catch (const std::exception& ex) {
        if (!deleted) {
          host.LogEventQuiet("[PUN] FAILED Deleting Current Record");
        } else {
          host.LogEventQuiet("");
          host.LogEventQuiet(std::string("[PUN] Failed Inserting Current Record: ") + ex.what());
          host.LogEventQuiet(current.sql());
          host.LogEventQuiet("");
        }
      }
    }
    // The answers of a held row are kept apart by the checklist step itself.
    StoreChecklistAnswers(recorded);
    if (recorded) SendPunchAlerts();
  }
  // The database took a row: what it refused earlier can follow.
  if (anyRecorded) ReplayPunchJournal();

  FTeamPunchTeam = -1;
  team.setLine(4, "-1");
  query(24).close();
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
