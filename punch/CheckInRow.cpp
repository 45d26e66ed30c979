/*
 * Fills one shared check-in query template on the employee and writes it to the log and current
 * tables. setCheckInColumns must run first to place the column values on the template.
 * writeCheckInRow then queues three kinds of statement in order: a log insert, one delete per
 * clock, and an insert into the current table. It runs all of them together.
 */
#include "punch/CheckInRow.h"

#include "punch/Employee.h"

namespace punch {

void setCheckInColumns(TEmployee& e, const CheckInColumns& c) {
  th::db::Query& row = e.CheckInRow;
  // Each entry pairs a template line index with a pointer to its optional value, so one loop sets
  // every column.
  const std::pair<int, const std::optional<std::string>*> lines[] = {
      {TEmployee::CheckInRow_Clock, &c.clock},
      {TEmployee::CheckInRow_SiteCode, &c.siteCode},
      {TEmployee::CheckInRow_ClockMode, &c.clockMode},
      {TEmployee::CheckInRow_Fingerprint, &c.fingerprint},
      {TEmployee::CheckInRow_StartKind, &c.startKind},
      {TEmployee::CheckInRow_Minutes, &c.minutes},
      {TEmployee::CheckInRow_Status, &c.status},
      {TEmployee::CheckInRow_Interface, &c.interface},
      {TEmployee::CheckInRow_Fan1, &c.fan1},
      {TEmployee::CheckInRow_Fan2, &c.fan2},
      {TEmployee::CheckInRow_CaseTemp, &c.caseTemp},
      {TEmployee::CheckInRow_CpuTemp, &c.cpuTemp},
      {TEmployee::CheckInRow_Revision, &c.revision},
      {TEmployee::CheckInRow_Cpu, &c.cpu},
      {TEmployee::CheckInRow_Ram, &c.ram},
      {TEmployee::CheckInRow_RamFree, &c.ramFree},
      {TEmployee::CheckInRow_PageFile, &c.pageFile},
      {TEmployee::CheckInRow_PageFileFree, &c.pageFileFree},
      {TEmployee::CheckInRow_Processes, &c.processes},
      {TEmployee::CheckInRow_NetName, &c.netName},
      {TEmployee::CheckInRow_Workgroup, &c.workgroup},
  };
  for (const auto& [line, value] : lines)
    if (*value) row.setLine(line, **value);
}

void writeCheckInRow(TEmployee& e, const std::vector<std::string>& clocks,
                     const std::function<void(const std::string&)>& step) {
  TTHMain& h = *THMain;
  th::db::Query& row = e.CheckInRow;
  // Calls step only when a callback was given; invoking an empty std::function would throw
  // bad_function_call.
  const auto say = [&step](const char* text) {
    if (step) step(text);
  };
  // One transaction: an end or a refusal between the delete and the insert would leave the terminal
  // without its current row.
  std::vector<TTHMain::Statement> statements;
  say("Adding CheckIn To Tallyhorn Log");
  // Only the table line changes between the two inserts, so both insert the same column lines.
  row.setLine(TEmployee::CheckInRow_Table, "INSERT INTO KWX2.TALLYHORN_LOG");
  statements.push_back(TTHMain::statement("ERR-M03", row));
  say("Deleting CheckIn From Tallyhorn Current");
  // With an empty clocks list no delete is queued, and only the two inserts run.
  for (const std::string& clock : clocks) {
    e.CheckInCurrentDelete.setLine(TEmployee::CheckInCurrentDelete_Clock, clock);
    statements.push_back(TTHMain::statement("ERR-M04", e.CheckInCurrentDelete));
  }
  say("Adding CheckIn To Tallyhorn Current");
  row.setLine(TEmployee::CheckInRow_Table, "INSERT INTO KWX2.TALLYHORN_CURRENT");
  statements.push_back(TTHMain::statement("ERR-M05", row));
  h.RunTogether(statements);
}

}  // namespace punch
