// Modes Bin and SKU: the ranges and machine lists a bin must fall in, and the items of an SKU's root.
#include <gtest/gtest.h>

#include <cstdio>

#include "punch/paint/ScreenLayout.h"
#include "tests/punch/dialog_fixture.h"

namespace th::test {
namespace {

// A bin of its own (not a checklist's): the first row of VANTRELL.LUTS group 176, LOOKUP 0.
TEST(DialogBin, TheBinFallsInTheRangeOfItsGroupOr100To300) {
  struct Case {
    const char* what;
    const char* setup;
    // Each bin typed after a fresh entry of activity 350, with whether it is expected to be taken.
    std::vector<std::pair<const char*, bool>> bins;  // typed, taken
  } cases[] = {
      {"the demo's range", "", {{"000", false}, {"001", true}, {"250", true}, {"251", false}}},
      {"an empty range text", "UPDATE VANTRELL.LUTS SET RESPONSE = '' WHERE GROUPTYPE = 176 AND LOOKUP = 0",
       {{"099", false}, {"100", true}, {"300", true}, {"301", false}}},
      {"no range row", "DELETE FROM VANTRELL.LUTS WHERE GROUPTYPE = 176 AND LOOKUP = 0", {{"099", false}, {"100", true}}},
      {"a range text that is not digits",
       "UPDATE VANTRELL.LUTS SET RESPONSE = '0x1-250' WHERE GROUPTYPE = 176 AND LOOKUP = 0", {{"100", false}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DialogTerminal t;
    if (*c.setup) t.sql(c.setup);
    t.addActivity(350, "QUERYBIN = 1");
    for (auto [bin, taken] : c.bins) {
      SCOPED_TRACE(bin);
      // A new transaction for each bin, so a refused bin does not stay typed into the next.
      t.enterActivity(1001);
      t.type("350");
      ASSERT_EQ(t.e().mode(), mode::Bin);
      const int bad = t.badTones(), good = t.goodTones(), punches = t.punches();
      t.typeToPunch(bin);
      EXPECT_EQ(t.atPunch["Bin"], bin);
      // A refused bin gives one bad tone and no punch. A taken bin gives one good tone and one
      // punch.
      EXPECT_EQ(t.badTones(), bad + (taken ? 0 : 1));
      EXPECT_EQ(t.goodTones(), good + (taken ? 1 : 0));
      EXPECT_EQ(t.punches(), punches + (taken ? 1 : 0));
      t.e().ResetTallyhorn();
    }
  }
}

TEST(DialogBin, AMalformedRangeIsLoggedAndAChecklistsLinesAreNeverUsed) {
  DialogTerminal t;
  t.sql("UPDATE VANTRELL.LUTS SET RESPONSE = '0x1-250' WHERE GROUPTYPE = 176 AND LOOKUP = 0");
  t.addActivity(350, "QUERYBIN = 1");
  t.enterActivity(1001);
  // Activity 350 and bin 100 typed at once. The malformed range is logged with its lookup group,
  // and the bin is refused in mode Bin.
  t.type("350100");
  EXPECT_TRUE(t.logHas("[BIN] Configuration Problem: bin range '0x1-250' of lookup group GROUPTYPE=176"));
  EXPECT_FALSE(t.logHas("FAILED QUERY"));
  EXPECT_EQ(t.e().mode(), mode::Bin);
  t.e().ResetTallyhorn();

  // A checklist's machines left on the lines: the next bin of its own reads group 176 again.
  t.sql("UPDATE VANTRELL.LUTS SET RESPONSE = '001-250' WHERE GROUPTYPE = 176 AND LOOKUP = 0");
  t.sql("INSERT INTO VANTRELL.LUTS (GROUPTYPE, LOOKUP, SORTORDER, RESPONSE) VALUES (177, 0, 0, '500-600')");
  // The lines are left as a checklist of group 177 would leave them.
  t.e().ChecklistBins.setLine(TEmployee::ChecklistBins_Group, "  GROUPTYPE=177");
  t.e().ChecklistBins.setLine(TEmployee::ChecklistBins_Lookup, "  and LOOKUP >=0");
  t.enterActivity(1001);
  // 200 falls in 001 to 250, not in 500 to 600, so group 176 was read. Its lines are written back
  // with LOOKUP=0, not >=0.
  t.typeToPunch("350200");
  EXPECT_EQ(t.punches(), 1);
  EXPECT_EQ(t.e().ChecklistBins.lines().at(TEmployee::ChecklistBins_Group), "  GROUPTYPE=176");
  EXPECT_EQ(t.e().ChecklistBins.lines().at(TEmployee::ChecklistBins_Lookup), "  and LOOKUP=0");
}

TEST(DialogBin, AChecklistsMachineIsARowOfItsGroupAndACartFallsInTheTerminalsRange) {
  struct Case {
    const char* refnum;
    const char* rows;  // VANTRELL.LUTS rows of its group: (GROUPTYPE, LOOKUP, SORTORDER, RESPONSE)
    const char* refused;
    const char* taken;
    const char* description;
  } cases[] = {
      {"FORK176", "", "003", "002", "Forklift: FL-2 Forklift Still"},
      {"PALL178", "(178, 5, 0, 'PJ-5 Red'), (178, 7, 1, 'PJ-7 Blue')", "006", "007", "Pallet Jack: PJ-7 Blue"},
      {"ELEC177", "(177, 101, 0, '010-020'), (177, 0, 0, '100-300')", "021", "015", "E-Cart #015"},
      {"PICK175", "(175, 101, 0, '030-040')", "029", "030", "P-Cart #030"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.refnum);
    DialogTerminal t;
    if (*c.rows) t.sql(std::string("INSERT INTO VANTRELL.LUTS (GROUPTYPE, LOOKUP, SORTORDER, RESPONSE) VALUES ") + c.rows);
    // Checklist 2 is the one worker 1030 has, so each case changes only its machine group.
    t.sql(std::string("UPDATE KWX2.CHECKLISTS SET REFNUM = '") + c.refnum + "' WHERE CHKID = 2");
    t.enterActivity(1030);  // the forklift check only
    t.type("180");
    ASSERT_EQ(t.e().mode(), mode::Bin);
    t.type(c.refused);
    EXPECT_EQ(t.badTones(), 1);
    EXPECT_EQ(t.e().mode(), mode::Bin);
    // The refused number is cleared before the taken one is typed.
    t.cancel();
    t.type(c.taken);
    EXPECT_EQ(t.e().BinDescription.caption(), c.description);
    EXPECT_EQ(t.e().mode(), mode::Checklist);
    EXPECT_TRUE(t.logHas("[BIN] >>> MODE: Checklist"));
  }
}

// Items of AX.INVENTTABLE in the terminal's data area "NRG": ITEMID root-nn, named after it.
void addItems(DialogTerminal& t, const std::string& root, int count) {
  std::string values;
  for (int i = 0; i < count; ++i) {
    char id[16];
    // %02d pads the index, e.g. root "5010" with i 7 gives "5010-07", named "Item 5010-07" with
    // RECID 1007.
    std::snprintf(id, sizeof id, "%s-%02d", root.c_str(), i);
    values += std::string(values.empty() ? "" : ", ") + "('NRG', '" + id + "', 'Item " + id + "', " +
              std::to_string(1000 + i) + ")";
  }
  // All the rows in one INSERT.
  t.sql("INSERT INTO AX.INVENTTABLE (DATAAREAID, ITEMID, ITEMNAME, RECID) VALUES " + values);
}

struct SkuTerminal : DialogTerminal {
  SkuTerminal() {
    addItems(*this, "5001", 1);
    addItems(*this, "5010", 10);
    addItems(*this, "5011", 11);
    addItems(*this, "5030", 30);  // the last rows of the item list
    // "5002-00" is in another data area, and "A500-00" has a root that is no number. Neither is
    // one of the terminal's NRG items with a numeric root.
    sql("INSERT INTO AX.INVENTTABLE (DATAAREAID, ITEMID, ITEMNAME, RECID) VALUES ('XYZ', '5002-00', 'Elsewhere', 1),"
        " ('NRG', 'A500-00', 'Not a number', 2)");
    addActivity(360, "QUERYSKU = 1");
  }
  void begin() {
    enterActivity(1001);
    type("360");
  }
  std::string number(int slot) { return e().slotNumber(slot).caption(); }
  // A slot counts as shown only if both its number and its text are visible.
  bool shown(int slot) { return e().slotNumber(slot).visible() && e().slotText(slot).visible(); }
};

TEST(DialogSku, ARootWithOneItemCompletesAtOnce) {
  SkuTerminal t;
  t.begin();
  ASSERT_EQ(t.e().mode(), mode::SKU);
  t.typeToPunch("5001");
  // A root with one item is completed as index 0 without asking for one.
  EXPECT_EQ(t.atPunch["SKU"], "5001.0");
  EXPECT_EQ(t.atPunch["SKUDescription"], "5001-00 - Item 5001-00");
  EXPECT_EQ(t.punches(), 1);
}

TEST(DialogSku, TenItemsTakeOneIndexDigitElevenTakeTwo) {
  SkuTerminal t;
  t.begin();
  t.type("5010");
  // With 10 items the index is one digit, so the root is shown with its point.
  EXPECT_EQ(t.e().SKU.caption(), "5010.");
  for (int slot = 1; slot <= 10; ++slot) {
    // Slot n holds index n - 1, e.g. slot 8 is 5010.7.
    EXPECT_EQ(t.number(slot), "5010." + std::to_string(slot - 1));
    EXPECT_TRUE(t.shown(slot));
  }
  EXPECT_FALSE(t.shown(11));
  EXPECT_EQ(t.e().slotText(8).caption(), "5010-07 - Item 5010-07");
  t.typeToPunch("7");
  EXPECT_EQ(t.atPunch["SKU"], "5010.7");
  EXPECT_EQ(t.atPunch["SKUDescription"], "5010-07 - Item 5010-07");
  EXPECT_EQ(t.punches(), 1);
  t.e().ResetTallyhorn();

  t.begin();
  t.type("5011");
  // With 11 items the indices take two digits, 00 to 10.
  EXPECT_EQ(t.number(1), "5011.00");
  EXPECT_EQ(t.number(11), "5011.10");
  t.type("1");
  EXPECT_EQ(t.e().SKU.caption(), "5011.1");
  const int bad = t.badTones();
  // Index 11 is beyond 10: a bad tone, and the entry falls back to "5011.".
  t.type("1");  // 11 is beyond the list: back to the root and the point
  EXPECT_EQ(t.e().SKU.caption(), "5011.");
  EXPECT_EQ(t.badTones(), bad + 1);
  t.typeToPunch("09");
  EXPECT_EQ(t.atPunch["SKU"], "5011.09");
  EXPECT_EQ(t.atPunch["SKUDescription"], "5011-09 - Item 5011-09");
}

TEST(DialogSku, ThirtyItemsListTwentySevenInTwoColumnsAndBeyondThePanel) {
  SkuTerminal t;
  t.begin();
  t.type("5030");
  const int W = t.e().Panel1.width(), H = t.e().Panel1.height();
  // The first column starts at 6.5% of the width and 36% of the height. The text sits 10% of the
  // width to the right, and rows step by 3.5% of the height.
  EXPECT_EQ(t.e().slotNumber(1).left(), punch::frac(0.065L, W));
  EXPECT_EQ(t.e().slotNumber(1).top(), punch::frac(0.36L, H));
  EXPECT_EQ(t.e().slotText(1).left(), punch::roundEven(0.065L * W + 0.1L * W));
  EXPECT_EQ(t.e().slotNumber(2).top(), punch::roundEven(0.36L * H + 0.035L * H));
  // Slot 13 starts the second column at half the width, so each column holds 12 slots.
  EXPECT_EQ(t.e().slotNumber(13).left(), punch::frac(0.5L, W));
  EXPECT_EQ(t.e().slotNumber(13).top(), punch::frac(0.36L, H));
  EXPECT_EQ(t.e().slotNumber(12).height(), punch::frac(0.07L, H));
  // Slots from 25 on lie at or beyond the panel's edge but are still shown. Only 27 of the 30
  // items are listed.
  EXPECT_EQ(t.e().slotNumber(25).left(), W);
  EXPECT_GE(t.e().slotNumber(25).top(), H);
  EXPECT_EQ(t.number(27), "5030.26");
  EXPECT_TRUE(t.shown(27));
  EXPECT_FALSE(t.shown(28));
  // 27 and 29 are beyond the 27 listed indices (0 to 26), so each falls back to "5030.".
  t.type("27");
  EXPECT_EQ(t.e().SKU.caption(), "5030.");
  t.type("29");
  EXPECT_EQ(t.e().SKU.caption(), "5030.");
  t.typeToPunch("26");
  EXPECT_EQ(t.atPunch["SKUDescription"], "5030-26 - Item 5030-26");
}

TEST(DialogSku, AnUnknownRootIsEmptiedAndCancelStepsBack) {
  SkuTerminal t;
  t.begin();
  t.type("5002");  // an item of another data area only
  // An item only in another data area is unknown: the entry is emptied with a bad tone.
  EXPECT_EQ(t.e().SKU.caption(), "");
  EXPECT_EQ(t.badTones(), 1);
  t.type("9000");  // packaging is no item
  EXPECT_EQ(t.e().SKU.caption(), "");
  // "50" stays: a partial root is kept while more digits can follow.
  t.type("50");
  EXPECT_EQ(t.e().SKU.caption(), "50");
  t.type("10");
  ASSERT_TRUE(t.shown(1));
  // The first cancel clears the SKU and its list. A second cancel with the SKU empty leaves for
  // mode Location.
  t.cancel();  // clears the SKU and hides its list
  EXPECT_EQ(t.e().SKU.caption(), "");
  EXPECT_FALSE(t.shown(1));
  EXPECT_EQ(t.e().mode(), mode::SKU);
  t.cancel();
  EXPECT_EQ(t.e().mode(), mode::Location);
}

}  // namespace
}  // namespace th::test
