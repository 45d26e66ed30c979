#pragma once
// A punch screen in the middle of a checklist activity on the demo site: worker and activity as the
// identification and the activity step leave them, the worker's checklists read.
//
//   ChecklistTerminal t(1034);   // Erik Larsen: forklift check 101 (machines) and cart check 102 (SIMPLE)
//   t.choose();                  // mode ChooseChecklist
//   t.typeDigits("102");
#include <string>

#include "platform/db/Sql.h"
#include "tests/punch/PunchTerminal.h"

namespace th::test {

class ChecklistTerminal : public PunchTerminal {
 public:
  explicit ChecklistTerminal(int worker = 1034, std::vector<std::string> args = {"101", "DEMO", "DESKTOP"})
      : PunchTerminal(std::move(args)), worker_(std::to_string(worker)) {
    start();
    TEmployee& p = e();
    p.enterWorker(worker);
    p.enterActivity(180, "180");
    th::db::Query& activities = p.ActivityList;
    host().RunQuery("ERR-TEST", activities, RunType::OpenFirst);
    activities.locate({"ACTIVITY"}, {180});
    th::db::Query& lists = p.WorkerChecklists;
    lists.setLine(TEmployee::WorkerChecklists_Text, "    TEXTLANG1 TEXTLANG,");
    lists.setLine(TEmployee::WorkerChecklists_Worker, "0" + worker_);
    host().RunQuery("ERR-TEST", lists, RunType::OpenFirst);
  }
  const std::string& worker() const { return worker_; }

  // The choice of a checklist, as the activity step opens it for a worker with several.
  void choose() {
    e().ChooseChecklistText.setCaption(host().txt(Txt::Checklist));
    e().ChooseChecklist.setCaption("");
    e().entry.checklistDigits.clear();
    setMode(mode::ChooseChecklist);
  }
  // A checklist chosen and its questions shown, as every way into mode Checklist leaves it.
  void answering(int sortOrder) {
    choose();
    typeDigits(std::to_string(sortOrder));
  }
  // The main-event lines that mark a completed checklist.
  int completed() const {
    int n = 0;
    for (const auto& l : mainLog()) n += l.find("[CHECKLIST COMPLETED ]") != std::string::npos;
    return n;
  }
  bool mainLogHas(const std::string& fragment) const {
    for (const auto& l : mainLog())
      if (l.find(fragment) != std::string::npos) return true;
    return false;
  }

 private:
  std::string worker_;
};

}  // namespace th::test
