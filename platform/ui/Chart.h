#pragma once
// A chart bound to rows of data sources: bar and line series over a date axis, bars of different
// series drawn over one another at the same date, lines computed from another series (its average)
// or from their own rows (a moving average), series switched active, a value axis in fixed steps
// and format. The points are worked out here; only platform/ui/qt draws them.
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Controls.h"
#include "platform/ui/Grid.h"

namespace th {

enum class SeriesKind { Bar, Line };
enum class SeriesFunction { None, Average, MovingAverage };
enum class BarGradient { None, TopToBottom, BottomToTop };

struct ChartPoint {
  int day = 0;  // local calendar day, days since 1970-01-01
  double y = 0;
  std::string label;  // the series' label field, "" when it has none
};

struct ChartSeries {
  std::string name;
  SeriesKind kind = SeriesKind::Bar;
  std::string dataSource, xField = "STARTDATE", yField = "WHOURS", labelField;
  Argb color = clNavy;
  bool active = true;
  int barWidthPercent = 50;
  BarGradient gradient = BarGradient::None;
  bool outline = true;
  int lineWidth = 1;
  // Average: a level line at the mean of the series named in `functionSource` over that series' days;
  // MovingAverage: the mean of the last `period` points of the own rows.
  SeriesFunction function = SeriesFunction::None;
  std::string functionSource;
  int period = 1;
};

// A calendar day (days since 1970-01-01) written with a formatTime pattern.
std::string formatDay(int day, const std::string& pattern);

// The mean of the points' values; nullopt for none.
std::optional<double> averageOf(const std::vector<ChartPoint>& points);

class Chart : public Control {
 public:
  Chart(std::string name, Form* owner);
  const char* kind() const override { return "Chart"; }

  std::vector<ChartSeries>& series() { return series_; }
  const std::vector<ChartSeries>& series() const { return series_; }
  ChartSeries& series(const std::string& name);  // throws when missing
  int seriesIndex(const std::string& name) const;  // -1 when missing
  bool setActive(int index, bool active);

  // The points a series draws, ascending by day: its rows (a NULL value or day left out), or what its
  // function makes of them. A source that is missing or not open gives none.
  std::vector<ChartPoint> points(const ChartSeries& s) const;
  std::vector<ChartPoint> points(const std::string& seriesName) const { return points(seriesOf(seriesName)); }
  // The days on the axis: every day a shown series has a point on, ascending.
  std::vector<int> axisDays() const;
  // The label of a day on the date axis: a shown series' label field where one has it, else the date.
  std::string dayLabel(int day) const;
  // Top of the value axis: the largest value shown (at least one step), before the headroom.
  double axisMaximum() const;

  std::string title;
  Font titleFont;
  // Value axis: label format and step; pixels kept free above the highest value.
  std::string valueFormat = "0.0";
  double valueStep = 1;
  int headroom = 0;
  // Date axis: label pattern (formatTime) unless a series names a label field; labels written upwards;
  // at most one label per `dayStep` days (0: wherever they fit).
  std::string dateFormat = "mmm-dd";
  bool labelsRotated = true;
  int dayStep = 0;
  Font axisFont;  // its colour is the date labels' colour
  Argb valueLabelColor = clWhite;  // the value axis' labels
  Argb axisColor = clGreen;
  int axisWidth = 1;
  int margin = 4;

  void applyDesign(PropertyReader& r) override;

 private:
  const ChartSeries& seriesOf(const std::string& name) const;
  std::vector<ChartPoint> rowsOf(const ChartSeries& s) const;
  std::vector<ChartSeries> series_;
};

}  // namespace th
