// TEmpDetail: filling, the pair loader, the pair keys and the punch list.
#include "supervisor/EmpDetail.h"

#include "host/Host.h"
#include "platform/db/Sql.h"
#include "platform/sys/Text.h"
#include "platform/ui/Application.h"
#include "platform/ui/Keys.h"
#include "punch/Employee.h"
#include "supervisor/ViewSupport.h"

namespace {

// Both name arrays are indexed in step with kVarieties: slot i of each binds to the variety
// kVarieties[i], so reordering one array without the others pairs a variety with the wrong
// queries. The constructor loop reads all eight slots of each.
constexpr const char* kSiteQueries[] = {"SDQuery1", "SDQuery2", "SDQuery3", "SDQuery5",
                                        "SDQuery6", "SDQuery7", "SDQuery8", "SDQuery9"};
constexpr const char* kWorkerQueries[] = {"SDQuery4",  "SDQuery10", "SDQuery11", "SDQuery12",
                                          "SDQuery13", "SDQuery14", "SDQuery15", "SDQuery16"};

}  // namespace

th::Form* EmpDetail = nullptr;

TEmpDetail* empDetailForm() { return supervisor::viewIn<TEmpDetail>(EmpDetail); }

TEmpDetail::TEmpDetail() : Form("EmpDetail") {
  for (size_t i = 0; i < kVarieties.size(); ++i) {
    SiteByVariety[i] = &component<th::db::Query>(kSiteQueries[i]);
    WorkerByVariety[i] = &component<th::db::Query>(kWorkerQueries[i]);
  }
  supervisor::setUpView(*this, EmpDetail,
                        {{"Timer1Timer", th::NotifyHandler([this] { Timer1Timer(); })},
                         {"SDQuery22CalcFields", th::NotifyHandler([this] { SDQuery22CalcFields(); })}});
}

TEmpDetail::~TEmpDetail() { supervisor::endView(*this, EmpDetail); }

TEmployee& TEmpDetail::punch() const { return punchScreenFor("worker detail"); }

// Pair 9 gives the all-varieties label; any other pair counts from 1 into kVarieties, so pair 4
// reads kVarieties[3] = 5 and names "VarietyLabel5". Pair 0 or above 9 makes at() throw
// std::out_of_range.
th::Label& TEmpDetail::legendLabel(int pair) const {
  if (pair == kAllVarieties) return AllVarieties;
  return component<th::Label>("VarietyLabel" + std::to_string(kVarieties.at(static_cast<size_t>(pair - 1))));
}

void TEmpDetail::FormCreate() {
  setKeyPreview(true);
  // Every query is closed and pointed at the host's query database before any of them opens.
  for (const auto& c : components())
    if (auto* q = dynamic_cast<th::db::Query*>(c.get())) {
      q->close();
      q->setDatabaseName(THMain->FQueryDatabaseName);
    }
  FSelectedPair = kAllVarieties;
  // A day group's caption sums the WHOURS cells of its rows and skips cells that are not numbers.
  // For example, 7.5 and 8.25 give "Hours Worked:   15.75".
  Punches.groupText = [this](const std::string& day, const std::vector<int>& rows) {
    double hours = 0;
    const int col = PunchRows.sourceColumn("WHOURS");
    for (int r : rows)
      if (const th::GridValue v = PunchRows.sourceValue(r, col); v.isNumber()) hours += v.number();
    return day + "     Hours Worked:   " + th::formatNumber(hours, "###,##0.00");
  };
}

void TEmpDetail::OpenFor(int worker, int activity, std::optional<std::string> returnCode) {
  TEmployee& e = punch();
  FReturnCode = std::move(returnCode);
  e.PlayGoodTone();
  // Only numbers reach the statements.
  const std::string w = th::sql::integer(worker), a = th::sql::integer(activity);
  // The site queries take only the activity selector, so they cover every worker at the activity.
  // The worker queries take both selectors, and the row queries take the bare numbers.
  const std::string activitySelector = "(ACTIVITY=" + a + ")", workerSelector = "(EMPLOYEE=" + w + ")";
  for (size_t i = 0; i < kVarieties.size(); ++i) {
    SiteByVariety[i]->setLine(Chart_Activity, activitySelector);
    WorkerByVariety[i]->setLine(Chart_Activity, activitySelector);
    WorkerByVariety[i]->setLine(Chart_Worker, workerSelector);
  }
  AllSite.setLine(Chart_Activity, activitySelector);
  AllWorker.setLine(Chart_Activity, activitySelector);
  AllWorker.setLine(Chart_Worker, workerSelector);
  WorkerRow.setLine(WorkerRow_Worker, w);
  PunchRows.setLine(PunchRows_Worker, w);
  ActivityRow.setLine(ActivityRow_Activity, a);
  PunchRows.setLine(PunchRows_Activity, a);
  // The legend names the site's varieties; a label whose variety has no row keeps its design text.
  VarietyNames.close();
  VarietyNames.open();
  // Variety rows whose number is not in kVarieties change no label.
  for (VarietyNames.first(); !VarietyNames.eof(); VarietyNames.next()) {
    const auto v = VarietyNames.field("VARIETY").asInteger();
    for (size_t i = 0; i < kVarieties.size(); ++i)
      if (kVarieties[i] == v) legendLabel(static_cast<int>(i) + 1).setCaption(th::text::trim(VarietyNames.field("LONGNAME").asString()));
  }
  // All eight variety labels start black. Timer1Timer turns each one white as its pair opens.
  for (int p = 1; p <= 8; ++p) legendLabel(p).setFontColor(th::clBlack);
  show();
}

void TEmpDetail::FormShow() {
  TEmployee& e = punch();
  supervisor::showOverPunchScreen(*this, e);
  // Every key reaches the punch list as well (its arrows, page and home/end keys move it).
  setActiveControl(&Punches);
  // Only the all-varieties pair and the row queries open here. When WorkerRow or ActivityRow has
  // no row, the captions fall back to blank text.
  for (th::db::Query* q : {&AllSite, &AllWorker, &Weeks, &WorkerRow, &ActivityRow, &PunchRows}) q->open();
  WorkerNumber.setCaption(WorkerRow.eof() ? "" : std::to_string(WorkerRow.field("EMPLOYEE").asInteger()));
  WorkerName.setCaption(WorkerRow.eof() ? " "
                                      : WorkerRow.field("FIRSTNAME").asString() + " " + WorkerRow.field("LASTNAME").asString());
  ActivityCaption.setCaption(ActivityRow.eof() ? " / "
                                        : std::to_string(ActivityRow.field("ACTIVITY").asInteger()) + " / " +
                                              ActivityRow.field("NAME").asString());
  Chart.setActive(0, true);
  Chart.invalidate();
  Punches.invalidate();
  // Resetting the progress makes each showing load the variety pairs again from the first one.
  FLoadedPairs = 0;
  PairLoader.setEnabled(true);
}

void TEmpDetail::Timer1Timer() {
  // One pair a tick, so keys and paints come between them; a hidden view loads nothing more.
  if (!visible() || FLoadedPairs >= static_cast<int>(kVarieties.size())) {
    PairLoader.setEnabled(false);
    return;
  }
  // Before the increment, FLoadedPairs is the 0-based slot; after it, the same value is the
  // 1-based pair number. So the first tick opens slot 0 (variety 1) and lights legend pair 1.
  const size_t i = static_cast<size_t>(FLoadedPairs);
  SiteByVariety[i]->open();
  WorkerByVariety[i]->open();
  ++FLoadedPairs;
  legendLabel(FLoadedPairs).setFontColor(th::clWhite);
  Chart.invalidate();
  if (FLoadedPairs >= static_cast<int>(kVarieties.size())) PairLoader.setEnabled(false);
}

void TEmpDetail::SDQuery22CalcFields() {
  PunchRows.setCalculated("FullName", PunchRows.field("LASTNAME").asString() + ", " + PunchRows.field("FIRSTNAME").asString());
}

// The old pair is switched off before the new one is switched on, so reselecting the current pair
// leaves it active. Pair 3 uses series 5 and 6; pair 9 uses series 17 and 18.
void TEmpDetail::selectPair(int pair) {
  const int was = FSelectedPair;
  th::Label& old = legendLabel(was);
  old.setBounds(old.left(), old.top(), 72, old.height());
  old.setFontStyle(0);
  th::Label& now = legendLabel(pair);
  now.setBounds(now.left(), now.top(), 80, now.height());
  now.setFontStyle(th::fsBold);
  Chart.setActive(barIndex(was), false);
  Chart.setActive(lineIndex(was), false);
  Chart.setActive(barIndex(pair), true);
  Chart.setActive(lineIndex(pair), true);
  FSelectedPair = pair;
  Chart.invalidate();
}

void TEmpDetail::returnToMenu() {
  TEmployee& e = punch();
  // The showing is over: no pair loads while the menu repaints behind it.
  PairLoader.setEnabled(false);
  const std::string code = supervisor::openedCode(e);
  // Without a stored code, the menu gets the opened code less its last four characters. "51231234"
  // gives "5123", and a code of four characters or fewer gives "".
  supervisor::returnToMenu(*this, e,
                           FReturnCode ? *FReturnCode : code.size() <= 4 ? std::string() : code.substr(0, code.size() - 4));
}

// The handler takes no key for itself: each goes on to the punch list.
void TEmpDetail::FormKeyDown(uint16_t& key, th::ShiftState shift) {
  supervisor::restartInactivity(punch());
  switch (key) {
    // The multiply and divide keys move the punch list's focus three records down or up.
    case th::vk::Multiply: Punches.moveFocusRecords(3); return;
    case th::vk::Divide: Punches.moveFocusRecords(-3); return;
    // Add wraps from 9 back to 1 (9 % 9 + 1), and Subtract wraps from 1 to 9.
    case th::vk::Add: return selectPair(FSelectedPair % kAllVarieties + 1);
    case th::vk::Subtract: return selectPair(FSelectedPair == 1 ? kAllVarieties : FSelectedPair - 1);
    case th::vk::Back:
    case th::vk::Decimal:
    case th::vk::Escape:
    case th::vk::Delete:
      // The whole shift set is compared: only Alt on its own keeps the view, while no shift or Alt
      // with Shift returns to the menu.
      if (shift != th::ssAlt) returnToMenu();
      return;
    default: return;
  }
}
