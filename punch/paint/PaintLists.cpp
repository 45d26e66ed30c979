// The pick-list screens of the keypad dialogue: header rows of the choices made so far and numbered
// entries in the 54 label slots.
#include <cstdio>
#include <vector>

#include "platform/sys/Text.h"
#include "platform/db/Query.h"
#include "platform/db/Sql.h"
#include "platform/ui/Form.h"
#include "punch/paint/PaintSupport.h"
#include "punch/paint/PaintTiles.h"
#include "punch/paint/ScreenPainter.h"

namespace punch {

using namespace paint;

namespace {

// For example, slot 7 and kind 'T' give "Label07T". The two-digit padding covers the slots 1 to 54
// used here.
std::string slotName(int slot, char kind) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "Label%02d%c", slot, kind);
  return buf;
}

// Gives nullptr when the form has no component of that name or it is not a Label, so every caller
// checks before use.
th::Label* slotLabel(const th::Form& form, int slot, char kind) {
  return dynamic_cast<th::Label*>(form.findComponent(slotName(slot, kind)));
}

// Moved to -100 as well as hidden, so a slot left over from a longer list cannot stay within the
// list area.
void park(th::Label& l) {
  l.setVisible(false);
  l.setTop(-100);
  l.invalidate();
}

}  // namespace

// Parks both labels of every slot from `first` up to 54. A `first` of 0 or below starts at 1, so
// ClearLabels(0) parks all of them. Callers pass the next free slot after filling a list, which
// removes what a longer earlier list left behind.
void ScreenPainter::ClearLabels(int first) {
  for (int n = std::max(first, 1); n <= 54; ++n)
    for (char kind : {'N', 'T'})
      if (th::Label* l = slotLabel(screen_, n, kind)) park(*l);
}

// Lays out one list entry: the number in the clock font in white, and the text in `textFace`,
// white or silver by row.textWhite. A missing label is logged and skipped while the other is still
// filled. Returning slot + 1 lets the loops chain calls.
int ScreenPainter::fillSlot(const char* painter, PickList list, int slot, const SlotText& row, int W, int H,
                            const std::string& textFace) {
  const SlotPlace p = slotPlace(list, slot, W, H);
  const int size = listFont(H, listFontMinimum(list));
  // Each entry is 3.5% of the panel's height tall. The number takes 4% of the width and the text
  // 20%.
  const int height = frac(0.035L, H);
  const std::string& clockFace = host().FClockFont;
  const auto fill = [&](char kind, const std::string& caption, int left, int width, const std::string& face,
                        th::Argb colour) {
    th::Label* l = slotLabel(screen_, slot, kind);
    if (!l) {
      logQuiet(std::string("[DRW] ") + painter + " Missing Component: " + slotName(slot, kind));
      return;
    }
    l->setCaption(caption);
    l->setWordWrap(false);  // a long text is cut by its slot
    lay(*l, left, p.top, width, height,
        {.size = size, .face = &face, .setColor = true, .color = colour, .setAlign = true, .align = th::HAlign::Left});
  };
  fill('N', row.number, p.numberLeft, frac(0.04L, W), clockFace, kWhite);
  fill('T', row.text, p.textLeft, frac(0.2L, W), textFace, row.textWhite ? kWhite : kSilver);
  return slot + 1;
}

void ScreenPainter::hideForList() {
  control("PaintBox1").setVisible(false);
  for (const char* name : {"EmployeeNumber", "BuzzerTime", "PasswordDisplay", "PasswordText"})
    label(name).setVisible(false);
}

// The order matters. startScreen fills W and H. `before` runs outside DrawLock, so queries and
// logging do not hold the lock. Under the lock come hiding, the backdrop, the three bottom boxes,
// the body and showPanel, and finishScreen runs after the lock is released. The mutex is
// recursive, so a call inside that takes DrawLock again on this thread does not block.
void ScreenPainter::listScreen(const std::string& name, Backdrop backdrop,
                               const std::function<void(int W, int H)>& body, const std::function<void()>& before) {
  int W = 0, H = 0;
  startScreen(name, W, H);
  if (before) before();
  {
    std::lock_guard<std::recursive_mutex> hold(DrawLock);
    hideForList();
    showBackground(backdrop);
    DrawElement_BottomLeft(W, H);
    DrawElement_BottomCenter_Worker(W, H);
    DrawElement_BottomRight(W, H);
    body(W, H);
    showPanel();
  }
  finishScreen(name);
}

// ---- activities -------------------------------------------------------------------------------

void ScreenPainter::DrawActivityElements() {
  const std::string name = "DrawActivityElements";
  listScreen(name, Backdrop::Activity, [&](int W, int H) {
    TTHMain& h = host();
    DrawElement_Center_Activity(W, H);

    th::db::Query& q = queries_.ActivityList;
    // The list is queried again at each paint, so it shows the rows as they are now.
    h.RunQuery("ERR-P07DA", q, RunType::OpenFirst);
    static const char* alternatives[] = {"ALTLONGNAME", "ALTLONGNAME2", "ALTLONGNAME3", "ALTLONGNAME4", "ALTLONGNAME5"};
    // CLOCKLANG 1 to 5 picks the matching alternative name; for example, 2 reads ALTLONGNAME2. Any
    // other value, or a blank alternative, falls back to NAME.
    const int64_t language = fieldInt(queries_.WorkerRow, "CLOCKLANG", 0);
    int slot = 1;
    // At most 54 activities are shown; later rows are not drawn.
    for (; q.active() && !q.eof() && slot <= 54; q.next()) {
      std::string text;
      if (language >= 1 && language <= 5) text = fieldText(q, alternatives[language - 1]);
      if (th::text::trim(text).empty()) text = fieldText(q, "NAME");
      slot = fillSlot(name.c_str(), PickList::Activities, slot, {fieldText(q, "ACTIVITY"), text}, W, H, h.FClockFont);
    }
    ClearLabels(slot);
  });
}

// When the first path is below `rangeBelow`, two white rows come first: the first path as "Path
// Start" and the last path before any path of 900 or more as "Path End". For example, paths 101,
// 102, 150, 905 give Start 101 and End 150. Labelled paths follow.
std::vector<ScreenPainter::SlotText> ScreenPainter::pathRows(int64_t rangeBelow) {
  std::vector<SlotText> rows;
  th::db::Query& paths = queries_.LocationPaths;
  if (!paths.active()) return rows;
  paths.first();
  const int64_t firstPath = fieldInt(paths, "PATH", 0);
  if (!paths.eof() && firstPath < rangeBelow) {
    int64_t last = firstPath;
    // The scan stops at the first path of 900 or more and leaves the cursor there. The
    // labelled-path loop below then goes on from that row and does not start over; after a scan
    // that reached the end it adds nothing.
    for (; !paths.eof(); paths.next()) {
      const int64_t p = fieldInt(paths, "PATH", 0);
      if (p >= 900) break;
      last = p;
    }
    rows.push_back({threeDigits(firstPath), "Path Start", true});
    rows.push_back({threeDigits(last), "Path End", true});
  }
  // Labelled paths only where a location rule of the worker, terminal or greenhouse applies.
  if (fieldInt(queries_.LocationRules, "PRIORITY", 4) < 4)
    for (; !paths.eof(); paths.next()) {
      const std::string pathLabel = fieldText(paths, "PATHLABEL");
      // Paths with an empty PATHLABEL are left out. Labelled numbers are shown with to_string, not
      // threeDigits.
      if (!pathLabel.empty()) rows.push_back({std::to_string(fieldInt(paths, "PATH", 0)), pathLabel});
    }
  return rows;
}

// ---- locations --------------------------------------------------------------------------------

void ScreenPainter::DrawLocationElements() {
  const std::string name = "DrawLocationElements";
  listScreen(name, Backdrop::Location, [&](int W, int H) {
    TTHMain& h = host();
    centreActivity(W, H, kSilver);
    DrawElement_Center_Location(W, H);
    // The SKU row's labels are hidden so they do not stay over the location list, which starts
    // where a third header row would be.
    for (const char* n : {"SKU", "SKUText", "SKUDescription"}) {
      label(n).setVisible(false);
      label(n).invalidate();
    }

    int slot = 1;
    // Start and end rows appear only when the first path is below 850.
    for (const SlotText& row : pathRows(850))
      slot = fillSlot(name.c_str(), PickList::Locations, slot, row, W, H, h.FClockFont);
    ClearLabels(slot);
  });
}

// ---- checklists to choose from ----------------------------------------------------------------

void ScreenPainter::DrawChooseChecklistElements() {
  const std::string name = "DrawChooseChecklistElements";
  listScreen(name, Backdrop::ChooseChecklist, [&](int W, int H) {
    TTHMain& h = host();
    centreActivity(W, H, kSilver);
    DrawElement_Center_ChooseChecklist(W, H);

    th::db::Query& q = queries_.WorkerChecklists;
    // Checklist texts use the current font rather than the clock font.
    h.RunQuery("ERR-CL", q, RunType::OpenFirst);
    int slot = 1;
    for (; q.active() && !q.eof() && slot <= 54; q.next())
      slot = fillSlot(name.c_str(), PickList::Checklists, slot, {fieldText(q, "SORTORDER"), fieldText(q, "TEXTLANG")},
                      W, H, h.FCurrentFont);
    ClearLabels(slot);
  });
}

// ---- bins and equipment -----------------------------------------------------------------------

void ScreenPainter::DrawBinElements() {
  const std::string name = "DrawBinElements";
  listScreen(name, Backdrop::Bin, [&](int W, int H) {
    TTHMain& h = host();
    centreActivity(W, H, kSilver);
    // A chosen checklist shows in the second header row in place of the location.
    const bool checklist = !entry_.checklistDigits.empty();
    if (checklist) {
      centreChooseChecklist(W, H, kSilver);
    } else {
      centreLocation(W, H, kSilver);
    }
    DrawElement_Center_Bin(W, H);

    // Slot 0 means no list was filled, so ClearLabels(0) below parks all 54 slots.
    int slot = 0;
    const std::string refnum = th::text::trim(fieldText(queries_.WorkerChecklists, "REFNUM"));
    const std::string prefix = refnum.substr(0, 4);
    if (checklist && (prefix == "FORK" || prefix == "PALL")) {
      // The equipment group is the last three characters; for example, "FORK012" gives "012". A
      // shorter reference is taken whole and must still pass isDigits.
      const std::string group = refnum.size() >= 3 ? refnum.substr(refnum.size() - 3) : refnum;
      if (!th::sql::isDigits(group, 3)) {
        // The equipment group is the number the checklist ends in; anything else never reaches SQL.
        logQuiet("[DRW] " + name + " Invalid Equipment Group: " + refnum);
      } else {
        th::db::Query& q = queries_.ChecklistBins;
        const std::string line5 = "  GROUPTYPE=" + th::sql::digits(group), line6 = "  and LOOKUP >=0";
        if (q.lines().size() <= 5 || q.lines()[5] != line5) q.setLine(5, line5);
        if (q.lines().size() <= 6 || q.lines()[6] != line6) q.setLine(6, line6);
        h.RunQuery("ERR-FK", q, RunType::OpenFirst);
        slot = 1;
        for (; q.active() && !q.eof() && slot <= 54; q.next())
          slot = fillSlot(name.c_str(), PickList::Equipment, slot, {fieldText(q, "LOOKUP"), fieldText(q, "RESPONSE")},
                          W, H, h.FClockFont);
      }
    }
    ClearLabels(slot);
  });
}

// ---- SKU --------------------------------------------------------------------------------------

void ScreenPainter::DrawSKUElements() {
  // No list here: all slots are parked, and the checklist and choose-checklist labels are hidden
  // so none remain from an earlier step.
  listScreen("DrawSKUElements", Backdrop::SKU, [&](int W, int H) {
    host().RunQuery("ERR-P07DS", queries_.ActivityList, RunType::OpenFirst);
    centreActivity(W, H, kSilver);
    centreLocation(W, H, kSilver);
    centreSKU(W, H, kWhite);
    for (const char* n : {"Checklist", "ChecklistName", "ChecklistQuestion", "ChecklistAnswers"}) {
      label(n).setCaption("");
      label(n).setVisible(false);
    }
    for (const char* n : {"ChooseChecklist", "ChooseChecklistText", "ChooseChecklistDescription"})
      label(n).setVisible(false);
    ClearLabels(0);
  });
}

// ---- checklist question -----------------------------------------------------------------------

void ScreenPainter::DrawChecklistElements() {
  // Shows question k, where k is the number of answers given so far. For example, answers "12"
  // give k = 2 and a title like "name    3/count". `before` runs the query and logs outside the
  // lock.
  th::db::Query& q = queries_.ChecklistRows;
  const std::string answers = entry_.answerDigits;
  const std::string& binDescription = entry_.binName;
  std::string count;
  const auto before = [&] {
    host().RunQuery("ERR-LSTENTRY", q, RunType::OpenFirst);
    count = fieldText(queries_.ChecklistQuestionCount, "QCOUNT");
    logQuiet("[LST] Checklist: " + fieldText(q, "CHECKLIST_NAME") + " [" + std::to_string(answers.size() + 1) + "/" +
             count + "] for " + binDescription);
    logQuiet("[LST] Checklist Responses: [" + answers + "]");
  };
  listScreen(
      "DrawChecklistElements", Backdrop::Checklist,
      [&](int W, int H) {
        // With the query inactive, only the backdrop and the bottom boxes are drawn.
        if (q.active()) {
          const int k = static_cast<int>(answers.size());
          q.first();
          std::string title = fieldText(q, "CHECKLIST_NAME") + "    " + std::to_string(k + 1) + "/" + count;
          if (!th::text::trim(binDescription).empty()) title += " for " + binDescription;
          // Built apart and written once, so an unchanged question repaints without a single write.
          std::string question = "", offered = "";
          th::Label& questionLabel = label("ChecklistQuestion");
          th::Label& answersLabel = label("ChecklistAnswers");
          int questionTag = questionLabel.tag(), answersTag = answersLabel.tag();
          int index = -1;
          std::string previous;
          // Rows are grouped by CQ: the index rises at the first row and at each change of CQ. For
          // example, CQ values 10, 10, 11, 11, 11 with k = 1 give three answer lines for question
          // 11.
          for (bool firstRow = true; !q.eof(); q.next(), firstRow = false) {
            const std::string cq = fieldText(q, "CQ");
            if (firstRow || cq != previous) ++index;
            previous = cq;
            if (index != k) continue;
            question = fieldText(q, "QUESTION_NAME");
            // The tags end with the question's CQ and its last ASORT. When k is past the last
            // question, the captions are empty and the tags keep their earlier values.
            questionTag = static_cast<int>(fieldInt(q, "CQ", 0));
            offered += fieldText(q, "ASORT") + "  -  " + fieldText(q, "ANSWER_NAME") + "\n\r";
            answersTag = static_cast<int>(fieldInt(q, "ASORT", 0));
          }
          label("ChecklistName").setCaption(title);
          questionLabel.setCaption(question);
          questionLabel.setTag(questionTag);
          answersLabel.setCaption(offered);
          answersLabel.setTag(answersTag);
          DrawElement_Center_Checklist(W, H);
        }
      },
      before);
}

// ---- part of the path -------------------------------------------------------------------------

// The location is done: its list gives way to the part of the path in the third header row.
void ScreenPainter::DrawPartialElements() {
  listScreen("DrawPartialElements", Backdrop::Partial, [&](int W, int H) {
    centreActivity(W, H, kSilver);
    centreLocation(W, H, kSilver);
    DrawElement_Center_Partial(W, H);
    ClearLabels(1);
  });
}

// ---- quantity ---------------------------------------------------------------------------------

const th::Bitmap32& ScreenPainter::quantityBackground() {
  // The kept picture is reused only when the tiles' own key is nonzero and unchanged, the start-up
  // picture's content is unchanged, and the picture is not empty. A key of 0 always recomposes.
  const th::Bitmap32& startup = host().Image321.picture();
  const int64_t tiles = ownTilesKey(screen_);
  if (tiles != 0 && tiles == quantityTilesKey_ && startup.contentKey() == quantityPictureKey_ && !quantityBackdrop_.empty())
    return quantityBackdrop_;
  installTiles(screen_);
  // A missing component, or one that is not an Image, gives nullptr, and composeQuantityBackdrop
  // skips it.
  const auto picture = [this](const char* name) -> const th::Bitmap32* {
    auto* image = dynamic_cast<th::Image*>(screen_.findComponent(name));
    return image ? &image->picture() : nullptr;
  };
  quantityBackdrop_ = composeQuantityBackdrop(
      startup, QuantityTiles{picture("GreenBG"), picture("RedBG"), picture("PathLabel"), picture("DataEntry"),
                             picture("PathText2"), picture("ActivityImage")});
  quantityPictureKey_ = startup.contentKey();
  // The key is read after installTiles, so it matches the tiles just drawn.
  quantityTilesKey_ = ownTilesKey(screen_);
  return quantityBackdrop_;
}

void ScreenPainter::DrawQuantityElements() {
  TTHMain& h = host();
  if (control("DEBUGPanel").visible()) logQuiet("DrawQuantityElements() Started.");
  auto& display = screen_.component<th::Image>("BackImageDisplay");
  display.picture() = quantityBackground();
  display.invalidate();
  // Processing messages lets the new background paint before the labels are laid out over it.
  th::app().processMessages();

  const int W = panelWidth(), H = panelHeight();
  DrawElement_Center_Quantity(W, H);
  // The paths start below the quantity's row, as the lists under a third header row do.
  const int step = frac(0.035L, H), y0 = slotFirstTop(PickList::Equipment, H);
  int slot = 1;
  // Path numbers are at 6.5% of the width and their texts 4.5% further right. `slot` rises with
  // each row, so each row takes the next slot's labels.
  const auto row = [&](const std::string& number, const std::string& text) {
    const int top = y0 + (slot - 1) * step, left = frac(0.065L, W), height = frac(0.07L, H);
    const int size = listFont(H, 4);
    const auto fill = [&](char kind, const std::string& caption, int x, int width, th::Argb colour) {
      th::Label* l = slotLabel(screen_, slot, kind);
      if (!l) {
        logQuiet("[DRW] DrawQuantityElements Missing Component: " + slotName(slot, kind));
        return;
      }
      l->setCaption(caption);
      l->setWordWrap(false);
      lay(*l, x, top, width, height, {.size = size, .face = &h.FClockFont, .setColor = true, .color = colour});
    };
    fill('N', number, left, frac(0.1L, W), kWhite);
    fill('T', text, left + frac(0.045L, W), frac(0.3L, W), kSilver);
    ++slot;
  };
  for (const SlotText& r : pathRows(900)) row(r.number, r.text);
  // Unused slots are hidden and moved up, as park does, but without invalidating them.
  for (int n = slot; n <= 54; ++n)
    for (char kind : {'N', 'T'})
      if (th::Label* l = slotLabel(screen_, n, kind)) {
        l->setVisible(false);
        l->setTop(-100);
      }
  control("PaintBox1").setVisible(false);
  showPanel();
}

}  // namespace punch
