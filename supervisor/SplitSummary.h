#pragma once
// TSuperMenu: the phase summary. Five day columns, oldest on the left, each a grid of the hours (and
// with the cost right the labour cost) booked per activity and grouped by activity category, every
// punch weighted by the fraction one coding split gives it. The menu item of a "2xx" code names the
// kind of rule and the split column (";P12": phase rules, CODING13).
#include <array>
#include <optional>
#include <string>

#include "platform/db/Query.h"
#include "platform/sys/Clock.h"
#include "platform/ui/Form.h"
#include "platform/ui/Grid.h"

class TEmployee;

// One kind of coding rule a summary can split by.
struct SplitKind {
  char letter;
  int nameGroup;           // KWX2.LUTS group of the splits' names
  const char* errorTag;    // of the name row's query
  const char* titlePrefix;
  const char* processing;  // the command box's text
  const char* ruleJoin;    // how a punch finds its rule row
};
// The kind of a letter; nullptr for a letter no rule kind has.
const SplitKind* splitKind(char letter);

struct SplitChoice {
  const SplitKind* kind = nullptr;
  int value = 0;  // 0 to 199: the column CODING<value + 1>
  std::string column() const { return "CODING" + std::to_string(value + 1); }
};
// The split a summary item's RESPONSE asks for ("caption;P12"); nullopt when the letter is no rule
// kind or the number is not one of 0 to 199.
std::optional<SplitChoice> parseSplit(const std::string& response);

// The form while it is made: its slot among the forms in front of the punch screen (host/Host.h).
extern th::Form* SuperMenu;

class TSuperMenu : public th::Form {
 public:
  TSuperMenu();
  ~TSuperMenu() override;

  // The menu's preparation once its command box is drawn: the split's name read into the title, the
  // rule join and split column written into the summary query.
  void PrepareSplit(const SplitChoice& split);
  // The rest of the opening after the menu's access row and tone: the cost columns by the
  // supervisor's right, then the view.
  void OpenFromMenu();

  void FormCreate();
  void FormShow();
  void FormKeyDown(uint16_t& key, th::ShiftState shift);

  th::SystemTime newestDay() const { return FSummaryNewestDay; }
  th::Grid& dayGrid(int k) const { return *DayGrids.at(static_cast<size_t>(k)); }  // 0 = oldest
  th::Label& dayLabel(int k) const { return *DayLabels.at(static_cast<size_t>(k)); }

  th::Label& Title = component<th::Label>("cxLabel6");
  std::string FTitle;  // what Title shows: the access log names the view by it
  std::array<th::Label*, 5> DayLabels{&component<th::Label>("cxLabel1"), &component<th::Label>("cxLabel2"),
                                      &component<th::Label>("cxLabel3"), &component<th::Label>("cxLabel4"),
                                      &component<th::Label>("cxLabel5")};
  std::array<th::Grid*, 5> DayGrids{&component<th::Grid>("cxGrid1"), &component<th::Grid>("cxGrid2"),
                                    &component<th::Grid>("cxGrid3"), &component<th::Grid>("cxGrid4"),
                                    &component<th::Grid>("cxGrid5")};
  th::Panel& HelpPanel = component<th::Panel>("HelpPanel");
  th::db::Query& SplitHours = component<th::db::Query>("SDQuery1");
  th::db::Query& SplitName = component<th::db::Query>("SDQuery29");

  static constexpr int SplitHours_Column = 2, SplitHours_CostColumn = 18, SplitHours_RuleJoin = 22,
                       SplitHours_DaysBack = 24, SplitHours_NonZero = 26;
  static constexpr int SplitName_Group = 3, SplitName_Value = 5;

 private:
  TEmployee& punch() const;
  void writeDayCaptions(th::Argb sundayColor);
  void reopenDays();
  void stepDay(int delta);
  void returnToMenu();

  th::SystemTime FSummaryNewestDay{};
};

extern TSuperMenu* superMenuForm();
