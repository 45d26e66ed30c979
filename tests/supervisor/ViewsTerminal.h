#pragma once
// The supervisor's fixture with the real phase summary and path and worker history in place of their
// stand-ins.
#include "supervisor/PathActivity.h"
#include "supervisor/SplitSummary.h"
#include "tests/supervisor/SupervisorTerminal.h"

namespace th::test {

class ViewsTerminal : public SupervisorTerminal {
 public:
  ViewsTerminal() {
    auto* summary = new TSuperMenu();
    adopt(summary);
    auto* history = new TPathActivity();
    adopt(history);
  }
  TSuperMenu& summary() { return *superMenuForm(); }
  TPathActivity& history() { return *pathActivityForm(); }
  // Logs in and types the code.
  void open(const std::string& code) {
    login();
    keys(code);
  }
};

}  // namespace th::test
