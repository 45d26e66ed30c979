/*
 * Formats cell values and presents the rows of a RowSource component found by name on the same
 * form. rows() rebuilds lazily: rebuild compares the source it finds and that source's generation
 * with those of its last build, filters the rows again and, when a column is grouped, orders them
 * into groups with header and optional footer rows. Cell text, lookups, footer sums and focus all
 * go through rows(), so any of them may rebuild and reset the focus. Columns, styles and options
 * come from the design through applyDesign.
 */
#include "platform/ui/Grid.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <map>
#include <stdexcept>
#include <unordered_map>

#include "platform/ui/Form.h"
#include "platform/ui/Keys.h"

namespace th {

// ---- formats

namespace {
// a >= 0 with `decimals` digits after the point. Halves go away from zero, as the database's ROUND
// does; the value is taken in its shortest decimal form, so 0.285 (0.28499... in binary) is the
// half it was written as.
std::string roundedDecimal(double a, int decimals) {
  // The fixed form of the largest double is about 309 digits before the point, so 512 bytes always
  // hold it.
  char buf[512];
  const auto r = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::fixed);
  std::string s(buf, r.ptr);
  const size_t dot = s.find('.');
  std::string whole = s.substr(0, dot), frac = dot == std::string::npos ? "" : s.substr(dot + 1);
  const size_t keep = static_cast<size_t>(decimals);
  if (frac.size() > keep) {
    // Only the first dropped digit decides. For 0.285 with 2 decimals, frac "285" becomes "28" and
    // rounds up to "0.29".
    const bool up = frac[keep] >= '5';
    frac.resize(keep);
    if (up) {
      std::string all = whole + frac;
      size_t i = all.size();
      while (i > 0 && all[i - 1] == '9') all[--i] = '0';
      if (i == 0) all.insert(all.begin(), '1');
      else ++all[i - 1];
      whole = all.substr(0, all.size() - keep);
      frac = all.substr(all.size() - keep);
    }
  }
  frac.resize(keep, '0');
  // With 0 decimals no point is written: 2.5 gives "3".
  return keep > 0 ? whole + "." + frac : whole;
}
}  // namespace

// Pattern "#,##0.00" gives 2 decimals, 1 minimum digit and thousands separators: -1234.567 becomes
// "-1,234.57". A '#' after the point counts as a decimal the same as '0', so the fraction is
// always padded to full length.
std::string formatNumber(double v, const std::string& pattern) {
  if (std::isnan(v) || std::isinf(v)) return "";
  const size_t point = pattern.find('.');
  const std::string intPart = pattern.substr(0, point);
  int decimals = 0;
  if (point != std::string::npos)
    for (size_t i = point + 1; i < pattern.size() && (pattern[i] == '0' || pattern[i] == '#'); ++i) ++decimals;
  const int minDigits = static_cast<int>(std::count(intPart.begin(), intPart.end(), '0'));
  const bool thousands = intPart.find(',') != std::string::npos;

  std::string digits = roundedDecimal(std::fabs(v), decimals);
  bool negative = v < 0;
  // -0.004 written with two decimals is zero: no sign for it.
  if (digits.find_first_not_of("0.") == std::string::npos) negative = false;
  std::string whole = digits.substr(0, digits.find('.'));
  std::string frac = decimals > 0 ? digits.substr(digits.find('.') + 1) : "";
  while (whole.size() > 1 && whole[0] == '0') whole.erase(0, 1);
  // With no '0' before the point, a zero whole part is dropped: 0.5 under "#.00" gives ".50".
  if (whole == "0" && minDigits == 0) whole.clear();
  while (static_cast<int>(whole.size()) < minDigits) whole.insert(whole.begin(), '0');
  if (thousands)
    for (int i = static_cast<int>(whole.size()) - 3; i > 0; i -= 3) whole.insert(static_cast<size_t>(i), ",");
  std::string out = (negative ? "-" : "") + whole;
  if (decimals > 0) out += "." + frac;
  return out;
}

std::string formatGridValue(const GridValue& v, const std::string& format) {
  switch (v.kind) {
    case GridValue::Kind::Null: return "";
    case GridValue::Kind::Text: return v.text;
    case GridValue::Kind::Time: return formatTime(format.empty() ? "yyyy-mm-dd hh:nn:ss" : format, v.time);
    case GridValue::Kind::Integer:
      if (!format.empty()) return formatNumber(static_cast<double>(v.integer), format);
      return std::to_string(v.integer);
    case GridValue::Kind::Float: {
      if (!format.empty()) return formatNumber(v.real, format);
      char buf[64];
      // Negative zero is mapped to 0.0 so it prints as "0"; otherwise to_chars writes the shortest
      // form that reads back the same value.
      auto r = std::to_chars(buf, buf + sizeof buf, v.real == 0 ? 0.0 : v.real);
      return std::string(buf, r.ptr);
    }
  }
  return "";
}

// ---- the grid

Grid::Grid(std::string name, Form* owner) : Control(std::move(name), owner) {
  setColor(clBlack);
  font.name = "Tahoma";
  font.size = 8;
}

void Grid::setDataSource(const std::string& componentName) {
  if (dataSource_ == componentName) return;
  dataSource_ = componentName;
  // Clearing built_ makes the next rows() call rebuild for the new name.
  built_ = nullptr;
  changed();
}

const RowSource* Grid::source(const std::string& name) const {
  // A name without a component, or a component that is not a RowSource, gives no source.
  if (name.empty() || !form()) return nullptr;
  return dynamic_cast<const RowSource*>(form()->findComponent(name));
}

void Grid::rebuild() const {
  const RowSource* src = source(dataSource_);
  const uint64_t gen = src ? src->sourceGeneration() : 0;
  // Cached rows stay valid only while both the component and its generation are unchanged. Every
  // rebuild resets the focus and scrolling to the top.
  if (src == built_ && gen == generation_) return;
  built_ = src;
  generation_ = gen;
  rows_.clear();
  focused_ = 0;
  topRow_ = 0;
  if (!src) return;
  std::vector<int> shown;
  for (int r = 0; r < src->sourceRowCount(); ++r)
    if (!filter_ || filter_(*src, r)) shown.push_back(r);
  const GridColumn* group = nullptr;
  for (const auto& c : columns_)
    if (c.grouped) group = &c;
  if (!group) {
    for (int r : shown) rows_.push_back(Row{false, r, {}, false, {}});
    return;
  }
  // Groups in the order of their texts (or of their first rows), rows in source order within each,
  // every group expanded.
  const int col = src->sourceColumn(group->field);
  std::vector<std::pair<std::string, int>> keyed;
  for (int r : shown)
    keyed.emplace_back(col < 0 ? std::string() : formatGridValue(src->sourceValue(r, col), group->format), r);
  if (groupsInSourceOrder) {
    std::map<std::string, size_t> firstSeen;
    // emplace keeps the first index it sees, so keys B, A, B rank B=0, A=1, and the stable sort
    // gives B, B, A.
    for (const auto& k : keyed) firstSeen.emplace(k.first, firstSeen.size());
    std::stable_sort(keyed.begin(), keyed.end(),
                     [&](const auto& a, const auto& b) { return firstSeen[a.first] < firstSeen[b.first]; });
  } else {
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  }
  for (size_t i = 0; i < keyed.size(); ++i) {
    if (i == 0 || keyed[i].first != keyed[i - 1].first) {
      // Without a groupText callback the header reads "<caption> : <key>"; the header row carries
      // the group's first source row.
      std::string text = group->caption + " : " + keyed[i].first;
      if (groupText) {
        std::vector<int> members;
        for (size_t k = i; k < keyed.size() && keyed[k].first == keyed[i].first; ++k) members.push_back(keyed[k].second);
        text = groupText(keyed[i].first, members);
      }
      rows_.push_back(Row{true, keyed[i].second, text, false, {}});
    }
    rows_.push_back(Row{false, keyed[i].second, {}, false, {}});
    if (groupFooters && (i + 1 == keyed.size() || keyed[i + 1].first != keyed[i].first)) {
      Row f;
      f.footer = true;
      f.sourceRow = keyed[i].second;
      // The walk runs backward from this footer's last member and inserts at the front, so members
      // stay in source order.
      for (size_t k = i + 1; k-- > 0 && keyed[k].first == keyed[i].first;) f.members.insert(f.members.begin(), keyed[k].second);
      rows_.push_back(std::move(f));
    }
  }
}

void Grid::setFilter(RowFilter f) {
  filter_ = std::move(f);
  built_ = nullptr;
  // Setting every bit makes even a missing source, whose generation counts as 0, differ from the
  // cache, so the next rows() call always filters again.
  generation_ = ~uint64_t(0);
  changed();
}

const std::vector<Grid::Row>& Grid::rows() const {
  rebuild();
  return rows_;
}

GridValue Grid::value(int row, const std::string& field) const {
  const auto& rs = rows();
  // Group header and footer rows, and rows outside the range, give an empty value.
  if (row < 0 || row >= static_cast<int>(rs.size()) || !rs[static_cast<size_t>(row)].data() || !built_) return {};
  const int col = built_->sourceColumn(field);
  if (col < 0) return {};
  return built_->sourceValue(rs[static_cast<size_t>(row)].sourceRow, col);
}

namespace {
std::string keyText(const GridValue& v) {
  // Numbers are keyed by their text with up to six decimals, so an integer 5 and a float 5.0 both
  // give "5" and match.
  if (v.isNumber()) return formatNumber(v.number(), "0.######");
  return formatGridValue(v, "");
}

// Row index of a lookup source by its key field, taken again when the source is read again.
struct LookupIndex {
  uint64_t generation = ~uint64_t(0);
  std::unordered_map<std::string, int> rows;
};
// Indexes are shared by every grid and keyed by the source object and the key field, so each
// lookup column stays linear in the source's size only when that source is read again.
std::map<std::pair<const RowSource*, std::string>, LookupIndex>& lookupIndexes() {
  static std::map<std::pair<const RowSource*, std::string>, LookupIndex> m;
  return m;
}
}  // namespace

std::string Grid::cellText(int row, const GridColumn& c) const {
  const auto& rs = rows();
  if (c.separator || row < 0 || row >= static_cast<int>(rs.size()) || !rs[static_cast<size_t>(row)].data()) return "";
  GridValue v = value(row, c.field);
  if (!c.lookupSource.empty()) {
    const RowSource* ls = source(c.lookupSource);
    GridValue found;
    if (ls) {
      const int keyCol = ls->sourceColumn(c.lookupKey), resCol = ls->sourceColumn(c.lookupResult);
      LookupIndex& idx = lookupIndexes()[{ls, c.lookupKey}];
      if (idx.generation != ls->sourceGeneration()) {
        idx.rows.clear();
        idx.generation = ls->sourceGeneration();
        if (keyCol >= 0)
          for (int r = ls->sourceRowCount() - 1; r >= 0; --r) idx.rows[keyText(ls->sourceValue(r, keyCol))] = r;
      }
      auto it = idx.rows.find(keyText(v));
      if (it != idx.rows.end() && resCol >= 0) found = ls->sourceValue(it->second, resCol);
    }
    // A key with no match, or a missing result column, leaves an empty value, which formats as "".
    v = found;
  }
  std::string text = formatGridValue(v, c.format);
  if (c.displayText) text = c.displayText(text);
  return text;
}

namespace {
std::string sumText(const RowSource* src, const std::vector<int>& sourceRows, const GridColumn& c) {
  if (!c.footerSum && !c.footerCount) return "";
  double sum = 0;
  // A count ignores the values: it formats the number of rows given, by default with the pattern
  // "0".
  if (c.footerCount) return formatNumber(static_cast<double>(sourceRows.size()), c.footerFormat.empty() ? "0" : c.footerFormat);
  const int col = src ? src->sourceColumn(c.footerField.empty() ? c.field : c.footerField) : -1;
  for (int r : sourceRows) {
    const GridValue v = col < 0 ? GridValue{} : src->sourceValue(r, col);
    // Values that are not numbers are skipped rather than failing the sum.
    if (v.isNumber()) sum += v.number();
  }
  GridValue total;
  total.kind = GridValue::Kind::Float;
  total.real = sum;
  // The sum uses footerFormat, or else the column's format; with neither it prints in the shortest
  // form.
  return formatGridValue(total, c.footerFormat.empty() ? c.format : c.footerFormat);
}
}  // namespace

std::string Grid::footerText(const GridColumn& c) const {
  std::vector<int> all;
  // The grid footer sums every data row that passed the filter, across all groups.
  for (const auto& row : rows())
    if (row.data()) all.push_back(row.sourceRow);
  return sumText(built_, all, c);
}

std::string Grid::footerText(int row, const GridColumn& c) const {
  const auto& rs = rows();
  if (row < 0 || row >= static_cast<int>(rs.size()) || !rs[static_cast<size_t>(row)].footer) return "";
  // A group footer shows sums only; counts appear in the grid's own footer.
  if (c.footerCount) return "";  // the row count stands in the grid's footer only
  return sumText(built_, rs[static_cast<size_t>(row)].members, c);
}

GridColumn& Grid::column(const std::string& name) {
  for (auto& c : columns_)
    if (equalsIgnoreCase(c.name, name)) return c;
  throw std::runtime_error("grid " + this->name() + " has no column \"" + name + "\"");
}

bool Grid::setCaption(const std::string& columnName, const std::string& caption) {
  GridColumn& c = column(columnName);
  if (c.caption == caption) return false;
  c.caption = caption;
  changed();
  return true;
}

bool Grid::scrollBarShown() const {
  // The scroll bar, and the width it takes from the content, appear only when rows overflow the
  // visible count.
  return verticalScrollBar && static_cast<int>(rows().size()) > visibleRowCount();
}

int Grid::contentWidth() const { return std::max(0, width() - (scrollBarShown() ? ScrollBarWidth : 0)); }

std::vector<int> Grid::columnWidths() const {
  std::vector<int> w;
  int total = 0;
  for (const auto& c : columns_) {
    // Hidden and grouped columns get a width of 0 and take no share of the room.
    w.push_back(c.visible && !c.grouped ? c.width : 0);
    total += w.back();
  }
  const int room = contentWidth();
  if (autoWidth_ && total > 0 && room > 0) {
    // Proportional: every shown column keeps its share of the grid's width, the last takes the rest.
    int used = 0, last = -1;
    for (size_t i = 0; i < w.size(); ++i) {
      if (!w[i]) continue;
      // For widths 100 and 50 in 301 pixels, each gets 200 and 100, and the leftover pixel of
      // integer division goes to the last shown column.
      w[i] = w[i] * room / total;
      used += w[i];
      last = static_cast<int>(i);
    }
    if (last >= 0) w[static_cast<size_t>(last)] += room - used;
  }
  return w;
}

int Grid::focusedRow() const {
  const int n = static_cast<int>(rows().size());
  if (n == 0) return -1;
  // The stored focus may point past rows that have since shrunk, so it is clamped on each read; an
  // empty grid gives -1.
  focused_ = std::clamp(focused_, 0, n - 1);
  return focused_;
}

int Grid::headerHeight() const {
  if (headerHeight_ > 0) return headerHeight_;
  // Font points are converted to pixels at 96 per inch, plus 8: size 8 gives lround(10.67) + 8 =
  // 19.
  return static_cast<int>(std::lround(font.size * 96.0 / 72.0)) + 8;
}

int Grid::visibleRowCount() const {
  // A shown footer takes one row height plus 2 pixels; at least one row always counts as visible.
  const int room = height() - headerHeight() - (footer_ ? rowHeight_ + 2 : 0);
  return std::max(1, room / std::max(1, rowHeight_));
}

bool Grid::moveFocus(int delta) {
  const int n = static_cast<int>(rows().size());
  if (n == 0) return false;
  return focusOn(std::clamp(focusedRow() + delta, 0, n - 1));
}

bool Grid::focusOn(int to) {
  if (to == focusedRow()) return false;
  focused_ = to;
  if (focused_ < topRow_) topRow_ = focused_;
  // Scrolls only as far as needed to bring the new focus row into view, at the top or at the
  // bottom.
  if (focused_ >= topRow_ + visibleRowCount()) topRow_ = focused_ - visibleRowCount() + 1;
  changed();
  return true;
}

bool Grid::moveFocusRecords(int records) {
  const auto& rs = rows();
  const int from = focusedRow();
  if (from < 0) return false;
  // The focused record: the focused data row, or the record a group or footer row stands for.
  const int current = rs[static_cast<size_t>(from)].sourceRow;
  std::vector<int> data;
  int at = -1;
  for (int i = 0; i < static_cast<int>(rs.size()); ++i) {
    if (!rs[static_cast<size_t>(i)].data()) continue;
    if (rs[static_cast<size_t>(i)].sourceRow == current) at = static_cast<int>(data.size());
    data.push_back(i);
  }
  // Only data rows count as records, so group headers and footers are stepped over.
  if (data.empty() || at < 0) return false;
  const int to = std::clamp(at + records, 0, static_cast<int>(data.size()) - 1);
  return focusOn(data[static_cast<size_t>(to)]);
}

void Grid::keyDown(uint16_t& key, ShiftState shift) {
  // Control::keyDown runs first and may swallow the key by setting it to 0.
  Control::keyDown(key, shift);
  if (key == 0) return;
  const int n = static_cast<int>(rows().size());
  switch (key) {
    case vk::Up: moveFocus(-1); break;
    case vk::Down: moveFocus(1); break;
    case vk::Prior: moveFocus(-visibleRowCount()); break;
    case vk::Next: moveFocus(visibleRowCount()); break;
    // Moving by the full row count, clamped, lands on the first or last row.
    case vk::Home: moveFocus(-n); break;
    case vk::End: moveFocus(n); break;
    default: break;
  }
}

const GridStyle* Grid::style(const std::string& name) const {
  // A style name that is not a GridStyle component of the form gives no style.
  if (name.empty() || !form()) return nullptr;
  return dynamic_cast<const GridStyle*>(form()->findComponent(name));
}

void Grid::applyDesign(PropertyReader& r) {
  Control::applyDesign(r);
  r.get("dataSource", dataSource_);
  r.get("headerHeight", headerHeight_);
  r.get("rowHeight", rowHeight_);
  r.get("footer", footer_);
  r.get("autoWidth", autoWidth_);
  readFont(r, "font", font);
  r.get("background", backgroundStyle);
  r.get("content", contentStyle);
  r.get("header", headerStyle);
  r.get("footerStyle", footerStyle);
  r.get("selection", selectionStyle);
  r.get("group", groupStyle);
  r.get("groupFooters", groupFooters);
  r.getEnum<Lines>("gridLines", lines,
                  {{"both", Lines::Both}, {"horizontal", Lines::Horizontal}, {"vertical", Lines::Vertical}, {"none", Lines::None}});
  r.getColor("gridLineColor", lineColor);
  std::string bars;
  // "scrollBars" and "groupOrder" must match exactly, unlike getEnum values, which ignore case.
  if (r.get("scrollBars", bars)) {
    if (bars != "vertical" && bars != "none") r.fail("scrollBars", "expected \"vertical\" or \"none\"");
    verticalScrollBar = bars == "vertical";
  }
  std::string order;
  if (r.get("groupOrder", order)) {
    if (order != "source" && order != "text") r.fail("groupOrder", "expected \"source\" or \"text\"");
    groupsInSourceOrder = order == "source";
  }
  if (const nlohmann::json* cols = r.raw("columns")) {
    if (!cols->is_array()) r.fail("columns", "expected an array of column objects");
    for (const auto& e : *cols) {
      // Each column has its own reader, so an unknown column key throws naming the grid's column.
      PropertyReader c(e, r.what() + " column");
      GridColumn col;
      c.get("name", col.name);
      c.get("field", col.field);
      c.get("caption", col.caption);
      c.get("width", col.width);
      c.get("visible", col.visible);
      c.get("separator", col.separator);
      bool grouped = false;
      // "group" changes the column only when the design gives it.
      if (c.get("group", grouped)) col.grouped = grouped;
      c.get("rotated", col.rotated);
      c.getEnum<HAlign>("alignment", col.alignment,
                        {{"left", HAlign::Left}, {"center", HAlign::Center}, {"right", HAlign::Right}});
      c.getEnum<VAlign>("headerLayout", col.headerLayout,
                        {{"top", VAlign::Top}, {"center", VAlign::Center}, {"bottom", VAlign::Bottom}});
      c.get("format", col.format);
      c.get("style", col.style);
      c.get("headerStyle", col.headerStyle);
      c.get("footerStyle", col.footerStyle);
      c.get("footerSum", col.footerSum);
      c.get("footerCount", col.footerCount);
      c.get("footerFormat", col.footerFormat);
      c.get("footerField", col.footerField);
      c.get("tag", col.tag);
      c.get("lookupSource", col.lookupSource);
      c.get("lookupKey", col.lookupKey);
      c.get("lookupResult", col.lookupResult);
      c.finish();
      // The name is checked after finish(), so unknown keys are reported before a missing name.
      if (col.name.empty()) c.fail("name", "a column needs a name");
      columns_.push_back(std::move(col));
    }
  }
}

}  // namespace th
