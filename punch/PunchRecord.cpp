// A punch as one value: made once from the entries, rendered into the punch row and the current row
// by one function, written with its own moment whenever the database takes it: at once, or later
// from the journal (PunchReplay.cpp).
#include <algorithm>

#include "platform/db/Database.h"
#include "platform/db/Sql.h"
#include "platform/sys/Text.h"
#include "punch/Employee.h"
#include "punch/EmployeeInternal.h"
#include "punch/PunchJournal.h"

using namespace punch::lines;

namespace {

constexpr size_t DeleteCurrentRow_Worker = 3;

std::int64_t countOf(th::db::Query& q, const std::string& select) {
  q.setLines({select});
  q.open();
  const std::int64_t n = q.field(0).asInteger();
  q.close();
  return n;
}

std::string stampOf(th::SystemTime at) { return "TIMESTAMP(" + th::sql::timestamp(at) + ")"; }

// The punch's row by its own values: another row of the worker in the same second (a team punch at
// another terminal, an office edit) is not it.
std::string ownRow(const punch::Punch& p) {
  return " WHERE EMPLOYEE=" + th::sql::integer(p.worker) + " AND STARTING=" + stampOf(p.starting) +
         " AND ACTIVITY=" + th::sql::integer(p.activity) + " AND PATH=" + th::sql::integer(p.path) +
         " AND PATHPORTION=" + th::sql::integer(p.partial) + " AND UNITS=" + th::sql::integer(p.quantity) +
         " AND GREENHOUSE=" + th::sql::integer(p.greenhouse) + " AND STATION=" + th::sql::integer(p.station) +
         " AND TIMETYPE=0 AND SKU=" + th::sql::text(p.sku) +
         " AND MODIFIER=" + th::sql::text(p.fingerprint ? "CLOCK+F" : "CLOCK");
}

}  // namespace

punch::Punch TEmployee::makePunch(std::int64_t worker, th::SystemTime at) {
  TTHMain& host = *THMain;
  // A number a configuration row gave below 0 is logged and recorded as 0.
  const auto number = [&](const char* what, std::int64_t v) -> std::int64_t {
    if (v >= 0) return v;
    host.LogEventQuiet(std::string("[PUN] ") + what + " Is Not A Number (" + th::sql::integer(v) + ") - Recording 0");
    return 0;
  };
  punch::Punch p;
  p.worker = worker;
  p.activity = number("Activity", entry.activity);
  p.quantity = number("Quantity", entry.quantity);
  p.partial = number("Partial", entry.part);
  // A terminal without a default greenhouse or phase records 0 there.
  p.greenhouse = std::max(0, host.FDefaultGreenhouse);
  p.phase = std::max(0, host.FDefaultPhase);
  if (!entry.path) {
    if (entry.refusedPath.empty())
      host.LogEventQuiet("[PUN] Missing Location Information - Defaulting to Path 900");
    else
      host.LogEventQuiet("[PUN] Location Is Not A Path (" + entry.refusedPath + ") - Defaulting to Path 900");
    enterPath("900");
  }
  p.path = *entry.path;
  const std::string& bin = entry.bin;
  if (bin.size() < 3) {
    p.sku = entry.sku;
  } else {
    th::db::Query& checklists = WorkerChecklists;
    std::string ref;
    if (checklists.active())
      if (auto f = checklists.findField("REFNUM")) ref = th::text::trim(f->asString().substr(0, 4));
    p.sku = (ref.size() == 4 ? ref + "-" : std::string("PICK-")) + bin;
  }
  p.station = std::stoll(host.clockSql());
  p.fingerprint = entry.scanned;
  p.starting = punch::wholeSecond(at);
  return p;
}

std::string TEmployee::renderPunch(const punch::Punch& p) {
  TTHMain& host = *THMain;
  // The punch's own moment stands where the database's clock would, so a row written later records
  // when it was made.
  const th::SystemTime at = p.starting;
  // The current row takes the punch row's values, line for line.
  auto set = [this](size_t line, const std::string& value) {
    PunchRow.setLine(line, value);
    CurrentRow.setLine(line, value);
  };
  const std::string stamp = stampOf(at);
  const std::string day = "DATE(" + th::sql::date(at) + ")";
  const std::string period = " FROM KWX2.PERIOD WHERE STARTDATE <= " + day + " AND ENDDATE >= " + day +
                             " AND CATEGORY='WKS'),0)";
  const std::string E = "0" + th::sql::integer(p.worker);
  const std::string A = "0" + th::sql::integer(p.activity);
  const std::string L = th::sql::integer(p.path);
  const std::string clock = th::sql::integer(p.station);
  const std::string G = th::sql::integer(p.greenhouse);

  set(PunchRow_Employee, E);
  set(PunchRow_Starting, stamp);
  set(PunchRow_StartDate, day);
  set(PunchRow_Ending, stamp);
  set(PunchRow_EndDate, day);
  const std::string F = "COALESCE((SELECT FISCALYEAR" + period, W = "COALESCE((SELECT WEEKNO" + period;
  set(PunchRow_FiscalYear, F);
  set(PunchRow_WeekNo, W);
  set(PunchRow_DurationTime, "'00:00:00'");
  set(PunchRow_DurationSecs, "-1");
  set(PunchRow_Units, "0" + th::sql::integer(p.quantity));
  const std::string skill = "COALESCE((SELECT SKILL FROM KWX2.SKILL WHERE EMPLOYEE=" + E + " AND ACTIVITY=" + A + "),0)";
  set(PunchRow_Skill, skill);
  set(PunchRow_Activity, A);
  const std::string premium = " FROM KWX2.PREMIUM WHERE EMPLOYEE=" + E + " AND ACTIVITY=" + A +
                              " AND EFFECTIVEDATE <= " + day + " AND EFFECTIVEENDDATE >= " + day + "),0.0)";
  set(PunchRow_Premium, "COALESCE((SELECT PREMIUM" + premium);
  set(PunchRow_ActivityRate, "COALESCE((SELECT ACTIVITYRATE" + premium);
  set(PunchRow_PctIncrease, "COALESCE((SELECT PCTINCREASE" + premium);
  set(PunchRow_Greenhouse, G);
  std::string phase = th::sql::integer(p.phase);

  // The path lookups.
  const bool phaseBound = th::text::upper(host.FDatabaseName).rfind("CHK", 0) == 0;
  const std::string clockPhase =
      "COALESCE((SELECT INTEGER(RESPONSE) FROM KWX2.LUTS WHERE GROUPTYPE=34 AND LOOKUP=" + clock + "),0)";
  auto lookup = [&](const std::string& column, bool zeroPath, const char* fallback = "0") {
    const std::string from = column == "SECTION" ? ")FROM KWX2.PATHS WHERE " : ") FROM KWX2.PATHS WHERE ";
    const std::string where = phaseBound ? "PHASE=" + clockPhase + " AND GREENHOUSE=" + G : "GREENHOUSE=" + G;
    const std::string P = zeroPath && !phaseBound ? "0" + L : L;
    return "COALESCE((SELECT MIN(" + column + from + where + " AND FISCALYEAR=" + F + " AND WEEKNO=" + W +
           " AND PATH=" + P + ")," + fallback + ")";
  };
  set(PunchRow_Supervisor, lookup("SUPERVISOR", true));
  const std::string variety = lookup("VARIETY", true);
  set(PunchRow_Variety, variety);
  if (phaseBound)
    phase = p.path == 900 ? clockPhase : lookup("PHASE", true);
  else if (p.path >= 850 && p.path != 900)
    phase = lookup("PHASE", true);
  set(PunchRow_Phase, phase);
  set(PunchRow_Section, lookup("SECTION", false));
  set(PunchRow_Bay, lookup("BAY", false));
  set(PunchRow_Path, "0" + L);
  set(PunchRow_Area, lookup("AREA", false, "0.0"));
  for (size_t k = 0; k <= 6; ++k) set(PunchRow_Plants0 + 2 * k, lookup("PLANTS_" + std::to_string(k), false));

  const std::string metrics = " FROM KWX2.METRICS WHERE ACTIVITY=" + A + " AND VARIETY=" + variety +
                              " AND SKILL=" + skill + "),0)";
  set(PunchRow_MinTime, "COALESCE((SELECT MINTIME" + metrics);
  set(PunchRow_MaxTime, "COALESCE((SELECT MAXTIME" + metrics);
  set(PunchRow_MinUnits, "COALESCE((SELECT MINUNITS" + metrics);
  set(PunchRow_MaxUnits, "COALESCE((SELECT MAXUNITS" + metrics);
  set(PunchRow_Shift, "COALESCE((SELECT SHIFT FROM KWX2.EMPLOYEESHIFT_V_CURRENT WHERE EMPLOYEE=" + E + "),0)");
  set(PunchRow_Cost, "COALESCE((SELECT INTEGER(PAYROLL*100)/100.0 FROM KWX2.EMPLOYEEPAY WHERE EMPLOYEE=" + E +
                                 " AND PAYROLLGROUP2 = 0 AND STARTDATE=(SELECT MAX(STARTDATE) FROM KWX2.EMPLOYEEPAY "
                                 "WHERE STARTDATE < " + day + " AND EMPLOYEE=" + E + ")),0.0)");
  set(PunchRow_Team, "COALESCE((SELECT TEAM FROM KWX2.EMPLOYEETEAM_V_CURRENT WHERE EMPLOYEE=" + E + "),0)");
  set(PunchRow_TimeType, "0");
  set(PunchRow_Sku, th::sql::text(p.sku));
  set(PunchRow_Weight, "0");
  set(PunchRow_PathPortion, "0" + th::sql::integer(p.partial));
  set(PunchRow_Station, "0" + clock);
  set(PunchRow_Modified, stamp);
  set(PunchRow_Modifier, th::sql::text(p.fingerprint ? "CLOCK+F" : "CLOCK"));
  DeleteCurrentRow.setLine(DeleteCurrentRow_Worker, E);
  return phase;
}

TEmployee::RowOutcome TEmployee::failureOf(const std::exception& ex, th::db::Query& probe) {
  // Only a fault of the row itself counts as a refusal: a database that is busy (another program
  // holds its write lock) or away says nothing of the row, even while it still answers a select.
  if (const auto* db = dynamic_cast<const th::db::DbError*>(&ex)) {
    switch (db->kind()) {
      case th::db::DbError::Kind::Busy: return RowOutcome::Busy;
      case th::db::DbError::Kind::Unavailable: return RowOutcome::Unreachable;
      case th::db::DbError::Kind::Refused: return RowOutcome::Refused;
      case th::db::DbError::Kind::Other: break;
    }
  }
  // Whether the database answers is told by a probe; a failure it answers says nothing of the row.
  try {
    countOf(probe, "SELECT COUNT(*) FROM SYSIBM.SYSDUMMY1");
    return RowOutcome::Held;
  } catch (const std::exception& again) {
    const auto* db = dynamic_cast<const th::db::DbError*>(&again);
    return db && db->kind() == th::db::DbError::Kind::Busy ? RowOutcome::Busy : RowOutcome::Unreachable;
  }
}

TEmployee::RowOutcome TEmployee::writePunchRow(const punch::Punch& p, std::string* why, bool* rowIn,
                                               bool* insertedNow) {
  TTHMain& host = *THMain;
  renderPunch(p);
  if (rowIn) *rowIn = false;
  if (insertedNow) *insertedNow = false;
  th::db::Query probe("PunchRowProbe");
  probe.setDatabaseName(host.FDatabaseName);
  const std::string e = th::sql::integer(p.worker);
  const std::string at = stampOf(p.starting);
  const std::string thisRow = ownRow(p);
  const auto failed = [&](const std::exception& ex) {
    if (why) *why = ex.what();
    return failureOf(ex, probe);
  };
  bool in = false, latest = true, current = false, wasIn = false, tried = false;
  try {
    // Whether it is in already (the terminal stopped after the commit, or the commit's answer was
    // lost) is asked inside the insert's own transaction: another terminal writing the same punch
    // waits for it, and sees the row.
    PunchRow.database().transaction([&] {
      wasIn = countOf(probe, "SELECT COUNT(*) FROM KWX2.WORKDATA" + thisRow) > 0;
      latest = countOf(probe, "SELECT COUNT(*) FROM KWX2.WORKDATA WHERE EMPLOYEE=" + e + " AND STARTING>" + at) == 0;
      current = latest && countOf(probe, "SELECT COUNT(*) FROM KWX2.WORKDATA_CURRENT" + thisRow) > 0;
      if (wasIn) return;
      tried = true;
      PunchRow.execute();
    });
    in = true;
  } catch (const std::exception& ex) {
    if (!tried) {
      // The row was never sent: whatever failed says nothing of it.
      if (why) *why = ex.what();
      const auto* db = dynamic_cast<const th::db::DbError*>(&ex);
      return db && db->kind() == th::db::DbError::Kind::Busy ? RowOutcome::Busy : RowOutcome::Unreachable;
    }
    host.LogEventQuiet("");
    host.LogEventQuiet(std::string("[PUN] Punch Failed: ") + ex.what());
    host.LogEventQuiet("[PUN] Failed Query:\n\n" + th::text::trim(PunchRow.sql()));
    host.LogEventQuiet("");
    try {
      in = countOf(probe, "SELECT COUNT(*) FROM KWX2.WORKDATA" + thisRow) > 0;
    } catch (const std::exception&) {
      if (why) *why = ex.what();
      return RowOutcome::Unreachable;
    }
    if (!in) return failed(ex);
  }
  if (rowIn) *rowIn = true;
  if (insertedNow) *insertedNow = !wasIn;
  // The current row is his latest punch: a later one recorded meanwhile keeps its place.
  if (latest && !current) {
    bool deleted = false;
    try {
      PunchRow.database().transaction([&] {
        DeleteCurrentRow.execute();
        deleted = true;
        CurrentRow.execute();
      });
      host.LogEventQuiet("[PUN] Deleted Current Record");
      host.LogEventQuiet("[PUN] Inserted Current Record");
    } catch (const std::exception& ex) {
      if (!deleted) {
        host.LogEventQuiet("[PUN] FAILED Deleting Current Record");
      } else {
        host.LogEventQuiet("");
        host.LogEventQuiet(std::string("[PUN] Failed Inserting Current Record: ") + ex.what());
        host.LogEventQuiet(CurrentRow.sql());
        host.LogEventQuiet("");
      }
      return failed(ex);
    }
  }
  return wasIn ? RowOutcome::AlreadyStored : RowOutcome::Recorded;
}

TEmployee::RowOutcome TEmployee::finishPunch(punch::HeldPunch& held, bool answers, const std::function<void()>& keep,
                                             const std::function<void()>& tell, std::string* why) {
  RowOutcome outcome = RowOutcome::Recorded;
  if (answers && held.checklist) outcome = StoreChecklistAnswers(held, keep, why);
  // Each noted as done: a restart tells of the punch once and sends its alerts once.
  if (!held.told) {
    tell();
    held.told = true;
    keep();
  }
  if (!held.alerted) {
    SendPunchAlerts(held.punch);
    held.alerted = true;
    // A line that leaves the journal now needs no note.
    if (outcome != RowOutcome::Recorded && outcome != RowOutcome::AlreadyStored) keep();
  }
  return outcome;
}
