#pragma once
// The terminal's check-in row of KWX2.TALLYHORN_LOG and KWX2.TALLYHORN_CURRENT (the punch screen's
// templates SDQuery15 and SDQuery20). The punch screen and the grading station each write it with
// values of their own; this is the one writer of its lines and statements.
#include <functional>
#include <optional>
#include <string>
#include <vector>

class TEmployee;

namespace punch {

// Columns of the check-in row as SQL literals. A column left empty keeps the template's line as it
// stands (what the last check-in of either writer put there).
struct CheckInColumns {
  std::optional<std::string> clock, siteCode, clockMode, fingerprint, startKind, minutes, status, interface, fan1,
      fan2, caseTemp, cpuTemp, revision, cpu, ram, ramFree, pageFile, processes, netName, workgroup;
  // The page file's free kilobytes; the punch screen writes its uptime in hours here.
  std::optional<std::string> pageFileFree;
};

// Sets the columns given on the template, at once: a check-in that stops half-way leaves on it what
// it had set.
void setCheckInColumns(TEmployee& e, const CheckInColumns& columns);

// The row as the template holds it into the log, then in place of the terminal's row in the current
// table: deleted first under each of `clocks` (a clock renumbered just now, its old number and its
// new). `step`, when given, hears each step before it runs.
void writeCheckInRow(TEmployee& e, const std::vector<std::string>& clocks,
                     const std::function<void(const std::string&)>& step = {});

}  // namespace punch
