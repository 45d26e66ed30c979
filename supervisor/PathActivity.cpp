// TPathActivity: the openings of the history codes, the charts and punch list, and the keys.
#include "supervisor/PathActivity.h"

#include <algorithm>

#include "host/Host.h"
#include "platform/db/Sql.h"
#include "platform/sys/Text.h"
#include "platform/ui/Application.h"
#include "platform/ui/Keys.h"
#include "punch/Employee.h"
#include "supervisor/ViewSupport.h"

namespace {

// The number in the last two characters of a trimmed item text, when both are digits.
std::optional<int> lastTwoDigits(const std::string& response) {
  // "Greenhouse 07 " trims to a text ending in "07" and gives 7. A text shorter than two
  // characters, or one ending in a non-digit, gives nullopt.
  const std::string t = th::text::trim(response);
  if (t.size() < 2 || !th::sql::isDigits(t.substr(t.size() - 2))) return std::nullopt;
  return std::stoi(t.substr(t.size() - 2));
}

}  // namespace

std::string pathSelector(int path, int greenhouse) {
  return "((KWX2.WORKDATA.PATH=" + th::sql::integer(path) + ") AND (KWX2.WORKDATA.GREENHOUSE=" +
         th::sql::integer(greenhouse) + "))";
}

std::string workerSelector(int worker) { return "(KWX2.WORKDATA.EMPLOYEE=" + th::sql::integer(worker) + ")"; }

std::string divisionWorkerSelector(int worker, int division) {
  // Besides matching the worker, it selects only rows with WORKERTRACKED above 0 and workers of
  // the given division. Both numbers get a leading 0 in the SQL text.
  return "((KWX2.WORKDATA.EMPLOYEE=0" + th::sql::integer(worker) +
         ") AND (WORKERTRACKED > 0) AND (KWX2.WORKDATA.EMPLOYEE IN (SELECT EMPLOYEE FROM KWX2.EMPLOYEE WHERE DIVISION=0" +
         th::sql::integer(division) + ")))";
}

std::optional<HistoryOpening> historyOpening(supervisor::History h, const supervisor::CodeArguments& args,
                                             const supervisor::MenuItem& tierItem, int ownWorker) {
  using supervisor::History;
  HistoryOpening o;
  switch (h) {
    // Path and division histories read their greenhouse or division from the tier item's last two
    // digits and open nothing without them. Own and worker histories always open.
    case History::Path: {
      const std::optional<int> gh = lastTwoDigits(tierItem.response);
      if (!gh) return std::nullopt;
      // The access text joins the tier item's digit and the typed path digits, for example "Path
      // History 1-123".
      o.action = "Path History " + std::to_string(supervisor::itemDigit(tierItem.lookup)) + "-" + args.pathDigits;
      o.pathMode = true;
      o.number = args.path;
      o.caption = args.pathDigits;
      o.greenhouse = *gh;
      o.selector = pathSelector(o.number, o.greenhouse);
      return o;
    }
    case History::Own:
      o.action = "Personal History";
      o.number = ownWorker;
      o.caption = std::to_string(ownWorker);
      o.selector = workerSelector(ownWorker);
      return o;
    case History::Worker:
      o.action = "Worker History: #" + args.workerDigits;
      o.number = args.worker;
      o.caption = std::to_string(o.number);
      o.selector = workerSelector(o.number);
      return o;
    case History::Division: {
      const std::optional<int> division = lastTwoDigits(tierItem.response);
      if (!division) return std::nullopt;
      o.action = "Division Worker History: #" + args.workerDigits;
      o.number = args.worker;
      o.caption = std::to_string(o.number);
      o.selector = divisionWorkerSelector(o.number, *division);
      return o;
    }
  }
  // This is reached only for a value outside the listed histories.
  return std::nullopt;
}

std::string historyReturnCode(const std::string& code) {
  // "3112" returns "311", an empty code stays empty, and "31123" or any longer code returns "31".
  if (code.size() < 5) return code.empty() ? code : code.substr(0, code.size() - 1);
  return code.substr(0, 2);
}

th::Form* PathActivity = nullptr;

TPathActivity* pathActivityForm() { return supervisor::viewIn<TPathActivity>(PathActivity); }

TPathActivity::TPathActivity() : Form("PathActivity") {
  // It registers SDQuery1CalcFields as the handler for that name while the view is set up.
  supervisor::setUpView(*this, PathActivity,
                        {{"SDQuery1CalcFields", th::NotifyHandler([this] { SDQuery1CalcFields(); })}});
}

TPathActivity::~TPathActivity() { supervisor::endView(*this, PathActivity); }

TEmployee& TPathActivity::punch() const { return punchScreenFor("path history"); }

void TPathActivity::FormCreate() {
  setKeyPreview(true);
  THMain->LogEventQuiet("[PTH] Configuring Database Queries");
  supervisor::useDatabase({&PunchRows, &DailyHours, &WeeklyHours}, THMain->FDatabaseName);
}

// All the state and the selector are set before show, so FormShow opens the queries on this
// subject.
void TPathActivity::OpenFromMenu(const HistoryOpening& o) {
  TEmployee& e = punch();
  ModeCaption.setCaption(o.pathMode ? "Path History" : "Worker History");
  FPathMode = o.pathMode;
  FSubject = o.number;
  // The greenhouse is kept only in path mode, because stepPath reuses it for each new path.
  FGreenhouse = o.pathMode ? o.greenhouse : 0;
  SubjectNumber.setCaption(o.caption);
  SubjectName.setCaption("");
  // The next and prior path help applies only in path mode.
  HelpNextPath.setVisible(o.pathMode);
  HelpPriorPath.setVisible(o.pathMode);
  writeSelector(o.selector);
  e.txtStatus.setTag(1);
  show();
}

void TPathActivity::writeSelector(const std::string& selector) {
  // All three queries use the same selector line, so the grid and both charts filter on the same
  // path or worker.
  for (th::db::Query* q : {&PunchRows, &DailyHours, &WeeklyHours}) q->setLine(Selector, selector);
}

void TPathActivity::openQueries() {
  for (th::db::Query* q : {&PunchRows, &DailyHours, &WeeklyHours}) q->open();
  Punches.invalidate();
  DailyChart.invalidate();
  WeeklyChart.invalidate();
  // After reopening, the subject labels are refreshed from the focused row.
  focusedRecordChanged();
}

void TPathActivity::FormShow() {
  TEmployee& e = punch();
  supervisor::showOverPunchScreen(*this, e);
  const int W = width(), H = height();
  // The grid fills the right half, and the two charts stack in the left half below a 48-unit band.
  // At 1024 by 768, the grid is 506 wide from x 514, and each chart is 358 high, the weekly one
  // starting at y 410.
  Punches.setBounds(W / 2 + 2, 4, W / 2 - 6, H - 8);
  DailyChart.setBounds(4, 48, W / 2 - 6, (H - 48) / 2 - 2);
  WeeklyChart.setBounds(4, (H - 48) / 2 + 50, W / 2 - 6, (H - 48) / 2 - 2);
  SubjectName.setBounds(SubjectName.left(), SubjectName.top(), W / 2 - 206, SubjectName.height());
  HelpPanel.setVisible(false);
  openQueries();
}

void TPathActivity::SDQuery1CalcFields() {
  th::db::Query& q = PunchRows;
  q.setCalculated("Fullname", std::to_string(q.field("EMPLOYEE").asInteger()) + "-" + q.field("LASTNAME").asString() +
                                  ", " + q.field("FIRSTNAME").asString());
  q.setCalculated("ACTIVITYNAME", std::to_string(q.field("ACTIVITY").asInteger()) + "-" + q.field("NAME").asString());
  // Rows of no variety (the service paths from 900 on, work not tracked to a worker) show none.
  const bool noVariety = q.field("PATH").asInteger() >= 900 || q.field("WORKERTRACKED").asInteger() == 0;
  q.setCalculated("VarietyName", noVariety ? std::string() : q.field("LONGNAME").asString());
}

void TPathActivity::focusedRecordChanged() {
  // With no focused row there is nothing to show.
  int row = Punches.focusedRow();
  if (row < 0) return;
  // A day's group row stands for its first punch (the focus starts on one).
  const std::vector<th::Grid::Row>& rows = Punches.rows();
  // From a group row, the search runs forward to the first data row with the same source row. If
  // none follows, the labels stay as they are.
  if (rows[static_cast<size_t>(row)].group) {
    const int first = rows[static_cast<size_t>(row)].sourceRow;
    while (row < static_cast<int>(rows.size()) &&
           !(rows[static_cast<size_t>(row)].data() && rows[static_cast<size_t>(row)].sourceRow == first))
      ++row;
    if (row == static_cast<int>(rows.size())) return;
  }
  if (!rows[static_cast<size_t>(row)].data()) return;
  // In path mode the name label shows the row's variety. In worker mode the labels show the
  // worker's number, when it is numeric, and the worker's name.
  if (pathMode()) {
    SubjectName.setCaption(Punches.value(row, "LONGNAME").text);
    return;
  }
  const th::GridValue worker = Punches.value(row, "EMPLOYEE");
  if (worker.isNumber()) SubjectNumber.setCaption(std::to_string(static_cast<int64_t>(worker.number())));
  SubjectName.setCaption(Punches.value(row, "FIRSTNAME").text + " " + Punches.value(row, "LASTNAME").text);
}

void TPathActivity::stepPath(int delta) {
  // The path is clamped to 10..850, so stepping up from 850 stays on 850 but still requeries. The
  // greenhouse stays the one the view was opened with.
  const int path = std::clamp(FSubject + delta, kFirstPath, kLastPath);
  FSubject = path;
  SubjectNumber.setCaption(std::to_string(path));
  writeSelector(pathSelector(path, FGreenhouse));
  openQueries();
}

void TPathActivity::returnToMenu() {
  TEmployee& e = punch();
  // It returns to the code the history was opened from, shortened by historyReturnCode.
  supervisor::returnToMenu(*this, e, historyReturnCode(supervisor::openedCode(e)));
}

void TPathActivity::FormKeyDown(uint16_t& key, th::ShiftState) {
  TEmployee& e = punch();
  // Focus is put on the grid before each key is handled.
  setActiveControl(&Punches);
  supervisor::restartInactivity(e);
  const uint16_t k = key;
  const supervisor::ViewKey common = supervisor::commonViewKey(k, HelpPanel, width(), height());
  key = 0;  // the grid moves only as this handler says
  if (common == supervisor::ViewKey::HelpHidden || common == supervisor::ViewKey::HelpShown) return;
  if (common == supervisor::ViewKey::Back) return returnToMenu();
  // The views take a keypad digit whatever shift is held.
  switch (keypadDigit(k, 0)) {
    // Key 7 moves toward the first row and key 1 toward the last, each by the whole row count.
    // Keys 8 and 9 move one row up, and keys 2 and 3 one row down.
    case 7: Punches.moveFocus(-static_cast<int>(Punches.rows().size())); break;
    case 1: Punches.moveFocus(static_cast<int>(Punches.rows().size())); break;
    case 8:
    case 9: Punches.moveFocus(-1); break;
    case 2:
    case 3: Punches.moveFocus(1); break;
    case 6:
      // Path steps return at once, because the openQueries call inside stepPath already refreshes
      // the subject labels.
      if (pathMode()) stepPath(1);
      return;
    case 4:
      if (pathMode()) stepPath(-1);
      return;
    default: return;
  }
  // After a grid move, the subject labels follow the newly focused row.
  focusedRecordChanged();
}
