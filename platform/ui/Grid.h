#pragma once
// A read-only grid bound to rows of a data source (a query result, computed fields included): one
// optional group column whose values make styled group rows, fixed or proportional column widths,
// hidden and separator columns, captions and formats, named styles per column and for the header,
// footer, selection and group rows, footer sums, headers written upwards, a display-text hook per
// column, a per-row brush, lines between the cells, a vertical scroll bar and a focused row moved by
// keys. The rows are taken again whenever the source is read afresh. Only platform/ui/qt draws it.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/sys/Clock.h"
#include "platform/ui/Controls.h"

namespace th {

// One cell as a data source gives it.
struct GridValue {
  enum class Kind { Null, Integer, Float, Text, Time };
  Kind kind = Kind::Null;
  int64_t integer = 0;
  double real = 0;
  std::string text;
  SystemTime time{};
  bool isNumber() const { return kind == Kind::Integer || kind == Kind::Float; }
  double number() const { return kind == Kind::Integer ? static_cast<double>(integer) : real; }
};

// What a grid reads rows from (the database layer's queries are such sources).
class RowSource {
 public:
  virtual ~RowSource() = default;
  virtual int sourceRowCount() const = 0;
  virtual int sourceColumn(const std::string& field) const = 0;  // -1 when the source has no such field
  virtual GridValue sourceValue(int row, int column) const = 0;
  // Changes whenever the rows are read again or dropped, so a grid knows to take them again.
  virtual uint64_t sourceGeneration() const = 0;
};

// Number and time formats of the system: "0.00", "#0.0", "###,##0.00" (digits after the point, "0"
// for a digit always written, "," for thousands separators), and the date-time patterns of
// formatTime ("HH:mm"). A value rounding to zero is written without a sign.
std::string formatNumber(double v, const std::string& pattern);
std::string formatGridValue(const GridValue& v, const std::string& format);

// A named style of the form's style repository (background and text colour, optional font).
class GridStyle : public Component {
 public:
  GridStyle(std::string name, Form* owner) : Component(std::move(name), owner) {}
  const char* kind() const override { return "GridStyle"; }
  Argb color = clWhite;
  Argb textColor = clBlack;
  std::optional<Font> font;
};

class Grid;

struct GridColumn {
  std::string name;     // the design name, found by Grid::column
  std::string field;    // of the grid's source; empty for a separator
  std::string caption;
  int width = 50;       // pixels (scaled when the grid fits its columns to its width)
  bool visible = true;
  bool separator = false;  // an empty gap in the background style
  bool grouped = false;    // the group column: its values head the group rows
  bool rotated = false;    // header text written upwards from its bottom left
  HAlign alignment = HAlign::Left;
  VAlign headerLayout = VAlign::Center;
  std::string format;
  std::string style, headerStyle, footerStyle;  // GridStyle names; empty = the grid's
  bool footerSum = false;
  bool footerCount = false;  // the footer counts the data rows instead
  std::string footerFormat;
  std::string footerField;   // the field the footer sums, when not the column's own
  int tag = 0;
  // A lookup: the value of `lookupResult` in the row of `lookupSource` whose `lookupKey` equals this
  // row's `field`.
  std::string lookupSource, lookupKey, lookupResult;
  // Turns the formatted text into what the cell shows.
  std::function<std::string(const std::string& text)> displayText;
};

class Grid : public Control {
 public:
  Grid(std::string name, Form* owner);
  const char* kind() const override { return "Grid"; }

  // --- source and rows
  const std::string& dataSource() const { return dataSource_; }
  void setDataSource(const std::string& componentName);
  struct Row {
    bool group = false;
    int sourceRow = -1;       // a data row: its row in the source; a group row: its first data row
    std::string groupText;    // a group row: the group column's text
    bool footer = false;      // a group's footer row, after its last data row
    std::vector<int> members; // a footer row: the group's source rows
    bool data() const { return !group && !footer; }
  };
  // The rows shown, group rows included, taken again when the source was read afresh.
  const std::vector<Row>& rows() const;
  // The text a cell shows (format and display hook applied); "" for a group row or a separator.
  std::string cellText(int row, const GridColumn& c) const;
  GridValue value(int row, const std::string& field) const;  // of the row's source row; Null for a group row
  // Footer: the sum of the column (or of its footer field) over every data row, or their number,
  // formatted; "" for a column without either. With a row, the sum over the group that footer row
  // closes.
  std::string footerText(const GridColumn& c) const;
  std::string footerText(int row, const GridColumn& c) const;

  // --- columns
  std::vector<GridColumn>& columns() { return columns_; }
  const std::vector<GridColumn>& columns() const { return columns_; }
  GridColumn& column(const std::string& name);  // throws when missing
  bool setCaption(const std::string& columnName, const std::string& caption);
  // Pixel widths of the columns as drawn (0 for hidden ones).
  std::vector<int> columnWidths() const;

  // --- focus (keys move it; nothing wraps)
  int focusedRow() const;
  bool moveFocus(int delta);
  // `records` data rows on (or back), group and footer rows passed over: the focus follows the
  // source's current record, which a group row's first record stands for. Stops at the last (first).
  bool moveFocusRecords(int records);
  int topRow() const { return topRow_; }
  int visibleRowCount() const;  // rows that fit between header and footer
  // The grid's own keys while it has the focus: Up and Down a row, Page Up and Page Down a page,
  // Home and End the first and last row.
  void keyDown(uint16_t& key, ShiftState shift) override;

  // --- appearance
  int headerHeight() const;  // 0 in the design = fitted to the captions
  int rowHeight() const { return rowHeight_; }
  bool footer() const { return footer_; }
  bool autoWidth() const { return autoWidth_; }
  // Lines between the cells of the rows ("gridLines": "both", "horizontal", "vertical" or "none"), in
  // "gridLineColor"; the header and footer keep their frames.
  enum class Lines { Both, Horizontal, Vertical, None };
  Lines lines = Lines::Both;
  Argb lineColor = argb(128, 128, 128);
  // "scrollBars": "vertical" shows a bar at the right edge while the rows go on beyond the grid;
  // the columns then share what is left of the width.
  bool verticalScrollBar = false;
  static constexpr int ScrollBarWidth = 17;
  bool scrollBarShown() const;
  int contentWidth() const;  // the width the columns take
  const GridStyle* style(const std::string& name) const;  // nullptr when missing
  std::string backgroundStyle, contentStyle, headerStyle, footerStyle, selectionStyle, groupStyle;
  Font font;
  // A brush for every cell of an unselected data row (nullopt keeps the styles).
  std::function<std::optional<Argb>(const Grid& grid, int row)> rowBrush;

  // Rows of the source the grid shows (all when empty); set through setFilter, which takes the rows again.
  using RowFilter = std::function<bool(const RowSource& source, int sourceRow)>;
  void setFilter(RowFilter f);
  // Groups in the order their first rows stand in the source ("groupOrder": "source") instead of by
  // their texts.
  bool groupsInSourceOrder = false;
  // A footer row under every group with the group's sums ("groupFooters").
  bool groupFooters = false;
  // The text of a group row from the group column's text and the group's source rows (nullopt keeps
  // "caption : text").
  std::function<std::string(const std::string& text, const std::vector<int>& sourceRows)> groupText;

  // "dataSource", "headerHeight", "rowHeight", "footer", "autoWidth", "font", the style names
  // ("background", "content", "header", "footerStyle", "selection", "group"), "groupOrder", "groupFooters",
  // "gridLines", "gridLineColor", "scrollBars" and "columns".
  void applyDesign(PropertyReader& r) override;

 private:
  void rebuild() const;
  bool focusOn(int row);
  const RowSource* source(const std::string& name) const;

  std::string dataSource_;
  RowFilter filter_;
  std::vector<GridColumn> columns_;
  int headerHeight_ = 0, rowHeight_ = 17;
  bool footer_ = false, autoWidth_ = false;
  mutable std::vector<Row> rows_;
  mutable uint64_t generation_ = ~uint64_t(0);
  mutable const RowSource* built_ = nullptr;
  mutable int focused_ = 0;
  mutable int topRow_ = 0;
};

}  // namespace th
