// Checklists on the punch screen: choosing one by its number, its questions answered one digit each,
// going back, and the last answer completing the punch.
#include <gtest/gtest.h>

#include "platform/ui/Keys.h"
#include "tests/punch/checklist_fixture.h"

namespace th::test {
namespace {

TEST(Checklist, ChoosingByNumberLeadsToTheQuestionsTheMachineOrNotFound) {
  // Each case types its three-digit number in two parts. After the first two digits the caption
  // can be checked; the third digit completes the number and the choice is made.
  struct Case {
    const char* typed;
    punch::Mode mode;
    std::string description;
    // Describes the expected state after the third digit: ChooseChecklistDescription caption and
    // how many questions were loaded.
    int questions;  // tag of Checklist once loaded; -1 not loaded
  };
  // Checklist 102 is SIMPLE and goes straight to its two questions. Checklist 101 asks for a
  // machine first. Checklist 103 is neither of the fixture worker's two checklists, so the
  // terminal stays on the choice.
  const Case cases[] = {
      {"102", mode::Checklist, "Picking cart daily check", 2},  // SIMPLE: straight to its questions
      {"101", mode::Bin, "Forklift pre-use check", -1},         // forklift: the machine first
      {"103", mode::ChooseChecklist, "Checklist Not Found", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    // A new terminal for each case, so no mode, caption or tone from one case is seen in the next.
    ChecklistTerminal t;
    TEmployee& e = t.e();
    // Set to -1 so that a case whose checklist is never loaded can be recognised by the value
    // staying -1.
    e.FChecklistQuestions = -1;
    t.choose();
    // The first two digits, e.g. "10" of "101": not yet a whole number, so the caption just shows
    // them.
    t.typeDigits(std::string(c.typed).substr(0, 2));
    EXPECT_EQ(e.ChooseChecklist.caption(), std::string(c.typed).substr(0, 2));
    // Cleared so that only the tones of the completing digit are counted; exactly one is expected.
    t.sound.played.clear();
    // The rest of the number, e.g. "1" of "101", which completes it and makes the choice.
    t.typeDigits(std::string(c.typed).substr(2));
    EXPECT_EQ(e.mode(), c.mode);
    EXPECT_EQ(e.ChooseChecklistDescription.caption(), c.description);
    EXPECT_EQ(e.FChecklistQuestions, c.questions);
    // An ASSERT, so that played()[0] below is never read from an empty list.
    ASSERT_EQ(t.played().size(), 1u);
    // Not found: the bad tone, and the entry emptied so the number can be typed again.
    if (c.mode == mode::ChooseChecklist) {
      EXPECT_EQ(t.played()[0], "BadTone.wav");
      EXPECT_EQ(e.ChooseChecklist.caption(), "");
    } else {
      // Found: the good tone, and the caption keeps the whole number.
      EXPECT_EQ(t.played()[0], "GoodTone.wav");
      EXPECT_EQ(e.ChooseChecklist.caption(), c.typed);
    }
    // The bin lines take every row of group 176 (LOOKUP >=0). A bin of its own reads only
    // LOOKUP=0, as DialogBin shows.
    if (c.mode == mode::Bin) {
      // Every machine of the checklist's lookup group may be chosen.
      EXPECT_EQ(e.ChecklistBins.lines().at(TEmployee::ChecklistBins_Group), "  GROUPTYPE=176");
      EXPECT_EQ(e.ChecklistBins.lines().at(TEmployee::ChecklistBins_Lookup), "  and LOOKUP >=0");
    }
    // Mode Checklist hides the description and logs its entry under the [CCL] tag.
    if (c.mode == mode::Checklist) {
      EXPECT_FALSE(e.ChooseChecklistDescription.visible());
      EXPECT_TRUE(t.logHas("[CCL] >>> MODE: Checklist"));
    }
  }
}

TEST(Checklist, CancelOnTheChoiceRemovesADigitThenReturnsToTheActivities) {
  ChecklistTerminal t;
  TEmployee& e = t.e();
  t.choose();
  t.typeDigits("10");
  // Back with "10" typed removes one digit and leaves "1".
  t.typeKey(th::vk::Back);
  EXPECT_EQ(e.ChooseChecklist.caption(), "1");
  // Key code 110 with one digit left empties the entry. The mode stays ChooseChecklist, because
  // there were digits to remove.
  t.typeKey(110);  // the keypad point cancels too
  EXPECT_EQ(e.ChooseChecklist.caption(), "");
  EXPECT_EQ(e.mode(), mode::ChooseChecklist);
  // Back on an empty choice leaves for mode Activity and clears the activity number and the
  // choice's label.
  t.typeKey(th::vk::Back);
  EXPECT_EQ(e.mode(), mode::Activity);
  EXPECT_EQ(e.ActivityNumber.caption(), "");
  EXPECT_EQ(e.ChooseChecklistText.caption(), "");
  EXPECT_FALSE(e.ChooseChecklistText.visible());
}

TEST(Checklist, OnlyAnAnswerTheQuestionOffersIsTaken) {
  ChecklistTerminal t;
  TEmployee& e = t.e();
  // Chooses 102 and types its number. The second digit in each answer has to be 1 or 2.
  t.answering(102);  // two questions, answers 1 and 2 each
  // 3 and 9 are beyond the two answers, and 0 is refused here too. None of them reaches the
  // caption.
  for (const char* refused : {"3", "9", "0"}) {
    t.typeDigits(refused);
    EXPECT_EQ(e.Checklist.caption(), "") << refused;
  }
  t.typeKey('1', th::ssCtrl);  // a digit with Ctrl held is no answer
  EXPECT_EQ(e.Checklist.caption(), "");
  // Key code 101 is refused like a typed 5. Key code 98 is taken as the answer 2.
  t.typeKey(101);  // keypad 5: not offered either
  t.typeKey(98);   // keypad 2
  EXPECT_EQ(e.Checklist.caption(), "2");
  // The second question refuses 3 as well. With one answer of two, nothing is completed and the
  // mode stays Checklist.
  t.typeDigits("3");
  EXPECT_EQ(e.Checklist.caption(), "2");
  EXPECT_EQ(e.mode(), mode::Checklist);
  // completed() counts main-log lines. Zero means the single answer did not complete the
  // checklist.
  EXPECT_EQ(t.completed(), 0);
}

TEST(Checklist, CancelStepsBackOneAnswerThenToTheActivities) {
  ChecklistTerminal t;
  TEmployee& e = t.e();
  // Chooses 101, then "001" picks machine FL-1 from group 176, which loads three questions.
  t.answering(101);
  t.typeDigits("001");  // the forklift FL-1
  ASSERT_EQ(e.mode(), mode::Checklist);
  ASSERT_EQ(e.FChecklistQuestions, 3);
  // Two answers of three, so the caption is "12".
  t.typeDigits("12");
  EXPECT_EQ(e.Checklist.caption(), "12");
  // Delete removes only the last answer: "12" becomes "1".
  t.typeKey(th::vk::Delete);
  EXPECT_EQ(e.Checklist.caption(), "1");
  // Escape empties the remaining answers but stays in mode Checklist.
  t.typeKey(th::vk::Escape);
  EXPECT_EQ(e.Checklist.caption(), "");
  EXPECT_EQ(e.mode(), mode::Checklist);
  // Back with no answer left leaves the checklist for mode Activity.
  t.typeKey(th::vk::Back);
  EXPECT_EQ(e.mode(), mode::Activity);
  // Every checklist and bin label is emptied. All of them except ActivityNumber are also hidden;
  // ActivityNumber stays visible for the next activity entry.
  for (th::Label* l : {&e.Checklist, &e.ChooseChecklist, &e.ChooseChecklistDescription, &e.Bin, &e.BinDescription,
                       &e.ActivityNumber}) {
    EXPECT_EQ(l->caption(), "") << l->name();
    if (l != &e.ActivityNumber) {
      EXPECT_FALSE(l->visible()) << l->name();
    }
  }
  // The leaving and entering of modes are logged under the [LST] tag.
  EXPECT_TRUE(t.logHas("[LST] <<< MODE: Checklist"));
  EXPECT_TRUE(t.logHas("[LST] >>> MODE: Activity"));
  EXPECT_EQ(t.completed(), 0);
}

TEST(Checklist, TheLastAnswerCompletesThePunchWithTheChecklistAndMachine) {
  ChecklistTerminal t;
  t.answering(101);
  // "002" picks FL-2. The description joins the machine kind and the row text of group 176.
  t.typeDigits("002");
  EXPECT_EQ(t.e().BinDescription.caption(), "Forklift: FL-2 Forklift Still");
  // Two answers of three complete nothing yet.
  t.typeDigits("12");
  EXPECT_EQ(t.completed(), 0);
  // Cleared so that played()[0] is the tone of the last answer.
  t.sound.played.clear();
  t.typeDigits("3");
  EXPECT_EQ(t.completed(), 1);
  // The completion line shows checklist description / machine description, then the answers in
  // brackets, here 1, 2, 3 as "[123]".
  EXPECT_TRUE(t.mainLogHas("[CHECKLIST COMPLETED ]  Forklift pre-use check/Forklift: FL-2 Forklift Still [123]"));
  ASSERT_FALSE(t.played().empty());
  EXPECT_EQ(t.played()[0], "GoodTone.wav");
}

TEST(Checklist, AChecklistOfThirtyOneQuestionsIsFinishedAndStoredWhole) {
  ChecklistTerminal t;
  // A long daily check: 31 questions of two answers each.
  std::string rows = "(40, 1, 8, -1, -1, 108, 'SIMPLE', 'Long daily check')";
  // IDs run on from 41: each question takes three (its row and two answers), so 31 questions use
  // 41 to 133.
  int id = 41;
  for (int q = 1; q <= 31; ++q) {
    // A question row: CHKQUESTION q, CHKRESPONSE -1, SORTORDER q, text "Qq".
    rows += ", (" + std::to_string(id++) + ", 1, 8, " + std::to_string(q) + ", -1, " + std::to_string(q) + ", NULL, 'Q" +
            std::to_string(q) + "')";
    // Answer rows of question q: CHKRESPONSE and SORTORDER a, text "Aa". Only 1 and 2 are offered.
    for (int a = 1; a <= 2; ++a)
      rows += ", (" + std::to_string(id++) + ", 1, 8, " + std::to_string(q) + ", " + std::to_string(a) + ", " +
              std::to_string(a) + ", NULL, 'A" + std::to_string(a) + "')";
  }
  t.sql("INSERT INTO KWX2.CHECKLISTS (CHKID, CHKGROUP, CHKLIST, CHKQUESTION, CHKRESPONSE, SORTORDER, REFNUM, "
        "TEXTLANG1) VALUES " + rows);
  // Assigns the new checklist (CHKID 40) to worker 1034, the fixture's default.
  t.sql("INSERT INTO KWX2.EMPLOYEECHECKLISTS (EMPLOYEE, CHKID) VALUES (1034, 40)");
  TEmployee& e = t.e();
  // Closed after the inserts, since the fixture opened it in its constructor before the new
  // checklist existed.
  e.WorkerChecklists.close();
  t.answering(108);
  t.pass(100);
  ASSERT_EQ(e.FChecklistQuestions, 31);
  // 31 digits: "12" fifteen times, then a final "2". Question 31's answer is therefore 2, as
  // checked at the end.
  const std::string answers = "1212121212121212121212121212122";
  t.typeDigits(answers);
  EXPECT_EQ(t.completed(), 1);
  // No machine was asked, so nothing follows the slash; the brackets hold all 31 answers.
  EXPECT_TRUE(t.mainLogHas("[CHECKLIST COMPLETED ]  Long daily check/ [" + answers + "]"));
  // Once the time has passed, the terminal is back at mode Employee with the punch done.
  t.pass(4000);
  EXPECT_EQ(e.mode(), mode::Employee);
  // COUNT and MAX are joined into one text value. "32 31" means 32 rows stored for checklist 8,
  // with 31 the highest question.
  EXPECT_EQ(t.value("SELECT COUNT(*) || ' ' || MAX(CHKQUESTION) FROM KWX2.CHECKLISTS_DATA WHERE CHKLIST = 8"), "32 31");
  EXPECT_EQ(t.value("SELECT CHKRESPONSE FROM KWX2.CHECKLISTS_DATA WHERE CHKLIST = 8 AND CHKQUESTION = 31"), "2");
}

TEST(Checklist, AChecklistWithoutQuestionsRefusesAnAnswerAndCompletesOnAKeyThatAddsNone) {
  ChecklistTerminal t;
  t.sql("INSERT INTO KWX2.CHECKLISTS (CHKID, CHKGROUP, CHKLIST, CHKQUESTION, CHKRESPONSE, SORTORDER, REFNUM, "
        "TEXTLANG1) VALUES (30, 1, 7, -1, -1, 107, 'SIMPLE', 'Sign-off only')");
  t.sql("INSERT INTO KWX2.EMPLOYEECHECKLISTS (EMPLOYEE, CHKID) VALUES (1034, 30)");
  TEmployee& e = t.e();
  e.WorkerChecklists.close();
  t.answering(107);
  t.pass(100);
  // Zero questions are loaded, and loading alone completes nothing.
  EXPECT_EQ(e.FChecklistQuestions, 0);
  EXPECT_EQ(e.mode(), mode::Checklist) << "loading it completes nothing";
  EXPECT_EQ(t.completed(), 0);
  // Answer 0 is always taken, and is one answer too many.
  t.sound.played.clear();
  // With no questions, "0" is one answer too many: it is logged, gives the bad tone and leaves the
  // caption empty.
  t.typeDigits("0");
  EXPECT_TRUE(t.logHas("[LST] More Answers Than Questions ?\?!!"));
  EXPECT_EQ(t.played(), (std::vector<std::string>{"BadTone.wav"}));
  EXPECT_EQ(e.Checklist.caption(), "");
  EXPECT_EQ(t.completed(), 0);
  // Shift with 5 adds no answer but completes the checklist. The completion line has empty
  // brackets.
  t.typeKey(th::vk::digit(5), th::ssShift);  // adds no answer (Shift+1 would start a badge)
  EXPECT_EQ(t.completed(), 1);
  EXPECT_TRUE(t.mainLogHas("[CHECKLIST COMPLETED ]  Sign-off only/ []"));
}

}  // namespace
}  // namespace th::test
