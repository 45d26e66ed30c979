// The cancel keys of every entry step: a non-empty entry is cleared, an empty one steps back.
#include <gtest/gtest.h>

#include "tests/punch/dialog_fixture.h"

namespace th::test {
namespace {

// Delete on a filled location clears it and stays in Location; on the emptied entry the keypad
// point steps back to Activity, and a new activity number then leads straight to Location again.
TEST(DialogCancel, FromLocationTheEntryThenTheActivity) {
  DialogTerminal t;
  t.enterActivity(1001);
  t.type("110");
  t.type("14");
  // Set by hand so that the check below shows Delete also empties the bin entry.
  t.e().Bin.setCaption("12");
  // Location holds "14", which is not empty, so this Delete clears the entry and the mode does not
  // change.
  t.typeKey(th::vk::Delete);
  EXPECT_EQ(t.e().Location.caption(), "");
  EXPECT_EQ(t.e().Bin.caption(), "");
  EXPECT_EQ(t.e().mode(), mode::Location);
  t.typeKey(110);  // the keypad point
  EXPECT_EQ(t.e().mode(), mode::Activity);
  EXPECT_EQ(t.e().ActivityNumber.caption(), "");
  EXPECT_EQ(t.e().ActivityDescription.caption(), "");
  EXPECT_FALSE(t.e().Location.visible());
  EXPECT_TRUE(t.logHas("[LOC] << MODE: Location"));
  EXPECT_TRUE(t.logHas("[LOC] >>> MODE: Activity"));
  t.type("120");  // a new activity from the list
  EXPECT_EQ(t.e().mode(), mode::Location);
}

TEST(DialogCancel, FromPartialToTheActivityStillEnteredOrToTheLocation) {
  DialogTerminal t;
  // Typing 370 goes straight to Partial (asserted below), so cancelling the part returns to
  // Activity with the number still shown.
  t.addActivity(370, "QUERYPARTIAL = 1");
  t.enterActivity(1001);
  t.type("370");
  ASSERT_EQ(t.e().mode(), mode::Partial);
  t.typeKey(th::vk::Escape);
  EXPECT_EQ(t.e().mode(), mode::Activity);
  EXPECT_EQ(t.e().ActivityNumber.caption(), "370");
  EXPECT_TRUE(t.logHas("MODE: Transition"));
  t.type("5");  // the number is looked up again
  EXPECT_EQ(t.e().mode(), mode::Partial);
  // Clears the dialogue so the second half starts from a new worker entry.
  t.e().ResetTallyhorn();

  t.enterActivity(1001);
  // Activity 110 then location 126: because 110 asked for a location, cancelling the part returns
  // to Location with its entry emptied, and 127 then leads on to Partial.
  t.type("110126");
  ASSERT_EQ(t.e().mode(), mode::Partial);
  t.cancel();
  EXPECT_EQ(t.e().mode(), mode::Location);
  EXPECT_EQ(t.e().Location.caption(), "");
  EXPECT_TRUE(t.logHas("[PRT] >>> MODE: Location"));
  t.type("127");
  EXPECT_EQ(t.e().mode(), mode::Partial);
}

// The first cancel clears the two quantity digits and stays in Quantity; the second goes to the
// last step before Quantity that the activity asked for: Partial, else Location, else Activity.
TEST(DialogCancel, FromQuantityThePreviousStepTheActivityAskedFor) {
  struct Case {
    const char* activity;
    punch::Mode back;
  } cases[] = {{"QUERYLOCATION = 1, QUERYPARTIAL = 1, QUERYQUANTITY = 1", mode::Partial},
               {"QUERYLOCATION = 1, QUERYQUANTITY = 1", mode::Location},
               {"QUERYQUANTITY = 1", mode::Activity}};
  DialogTerminal t;
  // Pre-incremented, so the cases get activities 381, 382 and 383, each new with its own rule
  // columns.
  int activity = 380;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.activity);
    t.addActivity(++activity, c.activity);
    t.enterActivity(1001);
    t.type(std::to_string(activity));
    // Location 105 is typed only where the activity asks for one, and part 4 only where it asks
    // for the part.
    if (c.back != mode::Activity) t.type("105");
    if (c.back == mode::Partial) t.type("4");
    ASSERT_EQ(t.e().mode(), mode::Quantity);
    // Two digits leave the entry filled but not complete, so the first cancel has something to
    // clear.
    t.type("00");
    t.cancel();
    EXPECT_EQ(t.e().Quantity.caption(), "");
    EXPECT_EQ(t.e().mode(), mode::Quantity);
    t.cancel();
    EXPECT_EQ(t.e().mode(), c.back);
    EXPECT_FALSE(t.e().Quantity.visible());
    if (c.back == mode::Partial) {
      EXPECT_EQ(t.e().Partial.caption(), "");
      EXPECT_TRUE(t.e().Partial.visible());
      t.type("3");
      EXPECT_EQ(t.e().mode(), mode::Quantity);
    }
    if (c.back == mode::Location) {
      EXPECT_EQ(t.e().Location.caption(), "");
      EXPECT_TRUE(t.logHas("[QTY] >>> MODE: Location"));
    }
    t.e().ResetTallyhorn();
  }
}

// Going back from Bin or SKU must rebuild the location list for the current activity, not keep the
// list an earlier activity left in LocationPaths.
TEST(DialogCancel, FromBinOrSkuToALocationListOfThisActivity) {
  DialogTerminal t;
  t.addActivity(390, "QUERYBIN = 1");
  t.addActivity(391, "QUERYSKU = 1");
  for (int activity : {390, 391})
    t.sql("INSERT INTO KWX2.ACTIVITYLOCATIONS VALUES (0, 1001, " + std::to_string(activity) + ", 0, '950', 0, '950', 0, 0)");
  // An earlier transaction left the list of another activity.
  t.enterActivity(1001);
  t.type("110");
  // 41 is rows 101 to 140 (forty paths) plus path 950, the list activity 110 offers.
  ASSERT_EQ(t.offeredPaths().size(), 41u);
  t.e().ResetTallyhorn();

  for (int activity : {390, 391}) {
    SCOPED_TRACE(activity);
    t.enterActivity(1001);
    t.type(std::to_string(activity));
    // Neither activity asks for a location, so typing it passes Location; the second cancel on the
    // emptied entry still lands there.
    ASSERT_NE(t.e().mode(), mode::Location);
    t.type("12");
    t.cancel();
    EXPECT_NE(t.e().mode(), mode::Location);
    t.cancel();
    EXPECT_EQ(t.e().mode(), mode::Location);
    EXPECT_EQ(t.offeredPaths(), std::vector<int64_t>{950});
    // 950 is the only path the ACTIVITYLOCATIONS row above allows for these activities.
    t.type("950");
    EXPECT_EQ(t.e().LocationDescription.caption(), "Packhouse");
    EXPECT_EQ(t.e().mode(), activity == 390 ? mode::Bin : mode::SKU);  // the step the activity asks for
    t.e().ResetTallyhorn();
  }

  // A list the database connection closed is prepared again too.
  t.enterActivity(1001);
  t.type("390");
  // An inactive query makes offeredPaths return nothing, so the expected {950} shows that the
  // cancel opened the list again.
  t.e().LocationPaths.close();
  t.cancel();
  EXPECT_EQ(t.offeredPaths(), std::vector<int64_t>{950});
}

// For this worker, 180 goes straight to Bin without the choice of checklist, yet backing out of an
// emptied Bin lands on that choice with both its captions cleared.
TEST(DialogCancel, FromAChecklistsBinToTheChoiceOfChecklist) {
  DialogTerminal t;
  t.enterActivity(1030);  // the forklift check only
  t.type("180");
  ASSERT_EQ(t.e().mode(), mode::Bin);
  t.type("9");
  t.cancel();
  EXPECT_EQ(t.e().Bin.caption(), "");
  t.cancel();
  EXPECT_EQ(t.e().mode(), mode::ChooseChecklist);
  EXPECT_EQ(t.e().ChooseChecklist.caption(), "");
  EXPECT_EQ(t.e().ChooseChecklistDescription.caption(), "");
  EXPECT_FALSE(t.e().BinDescription.visible());
  EXPECT_TRUE(t.logHas("[BIN] >>> MODE: ChooseChecklist"));
}

}  // namespace
}  // namespace th::test
