// Mode Activity: the activity number looked up in the worker's list, its name in his language, and
// the route its rules and the location rules give.
#include <gtest/gtest.h>

#include "tests/punch/dialog_fixture.h"

namespace th::test {
namespace {

// One row of the routing table: the columns set on a new activity, an optional location rule, and
// the mode expected after its number is typed.
struct Route {
  const char* what;
  const char* activity;  // columns of the activity
  const char* rule;      // a location rule of terminal 101 for it ("" = none): QUERYLOCATION, QUERYBIN, QUERYSKU
  // mode::Activity means nothing is asked, so the number alone completes a punch.
  punch::Mode mode;
};

TEST(DialogActivity, TheRulesRouteToTheFirstStepThatIsAsked) {
  // The first step asked wins, in the order checklist, location, partial, quantity, bin, SKU. For
  // example, "location" sets all five and lands in Location. A rule of the terminal replaces the
  // activity's QUERYLOCATION/QUERYBIN/QUERYSKU: "0, 0, 0" turns off QUERYLOCATION = 1.
  const Route routes[] = {
      {"nothing asked", "", "", mode::Activity},
      {"location", "QUERYLOCATION = 1, QUERYPARTIAL = 1, QUERYQUANTITY = 1, QUERYBIN = 1, QUERYSKU = 1", "",
       mode::Location},
      {"part of the path before quantity", "QUERYPARTIAL = 1, QUERYQUANTITY = 1, QUERYBIN = 1", "", mode::Partial},
      {"quantity before bin", "QUERYQUANTITY = 1, QUERYBIN = 1, QUERYSKU = 1", "", mode::Quantity},
      {"bin before SKU", "QUERYBIN = 1, QUERYSKU = 1", "", mode::Bin},
      {"SKU", "QUERYSKU = 1", "", mode::SKU},
      {"checklist before everything", "QUALITY_ROLE = 3, QUERYLOCATION = 1, QUERYPARTIAL = 1", "",
       mode::ChooseChecklist},
      {"the terminal's rule asks for the location", "", "1, 0, 0", mode::Location},
      {"the terminal's rule asks for none", "QUERYLOCATION = 1", "0, 0, 0", mode::Activity},
      {"the terminal's rule asks for a bin", "", "0, 1, 0", mode::Bin},
      {"the terminal's rule asks for an SKU", "", "0, 0, 1", mode::SKU},
  };
  DialogTerminal t;
  // Incremented before use, so the routes get 301, 302 and so on. A rule inserted for one activity
  // never matches another.
  int activity = 300;
  for (const Route& r : routes) {
    SCOPED_TRACE(r.what);
    ++activity;
    t.addActivity(activity, r.activity);
    // A non-empty rule text adds a row for terminal 101 (LOCATIONTYPE 1). The text fills
    // QUERYLOCATION, QUERYBIN and QUERYSKU in that order.
    if (*r.rule)
      t.sql("INSERT INTO KWX2.ACTIVITYLOCATIONS (LOCATIONTYPE, LOCATIONKEY, ACTIVITY, QUERYLOCATION, QUERYBIN, QUERYSKU,"
            " DEFAULTLOCATION, SUB900, VALIDLOCATIONS) VALUES (1, 101, " +
            std::to_string(activity) + ", " + r.rule + ", '950', 1, '0')");
    // Counted before the entry, so a route that asks nothing must add exactly one punch.
    const int punches = t.punches();
    t.enterActivity(1001);
    t.type(std::to_string(activity));
    // The log line gives the number and the name that addActivity gave it.
    EXPECT_TRUE(t.logHas("[ACT] Activity Number Found [" + std::to_string(activity) + " / Activity " +
                         std::to_string(activity) + "]"));
    if (r.mode == mode::Activity) {
      EXPECT_EQ(t.punches(), punches + 1);
    } else {
      EXPECT_EQ(t.e().mode(), r.mode);
      EXPECT_TRUE(t.logHas("<<< MODE: Activity"));
    }
    // Back to the start, so the next route begins from a fresh worker entry.
    t.e().ResetTallyhorn();
  }
}

TEST(DialogActivity, ALocationRuleThatAsksForNoneGivesItsDefaultLocation) {
  DialogTerminal t;
  t.addActivity(320, "QUERYLOCATION = 1");
  // A rule keyed to 1001, the worker entered below, with LOCATIONTYPE 0. It asks for no location,
  // bin or SKU, and its DEFAULTLOCATION is '950'.
  t.sql("INSERT INTO KWX2.ACTIVITYLOCATIONS (LOCATIONTYPE, LOCATIONKEY, ACTIVITY, QUERYLOCATION, DEFAULTLOCATION,"
        " SUB900, VALIDLOCATIONS, QUERYBIN, QUERYSKU) VALUES (0, 1001, 320, 0, '950', 1, '0', 0, 0)");
  t.enterActivity(1001);
  t.typeToPunch("320");  // nothing else is asked: the punch gets the default location
  EXPECT_EQ(t.punches(), 1);
  // The punch carries the rule's default location although none was typed.
  EXPECT_EQ(t.atPunch["Location"], "950");
}

TEST(DialogActivity, TheNameIsShownInTheWorkersLanguageWithTheNameAsFallback) {
  struct Case {
    int worker, language;
    const char* shown;
  } cases[] = {{1011, 0, "Harvest"}, {1001, 1, "Cosecha"}, {1002, 2, "Harvest"}, {1003, 3, "Cosecha tres"}};
  DialogTerminal t;
  t.sql("UPDATE KWX2.ACTIVITY SET ALTLONGNAME3 = 'Cosecha tres' WHERE ACTIVITY = 110");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.worker);
    // The worker's CLOCKLANG is set before his entry, so the next lookup reads it.
    t.sql("UPDATE KWX2.EMPLOYEE SET CLOCKLANG = " + std::to_string(c.language) +
          " WHERE EMPLOYEE = " + std::to_string(c.worker));
    t.enterActivity(c.worker);
    t.type("110");
    EXPECT_EQ(t.e().ActivityDescription.caption(), c.shown);
    // Activity 110 asks for a location, so each case ends in mode Location.
    EXPECT_EQ(t.e().mode(), mode::Location);
    t.e().ResetTallyhorn();
  }
}

TEST(DialogActivity, ANumberNotInTheListStaysWithItsTextUntilCancelled) {
  DialogTerminal t;
  t.enterActivity(1001);
  t.type("18");  // the forklift is no activity of this worker
  EXPECT_EQ(t.e().ActivityNumber.caption(), "18");
  // The third digit makes 180 and looks it up. It is not in this worker's list, so there is one
  // bad tone.
  t.type("0");
  EXPECT_EQ(t.e().ActivityDescription.caption(), "Activity Not Found");
  EXPECT_EQ(t.badTones(), 1);
  EXPECT_TRUE(t.logHas("[ACT] Activity Number Not Found [180]"));
  // With three digits typed, further keys are not added. Each key looks 180 up again, so the bad
  // tones reach 3.
  t.type("1");  // the three digits stay and are looked up again
  t.typeKey('3', th::ssShift);
  EXPECT_EQ(t.e().ActivityNumber.caption(), "180");
  EXPECT_EQ(t.badTones(), 3);
  EXPECT_EQ(t.e().mode(), mode::Activity);

  // The first cancel only clears the entry; the mode stays Activity.
  t.cancel();  // clears the entry
  EXPECT_EQ(t.e().ActivityNumber.caption(), "");
  EXPECT_EQ(t.e().ActivityDescription.caption(), "");
  EXPECT_EQ(t.e().mode(), mode::Activity);
  // With the entry empty, these key codes leave the mode as it is.
  for (uint16_t hot : {47, 106, 151}) t.typeKey(hot);
  EXPECT_EQ(t.e().mode(), mode::Activity);
  // A cancel on an empty entry ends the transaction and returns to mode Employee.
  t.cancel();  // ends the transaction
  EXPECT_EQ(t.e().mode(), mode::Employee);
  EXPECT_TRUE(t.logHas("[ACT] Activity Number Entry Cancelled"));
}

TEST(DialogActivity, ACheckListActivityWithoutChecklistsOffersNone) {
  DialogTerminal t;
  // Adds 180 to worker 1001's list. He has no checklists, so the choice opens with none to offer.
  t.allow(1001, 180);
  t.enterActivity(1001);
  t.type("180");
  EXPECT_EQ(t.e().mode(), mode::ChooseChecklist);
  EXPECT_EQ(t.e().ChooseChecklistDescription.caption(), "No Checklists Available");
  EXPECT_TRUE(t.logHas("[ACT] Checklist activity selected but no checklists assigned to this worker?"));
}

TEST(DialogActivity, ASingleMachineChecklistAsksForTheMachineAndSeveralAreOffered) {
  DialogTerminal t;
  // One machine checklist skips the choice. Its number 101 is filled in and the bin lines read all
  // of group 176.
  t.enterActivity(1030);  // the forklift check only
  t.type("180");
  EXPECT_EQ(t.e().mode(), mode::Bin);
  EXPECT_EQ(t.e().ChooseChecklist.caption(), "101");
  EXPECT_EQ(t.e().ChooseChecklistDescription.caption(), "Forklift pre-use check");
  EXPECT_EQ(t.e().ChecklistBins.lines().at(TEmployee::ChecklistBins_Group), "  GROUPTYPE=176");
  EXPECT_EQ(t.e().ChecklistBins.lines().at(TEmployee::ChecklistBins_Lookup), "  and LOOKUP >=0");
  EXPECT_TRUE(t.logHas("[ACT] Only One Checklist Available, Bin Required"));
  t.e().ResetTallyhorn();

  // Two checklists open the choice instead, and the count is logged.
  t.enterActivity(1034);  // the forklift and the picking-cart checks
  t.type("180");
  EXPECT_EQ(t.e().mode(), mode::ChooseChecklist);
  EXPECT_TRUE(t.logHas("[ACT] 2 Checklists Available"));
}

// Configuration text never reaches a statement as it stands: a greenhouse that is no number (the
// path list has no greenhouse to show) refuses the entry with one log line and the bad tone, and no
// query fails (no retries, no end of the program).
TEST(DialogActivity, AGreenhouseThatIsNoNumberRefusesTheEntryWithoutAFailingQuery) {
  struct Case {
    const char* what;
    const char* change;
    const char* logged;
  } cases[] = {
      {"greenhouse", "UPDATE VANTRELL.LUTS SET RESPONSE = '1 2' WHERE GROUPTYPE = 34 AND LOOKUP = 101",
       "(VANTRELL.LUTS group 34) is not a number: '1 2'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DialogTerminal t;
    // RESTRICTCLOCK = 1 on activity 110, so its entry goes through the configuration each case
    // changes.
    t.sql("UPDATE KWX2.ACTIVITY SET RESTRICTCLOCK = 1 WHERE ACTIVITY = 110");
    t.sql(c.change);
    t.enterActivity(1001);
    t.type("110");
    // The entry is refused in mode Activity: one configuration line, one bad tone, and no failed
    // query or ERR-LOC line.
    EXPECT_EQ(t.e().mode(), mode::Activity);
    EXPECT_EQ(t.logCount("[ACT] Configuration Problem: "), 1);
    EXPECT_TRUE(t.logHas(c.logged));
    EXPECT_EQ(t.badTones(), 1);
    EXPECT_FALSE(t.logHas("ERR-LOC"));
    EXPECT_FALSE(t.logHas("FAILED QUERY"));
  }
}

// A malformed entry is logged once and left out; the worker chooses from what is left, also when
// nothing of the text is well formed, and no query fails.
TEST(DialogActivity, AMalformedEntryOfTheRulesIsLoggedOnceAndLeftOut) {
  struct Case {
    const char* what;
    const char* change;
    const char* logged;
    // An index into LocationPaths' lines: 32 is the valid-location filter, 33 the path-range
    // filter.
    int line;  // the line of the path list the entry writes, or -1
    const char* filter;
  } cases[] = {
      {"valid locations all malformed", "UPDATE KWX2.ACTIVITYLOCATIONS SET VALIDLOCATIONS = 'abc' WHERE ACTIVITY = 110",
       "[ACT] Valid Location Entry Ignored: abc", 32, "AND ((PATH < 850) OR (PATH IN (0)))"},
      {"valid locations not a list", "UPDATE KWX2.ACTIVITYLOCATIONS SET VALIDLOCATIONS = '950);DROP,x' WHERE ACTIVITY = 110",
       "[ACT] Valid Location Entry Ignored: x", 32, "AND ((PATH < 850) OR (PATH IN (0)))"},
      {"path range too short", "UPDATE VANTRELL.LUTS SET RESPONSE = '12' WHERE GROUPTYPE = 6 AND LOOKUP = 101",
       "[ACT] Path Range Entry Ignored: 12", 33, ""},
      {"path range both ends", "UPDATE VANTRELL.LUTS SET RESPONSE = '1O1-14O' WHERE GROUPTYPE = 6 AND LOOKUP = 101",
       "[ACT] Path Range Entry Ignored: 14O", 33, ""},
      {"clock group", "UPDATE KWX2.LUTS SET RESPONSE = 'G1' WHERE GROUPTYPE = 34 AND LOOKUP = 101",
       "[ACT] Clock Group Entry Ignored: G1", -1, ""},
      {"valid locations", "UPDATE KWX2.ACTIVITYLOCATIONS SET VALIDLOCATIONS = '951, 9x2,952' WHERE ACTIVITY = 110",
       "[ACT] Valid Location Entry Ignored: 9x2", 32, "AND ((PATH < 850) OR (PATH IN (0,951,952)))"},
      {"path range low end", "UPDATE VANTRELL.LUTS SET RESPONSE = '1O1-140' WHERE GROUPTYPE = 6 AND LOOKUP = 101",
       "[ACT] Path Range Entry Ignored: 1O1", 33, "AND ((PATH >= 850) OR ((PATH <= 140)))"},
      {"path range high end", "UPDATE VANTRELL.LUTS SET RESPONSE = '120-1?0' WHERE GROUPTYPE = 6 AND LOOKUP = 101",
       "[ACT] Path Range Entry Ignored: 1?0", 33, "AND ((PATH >= 850) OR ((PATH >= 120)))"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DialogTerminal t;
    t.sql("UPDATE KWX2.ACTIVITY SET RESTRICTCLOCK = 1 WHERE ACTIVITY = 110");
    t.sql(c.change);
    t.enterActivity(1001);
    t.type("110");
    // Each malformed entry leaves the entry in mode Location, with one log line and no bad tone.
    EXPECT_EQ(t.e().mode(), mode::Location);
    EXPECT_EQ(t.logCount(c.logged), 1);
    EXPECT_FALSE(t.logHas("[ACT] Configuration Problem: "));
    // A case with line -1 writes no path line, so no filter is compared.
    if (c.line >= 0) {
      EXPECT_EQ(t.e().LocationPaths.lines().at(static_cast<size_t>(c.line)), c.filter);
    }
    EXPECT_EQ(t.badTones(), 0);
    EXPECT_FALSE(t.logHas("ERR-LOC"));
    EXPECT_FALSE(t.logHas("FAILED QUERY"));
  }
}

}  // namespace
}  // namespace th::test
