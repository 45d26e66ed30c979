// The team board's layout: columns, wraps, the marks of the team list, the absentees' board, the
// row cap, and what each row says.
#include <gtest/gtest.h>

#include "platform/ui/Controls.h"
#include "supervisor/Attendance.h"

namespace {

// Every worker of a team gets the employee number 1000 + team, so a roster's rows differ only by
// name and presence; an absent worker reads "Not Present" with no start time.
RosterRow worker(int team, const std::string& name, bool started = true, const std::string& activity = "Harvest") {
  RosterRow r;
  r.employee = 1000 + team;
  r.team = team;
  r.teamName = "Team " + std::to_string(team);
  r.fullName = " " + name;
  r.started = started;
  r.name = started ? activity : "Not Present";
  r.startText = started ? "07:02" : "";
  r.ghName = "HARV";
  r.path = "126";
  return r;
}

// The first `absent` workers are the absent ones: team(1, 4, 1) gives one away and three present.
std::vector<RosterRow> team(int number, int size, int absent = 0) {
  std::vector<RosterRow> out;
  for (int i = 0; i < size; ++i) out.push_back(worker(number, "W" + std::to_string(i), i >= absent));
  return out;
}

// Parts are appended in the order given, so the roster keeps that team order.
std::vector<RosterRow> join(std::initializer_list<std::vector<RosterRow>> parts) {
  std::vector<RosterRow> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Only heading rows, as "name @x,y", so one string checks both the text and the placement.
std::vector<std::string> headings(const BoardLayout& b) {
  std::vector<std::string> out;
  for (const auto& r : b.rows)
    if (r.heading) out.push_back(r.name + " @" + std::to_string(r.x) + "," + std::to_string(r.y));
  return out;
}

TEST(AttendanceBoardLayout, ColumnWidthsFromTheListsFirstElement) {
  struct Case {
    const char* teams;
    // Each case is a team list with the expected column width and m; only the negative first
    // element differs, and -6 and -7 give the same 256 and 30 as a plain "1".
    int colW, m;
  } cases[] = {{"1", 256, 30}, {"-1,1", 1016, 182}, {"-3,1", 338, 46}, {"-6,1", 256, 30}, {"-7,1", 256, 30}};
  for (const auto& c : cases) {
    BoardLayout b = layoutBoard(team(1, 1), c.teams, akBoard, 1024, 768);
    EXPECT_EQ(b.colW, c.colW) << c.teams;
    EXPECT_EQ(b.m, c.m) << c.teams;
    EXPECT_EQ(headings(b).size(), 1u) << c.teams;  // the column count names no team
  }
}

TEST(AttendanceBoardLayout, TeamsWrapIntoColumnsAndThePlusStartsOne) {
  const auto roster = join({team(1, 3), team(2, 2), team(3, 40)});
  // 3 rows of team 1 end at y 96; team 2 starts 15 below; team 3's rows wrap once they pass 710.
  BoardLayout b = layoutBoard(roster, "1,2,3", akBoard, 1024, 768);
  // Traced: heading at 30, rows 18 below it and 16 apart (48, 64, 80), so team 1 ends at 96 and
  // team 2 starts 15 lower at 111; its two rows end at 161, and team 3 starts at 176.
  EXPECT_EQ(headings(b), (std::vector<std::string>{" Team 1     3 / 3 @2,30", " Team 2     2 / 2 @2,111",
                                                   " Team 3     40 / 40 @2,176"}));
  // Rows at x 258 are those of the second column, one column width of 256 past the first at 2.
  int wrapped = 0;
  for (const auto& r : b.rows)
    if (!r.heading && r.x == 258) {
      if (!wrapped) {
        EXPECT_EQ(r.y, 30);
      }
      ++wrapped;
    }
  EXPECT_EQ(wrapped, 7);  // 33 rows from y 194 to 706 in the first column

  // "+" starts a new column; on the first team it leaves the first column empty.
  EXPECT_EQ(headings(layoutBoard(roster, "1,+2", akBoard, 1024, 768)),
            (std::vector<std::string>{" Team 1     3 / 3 @2,30", " Team 2     2 / 2 @258,30"}));
  // "+" on the first element moves even the first team to x 258.
  EXPECT_EQ(headings(layoutBoard(roster, "+1", akBoard, 1024, 768)),
            (std::vector<std::string>{" Team 1     3 / 3 @258,30"}));
  // A team that would start within 90 pixels of the bottom goes to the next column.
  EXPECT_EQ(headings(layoutBoard(join({team(1, 35), team(2, 1)}), "1,2", akBoard, 1024, 768)).back(),
            " Team 2     1 / 1 @258,30");
}

TEST(AttendanceBoardLayout, MarksTwiceNamedTeamsMalformedElementsAndTotals) {
  // Team 1 has 3 of 4 present; team 2 has nobody.
  const auto roster = join({team(1, 4, 1), team(2, 2, 2)});
  // "." draws and counts a team in its heading only; the same team twice is drawn twice; an element
  // that is no number and a team without rows are skipped.
  BoardLayout b = layoutBoard(roster, "1, x1, 9, 2.0, 1", akBoard, 1024, 768);
  // Team 1's second heading lands at 192 because team 2 still takes its heading, two rows and the
  // 15-pixel gap (127 + 18 + 32 + 15).
  EXPECT_EQ(headings(b), (std::vector<std::string>{" Team 1     3 / 4 @2,30", " Team 2     0 / 2 @2,127",
                                                   " Team 1     3 / 4 @2,192"}));
  // Expected 8 is team 1's 4 counted twice and present 6 its 3 twice; team 2, written "2.0", adds
  // nothing, so the ratio is 6 / 8 = 75.0 %.
  EXPECT_EQ(b.expected, 8);
  EXPECT_EQ(b.present, 6);
  EXPECT_EQ(b.totals,
            "Total Workers Expected: 8     Total Workers Present: 6     Total Workers Absent: 2     "
            "Attendance Ratio: 75.0 %");
  // "-1" only sets the column count, so no row is drawn and every total is zero, the ratio 0.0 %.
  BoardLayout none = layoutBoard(roster, "-1", akBoard, 1024, 768);
  EXPECT_TRUE(none.rows.empty());
  EXPECT_EQ(none.totals,
            "Total Workers Expected: 0     Total Workers Present: 0     Total Workers Absent: 0     "
            "Attendance Ratio: 0.0 %");
}

TEST(AttendanceBoardLayout, AbsenteesTakeThePlacesOfThePresent) {
  const auto roster = join({team(1, 4, 2), team(2, 2)});
  // Team 2's heading sits at 95: the two absentees of team 1 fill 48 and 64 and the 15-pixel gap
  // follows the second.
  BoardLayout b = layoutBoard(roster, "1,2", akAbsentees, 1024, 768);
  EXPECT_EQ(headings(b), (std::vector<std::string>{" Team 1     2 Away @2,30", " Team 2     0 Away @2,95"}));
  std::vector<int> shownY;
  for (const auto& r : b.rows)
    if (!r.heading && !r.hidden) shownY.push_back(r.y);
  EXPECT_EQ(shownY, (std::vector<int>{48, 64}));
  int hidden = 0;
  for (const auto& r : b.rows) hidden += r.hidden;
  // Four present workers stay in the rows but hidden: two of team 1 and both of team 2.
  EXPECT_EQ(hidden, 4);
}

TEST(AttendanceBoardLayout, TheBoardEndsAtTwoHundredRows) {
  BoardLayout b = layoutBoard(team(1, 250), "1", akBoard, 4000, 768);
  // A heading and 198 workers; the other 52 are left off.
  EXPECT_EQ(b.rows.size(), 199u);
  // A heading and its first worker in the last pass make 200.
  BoardLayout c = layoutBoard(join({team(1, 197), team(2, 5)}), "1,2", akBoard, 4000, 768);
  EXPECT_EQ(c.rows.size(), 200u);
}

TEST(AttendanceBoardLayout, RowTextsColoursAndLeave) {
  struct Case {
    std::string gh, path, modifier, text;
  } cases[] = {
      {"G1", "7", "CLOCK", " G1-007"},  {"G1", "1234", "", " G1-234"}, {"", "", "", " -"},
      {"G1", "12", "CLOCK+F", " G1-012+"}, {"G1", "12", "JSMITH", " G1-012***"}, {"G1", "12", "KWXAUTO", " G1-012"},
  };
  for (const auto& c : cases) {
    RosterRow r = worker(1, "A");
    r.ghName = c.gh;
    r.path = c.path;
    r.modifier = c.modifier;
    BoardLayout b = layoutBoard({r}, "1", akBoard, 1024, 768);
    // Row 0 is the team heading, so row 1 is the single worker.
    EXPECT_EQ(b.rows.at(1).path, c.text) << c.path << " " << c.modifier;
  }
  RosterRow out = worker(1, "Out", true, "Punch Out");
  RosterRow away = worker(1, "Away", false);
  RosterRow leave = worker(1, "Leave", false);
  leave.onLeave = true;
  leave.leaveReason = "Annual leave";
  BoardLayout b = layoutBoard({worker(1, "In"), out, away, leave}, "1", akBoardWithId, 1024, 768);
  // Rows 1 to 4 follow the roster order In, Out, Away, Leave; only In and Out count as present.
  EXPECT_EQ(b.rows[1].back, static_cast<int>(th::argb(128, 0, 128)));
  EXPECT_EQ(b.rows[1].time, " 07:02");
  EXPECT_EQ(b.rows[2].back, static_cast<int>(th::argb(0, 0, 64)));  // gone home, still present
  EXPECT_EQ(b.rows[3].back, static_cast<int>(th::clBlack));
  EXPECT_EQ(b.rows[3].activity, " ");
  EXPECT_EQ(b.rows[3].time, " -");
  EXPECT_TRUE(b.rows[4].leave);
  EXPECT_EQ(b.rows[4].activity, "Annual leave");
  EXPECT_EQ(b.present, 2);
}

TEST(AttendanceScreens, TeamListsReachTheStatementOnlyAsNumbers) {
  EXPECT_EQ(parseAttendanceScreen("-3,10,11,+12,13.0: Harvest ").teams, "-3,10,11,+12,13.0");
  EXPECT_EQ(parseAttendanceScreen("-3,10,11,+12,13.0: Harvest ").caption, "Harvest");
  EXPECT_EQ(parseAttendanceScreen(":Nobody").teams, "-1");
  EXPECT_EQ(parseAttendanceScreen("1,2").caption, "");
  std::vector<std::string> rejected;
  // Only whole numbers reach the list: "+" is dropped, "13.0" becomes 13, and the element that is
  // no number is handed back in `rejected`.
  EXPECT_EQ(teamListSql("-3,10, +12,13.0,1);DROP TABLE X", &rejected), "-3,10,12,13");
  EXPECT_EQ(rejected, (std::vector<std::string>{"1);DROP TABLE X"}));
  // An empty list or one with no number becomes "-1", so the statement still gets a valid list.
  EXPECT_EQ(teamListSql(""), "-1");
  EXPECT_EQ(teamListSql("x,y"), "-1");
}

TEST(AttendanceCells, CertificationAndDayTexts) {
  // Codes 1 to 3 get letters, 0 is blank, and any other code shows as its digit.
  EXPECT_EQ(certificationCellText("0"), "");
  EXPECT_EQ(certificationCellText("1"), "N");
  EXPECT_EQ(certificationCellText("2"), "E");
  EXPECT_EQ(certificationCellText("3"), "Y");
  EXPECT_EQ(certificationCellText("6"), "6");
  struct Case {
    const char* text;
    const char* shown;
  } days[] = {{"0.00", ""},       {"-8.50", "Y"},        {"7.50", "7\xC2\xBD"}, {"0.25", "\xC2\xBC"},
              {"8.00", "8"},      {"0.10", ""},          {"10.80", "10\xC2\xBE"}, {"2.49", "2\xC2\xBC"}};
  // Hours are shown in whole quarters with the rest dropped (2.49 as 2 and a quarter, 10.80 as 10
  // and three quarters), under a quarter is blank, and a negative value reads "Y".
  for (const auto& d : days) EXPECT_EQ(dayCellText(d.text), d.shown) << d.text;
}

}  // namespace
