#pragma once
// TEmpDetail: one worker's work at one activity. The punches of 210 days grouped by day, and a chart
// of 30 weeks in which the worker's average weekly hours per path (bars) stand against the site's
// (a line), for one variety or for all. The all-varieties pair opens with the view; the eight
// variety pairs load one per tick of a short timer, their legend labels lighting up as they come.
#include <array>
#include <optional>
#include <string>

#include "platform/db/Query.h"
#include "platform/ui/Chart.h"
#include "platform/ui/Form.h"
#include "platform/ui/Grid.h"
#include "platform/ui/Timer.h"

class TEmployee;

// The form while it is made: its slot among the forms in front of the punch screen (host/Host.h).
extern th::Form* EmpDetail;

class TEmpDetail : public th::Form {
 public:
  // The chart's pairs: 1 to 8 the varieties below in this order, 9 all varieties.
  static constexpr int kAllVarieties = 9;
  static constexpr std::array<int, 8> kVarieties{1, 2, 3, 5, 6, 7, 8, 9};

  TEmpDetail();
  ~TEmpDetail() override;

  // Fills the view for a worker and an activity and shows it. The return keys give the menu
  // `returnCode`, or without one the menu code less its last four characters.
  void OpenFor(int worker, int activity, std::optional<std::string> returnCode = std::nullopt);

  void FormCreate();
  void FormShow();
  void Timer1Timer();
  void FormKeyDown(uint16_t& key, th::ShiftState shift);
  void SDQuery22CalcFields();

  int selectedPair() const { return FSelectedPair; }
  // The pairs whose queries are open so far (the loader's progress).
  int loadedPairs() const { return FLoadedPairs; }
  th::Label& legendLabel(int pair) const;  // 1 to 9
  // The chart's bar and line series of a pair.
  static int barIndex(int pair) { return pair == kAllVarieties ? 17 : 2 * pair - 1; }
  static int lineIndex(int pair) { return barIndex(pair) + 1; }

  th::Label& WorkerNumber = component<th::Label>("cxLabel3");
  th::Label& WorkerName = component<th::Label>("cxLabel4");
  th::Label& ActivityCaption = component<th::Label>("cxLabel7");
  th::Grid& Punches = component<th::Grid>("cxGrid2");
  th::Chart& Chart = component<th::Chart>("DBChart1");
  th::Label& AllVarieties = component<th::Label>("AllVarieties");
  th::Timer& PairLoader = component<th::Timer>("Timer1");  // loads the variety pairs one per tick
  th::db::Query& AllSite = component<th::db::Query>("SDQuery17");
  th::db::Query& AllWorker = component<th::db::Query>("SDQuery18");
  th::db::Query& Weeks = component<th::db::Query>("SDQuery19");
  th::db::Query& WorkerRow = component<th::db::Query>("SDQuery20");
  th::db::Query& ActivityRow = component<th::db::Query>("SDQuery21");
  th::db::Query& PunchRows = component<th::db::Query>("SDQuery22");
  th::db::Query& VarietyNames = component<th::db::Query>("SDQuery23");
  // Site and worker queries of the variety pairs, in legend order.
  std::array<th::db::Query*, 8> SiteByVariety{}, WorkerByVariety{};

  static constexpr int Chart_Activity = 9, Chart_Worker = 11;
  static constexpr int WorkerRow_Worker = 3, ActivityRow_Activity = 3;
  static constexpr int PunchRows_Worker = 7, PunchRows_Activity = 9;

 private:
  TEmployee& punch() const;
  void selectPair(int pair);
  void returnToMenu();

  int FLoadedPairs = 0;
  int FSelectedPair = kAllVarieties;  // the pair the chart shows, 1 to 9
  std::optional<std::string> FReturnCode;
};

extern TEmpDetail* empDetailForm();
