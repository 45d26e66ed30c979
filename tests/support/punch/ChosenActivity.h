#pragma once
// The punch screen as the mode sections leave it once worker 1001 of the demo site (Ana Lopez,
// language 1) has chosen activity 110 (Harvest), for the painting tests and the paint benchmarks
// alike: the lines the identification and the activity step write, the idle summary as the check-in
// configures it, his checklist of one question, and the look-ups the punch recording opens just
// before the thank-you screen. Header only and without GoogleTest, so the benchmarks include it too.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/db/Query.h"
#include "punch/Employee.h"

namespace th::test {

// The look-ups the punch recording makes just before the thank-you screen.
inline void openPunchLookUps(TEmployee& e) {
  for (th::db::Query* q : {&e.WorkerRow, &e.WorkerName, &e.ActivityName, &e.ChecklistQuestionCount})
    THMain->RunQuery("ERR-TEST", *q, RunType::OpenFirst);
}

inline void chooseActivity110(TEmployee& e) {
  th::db::Query& summary = e.IdleSummary;
  summary.setLines(
      {"SELECT W.STARTING, W.PATH, W.EMPLOYEE, E.FIRSTNAME, E.LASTNAME, W.ACTIVITY, A.NAME AS ACTIVITYNAME",
       "FROM KWX2.WORKDATA_CURRENT W JOIN KWX2.EMPLOYEE E ON E.EMPLOYEE = W.EMPLOYEE",
       "JOIN KWX2.ACTIVITY A ON A.ACTIVITY = W.ACTIVITY", "WHERE W.PATH BETWEEN 100 AND 999 ORDER BY W.STARTING"});
  summary.declareField({"STARTING", th::db::FieldType::DateTime});
  summary.setTag(1);
  e.enterWorker(1001);
  e.WorkerName.setLine(TEmployee::WorkerName_Worker, "01001");
  e.ActivityName.setLine(TEmployee::ActivityName_Activity, "0110");
  e.WorkerChecklists.setLines(
      {"SELECT 1001 AS EMPLOYEE, 1 AS CHKID, 1 AS SORTORDER, 'Forklift daily check' AS TEXTLANG, 'FORK117' AS REFNUM",
       "FROM SYSIBM.SYSDUMMY1"});
  e.ChecklistBins.setLines({"SELECT LOOKUP, RESPONSE", "FROM VANTRELL.LUTS", "WHERE", "  1=1", "  and",
                            "  GROUPTYPE=0", "  and LOOKUP >=0", "ORDER BY SORTORDER"});
  e.ChecklistRows.setLines({"SELECT 1 AS CG, 1 AS CL, 1 AS QSORT, 'Equipment' AS CHECKLISTGROUP_NAME,",
                            "'Forklift daily check' AS CHECKLIST_NAME, 1 AS CQ, 'Horn works?' AS QUESTION_NAME,",
                            "1 AS CA, 1 AS ASORT, 'Yes' AS ANSWER_NAME FROM SYSIBM.SYSDUMMY1 UNION ALL",
                            "SELECT 1, 1, 1, 'Equipment', 'Forklift daily check', 1, 'Horn works?', 2, 2, 'No'",
                            "FROM SYSIBM.SYSDUMMY1"});
  e.ChecklistQuestionCount.setLines({"SELECT 1 AS QCOUNT FROM SYSIBM.SYSDUMMY1"});
  e.enterActivity(110, "110");
  openPunchLookUps(e);
}

// The statement that stores `image` (PNG or JPEG bytes) as the worker's photograph in VANTRELL.LOGOS.
inline std::string photoInsert(std::int64_t worker, const std::vector<uint8_t>& image) {
  std::string hex;
  char buf[3];
  for (uint8_t b : image) {
    std::snprintf(buf, sizeof buf, "%02X", b);
    hex += buf;
  }
  return "INSERT INTO VANTRELL.LOGOS VALUES (" + std::to_string(worker) + ", X'" + hex + "')";
}

}  // namespace th::test
