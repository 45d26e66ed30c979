#pragma once
// TMap: the activity map of one site. The map is a list of element rows of KWX2.LUTS group 100 (a
// header row per map, element rows by the map's number), each a rectangle in map pixels standing for
// a path or a house box; the load adds each path's hours and workers of the period, its week's path
// row and the variety averages; the painter draws it into a 1024 x 560 buffer; the keys move the
// cursor over paths and bays, change day and week, and correct the path of a punch.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/db/Query.h"
#include "platform/ui/Bitmap32.h"
#include "platform/ui/Form.h"
#include "platform/ui/Grid.h"

class TEmployee;

// Element kinds.
enum MapElementKind { mkEmpty = 0, mkPath = 2, mkHouseRight = 3, mkHouseLeft = 4 };

struct TMapElement {
  int Left = 0, Top = 0, Right = 0, Bottom = 0;
  int Kind = mkEmpty;
  std::string Caption;
  int Path = 0;
  int NeighbourRule = 0;
  int Greenhouse = 0;
  int Phase = 0;
  int Selected = 0;
  int WorkerTagged = 0;
  int Variety = 0;
  double Hours = 0;
  int Workers = 0;
  int StepLeft = 0, StepRight = 0, StepUp = 0, StepDown = 0;
  int BayStepLeft = 0, BayStepRight = 0;
  int LabelMode = 0;
  double Area = 0;
  std::array<double, 7> Plants{};
  std::string VarietyName;
  th::Argb ForeColour = 0;
  th::Argb BackColour = 0;
};

// Slots of the element array: 1 to 999 hold elements (0 stays empty); from 1000 on the Hours fields
// store the greenhouse maximum (1000), the greenhouse-and-variety averages (1001 + v), the map
// maximum (1100) and the map-and-variety averages (1101 + v), for varieties 0 to 99.
namespace mapslot {
constexpr int Count = 2001;
constexpr int LastElement = 999;
constexpr int GreenhouseMax = 1000;
constexpr int GreenhouseAverage = 1001;
constexpr int MapMax = 1100;
constexpr int MapAverage = 1101;
constexpr int Varieties = 100;
}  // namespace mapslot

// One element row's RESPONSE read into an element (rectangle, kind, caption, numbers, step offsets).
// A field that is missing or no number stops the reading: what was read so far stays, and false is
// returned. A row kind other than 1, 3 or 4 leaves the element empty.
bool readMapRow(const std::string& response, TMapElement& e);
// The step offsets of a neighbour rule 0 to 4 (rule 5 reads them from the row; others set none).
void applyNeighbourRule(TMapElement& e);

// The header row of a map: "name;P21,22" (phases) or "name;G1,2" (greenhouses); a character after
// the ";" that is neither letter starts a greenhouse list.
struct MapHeader {
  std::string name;
  bool phases = false;
  std::vector<std::int64_t> list;  // parsed numbers only
  std::vector<std::string> rejected;
};
MapHeader parseMapHeader(const std::string& response);

// A stepped gradient: direction 0 top to bottom, 1 bottom to top, 2 left to right, 3 right to left.
void GradientFillRect(th::Bitmap32& canvas, const th::Rect& r, th::Argb start, th::Argb end, int direction,
                      std::uint8_t colours);

// The date part of a moment, moved by whole days.
th::SystemTime mapDay(th::SystemTime t, int days = 0);
// The day caption of the map: "2026-Dec-16 (Wed)".
inline constexpr const char* MapDayFormat = "yyyy-mmm-dd (ddd)";
// Numbers of the map's texts: thousands separators, at most 5 significant digits.
std::string mapNumber(double v, int decimals);

inline constexpr th::Argb SkyBlue = th::argb(166, 202, 240);
inline constexpr th::Argb MoneyGreen = th::argb(192, 220, 192);
inline constexpr th::Argb Orange = th::argb(255, 150, 0);

// What the menu hands the map: the map number, its header row, the measure digit and the worker
// and activity it validated (0 when none is named).
struct MapOpening {
  std::int64_t map = 0;
  MapHeader header;
  int metric = 0;
  int worker = 0;
  std::string workerName;
  int activity = 0;
  std::string activityName;
};

// A colour number as stored ($00BBGGRR) as a colour of the platform.
th::Argb colourFromNumber(std::int64_t n);

// The form while it is made: its slot among the forms in front of the punch screen (host/Host.h).
extern th::Form* Map;

class TMap : public th::Form {
 public:
  TMap();
  ~TMap() override;

  // The supervisor menu's way in, once it has read the map's item: the map number, the measure word
  // and the worker and activity the menu validated (0 when none is named).
  void OpenFromMenu(const MapOpening& opening);

  // --- form events
  void FormCreate();
  void FormShow();
  void FormKeyDown(uint16_t& key, th::ShiftState shift);
  void MapPaint(th::Bitmap32& canvas);
  void MapLoad();
  void MapUpdate();
  void SDQuery4CalcFields();
  void SDQuery5CalcFields();
  void cxGridDBTableView2FocusedRecordChanged();

  std::vector<TMapElement> MapElements = std::vector<TMapElement>(mapslot::Count);
  th::SystemTime MapDate{};
  int SelectedElement = 0;
  int FLastPlantCategory = -1;
  int FWorker = 0;         // the worker the map is opened for; 0: every worker
  int FActivity = 0;       // the activity likewise
  bool FPainting = false;  // the elements are read: the map may be drawn
  bool FWeekView = false;  // the map shows a week (PeriodCaption its name), not a day
  std::string FNewPathText;  // the new path typed into the correction panel (CorrectionNewPath shows it)
  void showNewPath(const std::string& text);
  bool FBayMoves = false;  // the cursor keys 4 and 6 step by bay (MoveMode shows "Bay"), not by path
  th::Bitmap32 FBuffer;

  // --- components
  th::Label& Title = component<th::Label>("cxLabel3");
  std::string FTitle;  // what Title shows: the access log names the map by it
  th::Label& PeriodCaption = component<th::Label>("cxLabel5");
  th::Label& MoveMode = component<th::Label>("cxLabel64");
  th::Label& ActivityCaption = component<th::Label>("cxLabel8");
  th::Label& WorkerCaption = component<th::Label>("cxLabel9");
  th::Label& EditPathHelp = component<th::Label>("cxLabel55");
  th::Label& PathCaption = component<th::Label>("cxLabel10");
  th::Label& PathVariety = component<th::Label>("cxLabel13");
  th::Label& PathArea = component<th::Label>("cxLabel66");
  th::PaintBox& PaintBox1 = component<th::PaintBox>("PaintBox1");
  th::Panel& HelpPanel = component<th::Panel>("HelpPanel");
  th::Panel& CorrectionPanel = component<th::Panel>("Panel1");
  th::Label& CorrectionWorker = component<th::Label>("cxLabel30");
  th::Label& CorrectionOldPath = component<th::Label>("cxLabel27");
  th::Label& CorrectionNewPath = component<th::Label>("cxLabel29");
  th::Grid& Punches = component<th::Grid>("cxGrid2");
  std::array<th::Label*, 7> CategoryNames{};
  std::array<th::Label*, 7> CategoryValues{};

  th::db::Query& MapRows = component<th::db::Query>("SDQuery11");
  th::db::Query& PathHours = component<th::db::Query>("SDQuery1");
  th::db::Query& PathRows = component<th::db::Query>("SDQuery4");
  th::db::Query& VarietyAverages = component<th::db::Query>("SDQuery7");
  th::db::Query& Weeks = component<th::db::Query>("SDQuery9");
  th::db::Query& PlantCategories = component<th::db::Query>("SDQuery3");
  th::db::Query& PathPunches = component<th::db::Query>("SDQuery5");
  th::db::Query& CorrectPath = component<th::db::Query>("SDQuery10");
  th::db::Query& MapHeaderRow = component<th::db::Query>("SDQuery12");

  // Lines the code writes.
  static constexpr int MapRows_Map = 4;
  static constexpr int MapHeaderRow_Map = 3;
  static constexpr int PathHours_Worker = 3, PathHours_Activity = 7, PathHours_From = 9, PathHours_To = 11,
                       PathHours_Selection = 13, PathHours_List = 14;
  static constexpr int PathRows_FiscalYear = 3, PathRows_Week = 5, PathRows_Selection = 6, PathRows_List = 7;
  static constexpr int VarietyAverages_Worker = 6, VarietyAverages_Activity = 10, VarietyAverages_From = 12,
                       VarietyAverages_To = 14, VarietyAverages_Selection = 16, VarietyAverages_List = 17,
                       VarietyAverages_Week = 22, VarietyAverages_FiscalYear = 24;
  static constexpr int PathPunches_Path = 4, PathPunches_Activity = 6, PathPunches_From = 8, PathPunches_To = 10,
                       PathPunches_Phase = 12;
  static constexpr int CorrectPath_NewPath = 2, CorrectPath_Modifier = 4, CorrectPath_OldPath = 6,
                       CorrectPath_Activity = 8, CorrectPath_Worker = 10, CorrectPath_Day = 12,
                       CorrectPath_Greenhouse = 14;
  // The punch itself and its phase: lines added after the template's own.
  static constexpr int CorrectPath_Starting = 16, CorrectPath_Phase = 18;

  // Number of path elements among 0 to 999.
  int pathCount() const;
  bool weekView() const;

 private:
  TEmployee& punch() const;
  std::string activityFilter() const;
  bool haveWeek() const;
  void writeDays(const std::string& from, const std::string& to);
  void ensurePathRows();
  // The steps of MapLoad.
  void startAtToday();
  void readElements();
  void readHouseBox(TMapElement& e);
  void readPath(TMapElement& e);
  void readVarietyAverages();
  // Paints the map into FBuffer (with the labels of the cursor path) and shows it.
  void repaintMap();
  bool isPath(int index) const;
  void moveCursor(int target);
  void step(int offset);
  void cursorToNth(int n);  // the n-th path element in index order, 1-based
  void reloadPeriod();
  void toggleView();
  void nextPeriod();
  void priorPeriod();
  void openWeeks();
  void dayCaption();
  void weekCaption();
  void noWeekRows();
  void openCorrection();
  void correctionKey(uint16_t key, th::ShiftState shift);
  void applyCorrection(int newPath);
  // The punch the correction panel names, as it was when the panel opened: the grid may be read
  // again while the panel shows (the help panel hidden reloads the period), and its focus move.
  struct CorrectedPunch {
    th::GridValue started;
    std::int64_t oldPath = 0, activity = 0, worker = 0;
    int greenhouse = 0, phase = 0;
  };
  std::optional<CorrectedPunch> FCorrecting;
  void returnToMenu();
  void showPathInfo(const TMapElement& e);
  void paintElement(th::Bitmap32& b, const TMapElement& e);
  void paintHouseBox(th::Bitmap32& b, const TMapElement& e);
  void paintPath(th::Bitmap32& b, const TMapElement& e);
  // The average hours of a variety in the greenhouse or map slots; 0 outside the varieties.
  double varietyAverage(int base, int variety) const;
  std::optional<int> focusedPunch() const;  // the source row of the grid's focused punch
};

extern TMap* mapForm();
