#pragma once
// The punch screen's query templates that its painters read as well, bound by role name (design names
// in forms/Employee.json) with the lines the code writes. The punch screen is made of them and every
// painter binds them on the form it paints, which may be a plain th::Form of the same design.
#include "platform/ui/Form.h"

namespace th::db {
class Query;
}

namespace punch {

struct ScreenQueries {
  explicit ScreenQueries(th::Form& screen);
  ScreenQueries(const ScreenQueries&) = delete;
  ScreenQueries& operator=(const ScreenQueries&) = delete;

  th::db::Query& WorkerRow;
  static constexpr int WorkerRow_PunchedIn = 4, WorkerRow_Biometrics = 6, WorkerRow_Worker = 13;
  // Its current row is the activity entered: painters and look-ups move it.
  th::db::Query& ActivityList;
  static constexpr int ActivityList_Worker = 7, ActivityList_Fingerprint = 11, ActivityList_Clock = 17;
  th::db::Query& WorkerName;
  static constexpr int WorkerName_Worker = 3;
  th::db::Query& ActivityName;
  static constexpr int ActivityName_Activity = 3;
  th::db::Query& LocationRules;
  static constexpr int LocationRules_Clock = 3, LocationRules_ClockGroup = 6, LocationRules_Worker = 11,
                       LocationRules_WorkerActivity = 13, LocationRules_GroupClock = 25,
                       LocationRules_GroupActivity = 27, LocationRules_KeyClock = 39, LocationRules_KeyActivity = 41,
                       LocationRules_Activity = 53, LocationRules_RangeClock = 57;
  th::db::Query& LocationPaths;
  static constexpr int LocationPaths_Clock = 27, LocationPaths_Sub900 = 31, LocationPaths_Valid = 32,
                       LocationPaths_Range = 33;
  th::db::Query& SkuItems;
  static constexpr int SkuItems_Root = 12;
  th::db::Query& ChecklistBins;
  static constexpr int ChecklistBins_Group = 5, ChecklistBins_Lookup = 6;
  th::db::Query& ChecklistQuestionCount;
  static constexpr int ChecklistQuestionCount_Checklist = 27;
  th::db::Query& ChecklistRows;
  static constexpr int ChecklistRows_GroupName = 6, ChecklistRows_ChecklistName = 19, ChecklistRows_Checklist = 25,
                       ChecklistRows_QuestionName = 31, ChecklistRows_AnswerName = 44;
  th::db::Query& WorkerChecklists;
  static constexpr int WorkerChecklists_Text = 3, WorkerChecklists_Worker = 14;
  // Its tag says how the idle screen shows the summary: 0 not at all, 1 in one column, 2 in two.
  th::db::Query& IdleSummary;
  static constexpr int IdleSummary_Greenhouse = 21, IdleSummary_Phase = 23, IdleSummary_Paths = 25;
};

}  // namespace punch
