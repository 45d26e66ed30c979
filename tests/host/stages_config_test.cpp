// Start-up stages that read the clock's configuration rows: language and texts, restart times,
// autoprocessing and special features, name, default phase, paths, scope, activities, attendance,
// the corporate logo.
#include <gtest/gtest.h>

#include <array>

#include "host/Stages.h"
#include "platform/crash/CrashReporter.h"
#include "platform/ui/Bitmap32.h"
#include "tests/host/stages_fixture.h"

using stages_test::StageHost;

namespace {
// Turns bytes into upper-case hex, two digits per byte with the high nibble first, for an SQL
// X'...' literal; e.g. 0xB2 gives "B2", and an empty vector gives an empty string.
std::string hex(const std::vector<uint8_t>& bytes) {
  static const char* d = "0123456789ABCDEF";
  std::string s;
  for (uint8_t b : bytes) {
    s += d[b >> 4];
    s += d[b & 15];
  }
  return s;
}
}  // namespace

TEST(StageLanguage, LanguageThreeTakesItsTextsAndFonts) {
  StageHost s;
  // The clock's own row: its sort order 3 picks the language, and its response, with the blanks
  // trimmed, becomes the clock font.
  s.lut("KWX2", 114, 101, 3, " Arial Narrow ");
  s.lut("KWX2", 7, 3, 0, "Deutsch");
  s.lut("KWX2", 115, 3, 0, "DejaVu Sans");          // font of language 3
  s.lut("KWX2", 115, 13, 0, "System normal (DE)");  // text 1 of language 3
  // By the comments around it, LOOKUP is text number times ten plus language: 753 = 75 * 10 + 3,
  // text 75 of language 3, and its 300 characters come back as 255.
  s.lut("KWX2", 115, 753, 0, std::string(300, 'x'));  // text 75, cut to 255
  s.lut("KWX2", 115, 11, 0, "Sistema normal");      // text 1 of language 1: not ours
  s.connect();
  s.h().runStage(220);
  s.h().runStage(230);
  EXPECT_EQ(s.h().LanguageLabel.caption(), "Deutsch");
  EXPECT_EQ(s.h().LanguageLabel.tag(), 3);
  EXPECT_EQ(s.h().FClockFont, "Arial Narrow");
  EXPECT_EQ(s.h().txt(Txt::SystemNormal), "System normal (DE)");
  EXPECT_EQ(s.h().txt(Txt::Spare75), std::string(255, 'x'));
  // A text with no row for language 3 keeps its built-in value.
  EXPECT_EQ(s.h().txt(Txt::SystemNormalBoxed), "<System Normal>");
  EXPECT_EQ(s.h().FLanguageFonts[3], "DejaVu Sans");
  // Languages without a font row keep Tahoma.
  EXPECT_EQ(s.h().FLanguageFonts[0], "Tahoma");
  EXPECT_EQ(s.h().FLanguageFonts[1], "Tahoma");
  EXPECT_TRUE(s.t.logHas("...Tallyhorn Default Language: Deutsch"));
  // Both lookup queries are closed once the stages are done.
  EXPECT_FALSE(s.h().ClockLanguage.active());
  EXPECT_FALSE(s.h().TranslatedTexts.active());
}

TEST(StageLanguage, NoLanguageRowIsEnglishWithTheBuiltInTexts) {
  StageHost s;
  // The only clock row belongs to clock 102, so clock 101 falls back to English, language 0.
  s.lut("KWX2", 114, 102, 3, "Other clock");
  s.lut("KWX2", 115, 10, 0, "Not the default text");  // LOOKUP 0 + 10: language 0 text 1
  s.connect();
  s.h().FTxt[1] = "left over";
  s.h().runStage(120);
  s.h().runStage(220);
  EXPECT_EQ(s.h().LanguageLabel.caption(), "English");
  EXPECT_EQ(s.h().LanguageLabel.tag(), 0);
  EXPECT_EQ(s.h().FClockFont, "Tahoma");
  s.h().runStage(230);
  EXPECT_EQ(s.h().txt(Txt::SystemNormal), "Not the default text") << "language 0 reads its texts too";
  EXPECT_EQ(s.h().txt(Txt::EnterPassword), "Enter Password");
}

TEST(StageRestart, TimesFromTheRowOrTheDefaults) {
  {
    StageHost s;
    // One row holds both times: the first is the reboot time, the second the restart time.
    s.lut("KWX2", 29, 101, 0, "04:15 - 22:30");
    s.connect();
    s.h().runStage(240);
    EXPECT_EQ(s.caption("RebootTime"), "04:15");
    EXPECT_EQ(s.caption("RestartTime"), "22:30");
    EXPECT_TRUE(s.t.logHas("Reboot  time is set for 04:15 daily"));
    EXPECT_TRUE(s.t.logHas("Restart time is set for 22:30 daily"));
  }
  {
    StageHost s;
    // With no row the captions fall back to 03:00 and 13:00.
    s.connect();
    s.h().runStage(240);
    EXPECT_EQ(s.caption("RebootTime"), "03:00");
    EXPECT_EQ(s.caption("RestartTime"), "13:00");
  }
}

TEST(StageFeatures, PackOneOnAnAutoprocessingClockRunsTheScoopLine) {
  StageHost s;
  // The autoprocessing value counts despite its blanks and lower case; "NO" in the next test turns
  // it off.
  s.lut("KWX2", 181, 101, 0, " yes ");
  s.lut("KWX2", 113, 101, 0, "PACK1-2");
  s.connect();
  s.h().runStage(250);
  EXPECT_TRUE(s.h().FAutoProcessing);
  EXPECT_EQ(s.h().SpecialFeaturesLabel.tag(), 1);
  // With PACK1 in the feature text, the caption gains a "Processing " prefix.
  s.h().runStage(300);
  EXPECT_EQ(s.h().SpecialFeaturesLabel.caption(), "Processing PACK1-2");
  EXPECT_TRUE(s.t.logHas("...Special Features Found: PACK1-2"));
  const int64_t before = s.t.clock().monotonicMs();
  s.h().runStage(380);
  // Stage 380 takes exactly 6250 ms on the test clock when the scoop line runs.
  EXPECT_EQ(s.t.clock().monotonicMs() - before, 6250);
  EXPECT_TRUE(s.t.logHas("...Initializing Communications to Lights  Y--G-R-R."));
  EXPECT_TRUE(s.t.logHas("...Initializing Communications to Lights  ALL OFF."));
  EXPECT_TRUE(s.t.logHas("...Packing (Scoop Line) Initialization complete."));
}

TEST(StageFeatures, WithoutPackOneTheScoopLineDoesNotRun) {
  StageHost s;
  s.lut("KWX2", 181, 101, 0, "NO");
  // Feature text without PACK1 is shown as it is, and the special functions are not loaded.
  s.lut("KWX2", 113, 101, 0, "Velmacot TOV");
  s.connect();
  s.h().runStage(250);
  s.h().runStage(300);
  EXPECT_FALSE(s.h().FAutoProcessing);
  EXPECT_TRUE(s.t.logHas("Tallyhorn not configured for autoprocessing"));
  EXPECT_EQ(s.h().SpecialFeaturesLabel.caption(), "Velmacot TOV");
  s.h().runStage(380);
  EXPECT_FALSE(s.t.logHas("Loading Tallyhorn Special Functions."));
}

TEST(StageClockName, BlanksAreRemovedAndTheCaptionFollows) {
  {
    StageHost s;
    // Every blank is removed, inside as well as around: "  North House 3 " becomes "NorthHouse3",
    // and the window caption follows.
    s.lut("KWX2", 2, 101, 0, "  North House 3 ");
    s.connect();
    s.h().runStage(310);
    EXPECT_EQ(s.h().FClockName, "NorthHouse3");
    EXPECT_EQ(s.h().ClockNameLabel.caption(), "NorthHouse3");
    EXPECT_EQ(s.h().caption(), "Tallyhorn 101 NorthHouse3");
    EXPECT_TRUE(s.t.logHas("...Old Tallyhorn Name [TH-DEMO-101]"));
    EXPECT_TRUE(s.t.logHas("...New Tallyhorn Name [NorthHouse3]"));
  }
  {
    StageHost s;
    // Without a name row the clock keeps its name TH-DEMO-101, and the window caption uses it.
    s.connect();
    s.h().runStage(310);
    EXPECT_EQ(s.h().ClockNameLabel.caption(), "TH-DEMO-101");
    EXPECT_EQ(s.h().caption(), "Tallyhorn 101 TH-DEMO-101");
  }
}

namespace {
// Phase 12 is the clock's default; this week (week 51 of 2026) it has paths 115 in greenhouse 2 and
// 111 in greenhouse 3 and 108 in greenhouse 4 but the week before.
void phaseRows(StageHost& s, const std::string& defaultPhase) {
  // Clock 101's default phase is the argument; clock 102's is always 13.
  s.lut("VANTRELL", 34, 101, 0, defaultPhase);
  s.lut("VANTRELL", 34, 102, 0, "13");
  s.t.sql("INSERT INTO KWX2.PHASE (PHASE, SHORTNAME, LONGNAME) VALUES (12, 'GROW', 'Growing'), (13, 'HARV', 'Harvest')");
  // Week 51 runs from 2026-12-13 to 2026-12-19; the week 50 row is the week before.
  s.t.sql("INSERT INTO VANTRELL.PERIOD (CATEGORY, NAME, FISCALYEAR, WEEKNO, STARTDATE, ENDDATE) VALUES "
          "('WKS', 'FY26 Week 50', 2026, 50, '2026-12-06', '2026-12-12'), "
          "('WKS', 'FY26 Week 51', 2026, 51, '2026-12-13', '2026-12-19')");
  // Greenhouse 4's two rows miss this week, one by week and one by year, so they never count.
  s.t.sql("INSERT INTO KWX2.PATHS (GREENHOUSE, PHASE, PATH, FISCALYEAR, WEEKNO) VALUES "
          "(2, 12, 115, 2026, 51), (3, 12, 111, 2026, 51), (4, 12, 108, 2026, 50), (4, 12, 108, 2025, 51)");
  // Greenhouse 3 has names in two fiscal years; only the 2026 name, South Range, is expected.
  s.t.sql("INSERT INTO KWX2.GREENHOUSE (GREENHOUSE, FISCALYEAR, SHORTNAME, LONGNAME) VALUES "
          "(2, 2026, 'WEST', 'West Range'), (3, 2026, 'SOUTH', 'South Range'), (3, 2025, 'OLD', 'Old South')");
}
}  // namespace

TEST(StageDefaultPhase, TheLowestPathOfThisWeekGivesTheGreenhouse) {
  StageHost s;
  phaseRows(s, "12");
  s.connect();
  s.h().runStage(320);
  EXPECT_EQ(s.h().FDefaultPhase, 12);
  // This week phase 12 has path 111 in greenhouse 3 and 115 in greenhouse 2; the lower path, 111,
  // picks greenhouse 3.
  EXPECT_EQ(s.h().FDefaultGreenhouse, 3);
  EXPECT_EQ(s.h().FDefaultPhaseName, "Growing");
  EXPECT_EQ(s.h().DefaultPhaseLabel.caption(), "Growing");
  EXPECT_TRUE(s.t.logHas("Determining Default GH/PH..."));
  EXPECT_TRUE(s.t.logHas("...Default GH: 3/South Range"));
  EXPECT_TRUE(s.t.logHas("...Default PH: 12/Growing"));
  // A found default phase files no warning.
  EXPECT_TRUE(s.t.reports().empty());
  EXPECT_FALSE(s.h().DefaultPhase.active());
}

TEST(StageDefaultPhase, APhaseOrGreenhouseNotFoundGivesZeroWithoutAWarning) {
  StageHost s;
  phaseRows(s, "77");
  s.connect();
  s.h().runStage(320);
  // Phase 77 has no PHASE row, so phase and greenhouse are 0 and the name is NotFound, still
  // without a warning.
  EXPECT_EQ(s.h().FDefaultPhase, 0);
  EXPECT_EQ(s.h().FDefaultGreenhouse, 0);
  EXPECT_EQ(s.h().FDefaultPhaseName, "NotFound");
  EXPECT_TRUE(s.t.logHas("...Default GH: 0/NotFound"));
  EXPECT_TRUE(s.t.reports().empty());
}

// The index that lets the statement seek each phase's lowest path changes what it reads, never what
// it answers: every clock of a site whose phases have paths in several houses, weeks and years gets
// the same greenhouse and phase with the index as without it.
TEST(StageDefaultPhase, TheLowestPathIndexGivesEveryClockTheSameAnswer) {
  StageHost s;
  phaseRows(s, "12");
  s.lut("VANTRELL", 34, 103, 0, "14");  // a phase without paths this week
  s.lut("VANTRELL", 34, 104, 0, "77");  // no such phase
  s.lut("VANTRELL", 34, 105, 0, "15");  // its lowest path in two houses: the lower house
  s.t.sql("INSERT INTO KWX2.PHASE (PHASE, SHORTNAME, LONGNAME) VALUES (14, 'PROP', 'Propagation'), "
          "(15, 'PACK', 'Packing')");
  // Clock 102's phase 13 has paths 140 in house 5 and 141 in house 2 this week (120 is last
  // week's), so house 5; phase 14 has paths only in week 50 or in 2025, so house 0 but named;
  // phase 15's lowest path, 130, is in houses 6 and 5, and the tie goes to 5 (129 is from 2025).
  s.t.sql("INSERT INTO KWX2.PATHS (GREENHOUSE, PHASE, PATH, FISCALYEAR, WEEKNO) VALUES "
          "(5, 13, 140, 2026, 51), (2, 13, 141, 2026, 51), (1, 13, 120, 2026, 50), (1, 14, 101, 2026, 50), "
          "(1, 14, 101, 2025, 51), (6, 15, 130, 2026, 51), (5, 15, 130, 2026, 51), (1, 15, 131, 2026, 51), "
          "(1, 15, 129, 2025, 51)");
  s.t.sql("INSERT INTO KWX2.GREENHOUSE (GREENHOUSE, FISCALYEAR, SHORTNAME, LONGNAME) VALUES "
          "(5, 2026, 'EAST', 'East Range'), (6, 2026, 'NEW', 'New Range'), (1, 2026, 'NORTH', 'North Range')");
  s.connect();
  const auto answers = [&] {
    std::vector<std::string> out;
    for (const char* clock : {"101", "102", "103", "104", "105", "106"}) {
      // The warning a clock without a phase files reads the clock number on its own thread.
      EXPECT_TRUE(th::waitForReportingThreads(10000));
      // The clock number is changed between runs, so one stage run answers for each clock in turn.
      s.h().FClockNumber = clock;
      s.h().runStage(320);
      out.push_back(std::string(clock) + ": " + std::to_string(s.h().FDefaultGreenhouse) + "/" +
                    std::to_string(s.h().FDefaultPhase) + "/" + s.h().FDefaultPhaseName);
    }
    return out;
  };
  const std::vector<std::string> withIndex = answers();
  EXPECT_EQ(withIndex, (std::vector<std::string>{"101: 3/12/Growing", "102: 5/13/Harvest", "103: 0/14/Propagation",
                                                 "104: 0/0/NotFound", "105: 5/15/Packing", "106: 0/0/Unassigned"}));
  // With the index dropped, a second pass must give the very same six answers.
  s.t.sql("DROP INDEX KWX2.PATHS_PHASE");
  EXPECT_EQ(answers(), withIndex);
}

TEST(StageDefaultPhase, NoRowIsUnassignedWithOneWarning) {
  StageHost s;
  // Only clock 102 has a row, so clock 101 has none.
  s.lut("VANTRELL", 34, 102, 0, "12");
  s.connect();
  // The clock state becomes the prefix of the report: "STARTUP: ...".
  s.h().FClockState = "STARTUP";
  s.h().runStage(320);
  EXPECT_EQ(s.h().FDefaultPhase, 0);
  EXPECT_EQ(s.h().FDefaultGreenhouse, 0);
  EXPECT_EQ(s.h().FDefaultPhaseName, "Unassigned");
  EXPECT_EQ(s.h().DefaultPhaseLabel.caption(), "Unassigned");
  EXPECT_TRUE(s.t.logHas("...Default GH/PH NOT CONFIGURED"));
  ASSERT_TRUE(s.t.waitForReports(1));
  EXPECT_EQ(s.t.reports()[0].message, "STARTUP: Default GH/PH NOT CONFIGURED");
  EXPECT_EQ(s.t.reports()[0].threadName, "No PH");
}

TEST(StageDefaultPaths, TheRowOfZeroAndTheClockNumber) {
  StageHost s;
  s.lut("KWX2", 210, 101, 0, "101,102,103");
  s.connect();
  // The stale value must be replaced by the row's.
  s.h().FDefaultPaths = "stale";
  s.h().runStage(325);
  EXPECT_EQ(s.h().FDefaultPaths, "101,102,103");
  EXPECT_TRUE(s.t.logHas("...Default TallyHorn Paths: 101,102,103"));
  // The fourth statement line carries the clock number padded to four digits: 101 as "0101".
  EXPECT_EQ(s.h().DefaultPaths.lines()[3], "0101");
}

TEST(StagePunchInScope, PhasesNamedByTheListAreInScope) {
  // Captions list short names in phase order, not list order, each padded to eight and followed by
  // a blank: " 21 , x7, 2" shows P02 before P21.
  struct Case {
    const char* scope;
    const char* shown;
    const char* ignored;  // an entry logged as left out, or nullptr
  } cases[] = {
      // SHORTNAME is CHAR(8): it comes padded, as the server returns it.
      {"1,2,12", "P01      P02      P12      ", nullptr},
      {"12", "P12      ", nullptr},  // 12 names neither 1 nor 2
      {" 21 , x7, 2", "P02      P21      ", "x7"},
  };
  for (const auto& c : cases) {
    StageHost s;
    s.t.sql("INSERT INTO KWX2.PHASE (PHASE, SHORTNAME, LONGNAME) VALUES (1, 'P01', 'One'), (2, 'P02', 'Two'), "
            "(12, 'P12', 'Twelve'), (21, 'P21', 'Twenty-one')");
    s.lut("KWX2", 37, 101, 0, c.scope);
    s.connect();
    s.h().runStage(330);
    // Entries match whole numbers: "12" selects only P12, not P01 or P02.
    EXPECT_EQ(s.h().PunchInScopeLabel.caption(), c.shown) << c.scope;
    EXPECT_TRUE(s.t.reports().empty()) << c.scope;
    if (c.ignored) {
      // The non-numeric entry x7 is logged once and skipped, while the entries with blanks around
      // them are still read.
      EXPECT_EQ(s.t.logCount("...Tallyhorn Punch-In Scope Entry Ignored: [" + std::string(c.ignored) + "]"), 1);
    }
  }
}

TEST(StagePunchInScope, AScopeThatNamesNoPhaseIsUnassignedWithOneWarning) {
  // "99" names no phase and nullptr means no scope row at all; both end Unassigned with one
  // report.
  for (const char* scope : std::array<const char*, 2>{"99", nullptr}) {
    StageHost s;
    s.t.sql("INSERT INTO KWX2.PHASE (PHASE, SHORTNAME, LONGNAME) VALUES (1, 'P01', 'One')");
    if (scope) s.lut("KWX2", 37, 101, 0, scope);
    s.connect();
    s.h().FClockState = "STARTUP";
    s.h().runStage(330);
    EXPECT_EQ(s.h().PunchInScopeLabel.caption(), "Unassigned");
    EXPECT_TRUE(s.t.logHas("...Tallyhorn Punch-In Scope NOT CONFIGURED"));
    ASSERT_TRUE(s.t.waitForReports(1));
    EXPECT_EQ(s.t.reports()[0].message, "STARTUP: Tallyhorn Punch-In Scope NOT CONFIGURED");
  }
}

TEST(StageActivities, CountOrOneWarning) {
  {
    StageHost s;
    // Only clock 101's rows count: two of the three.
    s.t.sql("INSERT INTO KWX2.TALLYHORNACTIVITY (CLOCK, ACTIVITY) VALUES (101, 1), (101, 2), (102, 3)");
    s.connect();
    s.h().runStage(340);
    EXPECT_EQ(s.h().ActivitiesCount.caption(), "2");
    EXPECT_TRUE(s.t.logHas("...2 Activities Found"));
    EXPECT_TRUE(s.t.reports().empty());
  }
  {
    StageHost s;
    s.connect();
    s.h().FClockState = "STARTUP";
    s.h().runStage(340);
    EXPECT_EQ(s.h().ActivitiesCount.caption(), "Unassigned");
    ASSERT_TRUE(s.t.waitForReports(1));
    EXPECT_EQ(s.t.reports()[0].message, "STARTUP: Tallyhorn Activities NOT CONFIGURED");
    // Each unconfigured stage files its report under its own thread name.
    EXPECT_EQ(s.t.reports()[0].threadName, "No Activities");
  }
}

TEST(StageAttendance, OptionAndName) {
  struct Case {
    int option;
    const char* text;
    const char* shown;
  } cases[] = {
      {0, "3:  Crew Board  ", "(Login Only) Crew Board"},
      {1, "  Whole Site ", "(One Screen) Whole Site"},
      {5, "4:Harvest: Teams", "(Browse All) Harvest: Teams"},
  };
  for (const auto& c : cases) {
    StageHost s;
    // The clock row's sort order is the option, and its response, 4, names the text row read next.
    s.lut("KWX2", 33, 101, c.option, "4");
    s.lut("KWX2", 27, 4, 0, c.text);
    s.connect();
    s.h().runStage(350);
    EXPECT_EQ(s.h().FAttendanceMode, c.option) << c.text;
    // The caption prefix follows the option (0 Login Only, 1 One Screen, 5 Browse All); the text
    // loses its blanks and one leading "N:", so "4:Harvest: Teams" keeps "Harvest: Teams".
    EXPECT_EQ(s.h().AttendanceLabel.caption(), c.shown) << c.text;
    EXPECT_TRUE(s.t.logHas(std::string("...") + c.shown)) << c.text;
  }
}

TEST(StageAttendance, NoOptionBrowsesAll) {
  StageHost s;
  // Only a text row and no clock row: the mode falls back to 2, and unlike the other unconfigured
  // stages no report is filed.
  s.lut("KWX2", 27, 4, 0, "4:Crew Board");
  s.connect();
  s.h().runStage(350);
  EXPECT_EQ(s.h().FAttendanceMode, 2);
  EXPECT_EQ(s.h().AttendanceLabel.caption(), "Unassigned");
  EXPECT_TRUE(s.t.logHas("...Default Attendence Options NOT CONFIGURED"));
  EXPECT_TRUE(s.t.logHas("...Attendence Functions ENABLED BY DEFAULT"));
  EXPECT_TRUE(s.t.reports().empty());
}

TEST(StageLogo, APngLogoIsDrawnOntoTheBackground) {
  StageHost s;
  // A single-colour 82 by 41 picture, encoded as PNG and stored as logo 4 through the hex literal.
  th::Bitmap32 logo(82, 41, th::argb(200, 30, 40));
  s.t.sql("INSERT INTO VANTRELL.LOGOS (LOGO_NUM, LOGO_DATA) VALUES (4, X'" + hex(logo.encodePng()) + "')");
  s.connect();
  s.h().runStage(260);
  // The logo is drawn onto Image321, and CorporateBG is hidden.
  EXPECT_FALSE(s.h().CorporateBG.visible());
  EXPECT_EQ(s.h().CorporateBG.picture().width(), 82);
  const th::Bitmap32& bg = s.h().Image321.picture();
  // Colours are compared without their top byte, so only red, green and blue count; the two points
  // inside the logo match, and the one at x 337 does not.
  EXPECT_EQ(bg.pixel(9, 9) & 0xFFFFFF, th::argb(200, 30, 40) & 0xFFFFFF);
  EXPECT_EQ(bg.pixel(335, 171) & 0xFFFFFF, th::argb(200, 30, 40) & 0xFFFFFF);
  EXPECT_NE(bg.pixel(337, 100) & 0xFFFFFF, th::argb(200, 30, 40) & 0xFFFFFF);
}

TEST(StageLogo, NoLogoRowIsLogged) {
  StageHost s;
  s.connect();
  s.h().runStage(260);
  EXPECT_TRUE(s.t.logHas("...Corporate Tallyhorn Logo Not Found"));
  // Without a row CorporateBG stays visible.
  EXPECT_TRUE(s.h().CorporateBG.visible());
}

TEST(StageLogo, APictureThatIsNotPngEndsTheStartUpNamingTheLogo) {
  StageHost s;
  // A JPEG (a picture, but not the PNG the logo must be) and bytes that are no picture at all.
  s.t.sql("INSERT INTO VANTRELL.LOGOS (LOGO_NUM, LOGO_DATA) VALUES (4, X'FFD8FFE000104A46494600')");
  // show() runs the start-up through its stages instead of one stage at a time.
  s.h().show();
  // 200 ms of the test clock let the start-up reach the logo.
  s.t.pass(200);
  ASSERT_TRUE(s.t.waitForReports(1));
  const th::CrashReport& r = s.t.reports()[0];
  // The failure arrives as a crash report whose class and message name the logo and its number.
  EXPECT_NE(r.exceptionClass.find("CorporateLogoError"), std::string::npos) << r.exceptionClass;
  EXPECT_NE(r.message.find("Corporate Tallyhorn Logo (#4)"), std::string::npos) << r.message;
  EXPECT_TRUE(s.t.logHas("Loading Corporate Tallyhorn Logo (#4)..."));
  EXPECT_FALSE(s.t.logHas("NewMail.wav")) << "the stages after the logo do not run";
  EXPECT_FALSE(s.t.logHas("Reviewing Server Time Sync Configuration"));
  EXPECT_FALSE(Employee->visible()) << "the punch screen is not shown";
  EXPECT_FALSE(s.h().Logo.active());
}
