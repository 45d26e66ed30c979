// TSuperMenu: the split parsing, the preparation the menu asks for, the five day grids and their keys.
#include "supervisor/SplitSummary.h"

#include <cctype>

#include "host/Host.h"
#include "platform/db/Sql.h"
#include "platform/sys/Text.h"
#include "platform/ui/Application.h"
#include "platform/ui/Keys.h"
#include "punch/Employee.h"
#include "supervisor/Attendance.h"
#include "supervisor/MenuModel.h"
#include "supervisor/ViewSupport.h"

namespace {

// Each kind holds its parameter letter, the group its names are read from, the error tag for that
// read, the title prefix, a processing text, and the join from WORKDATA to CODING_RULES for its
// rule type.
constexpr SplitKind kKinds[] = {
    {'P', 79, "ERR-PPS", "Activities by Phase-Split: ", "Processing Phase Splits",
     "KWX2.WORKDATA.PHASE_RULE=KWX2.CODING_RULES.RULENUMBER AND KWX2.CODING_RULES.RULETYPE=0"},
    {'V', 81, "ERR-PVS", "Activities by Variety-Split: ", "Processing Variety Splits",
     "KWX2.WORKDATA.VARIETY_RULE=KWX2.CODING_RULES.RULENUMBER AND KWX2.CODING_RULES.RULETYPE=2"},
    {'D', 104, "ERR-PDS", "Activities by Dept-Split: ", "Processing Dept Splits",
     "KWX2.WORKDATA.DEPT_RULE=KWX2.CODING_RULES.RULENUMBER AND KWX2.CODING_RULES.RULETYPE=3"},
    {'S', 105, "ERR-PSS", "Activities by SKU-Split: ", "Processing SKU Splits",
     "KWX2.WORKDATA.SKU_RULE=KWX2.CODING_RULES.RULENUMBER AND KWX2.CODING_RULES.RULETYPE=4"},
};

th::SystemTime addDays(th::SystemTime t, int days) {
  // Days are added on the local calendar and then converted back.
  th::LocalTime lt = th::toLocal(t);
  lt.day += days;
  return th::fromLocal(lt);
}

// The text is yyyy-mm-dd, so comparing two such strings orders the dates.
std::string dayText(th::SystemTime t) { return th::formatTime("yyyy-mm-dd", t); }

}  // namespace

// It returns nullptr for a letter that no kind has.
const SplitKind* splitKind(char letter) {
  for (const SplitKind& k : kKinds)
    if (k.letter == letter) return &k;
  return nullptr;
}

// The parameter's first character picks the kind, and the rest, trimmed, is its number: a
// parameter "V 12" gives variety split 12. An empty parameter, an unknown letter, non-digits, more
// than three digits or a value above 199 all give nullopt.
std::optional<SplitChoice> parseSplit(const std::string& response) {
  const std::optional<std::string> parameter = supervisor::splitResponse(response).parameter;
  if (!parameter || parameter->empty()) return std::nullopt;
  const SplitKind* kind = splitKind((*parameter)[0]);
  const std::string number = th::text::trim(parameter->substr(1));
  if (!kind || !th::sql::isDigits(number) || number.size() > 3) return std::nullopt;
  const int v = std::stoi(number);
  if (v > 199) return std::nullopt;
  return SplitChoice{kind, v};
}

th::Form* SuperMenu = nullptr;

TSuperMenu* superMenuForm() { return supervisor::viewIn<TSuperMenu>(SuperMenu); }

TSuperMenu::TSuperMenu() : Form("SuperMenu") { supervisor::setUpView(*this, SuperMenu); }

TSuperMenu::~TSuperMenu() { supervisor::endView(*this, SuperMenu); }

TEmployee& TSuperMenu::punch() const { return punchScreenFor("phase summary"); }

void TSuperMenu::FormCreate() {
  setKeyPreview(true);
  SplitHours.close();
  SplitHours.setDatabaseName(THMain->FQueryDatabaseName);
  SplitName.setDatabaseName(THMain->FQueryDatabaseName);
}

void TSuperMenu::PrepareSplit(const SplitChoice& split) {
  const SplitKind& k = *split.kind;
  // The split's name is looked up by its kind's group and its value. With no row found, the title
  // keeps only its prefix.
  SplitName.setLine(SplitName_Group, std::to_string(k.nameGroup));
  SplitName.setLine(SplitName_Value, std::to_string(split.value));
  THMain->RunQuery(k.errorTag, SplitName, RunType::OpenFirst);
  std::string name;
  if (!SplitName.eof()) {
    const std::string response = SplitName.field("RESPONSE").asString();
    // The name is the parameter part of the response, or the whole response when it has no
    // parameter.
    name = supervisor::splitResponse(response).parameter.value_or(response);
  }
  FTitle = k.titlePrefix + name;
  Title.setCaption(FTitle);
  Title.invalidate();
  // The kind's rule join and the split's column fill four lines of SplitHours. The query is
  // reopened later, in reopenDays.
  SplitHours.setLine(SplitHours_RuleJoin, std::string(20, ' ') + k.ruleJoin);
  SplitHours.setLine(SplitHours_Column, split.column());
  SplitHours.setLine(SplitHours_NonZero, split.column());
  SplitHours.setLine(SplitHours_CostColumn, split.column());
}

void TSuperMenu::OpenFromMenu() {
  TEmployee& e = punch();
  const bool cost = e.FMaySeeCosts != 0;
  // The last column of each day grid is shown only to a worker who may see costs.
  for (th::Grid* g : DayGrids) g->columns().back().visible = cost;
  for (th::Grid* g : DayGrids) g->invalidate();
  e.txtStatus.setTag(1);
  show();
}

void TSuperMenu::FormShow() {
  TEmployee& e = punch();
  supervisor::showOverPunchScreen(*this, e);
  const int W = width(), H = height();
  // Five equal columns with 8-unit gaps: at width 1024 each is 195 wide, starting at x 8, 211,
  // 414, 617 and 820.
  const int w = (W - 8) / 5 - 8;
  for (int k = 0; k < 5; ++k) {
    const int left = 8 + k * (w + 8);
    DayLabels[static_cast<size_t>(k)]->setBounds(left, 28, w, 17);
    DayGrids[static_cast<size_t>(k)]->setBounds(left, 45, w, H - 49);
  }
  Title.setBounds(0, 0, W, 25);
  HelpPanel.setVisible(false);
  // The newest column starts at the server's current day.
  FSummaryNewestDay = THMain->serverNow();
  writeDayCaptions(th::clGreen);
  reopenDays();
}

void TSuperMenu::writeDayCaptions(th::Argb sundayColor) {
  for (int k = 0; k < 5; ++k) {
    // Column 4 is the newest day and column 0 is four days earlier. Sundays take the given colour,
    // and other days are maroon.
    const th::SystemTime day = addDays(FSummaryNewestDay, k - 4);
    th::Label& l = *DayLabels[static_cast<size_t>(k)];
    l.setCaption(th::formatTime(AttendanceDateFormat, day));
    l.setColor(th::toLocal(day).dayOfWeek == 0 ? sundayColor : th::clMaroon);
  }
}

void TSuperMenu::reopenDays() {
  // The query is read once, and each grid keeps only the rows whose STARTDATE falls on its day. A
  // row whose STARTDATE is not a time shows in no grid.
  SplitHours.close();
  SplitHours.open();
  for (int k = 0; k < 5; ++k) {
    const std::string day = dayText(addDays(FSummaryNewestDay, k - 4));
    DayGrids[static_cast<size_t>(k)]->setFilter([day](const th::RowSource& src, int row) {
      const th::GridValue v = src.sourceValue(row, src.sourceColumn("STARTDATE"));
      return v.kind == th::GridValue::Kind::Time && dayText(v.time) == day;
    });
  }
  th::app().processMessages();
}

void TSuperMenu::stepDay(int delta) {
  const th::SystemTime today = THMain->serverNow();
  const th::SystemTime next = addDays(FSummaryNewestDay, delta);
  // A step is taken only if it does not go past today. The captions are repainted either way,
  // green after a forward key and red after a back key.
  if (dayText(next) <= dayText(today)) FSummaryNewestDay = next;
  writeDayCaptions(delta > 0 ? th::clGreen : th::clRed);
  // Days from the newest shown back to today, plus the four columns left of it.
  int back = 0;
  // For example, with the newest day two days before today, back is 2 and the query reaches 6 days
  // back, which covers the other four columns.
  for (th::SystemTime d = FSummaryNewestDay; dayText(d) < dayText(today); d = addDays(d, 1)) ++back;
  SplitHours.setLine(SplitHours_DaysBack, std::to_string(back + 4));
  reopenDays();
}

void TSuperMenu::returnToMenu() {
  TEmployee& e = punch();
  const std::string code = supervisor::openedCode(e);
  // It returns to the opening code minus its last character.
  supervisor::returnToMenu(*this, e, code.empty() ? code : code.substr(0, code.size() - 1));
}

void TSuperMenu::FormKeyDown(uint16_t& key, th::ShiftState) {
  TEmployee& e = punch();
  supervisor::restartInactivity(e);
  switch (supervisor::commonViewKey(key, HelpPanel, width(), height())) {
    case supervisor::ViewKey::HelpHidden:
    case supervisor::ViewKey::HelpShown: return;
    case supervisor::ViewKey::Back: return returnToMenu();
    case supervisor::ViewKey::Other: break;
  }
  // The views take a keypad digit whatever shift is held.
  switch (keypadDigit(key, 0)) {
    // Keys 6 and 4 step the days. Keys 3 and 9 move every day grid down or up together by its
    // visible row count.
    case 6: return stepDay(1);
    case 4: return stepDay(-1);
    case 3:
      for (th::Grid* g : DayGrids) g->moveFocus(g->visibleRowCount());
      return;
    case 9:
      for (th::Grid* g : DayGrids) g->moveFocus(-g->visibleRowCount());
      return;
    default: return;
  }
}
