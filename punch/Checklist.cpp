// Checklist activities: the choice of one of the worker's checklists by its three-digit number, the
// loading of its questions, and one single-digit answer per question. The last answer records the
// punch, whose follow-ups store the answers.
#include <algorithm>
#include <cstdint>
#include <string>

#include "platform/db/Sql.h"
#include "platform/sys/Text.h"
#include "platform/ui/Application.h"
#include "punch/Dialog.h"
#include "punch/Employee.h"
#include "punch/EmployeeInternal.h"
#include "punch/PunchJournal.h"
#include "punch/paint/ScreenPainter.h"

using namespace punch::lines;
using punch::dialog::appendDigit;
using punch::dialog::clearAndHide;
using punch::dialog::ignoredKey;
using punch::dialog::typedDigit;

namespace {

// Whether `digit` is the sort number of an answer of question `index` (0 = the first) of the loaded
// checklist, walking its rows as the question painter does.
bool isAnswerOf(th::db::Query& questions, int index, int digit) {
  if (!questions.active()) return false;
  int question = -1;
  std::string previous;
  for (questions.first(); !questions.eof(); questions.next()) {
    const std::string cq = questions.field("CQ").asString();
    if (question < 0 || cq != previous) ++question;
    previous = cq;
    if (question > index) break;
    if (question == index && !questions.field("ASORT").isNull() && questions.field("ASORT").asInteger() == digit)
      return true;
  }
  return false;
}

}  // namespace

// --- loading --------------------------------------------------------------------------------------

void TEmployee::loadChecklist() {
  TTHMain& h = *THMain;
  th::db::Query& lists = WorkerChecklists;
  const std::string checklist = th::sql::integer(lists.field("CHKID").asInteger());
  // The worker's language picks the text column; a language outside the table's ten reads the first.
  th::db::Query& worker = WorkerRow;
  std::int64_t language = worker.active() && !worker.eof() ? worker.field("CLOCKLANG").asInteger() + 1 : 1;
  if (language < 1 || language > 10) language = 1;
  const std::string text = "coalesce(TEXTLANG" + th::sql::integer(language) + ",TEXTLANG1)";
  const std::string chosen = "    CHKLIST = (select chklist from kwx2.checklists where chkid=" + checklist + ")";

  th::db::Query& count = ChecklistQuestionCount;
  count.setLine(ChecklistQuestionCount_Checklist, chosen);
  h.RunQuery("ERR-CK1", count, RunType::OpenFirst);
  const std::int64_t questions = count.active() && !count.eof() ? count.field("QCOUNT").asInteger() : 0;
  FChecklistQuestions = questions > 0 ? static_cast<int>(questions) : 0;

  th::db::Query& rows = ChecklistRows;
  rows.setLine(ChecklistRows_GroupName, "     " + text + " checklistgroup_name,");
  rows.setLine(ChecklistRows_ChecklistName, "    " + text + " checklist_name,");
  rows.setLine(ChecklistRows_QuestionName, "    " + text + " question_name,");
  rows.setLine(ChecklistRows_AnswerName, "    " + text + " answer_name,");
  rows.setLine(ChecklistRows_Checklist, chosen);
  h.RunQuery("ERR-CK2", rows, RunType::OpenFirst);
}

void TEmployee::completeChecklist() {
  THMain->LogMainEvents("[CHECKLIST COMPLETED ]  " + entry.checklistName + "/" +
                        entry.binName + " [" + entry.answerDigits + "]");
  PlayGoodTone();
  ProcessPunch();
}

// --- mode ChooseChecklist --------------------------------------------------------------------------

void TEmployee::sectionChooseChecklist(uint16_t& key, th::ShiftState shift) {
  if (ignoredKey(key)) return;
  TTHMain& h = *THMain;
  if (isCancelKey(key)) {
    std::string typed = entry.checklistDigits;
    if (typed.empty()) {
      clearAndHide(ChooseChecklist);
      clearAndHide(ChooseChecklistText);
      clearAndHide(ChooseChecklistDescription);
      ActivityDescription.setCaption("");
      ActivityNumber.setCaption("");
      entry.forgetActivity();
      setMode("[CCL] ", mode::Activity);
      DrawActivityElements();
    } else {
      typed.pop_back();
      entry.checklistDigits = typed;
      ChooseChecklist.setCaption(typed);
      ChooseChecklist.invalidate();
      DrawChooseChecklistElements();
    }
    return;
  }
  if (const int digit = typedDigit(key, shift); digit >= 0) appendDigit(entry.checklistDigits, ChooseChecklist, digit, 30);
  const std::string number = th::text::trim(entry.checklistDigits);
  if (number.size() != 3) return;

  th::db::Query& lists = WorkerChecklists;
  h.RunQuery("ERR-CCL", lists, RunType::OpenFirst);
  if (!th::sql::isDigits(number) || !lists.locate({"SORTORDER"}, {th::db::Value(std::stoll(number))})) {
    PlayBadTone();
    ChooseChecklistDescription.setCaption(h.txt(Txt::ChecklistNotFound));
    entry.checklistDigits.clear();
    ChooseChecklist.setCaption("");
    entry.checklist.reset();
    DrawChooseChecklistElements();
    return;
  }
  entry.checklist = std::stoll(number);
  entry.checklistName = lists.field("TEXTLANG").asString();
  ChooseChecklistDescription.setCaption(entry.checklistName);
  ChooseChecklistDescription.setVisible(true);
  ChooseChecklistDescription.invalidate();
  PlayGoodTone();
  BackImageDisplay.invalidate();
  const std::string reference = th::text::trim(lists.field("REFNUM").asString());
  if (!reference.empty() && reference != "SIMPLE") {
    // A checklist about a machine asks for the machine's number first.
    if (!prepareChecklistBins()) {
      entry.checklistDigits.clear();
      ChooseChecklist.setCaption("");
      entry.checklist.reset();
      DrawChooseChecklistElements();
      return;
    }
    ClearLabels(1);
    th::app().processMessages();
    setMode("[CCL] ", mode::Bin);
    DrawBinElements();
    return;
  }
  for (th::Label* l : {&ChooseChecklist, &ChooseChecklistText, &ChooseChecklistDescription, &Bin, &BinText,
                       &BinDescription, &ActivityNumber, &ActivityText, &ActivityDescription, &Location,
                       &LocationText, &LocationDescription})
    punch::dialog::hideLabel(*l);
  ClearLabels(1);
  th::app().processMessages();
  setMode("[CCL] ", mode::Checklist);
  loadChecklist();
  DrawChecklistElements();
}

// --- mode Checklist -------------------------------------------------------------------------------

void TEmployee::sectionChecklist(uint16_t& key, th::ShiftState shift) {
  if (ignoredKey(key)) return;
  TTHMain& h = *THMain;
  if (isCancelKey(key)) {
    std::string answers = entry.answerDigits;
    if (answers.empty()) {
      h.LogEventQuiet("[LST] <<< " + modeCaption(mode()));
      for (th::Label* l : {&Checklist, &ChecklistName, &ChecklistQuestion, &ChecklistAnswers, &ChooseChecklist,
                           &ChooseChecklistText, &ChooseChecklistDescription, &Bin, &BinText, &BinDescription,
                           &Location, &LocationDescription, &LocationText})
        clearAndHide(*l);
      entry.forgetBin();
      entry.checklist.reset();
      entry.checklistDigits.clear();
      entry.answerDigits.clear();
      entry.forgetPath();
      ActivityDescription.setCaption("");
      ActivityNumber.setCaption("");
      entry.forgetActivity();
      setMode(mode::Activity);
      h.LogEventQuiet("[LST] >>> " + modeCaption(mode()));
      DrawActivityElements();
    } else {
      answers.pop_back();
      entry.answerDigits = answers;
      Checklist.setCaption(answers);
      Checklist.invalidate();
      DrawChecklistElements();
    }
    return;
  }
  // Only an answer the question on screen offers is taken; with no question left (a checklist
  // without questions) any digit is taken, to be refused as one answer too many.
  const int digit = typedDigit(key, shift);
  const int typed = static_cast<int>(th::text::trim(entry.answerDigits).size());
  const int questions = FChecklistQuestions;
  // Room for every answer the insert has rows for (48); a longer checklist is taken whole too, so it
  // can be finished (its answers are then not stored, and the log says so).
  if (digit >= 0 && (typed >= questions || isAnswerOf(ChecklistRows, typed, digit)))
    appendDigit(entry.answerDigits, Checklist, digit, std::max(punch::kChecklistAnswerRows, questions + 1));
  const int answers = static_cast<int>(th::text::trim(entry.answerDigits).size());
  // A checklist without questions refuses every answer; the first key that adds none completes it
  // (once loaded: every way into this mode loads the checklist first).
  if (questions == answers && (answers > 0 || ChecklistRows.active())) {
    completeChecklist();
  } else if (questions < answers) {
    PlayBadTone();
    entry.answerDigits.clear();
    Checklist.setCaption("");
    h.LogEventQuiet("[LST] More Answers Than Questions ?" "?!!");
    DrawChecklistElements();
  } else {
    DrawChecklistElements();
  }
}
