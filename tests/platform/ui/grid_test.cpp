// The grid: formats, rows from a source grouped under styled group rows, lookups, footer sums,
// widths, the focused row moved by keys, and what reaches the pixels.
#include <gtest/gtest.h>

#include "platform/ui/Form.h"
#include "platform/ui/Grid.h"
#include "platform/ui/Keys.h"
#include "platform/ui/Render.h"
#include "tests/support/Pixels.h"
#include "tests/support/Terminal.h"

namespace th {
namespace {

using nlohmann::json;

// Each case below is formatted on its own. Negative values that round to zero lose their sign, so
// -0.001 gives "0.00". 99.995 with "#0.00" carries into a new integer digit, giving "100.00".
// Grouping commas appear only once the integer part has more than three digits, as 1000 with
// "#,##0.0" shows.
TEST(GridFormats, NumbersAndTimesAsTheSystemWritesThem) {
  struct Case {
    double v;
    const char* pattern;
    const char* text;
  } cases[] = {
      {7.5, "0.00", "7.50"},           {0.25, "0.00", "0.25"},          {1234567.891, "###,##0.00", "1,234,567.89"},
      {12.3, "###,##0.00", "12.30"},   {0.04, "#0.0", "0.0"},           {-0.001, "0.00", "0.00"},  // no "-0.00"
      {-2.5, "0.00", "-2.50"},         {-0.0, "###,##0.00", "0.00"},    {66.6666, "#,##0.0", "66.7"},
      {100, "#,##0.0", "100.0"},       {1000, "#,##0.0", "1,000.0"},
      // Halves away from zero, as the database's ROUND: exact in binary or only in their decimal form.
      {11.625, "###,##0.00", "11.63"}, {0.285, "0.00", "0.29"},        {-0.005, "0.00", "-0.01"},
      {99.995, "#0.00", "100.00"},     {0.5, "0", "1"},                 {2.5, "###,##0", "3"},
  };
  // Streaming the value and pattern names the failing case, since the loop shares one assertion.
  for (const auto& c : cases) EXPECT_EQ(formatNumber(c.v, c.pattern), c.text) << c.v << " " << c.pattern;
  // A Time value is built from a parsed local time, so "HH:mm" shows the local hour and minute
  // zero-padded: 07:05.
  GridValue t;
  t.kind = GridValue::Kind::Time;
  LocalTime lt;
  ASSERT_TRUE(parseLocal("2026-12-16 07:05:00", lt));
  t.time = fromLocal(lt);
  EXPECT_EQ(formatGridValue(t, "HH:mm"), "07:05");
  // A default GridValue formats as empty whatever the pattern.
  EXPECT_EQ(formatGridValue(GridValue{}, "0.00"), "");
}

// Rows held in memory, read again (a new generation) when replaced.
class Rows : public Component, public RowSource {
 public:
  Rows(std::string name, Form* owner) : Component(std::move(name), owner) {}
  const char* kind() const override { return "Rows"; }
  std::vector<std::string> fields;
  std::vector<std::vector<GridValue>> rows;
  // Tests bump gen after changing rows so the grid sees a new generation and reads the source
  // again.
  uint64_t gen = 1;
  int sourceRowCount() const override { return static_cast<int>(rows.size()); }
  // Looks a field up by exact name. Unknown names give -1.
  int sourceColumn(const std::string& f) const override {
    for (size_t i = 0; i < fields.size(); ++i)
      if (fields[i] == f) return static_cast<int>(i);
    return -1;
  }
  // r and c are expected to lie within sourceRowCount() and a column found by sourceColumn().
  GridValue sourceValue(int r, int c) const override { return rows[size_t(r)][size_t(c)]; }
  uint64_t sourceGeneration() const override { return gen; }
};

GridValue num(double v) {
  GridValue g;
  g.kind = GridValue::Kind::Float;
  g.real = v;
  return g;
}
GridValue text(const std::string& s) {
  GridValue g;
  g.kind = GridValue::Kind::Text;
  g.text = s;
  return g;
}

// The grid's Team column is hidden but groups the rows. Hours sums into the footer and carries its
// own style, and Cert shows the STATE that the Certs source holds for the row's WHO.
class GridOnRows : public ::testing::Test {
 protected:
  GridOnRows()
      : form("G", json::parse(R"({"width": 400, "height": 200, "color": "clBlack", "components": [
          {"name": "Head", "kind": "GridStyle", "color": "clGreen", "textColor": "clWhite"},
          {"name": "Odd", "kind": "GridStyle", "color": "clNavy", "textColor": "clLime"},
          {"name": "Group", "kind": "GridStyle", "color": "clMaroon", "textColor": "clWhite"},
          {"name": "Pick", "kind": "GridStyle", "color": [192, 220, 192], "textColor": "clBlack"},
          {"name": "G1", "kind": "Grid", "left": 0, "top": 0, "width": 400, "height": 200, "headerHeight": 60,
           "footer": true, "header": "Head", "footerStyle": "Head", "group": "Group", "selection": "Pick",
           "dataSource": "Data", "columns": [
             {"name": "Team", "field": "TEAM", "caption": "Team", "group": true, "visible": false},
             {"name": "Who", "field": "WHO", "caption": "Name", "width": 100},
             {"name": "Gap", "separator": true, "width": 5},
             {"name": "Hours", "field": "HOURS", "caption": "Hours", "width": 50, "format": "0.00",
              "alignment": "right", "footerSum": true, "rotated": true, "style": "Odd", "headerStyle": "Odd"},
             {"name": "Cert", "field": "WHO", "caption": "Cert", "width": 40, "lookupSource": "Certs",
              "lookupKey": "WHO", "lookupResult": "STATE"},
             {"name": "Note", "field": "NOTE", "visible": false}]}]})")) {
    // The sources are added after the form's design is built. The grid still finds "Data" and
    // "Certs" by name in every test below.
    auto d = std::make_unique<Rows>("Data", &form);
    // The form owns the component after addComponent. data and certs stay as plain pointers so
    // tests can change the rows in place.
    data = d.get();
    data->fields = {"TEAM", "WHO", "HOURS", "NOTE"};
    // Teams are B, A, B in source order, so grouping must put A first and keep Ann before Cy
    // within B.
    data->rows = {{text("B"), text("Ann"), num(7.5), text("Not Present")},
                  {text("A"), text("Bob"), num(1.25), text("")},
                  {text("B"), text("Cy"), num(0), text("")}};
    form.addComponent(std::move(d));
    auto c = std::make_unique<Rows>("Certs", &form);
    certs = c.get();
    certs->fields = {"WHO", "STATE"};
    // Certs has no row for Bob, and its rows are in a different order from Data, so the lookup
    // must match by key.
    certs->rows = {{text("Cy"), text("3")}, {text("Ann"), text("1")}};
    form.addComponent(std::move(c));
  }
  // Declared before form, so the terminal is constructed before the form and destroyed after it.
  test::Terminal term;
  Form form;
  Rows* data = nullptr;
  Rows* certs = nullptr;
  Grid& grid() { return form.component<Grid>("G1"); }
};

// Expected layout: group A, Bob, group B, Ann, Cy. That is two group rows plus three records, with
// the group text built from the group column's caption and value.
TEST_F(GridOnRows, GroupsInOrderWithTheirRowsLookupsAndFooterSums) {
  Grid& g = grid();
  const auto& rows = g.rows();
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_TRUE(rows[0].group);
  EXPECT_EQ(rows[0].groupText, "Team : A");
  EXPECT_EQ(g.cellText(1, g.column("Who")), "Bob");
  EXPECT_EQ(rows[2].groupText, "Team : B");
  EXPECT_EQ(g.cellText(3, g.column("Who")), "Ann");
  EXPECT_EQ(g.cellText(4, g.column("Hours")), "0.00");
  EXPECT_EQ(g.cellText(3, g.column("Cert")), "1");
  EXPECT_EQ(g.cellText(1, g.column("Cert")), "");  // no row for Bob
  EXPECT_EQ(g.cellText(0, g.column("Who")), "");   // a group row has no cells
  // 7.5 + 1.25 + 0 = 8.75, written with the column's "0.00" pattern.
  EXPECT_EQ(g.footerText(g.column("Hours")), "8.75");
  EXPECT_EQ(g.footerText(g.column("Who")), "");
  // displayText runs on the already formatted text, so it turns Cy's "0.00" into an empty cell.
  g.column("Hours").displayText = [](const std::string& t) { return t == "0.00" ? std::string() : t; };
  EXPECT_EQ(g.cellText(4, g.column("Hours")), "");
  EXPECT_EQ(g.value(3, "NOTE").text, "Not Present");  // a hidden column still feeds the row's brush

  // Read afresh: the rows are taken again, the focus back on the first.
  EXPECT_TRUE(g.moveFocus(2));
  // Cy is dropped, and the bumped generation makes the grid rebuild: group A, Bob, group B, Ann,
  // which is four rows.
  data->rows.pop_back();
  ++data->gen;
  EXPECT_EQ(g.rows().size(), 4u);
  EXPECT_EQ(g.focusedRow(), 0);
  // The lookup source is re-read on its own generation too, so Ann's Cert changes from "1" to "2".
  certs->rows[1][1] = text("2");
  ++certs->gen;
  EXPECT_EQ(g.cellText(3, g.column("Cert")), "2");
}

// Focus starts on row 0, a group row. A step past either end returns false and leaves the focus
// where it was.
TEST_F(GridOnRows, FocusMovesRowByRowWithoutWrapping) {
  Grid& g = grid();
  EXPECT_EQ(g.focusedRow(), 0);
  EXPECT_FALSE(g.moveFocus(-1));
  for (int i = 1; i <= 4; ++i) {
    EXPECT_TRUE(g.moveFocus(1));
    EXPECT_EQ(g.focusedRow(), i);  // group rows are stops too
  }
  EXPECT_FALSE(g.moveFocus(1));
  EXPECT_EQ(g.focusedRow(), 4);
  EXPECT_TRUE(g.moveFocus(-1));
  EXPECT_EQ(g.focusedRow(), 3);
}

TEST_F(GridOnRows, WidthsFixedOrSharedOutAndCaptionsSetAtRunTime) {
  Grid& g = grid();
  // One width per column in design order. The hidden Team and Note columns take 0, and the rest
  // keep their design widths.
  EXPECT_EQ(g.columnWidths(), (std::vector<int>{0, 100, 5, 50, 40, 0}));
  // setCaption reports whether the caption changed, so repeating the same text returns false.
  EXPECT_TRUE(g.setCaption("Hours", "Dec-16 (Wed)"));
  EXPECT_FALSE(g.setCaption("Hours", "Dec-16 (Wed)"));
  EXPECT_THROW(g.column("Nope"), std::runtime_error);
  // autoWidth shares the grid's width out in proportion: 390 / (100 + 30 + 65) = 2, giving 200, 60
  // and 130.
  auto design = json::parse(R"({"components": [{"name": "W", "kind": "Grid", "width": 390, "autoWidth": true,
      "columns": [{"name": "a", "width": 100}, {"name": "b", "width": 30}, {"name": "c", "width": 65}]}]})");
  Form f("W", design);
  EXPECT_EQ(f.component<Grid>("W").columnWidths(), (std::vector<int>{200, 60, 130}));
  // A key the column does not know, here "colour", makes loading the design throw.
  EXPECT_THROW(Form("Bad", json::parse(R"({"components": [{"name": "X", "kind": "Grid",
      "columns": [{"name": "a", "colour": 1}]}]})")), std::runtime_error);
}

// With no focus change, columns run Who 0–99, Gap 100–104, Hours 105–154 and Cert 155–194, under a
// 60-pixel header.
TEST_F(GridOnRows, DrawsStylesSelectionBrushAndUpwardHeaders) {
  Grid& g = grid();
  // rowBrush returns a colour for the whole row, or nullopt to keep the column and grid styles.
  g.rowBrush = [](const Grid& grid, int row) -> std::optional<Argb> {
    if (grid.value(row, "NOTE").text == "Not Present") return clBlack;
    return std::nullopt;
  };
  g.moveFocus(1);  // Bob's row
  Bitmap32 b = renderForm(form);
  const int hh = 60, rh = g.rowHeight();
  EXPECT_EQ(b.pixel(50, 5), clGreen);                        // header style
  EXPECT_EQ(b.pixel(120, 5), clNavy);                        // the column's own header style
  EXPECT_EQ(b.pixel(3, hh + 2), clMaroon);                   // group row
  EXPECT_EQ(b.pixel(3, hh + rh + 2), argb(192, 220, 192));   // the focused row
  // The brush wins over the Hours column's own Odd style on Ann's row.
  EXPECT_EQ(b.pixel(107, hh + 3 * rh + 3), clBlack);         // Ann's row: the brush of her hidden column
  EXPECT_EQ(b.pixel(107, hh + 4 * rh + 3), clNavy);          // Cy's row keeps the column's style
  EXPECT_EQ(b.pixel(102, hh + 3 * rh + 3), clBlack);         // the separator
  EXPECT_EQ(b.pixel(50, 200 - 5), clGreen);                  // footer
  // The rotated caption stands taller than wide in its 50-pixel header.
  int top = hh, bottom = 0, leftmost = 400, rightmost = 0;
  for (int y = 0; y < hh; ++y)
    for (int x = 106; x < 154; ++x)
      if (test::nearColour(b.pixel(x, y), clLime)) {
        top = std::min(top, y), bottom = std::max(bottom, y);
        leftmost = std::min(leftmost, x), rightmost = std::max(rightmost, x);
      }
  // Taller by more than twice its width means the text runs vertically.
  EXPECT_GT(bottom - top, 2 * (rightmost - leftmost));
  EXPECT_GT(bottom, hh - 12);  // it starts at the bottom
}

// For each line mode the test checks x = 99, the Who column's last pixel, on Bob's row, and Bob's
// row's last pixel line. Where no line is drawn the cell background shows as white.
TEST_F(GridOnRows, LinesAsTheDesignSaysAndABarWhileTheRowsGoOn) {
  Grid& g = grid();
  const int hh = 60, rh = g.rowHeight();
  const int bobMiddle = hh + rh + rh / 2, bobBottom = hh + 2 * rh - 1;  // Bob's row, not the focused one
  const Argb grey = argb(128, 128, 128);
  struct Case {
    Grid::Lines lines;
    Argb rightEdge, bottomEdge;
  };
  for (const Case& c : {Case{Grid::Lines::Both, grey, grey}, Case{Grid::Lines::Horizontal, clWhite, clGreen},
                        Case{Grid::Lines::Vertical, grey, clWhite}, Case{Grid::Lines::None, clWhite, clWhite}}) {
    g.lines = c.lines;
    // Horizontal lines use green so the test shows that lineColor sets their colour.
    g.lineColor = c.lines == Grid::Lines::Horizontal ? clGreen : grey;
    const Bitmap32 b = renderForm(form);
    EXPECT_EQ(b.pixel(99, bobMiddle), c.rightEdge) << int(c.lines);   // the name column's right edge
    EXPECT_EQ(b.pixel(50, bobBottom), c.bottomEdge) << int(c.lines);   // under Bob's name
    // The header frame stays grey in every mode, including None.
    EXPECT_EQ(b.pixel(99, 30), grey) << int(c.lines);                  // the header keeps its frame
  }

  // Five rows fit: no bar, the columns keep the whole width.
  g.verticalScrollBar = true;
  EXPECT_FALSE(g.scrollBarShown());
  EXPECT_EQ(g.contentWidth(), 400);
  const Argb track = argb(240, 240, 240), thumb = argb(205, 205, 205);
  EXPECT_NE(renderForm(form).pixel(395, 100), track);
  // Twenty records in a new team C make 28 rows, more than the height holds. The bar appears and
  // takes ScrollBarWidth from the content.
  for (int i = 0; i < 20; ++i) data->rows.push_back({text("C"), text("Dee " + std::to_string(i)), num(1), text("")});
  ++data->gen;
  ASSERT_TRUE(g.scrollBarShown());
  EXPECT_EQ(g.contentWidth(), 400 - Grid::ScrollBarWidth);
  Bitmap32 b = renderForm(form);
  // barX is the bar's middle. belowUpButton lies 4 pixels past the first ScrollBarWidth pixels at
  // the top of the bar.
  const int barX = 400 - Grid::ScrollBarWidth / 2, belowUpButton = Grid::ScrollBarWidth + 4;
  EXPECT_EQ(b.pixel(barX, 100), track);
  EXPECT_EQ(b.pixel(barX, belowUpButton), thumb);  // the first rows are in view
  uint16_t end = vk::End;
  // End moves the focus to the last row and scrolls it into view, so the thumb moves to the bottom
  // of the track.
  g.keyDown(end, 0);
  EXPECT_EQ(g.focusedRow(), static_cast<int>(g.rows().size()) - 1);
  b = renderForm(form);
  EXPECT_EQ(b.pixel(barX, belowUpButton), track);
  EXPECT_EQ(b.pixel(barX, 200 - Grid::ScrollBarWidth - 4), thumb);  // the last ones are

  // Unknown enum values in a design throw when the form is built.
  EXPECT_THROW(Form("Bad", json::parse(R"({"components": [{"name": "X", "kind": "Grid", "gridLines": "diagonal"}]})")),
               std::runtime_error);
  EXPECT_THROW(Form("Bad", json::parse(R"({"components": [{"name": "X", "kind": "Grid", "scrollBars": "both"}]})")),
               std::runtime_error);
}

// Record steps count records only. From group A, which stands for Bob, one step lands on Ann at
// row 3.
TEST_F(GridOnRows, RecordStepsPassOverGroupRowsAndStopAtTheEnds) {
  Grid& g = grid();  // rows: group A, Bob, group B, Ann, Cy
  EXPECT_TRUE(g.moveFocusRecords(1));  // the group row stands for Bob: one on is Ann
  EXPECT_EQ(g.focusedRow(), 3);
  // Only Cy remains after Ann, so a step of 3 stops at row 4 and still returns true because the
  // focus moved.
  EXPECT_TRUE(g.moveFocusRecords(3));
  EXPECT_EQ(g.focusedRow(), 4);
  EXPECT_FALSE(g.moveFocusRecords(1));
  // Going back from Cy, the steps pass Ann and Bob and stop at Bob, row 1, the first record.
  EXPECT_TRUE(g.moveFocusRecords(-3));
  EXPECT_EQ(g.focusedRow(), 1);
  struct Key {
    uint16_t key;
    int row;
  };
  // Starting from Bob at row 1, Down stops on group B because keys treat group rows as stops. All
  // five rows fit one page, so Prior and Next reach the ends just as Home and End do.
  for (const Key& k : {Key{vk::Down, 2}, Key{vk::Up, 1}, Key{vk::End, 4}, Key{vk::Prior, 0}, Key{vk::Next, 4}, Key{vk::Home, 0}}) {
    uint16_t key = k.key;
    g.keyDown(key, 0);
    EXPECT_EQ(g.focusedRow(), k.row) << k.key;
  }
}

}  // namespace
}  // namespace th
