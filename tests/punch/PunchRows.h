#pragma once
// Rows the identification and punch tests add to the demo site, and reading a punch back. Worker
// numbers from 2000 on are clear of the demo's; the fixture's clock starts at 2026-12-16 07:30:00.
#include <cctype>
#include <stdexcept>
#include <map>
#include <string>
#include <vector>

#include "punch/PunchJournal.h"
#include "tests/punch/PunchTerminal.h"

namespace th::test {

// A punch's moment from its text "yyyy-mm-dd hh:nn:ss".
inline th::SystemTime startingAt(const std::string& text) {
  th::SystemTime at;
  if (!punch::parseStarting(text, at)) throw std::invalid_argument("not a punch's moment: \"" + text + "\"");
  return at;
}

struct TestWorker {
  int number = 0;
  int status = 1;
  int defaultActivity = 0;  // 0: none (NULL)
  int presentation = 0;
  std::string account{};    // VANTRELL account, "" for none
  std::string password{};
  int team = 0, shift = 0;  // 0: no current team / shift row
};

inline void addWorker(HostTerminal& t, const TestWorker& w) {
  const std::string n = std::to_string(w.number);
  t.sql("INSERT INTO KWX2.EMPLOYEE (EMPLOYEE, STATUS, PRESENTATION, VANTRELL_ACCOUNT, FIRSTNAME, LASTNAME, PASSWORD, "
        "CLOCKLANG, DEFAULTACTIVITY) VALUES (" +
        n + ", " + std::to_string(w.status) + ", " + std::to_string(w.presentation) + ", " +
        (w.account.empty() ? "NULL" : "'" + w.account + "'") + ", 'Test', 'Worker" + n + "', " +
        (w.password.empty() ? "NULL" : "'" + w.password + "'") + ", 0, " +
        (w.defaultActivity ? std::to_string(w.defaultActivity) : "NULL") + ")");
  if (w.team) t.sql("INSERT INTO KWX2.EMPLOYEETEAM_V_CURRENT VALUES (" + n + ", " + std::to_string(w.team) + ")");
  if (w.shift) t.sql("INSERT INTO KWX2.EMPLOYEESHIFT_V_CURRENT VALUES (" + n + ", " + std::to_string(w.shift) + ")");
}

// A terminal punch (TIMETYPE 0) as another terminal left it.
struct TestPunch {
  int worker = 0;
  std::string starting;  // "2026-12-16 07:00:00"
  int activity = 110;
  int phase = 12;
  int path = 126;
  int team = 0;
  int skill = 0;
  int plantCategory = 0;
};

inline void addPunch(HostTerminal& t, const TestPunch& p) {
  t.sql("INSERT INTO KWX2.WORKDATA (EMPLOYEE, STARTING, STARTDATE, FISCALYEAR, WEEKNO, SKILL, ACTIVITY, GREENHOUSE, "
        "PHASE, PATH, TEAM, TIMETYPE, PLANT_CATEGORY, MODIFIER) VALUES (" +
        std::to_string(p.worker) + ", '" + p.starting + "', '" + p.starting.substr(0, 10) + "', 2026, 51, " +
        std::to_string(p.skill) + ", " + std::to_string(p.activity) + ", 1, " + std::to_string(p.phase) + ", " +
        std::to_string(p.path) + ", " + std::to_string(p.team) + ", 0, " + std::to_string(p.plantCategory) +
        ", 'CLOCK')");
}

// The named columns of the first row of a select, by name ("" when there is no row).
inline std::map<std::string, std::string> rowOf(HostTerminal& t, const std::vector<std::string>& columns,
                                                const std::string& fromWhere) {
  std::string select = "SELECT ";
  for (size_t i = 0; i < columns.size(); ++i) select += (i ? ", " : "") + columns[i];
  auto rows = t.rows(select + " " + fromWhere);
  std::map<std::string, std::string> out;
  for (size_t i = 0; i < columns.size(); ++i) out[columns[i]] = rows.empty() ? "" : rows[0][i];
  return out;
}

// Lines of the main-event log that name the worker.
inline std::vector<std::string> mainEventsOf(const HostTerminal& t, int worker) {
  std::vector<std::string> out;
  const std::string w = "W#" + std::to_string(worker);
  for (const auto& l : t.mainLog()) {
    auto p = l.find(w);
    if (p != std::string::npos && (p + w.size() == l.size() || !std::isdigit(static_cast<unsigned char>(l[p + w.size()]))))
      out.push_back(l.substr(21));  // after "yyyy-mm-dd hh:nn:ss  "
  }
  return out;
}

inline bool anyStartsWith(const std::vector<std::string>& lines, const std::string& prefix) {
  for (const auto& l : lines)
    if (l.rfind(prefix, 0) == 0) return true;
  return false;
}

}  // namespace th::test
