#pragma once
// TPathActivity: the punches of the last 30 days of one path or one worker, grouped by day, beside
// two bar charts (daily hours of 30 days, weekly hours of 30 weeks) each with a line at its average.
// In path mode the arrow keys step to the next or prior path.
#include <optional>
#include <string>

#include "platform/db/Query.h"
#include "platform/ui/Chart.h"
#include "platform/ui/Form.h"
#include "platform/ui/Grid.h"
#include "supervisor/MenuModel.h"

class TEmployee;

inline constexpr int kFirstPath = 10, kLastPath = 850;

// The selector lines of the three queries.
std::string pathSelector(int path, int greenhouse);
std::string workerSelector(int worker);
std::string divisionWorkerSelector(int worker, int division);

// What a history code opens: the access row's text, the mode and its number, and the selector.
struct HistoryOpening {
  std::string action;
  bool pathMode = false;
  int number = 0;      // the path, or the worker
  std::string caption;  // the number as the view's label shows it: the path's three digits
  int greenhouse = 0;  // path mode
  std::string selector;
};
// From the history, the numbers read from its code, its tier item ("3x0" or "4x0") and the logged-in
// worker; nullopt when the tier item does not end in the two digits of a greenhouse or division.
std::optional<HistoryOpening> historyOpening(supervisor::History h, const supervisor::CodeArguments& args,
                                             const supervisor::MenuItem& tierItem, int ownWorker);
// The menu code a return leaves: shorter than 5 loses its last character, else its first 2 stay.
std::string historyReturnCode(const std::string& code);

// The form while it is made: its slot among the forms in front of the punch screen (host/Host.h).
extern th::Form* PathActivity;

class TPathActivity : public th::Form {
 public:
  TPathActivity();
  ~TPathActivity() override;

  // The menu's way in after its access row, command box and tone.
  void OpenFromMenu(const HistoryOpening& opening);

  void FormCreate();
  void FormShow();
  void FormKeyDown(uint16_t& key, th::ShiftState shift);
  void SDQuery1CalcFields();

  bool pathMode() const { return FPathMode; }

  bool FPathMode = false;  // a path's history, not a worker's
  int FSubject = 0;     // the path or the worker shown; a path steps from here
  int FGreenhouse = 0;  // of the path shown; 0 in worker mode

  th::Label& ModeCaption = component<th::Label>("cxLabel1");
  th::Label& SubjectNumber = component<th::Label>("cxLabel2");  // path or worker
  th::Label& SubjectName = component<th::Label>("cxLabel3");    // variety or worker's name
  th::Chart& DailyChart = component<th::Chart>("DBChart1");
  th::Chart& WeeklyChart = component<th::Chart>("DBChart2");
  th::Grid& Punches = component<th::Grid>("cxGrid2");
  th::Panel& HelpPanel = component<th::Panel>("HelpPanel");
  th::Label& HelpNextPath = component<th::Label>("cxLabel56");
  th::Label& HelpPriorPath = component<th::Label>("cxLabel58");
  th::db::Query& PunchRows = component<th::db::Query>("SDQuery1");
  th::db::Query& DailyHours = component<th::db::Query>("SDQuery2");
  th::db::Query& WeeklyHours = component<th::db::Query>("SDQuery3");

  static constexpr int Selector = 6;  // the same line in all three queries

 private:
  TEmployee& punch() const;
  void writeSelector(const std::string& selector);
  void openQueries();
  void focusedRecordChanged();
  void stepPath(int delta);
  void returnToMenu();
};

extern TPathActivity* pathActivityForm();
