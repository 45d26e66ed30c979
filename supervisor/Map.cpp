// TMap: the map's rows and their reading, the load of a period, and the punch grid of the cursor path.
#include "supervisor/Map.h"

#include <algorithm>
#include <cmath>

#include "host/Host.h"
#include "platform/db/Sql.h"
#include "platform/sys/Text.h"
#include "punch/Employee.h"
#include "supervisor/Menu.h"
#include "supervisor/MenuModel.h"
#include "supervisor/ViewSupport.h"

namespace {

// A field's last n characters read as a number ("GH01" gives 1).
bool tailNumber(const std::string& field, size_t n, int& out) {
  // A field no longer than n is read whole. The tail must pass isDigits before it is converted, so
  // a tail that still holds a letter fails: with n = 2, "G1" fails where "GH01" passes.
  const std::string t = field.size() > n ? field.substr(field.size() - n) : field;
  return th::sql::isDigits(t) && th::text::toWholeNumber(t, out);
}

bool wholeNumber(const std::string& field, int& out) { return th::text::toWholeNumber(field, out); }

// No map reaches this far; within it the edges and the panels beside a box are sums that cannot overflow.
constexpr int kMapReach = 1000000;

// On failure out keeps its old value. The bound makes x + w - 1 at most 1,999,999, so the right
// and bottom edges in readMapRow stay within int.
bool mapCoordinate(const std::string& field, int& out) {
  int v = 0;
  if (!wholeNumber(field, v) || v < -kMapReach || v > kMapReach) return false;
  out = v;
  return true;
}

}  // namespace

th::Form* Map = nullptr;

// The menu refuses the map command when this returns null.
TMap* mapForm() { return supervisor::viewIn<TMap>(Map); }

th::SystemTime mapDay(th::SystemTime t, int days) {
  th::LocalTime lt = th::toLocal(t);
  // Clearing the clock fields first makes the result local midnight. The day is moved on the local
  // calendar, not by adding hours, so a move across a clock change still lands at midnight.
  lt.hour = lt.minute = lt.second = lt.msec = 0;
  lt.day += days;
  return th::fromLocal(lt);  // normalises the day of the month
}

std::string mapNumber(double v, int decimals) {
  // Zero, infinities and NaN skip the rounding, since log10 has no finite value for them.
  if (v != 0 && std::isfinite(v)) {
    // Five significant digits, where they are fewer than the decimals ask for: 1234.56 is 1234.6.
    const int digits = static_cast<int>(std::floor(std::log10(std::fabs(v)))) + 1;
    // digits counts the places before the point. With 123456 and 0 decimals, digits is 6 and shift
    // is -1, so the value becomes round(12345.6) * 10 = 123460. For 0.012345 with 4 decimals,
    // digits is -1, and -1 + 4 is not above 5, so nothing is rounded.
    if (digits + decimals > 5) {
      const int shift = 5 - digits;
      v = shift >= 0 ? std::round(v * std::pow(10.0, shift)) / std::pow(10.0, shift)
                     : std::round(v / std::pow(10.0, -shift)) * std::pow(10.0, -shift);
    }
  }
  // With 2 decimals the pattern is "###,##0.00"; zero or negative decimals give no fraction.
  return th::formatNumber(v, decimals > 0 ? "###,##0." + std::string(static_cast<size_t>(decimals), '0') : "###,##0");
}

void applyNeighbourRule(TMapElement& e) {
  struct Steps {
    int left, right, up, down;
  };
  // The rules, in order 0 to 4: rule 0 steps one slot left or right and has no vertical step.
  // Rules 1 to 4 step two slots sideways, and each has a single vertical step of +1 or -1, on up
  // or on down.
  static constexpr Steps rules[] = {{-1, 1, 0, 0}, {-2, 2, 1, 0}, {-2, 2, 0, -1}, {-2, 2, -1, 0}, {-2, 2, 0, 1}};
  // Rule 5 and any other value leave the six step fields untouched, so readMapRow can fill them
  // from the row.
  if (e.NeighbourRule < 0 || e.NeighbourRule > 4) return;
  const Steps& s = rules[e.NeighbourRule];
  e.StepLeft = s.left;
  e.StepRight = s.right;
  e.StepUp = s.up;
  e.StepDown = s.down;
  // Every rule from 0 to 4 moves ten slots for a bay step.
  e.BayStepLeft = -10;
  e.BayStepRight = 10;
}

bool readMapRow(const std::string& response, TMapElement& e) {
  const std::vector<std::string> f = th::text::splitCommaText(th::text::trim(response));
  // An empty row is accepted and leaves the element as given; readElements passes an element
  // already cleared to empty.
  if (f.empty()) return true;
  int kind = 0;
  if (!wholeNumber(f[0], kind)) return false;
  if (kind != 1 && kind != 3 && kind != 4) return true;
  // Reading past the last field yields null, so a short row fails instead of indexing out of
  // range.
  auto field = [&](size_t i) -> const std::string* { return i < f.size() ? &f[i] : nullptr; };
  auto number = [&](size_t i, int& out) {
    const std::string* s = field(i);
    return s && wholeNumber(*s, out);
  };
  auto coordinate = [&](size_t i, int& out) {
    const std::string* s = field(i);
    return s && mapCoordinate(*s, out);
  };
  int x = 0, y = 0, w = 0, h = 0;
  if (!coordinate(1, x)) return false;
  e.Left = x;
  if (!coordinate(2, y)) return false;
  e.Top = y;
  if (!coordinate(3, w)) return false;
  // Edges are inclusive: x 5 with width 10 gives Right 14.
  e.Right = x + w - 1;
  if (!coordinate(4, h)) return false;
  e.Bottom = y + h - 1;
  auto tail = [&](size_t i, size_t n, int& out) {
    const std::string* s = field(i);
    return s && tailNumber(*s, n, out);
  };
  if (kind == 3 || kind == 4) {
    // Kinds 3 and 4 are stored as they stand; they equal mkHouseRight and mkHouseLeft.
    e.Kind = kind;
    // House rows carry no neighbour rule, so their numbers start one field earlier than a path's,
    // at field 5.
    if (!tail(5, 2, e.Greenhouse) || !tail(6, 2, e.Phase) || !tail(7, 3, e.Path)) return false;
    if (!field(8)) return false;
    e.Caption = *field(8);
    return true;
  }
  // Row kind 1 becomes mkPath, which is 2.
  e.Kind = mkPath;
  // The rule is stored before applyNeighbourRule runs, so rules 0 to 4 get their table steps.
  if (!number(5, e.NeighbourRule)) return false;
  applyNeighbourRule(e);
  if (!tail(6, 2, e.Greenhouse) || !tail(7, 2, e.Phase) || !tail(8, 3, e.Path)) return false;
  if (!field(9)) return false;
  e.Caption = *field(9);
  if (!number(10, e.LabelMode)) return false;
  if (e.NeighbourRule == 5) {
    // Rule 5 reads fields 11 to 16 in this order. A missing field stops the loop and leaves the
    // steps read so far.
    int* steps[] = {&e.StepLeft, &e.StepRight, &e.StepUp, &e.StepDown, &e.BayStepLeft, &e.BayStepRight};
    for (size_t k = 0; k < 6; ++k)
      if (!number(11 + k, *steps[k])) return false;
  }
  return true;
}

MapHeader parseMapHeader(const std::string& response) {
  MapHeader h;
  const supervisor::ItemText text = supervisor::splitResponse(response);
  h.name = text.caption;
  std::string rest = text.parameter.value_or("");
  // Only 'P' selects phases. 'P' and 'G' are removed, but any other first character stays in the
  // text handed to intList as a greenhouse list.
  const char letter = rest.empty() ? '\0' : rest[0];
  h.phases = letter == 'P';
  if (letter == 'P' || letter == 'G') rest = rest.substr(1);
  // The stored list reads "(0" + the text + ")": its first number has a leading zero.
  h.list = th::sql::intList(rest, &h.rejected);
  return h;
}

th::Argb colourFromNumber(std::int64_t n) {
  // The low byte is red, the next green, the third blue, and the top byte is dropped: 0x00FF8000
  // gives red 0, green 128, blue 255.
  return th::argb(static_cast<int>(n & 255), static_cast<int>((n >> 8) & 255), static_cast<int>((n >> 16) & 255));
}

void GradientFillRect(th::Bitmap32& canvas, const th::Rect& r, th::Argb start, th::Argb end, int direction,
                      std::uint8_t colours) {
  // An empty or inverted rectangle draws nothing.
  if (r.width() <= 0 || r.height() <= 0) return;
  if (colours < 2) {
    canvas.fillRect(r, start);
    return;
  }
  // Only directions 0 and 2 keep start first. Any value other than 0 to 3 is drawn like 1, bottom
  // to top.
  const bool forward = direction == 0 || direction == 2;
  const th::Argb first = forward ? start : end, last = forward ? end : start;
  const bool across = direction == 2 || direction == 3;  // vertical bands
  const int size = across ? r.width() : r.height();
  // There are never more bands than pixels, and never fewer than 2.
  const int n = std::max(2, std::min<int>(colours, size));
  const int band = size / n;
  auto channel = [](th::Argb c, int shift) { return static_cast<int>((c >> shift) & 255); };
  auto colourOf = [&](int i) {
    int rgb[3];
    for (int k = 0; k < 3; ++k) {
      const int shift = 16 - 8 * k;
      // Each byte moves linearly from first to last over n - 1 steps: from 0 to 255 with n = 4,
      // step 1 gives 85.
      const double v = channel(first, shift) + i * static_cast<double>(channel(last, shift) - channel(first, shift)) / (n - 1);
      rgb[k] = std::clamp(static_cast<int>(std::lround(v)), 0, 255);
    }
    return th::argb(rgb[0], rgb[1], rgb[2]);
  };
  auto fillBand = [&](int from, int to, th::Argb c) {
    if (across) canvas.fillRect(th::Rect{r.left + from, r.top, r.left + to, r.bottom}, c);
    else canvas.fillRect(th::Rect{r.left, r.top + from, r.right, r.top + to}, c);
  };
  // When the size is below n, for instance 1 pixel with 5 colours (n 2, band 0), no band is drawn
  // and the remainder fills the whole size with the last colour.
  if (band > 0)
    for (int i = 0; i < n; ++i) fillBand(i * band, (i + 1) * band, colourOf(i));
  if (size % n) fillBand(band * n, size, colourOf(n - 1));
}

// ---- the form

TMap::TMap() : Form("Map") {
  // Slot k of both arrays belongs to plant category k, the index the focus handler colours.
  for (int k = 0; k < 7; ++k) {
    CategoryNames[static_cast<size_t>(k)] = &component<th::Label>("cxLabel" + std::to_string(14 + k));
    CategoryValues[static_cast<size_t>(k)] = &component<th::Label>("cxLabel" + std::to_string(68 + k));
  }
  // The handlers are bound by name, so the form's paint and calculated-field events reach these
  // methods.
  supervisor::setUpView(*this, Map,
                        {{"MapPaint", th::PaintHandler([this](th::Bitmap32& c) { MapPaint(c); })},
                         {"SDQuery4CalcFields", th::NotifyHandler([this] { SDQuery4CalcFields(); })},
                         {"SDQuery5CalcFields", th::NotifyHandler([this] { SDQuery5CalcFields(); })}});
}

TMap::~TMap() { supervisor::endView(*this, Map); }

TEmployee& TMap::punch() const { return punchScreenFor("activity map"); }

// Because FLastPlantCategory starts at -1, the first focused punch with a category always
// recolours the labels.
void TMap::FormCreate() {
  setKeyPreview(true);
  // FBuffer is made at the map's first drawing: a terminal whose supervisor never opens the map
  // does not hold it.
  MapDate = THMain->serverNow();
  SelectedElement = 0;
  FLastPlantCategory = -1;
  supervisor::useDatabase({&MapRows, &PathHours, &PathRows, &VarietyAverages, &Weeks, &PlantCategories, &PathPunches,
                           &CorrectPath, &MapHeaderRow},
                          THMain->FDatabaseName);
}

// Every query line is written before MapLoad at the end, which opens the queries with them.
void TMap::OpenFromMenu(const MapOpening& o) {
  TEmployee& e = punch();
  MapRows.setLine(MapRows_Map, th::sql::integer(o.map));
  e.txtStatus.setTag(1);
  static const char* measures[] = {"Hours", "Cost", "Min/100pl", "$/m2", "$/1000pl", "Incentives+Quality Scores"};
  // A metric outside 1 to 6 leaves the measure empty, so the title ends in " - ".
  const std::string measure = o.metric >= 1 && o.metric <= 6 ? measures[o.metric - 1] : "";
  FTitle = "Activity Map: " + o.header.name + " - " + measure;
  Title.setCaption(FTitle);
  // A negative worker or activity is taken as 0, which means every worker or activity.
  FWorker = std::max(0, o.worker);
  FActivity = std::max(0, o.activity);
  WorkerCaption.setCaption(FWorker > 0 ? std::to_string(FWorker) + " / " + o.workerName : "Worker not specified");
  ActivityCaption.setCaption(FActivity > 0 ? std::to_string(FActivity) + " / " + o.activityName
                                           : "Activity not specified");
  // The variety averages cover the same selection as the path hours.
  const std::string selection = o.header.phases ? "PHASE IN" : "GREENHOUSE IN";
  // The list is the header's numbers in brackets, for instance "(21,22)". PathRows is given its
  // own "AND"-prefixed selection, while the other two queries get the bare one.
  const std::string list = "(" + th::sql::list(o.header.list) + ")";
  const std::string worker = th::sql::integer(FWorker);
  const std::string activity = activityFilter();
  PathHours.setLine(PathHours_Selection, selection);
  PathHours.setLine(PathHours_List, list);
  PathHours.setLine(PathHours_Worker, worker);
  PathHours.setLine(PathHours_Activity, activity);
  VarietyAverages.setLine(VarietyAverages_Selection, selection);
  VarietyAverages.setLine(VarietyAverages_List, list);
  VarietyAverages.setLine(VarietyAverages_Worker, worker);
  VarietyAverages.setLine(VarietyAverages_Activity, activity);
  PathRows.setLine(PathRows_Selection, o.header.phases ? "AND PHASE IN" : "AND GREENHOUSE IN");
  PathRows.setLine(PathRows_List, list);
  // The correction help shows only when the punch screen's FMayCorrectPaths is exactly 1.
  EditPathHelp.setVisible(e.FMayCorrectPaths == 1);
  MapLoad();
}

std::string TMap::activityFilter() const {
  // Zero gives "(1=1)", a condition every row meets, so the same query lines serve with or without
  // an activity.
  return FActivity != 0 ? "(KWX2.WORKDATA.ACTIVITY=" + th::sql::integer(FActivity) + ")" : "(1=1)";
}

// ---- the load

bool TMap::isPath(int index) const {
  // Slots from 1000 on are never paths, whatever their Kind holds.
  return index >= 0 && index <= mapslot::LastElement && MapElements[static_cast<size_t>(index)].Kind == mkPath;
}

int TMap::pathCount() const {
  int n = 0;
  for (int i = 0; i <= mapslot::LastElement; ++i) n += isPath(i);
  return n;
}

// An open Weeks query is kept with its current row.
void TMap::openWeeks() {
  if (Weeks.active()) return;
  try {
    // A failure is logged and swallowed. Weeks then stays closed, haveWeek is false, and the week
    // and year lines get "0".
    Weeks.open();
  } catch (const std::exception& ex) {
    THMain->LogEventQuiet(std::string("[MAP] Weeks Not Read: ") + ex.what());
  }
}

bool TMap::haveWeek() const { return Weeks.active() && !Weeks.eof(); }

// One period feeds the hours, the averages and the punch grid, so all three agree.
void TMap::writeDays(const std::string& from, const std::string& to) {
  PathHours.setLine(PathHours_From, from);
  PathHours.setLine(PathHours_To, to);
  VarietyAverages.setLine(VarietyAverages_From, from);
  VarietyAverages.setLine(VarietyAverages_To, to);
  PathPunches.setLine(PathPunches_From, from);
  PathPunches.setLine(PathPunches_To, to);
}

void TMap::ensurePathRows() {
  // The year and week come from the current Weeks row, or "0" when there is none.
  const std::string year = haveWeek() ? th::sql::integer(Weeks.field("FISCALYEAR").asInteger()) : "0";
  const std::string week = haveWeek() ? th::sql::integer(Weeks.field("WEEKNO").asInteger()) : "0";
  // Each line is written only when its text changes.
  if (PathRows.lines()[PathRows_FiscalYear] != year) PathRows.setLine(PathRows_FiscalYear, year);
  if (PathRows.lines()[PathRows_Week] != week) PathRows.setLine(PathRows_Week, week);
  PathRows.open();
}

namespace {
bool locatePath(th::db::Query& q, const TMapElement& e) {
  // A path is found by the triple of greenhouse, phase and path, not by the element's slot.
  return q.locate({"GREENHOUSE", "PHASE", "PATH"},
                  {th::db::Value(static_cast<std::int64_t>(e.Greenhouse)), th::db::Value(static_cast<std::int64_t>(e.Phase)),
                   th::db::Value(static_cast<std::int64_t>(e.Path))});
}
}  // namespace

void TMap::MapLoad() {
  // The punch screen marks the help panel at a supervisor's login (it knows the map only as a form).
  if (HelpPanel.tag() == 1) {
    HelpPanel.setTag(0);
    startAtToday();
  }
  // FPainting is false while the elements are rewritten, which keeps the map from being drawn half
  // read.
  FPainting = false;
  MapRows.close();
  // Both queries are reopened so they read with the lines written since their last opening.
  MapRows.open();
  PathHours.close();
  PathHours.open();
  readElements();
  FPainting = true;
  // The averages are read after readElements because its fill clears every slot, the average slots
  // included.
  readVarietyAverages();

  if (isPath(SelectedElement)) {
    MapElements[static_cast<size_t>(SelectedElement)].Selected = 1;
  } else {
    const int n = pathCount();
    // With no path still selected, the cursor goes to the middle path: of 5 paths, 5 / 2 + 1 = 3,
    // the third; of 4, also the third.
    if (n > 0) cursorToNth(n / 2 + 1);
  }
  repaintMap();
  MapUpdate();
}

void TMap::startAtToday() {
  const th::SystemTime now = THMain->serverNow();
  // MapDate is set to today's midnight; the caption below uses the exact server time with the day
  // format.
  MapDate = mapDay(now);
  SelectedElement = 0;
  FBayMoves = false;
  MoveMode.setCaption("Path");
  MoveMode.setColor(th::clGreen);
  FWeekView = false;
  PeriodCaption.setCaption(th::formatTime(MapDayFormat, now));
  PeriodCaption.setColor(th::clGreen);
  const std::string today = th::sql::date(now);
  writeDays(today, today);
  openWeeks();
  // Weeks is rewound to its first row whether it was opened here or before.
  if (Weeks.active()) Weeks.first();
}

void TMap::readElements() {
  // The whole array is cleared, maxima and averages too, so the maxima start from 0 for the
  // period.
  std::fill(MapElements.begin(), MapElements.end(), TMapElement{});
  int i = 1;
  int leftOut = 0;
  // i rises for every row, empty or failed rows included, so a row's slot is its place in the
  // result, starting at slot 1.
  for (MapRows.first(); !MapRows.eof(); MapRows.next(), ++i) {
    const std::string lookup = std::to_string(MapRows.field("LOOKUP").asInteger());
    const std::string response = MapRows.field("RESPONSE").asString();
    if (i > mapslot::LastElement) {
      // The slots from 1000 on hold the maxima and averages.
      THMain->LogEventQuiet("[MAP] Map Element Left Out: L=" + lookup + ", R=" + th::text::forLog(response) + ", I=" + std::to_string(i));
      ++leftOut;
      continue;
    }
    TMapElement& e = MapElements[static_cast<size_t>(i)];
    if (!readMapRow(response, e)) {
      // A row read only in part is no element: it keeps its index as an empty slot.
      THMain->LogEventQuiet("Map Data Error: L=" + lookup + ", R=" + th::text::forLog(response) + ", I=" + std::to_string(i));
      e = TMapElement{};
      continue;
    }
    // Element kinds other than houses and paths, such as the empty one, read nothing more.
    if (e.Kind == mkHouseRight || e.Kind == mkHouseLeft) readHouseBox(e);
    else if (e.Kind == mkPath) readPath(e);
  }
  if (leftOut > 0) THMain->LogEventQuiet("[MAP] Map Elements Left Out: " + std::to_string(leftOut));
}

void TMap::readHouseBox(TMapElement& e) {
  ensurePathRows();
  // When no week row matches, the box keeps variety 0 and colours 0.
  if (!locatePath(PathRows, e)) return;
  e.Variety = static_cast<int>(PathRows.field("VARIETY").asInteger());
  e.VarietyName = th::text::trim(PathRows.field("LONGNAME").asString());
  e.ForeColour = colourFromNumber(PathRows.field("FORECOLOUR").asInteger());
  e.BackColour = colourFromNumber(PathRows.field("BACKCOLOUR").asInteger());
}

// A path's week row (area, plants, variety, colours) and its hours and workers of the period, which
// raise the maxima.
void TMap::readPath(TMapElement& e) {
  ensurePathRows();
  if (locatePath(PathRows, e)) {
    e.Area = PathRows.field("AREA").asFloat();
    for (int k = 0; k < 7; ++k)
      e.Plants[static_cast<size_t>(k)] = PathRows.field("PLANTS_" + std::to_string(k)).asFloat();
    e.VarietyName = th::text::trim(PathRows.field("LONGNAME").asString());
    e.Variety = static_cast<int>(PathRows.field("VARIETY").asInteger());
    e.ForeColour = colourFromNumber(PathRows.field("FORECOLOUR").asInteger());
    e.BackColour = colourFromNumber(PathRows.field("BACKCOLOUR").asInteger());
  } else {
    // With no week row the path is named by its numbers, for instance "3 - 1 - 12".
    e.VarietyName = std::to_string(e.Greenhouse) + " - " + std::to_string(e.Phase) + " - " + std::to_string(e.Path);
  }
  if (locatePath(PathHours, e)) {
    e.WorkerTagged = PathHours.field("EMPLOYEETAGS").asInteger() > 0 ? 1 : 0;
    const auto workers = PathHours.field("EMPLOYEES").asInteger();
    // A count of 0 or less leaves Workers as the row set it.
    if (workers > 0) e.Workers = static_cast<int>(workers);
    e.Hours = PathHours.field("MINUTSTAKEN").asFloat();
    TMapElement& greenhouseMax = MapElements[mapslot::GreenhouseMax];
    TMapElement& mapMax = MapElements[mapslot::MapMax];
    // Both maxima are raised by every path, so they hold the same value.
    greenhouseMax.Hours = std::max(greenhouseMax.Hours, e.Hours);
    mapMax.Hours = std::max(mapMax.Hours, e.Hours);
  }
}

// The variety averages of the same period and selection as the path hours.
void TMap::readVarietyAverages() {
  VarietyAverages.setLine(VarietyAverages_Week,
                          haveWeek() ? th::sql::integer(Weeks.field("WEEKNO").asInteger()) : "0");
  VarietyAverages.setLine(VarietyAverages_FiscalYear,
                          haveWeek() ? th::sql::integer(Weeks.field("FISCALYEAR").asInteger()) : "0");
  VarietyAverages.open();
  for (VarietyAverages.first(); !VarietyAverages.eof(); VarietyAverages.next()) {
    // Rows with a null variety, or a variety outside 0 to 99, are skipped.
    if (VarietyAverages.field("VARIETY").isNull()) continue;
    const auto v = VarietyAverages.field("VARIETY").asInteger();
    if (v < 0 || v >= mapslot::Varieties) continue;
    const double avg = VarietyAverages.field("MINUTESTAKEN").asFloat();
    // Variety 7 writes both slot 1008 and slot 1108 with the same average.
    MapElements[static_cast<size_t>(mapslot::GreenhouseAverage + v)].Hours = avg;
    MapElements[static_cast<size_t>(mapslot::MapAverage + v)].Hours = avg;
  }
}

void TMap::MapUpdate() {
  // Only a path selection reloads the punch grid; any other selection keeps the grid as it was.
  if (isPath(SelectedElement)) {
    const TMapElement& e = MapElements[static_cast<size_t>(SelectedElement)];
    PathPunches.setLine(PathPunches_Path, th::sql::integer(e.Path));
    PathPunches.setLine(PathPunches_Phase, th::sql::integer(e.Phase));
    PathPunches.setLine(PathPunches_Activity, activityFilter());
    PathPunches.close();
    PathPunches.open();
    // The grid is marked stale and the focus handler runs, so the category colours follow the new
    // rows.
    Punches.invalidate();
    cxGridDBTableView2FocusedRecordChanged();
  }
  repaintMap();
}

// ---- computed fields and the grid

void TMap::SDQuery4CalcFields() {
  // An AREA of "120.5" shows as "120.5 m2".
  PathRows.setCalculated("AreaText", th::text::trim(PathRows.field("AREA").asString()) + " m2");
}

void TMap::SDQuery5CalcFields() {
  // The three per-unit fields are always shown as 0.
  for (const char* f : {"PerM2", "PerKP", "PerCP"}) PathPunches.setCalculated(f, 0.0);
}

std::optional<int> TMap::focusedPunch() const {
  const auto& rows = Punches.rows();
  const int f = Punches.focusedRow();
  // A focus outside the rows, or on a group row, yields no punch.
  if (f < 0 || f >= static_cast<int>(rows.size()) || rows[static_cast<size_t>(f)].group) return std::nullopt;
  return rows[static_cast<size_t>(f)].sourceRow;
}

void TMap::cxGridDBTableView2FocusedRecordChanged() {
  const std::optional<int> row = focusedPunch();
  if (!row) return;
  const th::GridValue v = Punches.value(Punches.focusedRow(), "PLANT_CATEGORY");
  if (v.kind == th::GridValue::Kind::Null) return;
  const int category = static_cast<int>(v.number());
  // The category is stored before the range check, so a repeated out-of-range category is skipped
  // too.
  if (category == FLastPlantCategory) return;
  FLastPlantCategory = category;
  if (category < 0 || category > 6) return;
  for (int k = 0; k < 7; ++k) {
    // The focused punch's category is coloured sky blue and the other six money green.
    const th::Argb c = k == category ? SkyBlue : MoneyGreen;
    CategoryNames[static_cast<size_t>(k)]->setColor(c);
    CategoryValues[static_cast<size_t>(k)]->setColor(c);
  }
}

void TMap::FormShow() {
  TEmployee& e = punch();
  supervisor::showOverPunchScreen(*this, e);
  // A view left by the punch screen's time-out opens again on the map itself.
  HelpPanel.setVisible(false);
  CorrectionPanel.setVisible(false);
  try {
    // A failure here leaves the grid empty.
    PathPunches.open();
  } catch (const std::exception&) {
    // The grid stays empty until the next cursor move.
  }
  PlantCategories.close();
  PlantCategories.open();
  int k = 0;
  // At most seven captions are read; with fewer rows, the remaining labels keep their captions.
  for (PlantCategories.first(); !PlantCategories.eof() && k < 7; PlantCategories.next(), ++k)
    CategoryNames[static_cast<size_t>(k)]->setCaption(PlantCategories.field("RESPONSE").asString());
  PlantCategories.close();
  // The map may be drawn once the form shows, even before a load.
  FPainting = true;
  repaintMap();
}

// ---- the menu's way in

namespace supervisor {

void Menu::openActivityMap(const MenuCommand& cmd) {
  TMap* map = mapForm();
  if (!map) return notAvailable(cmd);
  DrawSuperElements();
  commandBox(351, "Processing Activity Map", 10, 11, 15);
  s_.PlayGoodTone();
  // The map number stands after the item's ";" and its letter ("North Range;M1").
  const std::string number = th::text::trim(cmd.item.text.parameter.value_or(""));
  // The first character is dropped whatever it is: "M1" gives "1".
  const std::string digits = number.empty() ? "" : number.substr(1);
  // At most 9 digits keeps the number well inside the range of stoll.
  if (!th::sql::isDigits(digits) || digits.size() > 9) {
    refuse("Map Number Not Valid", cmd.code, itemCode(cmd.item.lookup));
    return;
  }
  MapOpening o;
  o.map = std::stoll(digits);
  th::db::Query& header = map->MapHeaderRow;
  header.setLine(TMap::MapHeaderRow_Map, th::sql::integer(o.map));
  THMain->RunQuery("ERR-PRO", header, RunType::OpenFirst);
  // A header that cannot be read, or that has no row, refuses the command and leaves the map
  // closed.
  if (!header.active() || header.eof()) {
    refuse("Map Header Not Found", cmd.code, itemCode(cmd.item.lookup));
    return;
  }
  o.header = parseMapHeader(header.field("RESPONSE").asString());
  for (const auto& bad : o.header.rejected) THMain->LogEventQuiet("[MAP] List Entry Left Out: " + th::text::forLog(bad));
  o.metric = cmd.args.metric;
  // The worker is passed on only when WorkerLookup has a current row; otherwise it stays 0 with an
  // empty name.
  if (cmd.args.worker > 0 && WorkerLookup.active() && !WorkerLookup.eof()) {
    o.worker = cmd.args.worker;
    o.workerName = th::text::trim(WorkerLookup.field("FIRSTNAME").asString()) + " " +
                   th::text::trim(WorkerLookup.field("LASTNAME").asString());
  }
  // The activity is passed on in the same way, through ActivityLookup.
  if (cmd.args.activity > 0 && ActivityLookup.active() && !ActivityLookup.eof()) {
    o.activity = cmd.args.activity;
    o.activityName = th::text::trim(ActivityLookup.field("NAME").asString());
  }
  map->OpenFromMenu(o);
  // OpenFromMenu sets FTitle, so the access log must come after it.
  logAccess(map->FTitle + " - " + cmd.args.activityDigits + " - " + cmd.args.workerDigits);
  map->show();
}

}  // namespace supervisor
