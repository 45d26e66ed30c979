/*
 * Turns rows of a data source on the same form into per-day points and gives a chart's drawing the
 * values it needs. Each series either reads its own rows (a time column for the day, a number
 * column for the value) or derives its points from another series found by name,
 * case-insensitively. Nothing is cached: points, axis days, day labels and the value-axis top are
 * all worked out again from the rows on every call, over the active series only. The series
 * themselves come from the design through applyDesign, which also checks that every average names
 * an existing series.
 */
#include "platform/ui/Chart.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <stdexcept>

#include "platform/ui/Form.h"

namespace th {

namespace {

// Days since 1970-01-01 of a civil date (proleptic Gregorian).
int daysFromCivil(int y, int m, int d) {
  // The year is counted from March, so a leap day falls last and the month formula needs no leap
  // test; January 1970 gives y = 1969, doy = 306, and the sum comes to 719468, hence day 0.
  y -= m <= 2;
  // Negative years round towards minus infinity, so each era is a whole 400-year cycle of 146097
  // days.
  const int era = (y >= 0 ? y : y - 399) / 400;
  const int yoe = y - era * 400;
  const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

}  // namespace

std::string formatDay(int day, const std::string& pattern) {
  // Civil date of a day number, then noon of it, safe from any clock change at midnight.
  const int z = day + 719468;
  // Inverse of daysFromCivil: day 0 gives z = 719468, era 4, doe 135080, and so 1970-01-01.
  const int era = (z >= 0 ? z : z - 146096) / 146097;
  const int doe = z - era * 146097;
  const int yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int mp = (5 * doy + 2) / 153;
  LocalTime lt;
  lt.day = doy - (153 * mp + 2) / 5 + 1;
  lt.month = mp < 10 ? mp + 3 : mp - 9;
  lt.year = yoe + era * 400 + (lt.month <= 2);
  lt.hour = 12;
  return formatTime(pattern, fromLocal(lt));
}

std::optional<double> averageOf(const std::vector<ChartPoint>& points) {
  // An empty list has no mean, so callers can tell no data from an average of zero.
  if (points.empty()) return std::nullopt;
  double sum = 0;
  for (const auto& p : points) sum += p.y;
  return sum / static_cast<double>(points.size());
}

Chart::Chart(std::string name, Form* owner) : Control(std::move(name), owner) {
  setColor(clBlack);
  titleFont = Font{.name = "Arial", .size = 10, .style = fsBold, .color = clWhite};
  axisFont = Font{.name = "Arial", .size = 7, .style = 0, .color = clWhite};
}

ChartSeries& Chart::series(const std::string& name) {
  const int i = seriesIndex(name);
  // A missing series is a design error, so the lookup throws rather than handing back a default.
  if (i < 0) throw std::runtime_error("chart " + this->name() + " has no series \"" + name + "\"");
  return series_[static_cast<size_t>(i)];
}

const ChartSeries& Chart::seriesOf(const std::string& name) const {
  // The const version reuses the non-const lookup; the series is not changed through it.
  return const_cast<Chart*>(this)->series(name);
}

int Chart::seriesIndex(const std::string& name) const {
  for (size_t i = 0; i < series_.size(); ++i)
    if (equalsIgnoreCase(series_[i].name, name)) return static_cast<int>(i);
  return -1;
}

bool Chart::setActive(int index, bool active) {
  // at() throws on an index out of range; changed() is called only when the flag really flips, and
  // the result says whether it did.
  ChartSeries& s = series_.at(static_cast<size_t>(index));
  if (s.active == active) return false;
  s.active = active;
  changed();
  return true;
}

std::vector<ChartPoint> Chart::rowsOf(const ChartSeries& s) const {
  std::vector<ChartPoint> out;
  // With no form or no data source named, the series simply has no points.
  if (s.dataSource.empty() || !form()) return out;
  const auto* src = dynamic_cast<const RowSource*>(form()->findComponent(s.dataSource));
  if (!src) return out;
  const int xc = src->sourceColumn(s.xField), yc = src->sourceColumn(s.yField);
  const int lc = s.labelField.empty() ? -1 : src->sourceColumn(s.labelField);
  if (xc < 0 || yc < 0) return out;
  for (int r = 0; r < src->sourceRowCount(); ++r) {
    const GridValue x = src->sourceValue(r, xc), y = src->sourceValue(r, yc);
    // Rows whose x is not a time or whose y is not a number are skipped, not counted as zero.
    if (x.kind != GridValue::Kind::Time || !y.isNumber()) continue;
    const LocalTime lt = toLocal(x.time);
    // The day is the local calendar date, so times within one local day share a point.
    ChartPoint p{daysFromCivil(lt.year, lt.month, lt.day), y.number(), {}};
    if (lc >= 0) p.label = formatGridValue(src->sourceValue(r, lc), "");
    out.push_back(std::move(p));
  }
  // The stable sort keeps rows of the same day in source order.
  std::stable_sort(out.begin(), out.end(), [](const ChartPoint& a, const ChartPoint& b) { return a.day < b.day; });
  return out;
}

std::vector<ChartPoint> Chart::points(const ChartSeries& s) const {
  switch (s.function) {
    case SeriesFunction::None: return rowsOf(s);
    case SeriesFunction::Average: {
      // No bars, no line: an empty source draws nothing rather than a line at zero.
      const std::vector<ChartPoint> bars = points(seriesOf(s.functionSource));
      const std::optional<double> mean = averageOf(bars);
      if (!mean) return {};
      // The line runs flat at the mean from the first to the last day of the averaged series.
      return {ChartPoint{bars.front().day, *mean, {}}, ChartPoint{bars.back().day, *mean, {}}};
    }
    case SeriesFunction::MovingAverage: {
      std::vector<ChartPoint> own = rowsOf(s), out;
      // A period below 1 counts as 1.
      const size_t period = static_cast<size_t>(std::max(1, s.period));
      for (size_t i = 0; i + 1 >= period && i < own.size(); ++i) {
        double sum = 0;
        for (size_t k = i + 1 - period; k <= i; ++k) sum += own[k].y;
        out.push_back(ChartPoint{own[i].day, sum / static_cast<double>(period), own[i].label});
      }
      return out;
    }
  }
  return {};
}

std::vector<int> Chart::axisDays() const {
  // A set merges the days of all active series, sorted and each day once.
  std::set<int> days;
  for (const auto& s : series_)
    if (s.active)
      for (const auto& p : points(s)) days.insert(p.day);
  return {days.begin(), days.end()};
}

std::string Chart::dayLabel(int day) const {
  // The first active series with a label field and a point on that day supplies the label;
  // otherwise the date is formatted.
  for (const auto& s : series_) {
    if (!s.active || s.labelField.empty()) continue;
    for (const auto& p : points(s))
      if (p.day == day) return p.label;
  }
  return formatDay(day, dateFormat);
}

double Chart::axisMaximum() const {
  double top = 0;
  for (const auto& s : series_)
    if (s.active)
      for (const auto& p : points(s)) top = std::max(top, p.y);
  // The top is rounded up to whole steps, at least one step: step 10 with values up to 37 gives
  // 40, and 40 stays 40, because the 1e-9 keeps an exact multiple from rounding up.
  const double step = valueStep > 0 ? valueStep : 1;
  return std::max(step, std::ceil(top / step - 1e-9) * step);
}

void Chart::applyDesign(PropertyReader& r) {
  Control::applyDesign(r);
  r.get("title", title);
  readFont(r, "titleFont", titleFont);
  r.get("valueFormat", valueFormat);
  r.get("valueStep", valueStep);
  r.get("headroom", headroom);
  r.get("dateFormat", dateFormat);
  r.get("labelsRotated", labelsRotated);
  r.get("dayStep", dayStep);
  readFont(r, "axisFont", axisFont);
  r.getColor("valueLabelColor", valueLabelColor);
  r.getColor("axisColor", axisColor);
  r.get("axisWidth", axisWidth);
  r.get("margin", margin);
  if (const nlohmann::json* list = r.raw("series")) {
    if (!list->is_array()) r.fail("series", "expected an array of series objects");
    for (const auto& e : *list) {
      PropertyReader c(e, r.what() + " series");
      ChartSeries s;
      c.get("name", s.name);
      c.getEnum<SeriesKind>("kind", s.kind, {{"bar", SeriesKind::Bar}, {"line", SeriesKind::Line}});
      c.get("dataSource", s.dataSource);
      c.get("xField", s.xField);
      c.get("yField", s.yField);
      c.get("labelField", s.labelField);
      c.getColor("color", s.color);
      c.get("active", s.active);
      c.get("barWidthPercent", s.barWidthPercent);
      c.getEnum<BarGradient>("gradient", s.gradient,
                             {{"none", BarGradient::None},
                              {"topToBottom", BarGradient::TopToBottom},
                              {"bottomToTop", BarGradient::BottomToTop}});
      c.get("outline", s.outline);
      c.get("lineWidth", s.lineWidth);
      c.getEnum<SeriesFunction>("function", s.function,
                                {{"none", SeriesFunction::None},
                                 {"average", SeriesFunction::Average},
                                 {"movingAverage", SeriesFunction::MovingAverage}});
      c.get("functionSource", s.functionSource);
      c.get("period", s.period);
      c.finish();
      if (s.name.empty()) c.fail("name", "a series needs a name");
      series_.push_back(std::move(s));
    }
    // Checked only after all series are read, so an average may name a series listed after it.
    for (const auto& s : series_)
      if (s.function == SeriesFunction::Average && seriesIndex(s.functionSource) < 0)
        r.fail("series", "series " + s.name + " averages an unknown series \"" + s.functionSource + "\"");
  }
}

}  // namespace th
