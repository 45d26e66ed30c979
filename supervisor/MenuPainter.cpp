// DrawSuperElements: the supervisor menu on the punch screen's background. Boxes are filled on the
// display's bitmap in reference units (truncated); the rows of the lists are label slots over it,
// the chosen rows and prompts of the parameter codes are written on the bitmap itself.
#include <algorithm>
#include <cstdio>
#include <mutex>

#include "platform/db/Sql.h"
#include "platform/sys/Text.h"
#include "platform/ui/Application.h"
#include "platform/ui/Render.h"
#include "supervisor/Menu.h"

namespace supervisor {

namespace {

// Boxes pair an outer and an inner colour: sky blue around navy for digits, money green around
// green for captions and open prompts, and silver around gray once a row is chosen or a prompt is
// finished.
constexpr th::Argb kMoneyGreen = th::argb(192, 220, 192), kGreen = th::clGreen, kSkyBlue = th::argb(166, 202, 240),
                   kNavy = th::clNavy, kSilver = th::clSilver, kGray = th::clGray;
// Rows are 50 reference units high. The callers step 51 between rows of one tier, which leaves a
// one-unit seam, and 61 after a chosen row, which leaves 11 units before the next tier.
constexpr int kRowHeight = 50;
// Every caption and prompt text box runs from its own left edge to this x, so deeper tiers get
// narrower boxes.
constexpr int kRight = 820;

// How a row of the menu is drawn: its digit box and caption box, and where the texts stand.
struct RowLook {
  // digitCentre is read only when labels is false, where the digit is written centred on the
  // bitmap. The label looks leave it 0 because their digit label centres itself.
  int digitLeft, digitRight, digitCentre;
  th::Argb digitOuter, digitInner;
  int captionLeft;
  th::Argb captionOuter, captionInner;
  // captionAt is the x where the caption text starts, about ten units inside the caption box.
  int captionAt;
  // trimmed strips the caption's surrounding spaces before it is shown. Tier2Option and the canvas
  // looks show the caption as it was read.
  bool trimmed;
  bool labels;  // label slots; otherwise written on the bitmap
};
// Each tier moves the digit box 25 units right (200, 225, 250), and its caption box starts one
// unit after the digit box ends.
constexpr RowLook Tier1Option{200, 250, 0, kSkyBlue, kNavy, 251, kSkyBlue, kGreen, 261, true, true};
constexpr RowLook Tier1Chosen{200, 250, 0, kSilver, kGray, 251, kSilver, kGray, 261, true, true};
constexpr RowLook Tier2Option{225, 275, 0, kSkyBlue, kNavy, 276, kMoneyGreen, kGreen, 286, false, true};
constexpr RowLook Tier2Chosen{225, 275, 0, kSilver, kGray, 276, kSilver, kGray, 286, true, true};
constexpr RowLook Tier3Option{250, 300, 0, kSkyBlue, kNavy, 301, kMoneyGreen, kGreen, 311, true, true};
// Canvas looks are written on the bitmap instead of into label slots. Their digitCentre sits near
// the middle of the digit box, for example 226 for the box 200..250.
constexpr RowLook Tier1ChosenCanvas{200, 250, 226, kSilver, kGray, 251, kSilver, kGray, 260, false, false};
constexpr RowLook Tier2ChosenCanvas{225, 275, 251, kSilver, kGray, 276, kSilver, kGray, 285, false, false};
constexpr RowLook Tier3OptionCanvas{250, 300, 276, kSkyBlue, kNavy, 301, kMoneyGreen, kGreen, 312, false, false};
constexpr RowLook Tier3ChosenCanvas{250, 300, 276, kSilver, kGray, 301, kSilver, kGray, 312, false, false};

// A prompt row: digit box with the typed digits centred, text box with its text.
struct PromptLook {
  int digitLeft, digitRight, digitCentre, textLeft, textAt;
};
// Prompt digit boxes are wider than a row's so they can hold several typed digits: the path box
// 250..324 takes three and the worker box 250..349 takes four.
constexpr PromptLook PathPrompt{250, 324, 288, 325, 336};
constexpr PromptLook WorkerPrompt{250, 349, 301, 350, 361};
constexpr PromptLook ActivityPrompt{275, 350, 313, 351, 360};
// This has the same geometry as ActivityPrompt. It is the activity asked for below the worker
// prompt of a 4x code.
constexpr PromptLook DetailActivityPrompt{275, 350, 313, 351, 360};
constexpr PromptLook MapWorkerPrompt{300, 400, 351, 401, 410};
constexpr PromptLook MetricRow{325, 375, 351, 376, 385};

// It is indexed by the measure digit of a 6x code, 1 to 6. Index 0 is empty, and mapPrompts shows
// it for a digit above 6.
const char* const kMetricNames[] = {"", "Hours", "Cost", "Min/100pl", "$/m2", "$/1000pl", "Incentives+Quality Scores"};

// Label names use two digits: 7 gives "07", and 123 keeps only its last two, "23".
std::string twoDigits(int n) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02d", n % 100);
  return buf;
}

// A lookup counts as found only when its query is open and stands on a row.
bool found(const th::db::Query& q) { return q.active() && !q.eof(); }

std::string fullName(const th::db::Query& worker) {
  return th::text::trim(worker.field("FIRSTNAME").asString()) + " " + th::text::trim(worker.field("LASTNAME").asString());
}

// One paint of the menu: the display's bitmap, its scale and the next label slot.
class Page {
 public:
  // The bitmap is held by reference, so every box and write lands on the display's picture. The
  // font is the host's clock font, in white, at the item size.
  Page(Menu& menu, TEmployee& s) : menu_(menu), s_(s), bitmap_(s.BackImageDisplay.picture()), sc_(menu.scale()) {
    font_.name = THMain->FClockFont;
    font_.size = menu.itemFont();
    font_.color = th::clWhite;
  }

  // This is the next label slot to fill. paintHeader takes slots 1 to 3, and each labelled row
  // then takes two, digit first and caption second.
  int slot = 1;

  // The outer colour fills the whole scaled rectangle and the inner colour fills its inset on top,
  // which leaves a border. Painting them in the other order would hide the border.
  void box(int l, int t, int r, int b, th::Argb outer, th::Argb inner) {
    bitmap_.fillRect(sc_.rect(l, t, r, b), outer);
    bitmap_.fillRect(sc_.inset(l, t, r, b), inner);
  }
  // A text written into a box (the box's inside filled with its inner colour as it is written).
  void write(int l, int t, int r, int b, th::Argb inner, int x, const std::string& text, bool centred) {
    // For centred text the pixel x is the scaled centre minus half the text's pixel width. The
    // text's top is 5 reference units below the box's top.
    const int px = centred ? sc_.x(x) - th::textWidth(text, font_) / 2 : sc_.x(x);
    th::textRect(bitmap_, sc_.inset(l, t, r, b), px, sc_.y(t + 5), text, font_, inner);
  }

  void row(const RowLook& look, int y, const std::string& digit, const std::string& caption) {
    const std::string shown = look.trimmed ? th::text::trim(caption) : caption;
    box(look.digitLeft, y, look.digitRight, y + kRowHeight, look.digitOuter, look.digitInner);
    box(look.captionLeft, y, kRight, y + kRowHeight, look.captionOuter, look.captionInner);
    // Label looks hand their texts to the menu's label slots. The digit label is a 50 by 50
    // square, centred (alignment 1), and the caption is left aligned (alignment 2).
    if (look.labels) {
      menu_.DrawSuperLabel(slot++, digit, look.digitLeft, y, 50, 50, font_.size, 1);
      // 550 wide, but never past its box (a tier-3 caption from x 311 would reach 861): a long
      // caption is cut at the box's inner edge.
      menu_.DrawSuperLabel(slot++, shown, look.captionAt, y, std::min(550, kRight - 1 - look.captionAt), 50,
                           font_.size, 2);
    } else {
      write(look.digitLeft, y, look.digitRight, y + kRowHeight, look.digitInner, look.digitCentre, digit, true);
      write(look.captionLeft, y, kRight, y + kRowHeight, look.captionInner, look.captionAt, shown, false);
    }
  }

  // An open prompt (being typed) is blue and green; a finished one silver and gray.
  void prompt(const PromptLook& look, int y, bool open, const std::string& digits, const std::string& text) {
    const th::Argb digitOuter = open ? kSkyBlue : kSilver, digitInner = open ? kNavy : kGray;
    const th::Argb textOuter = open ? kMoneyGreen : kSilver, textInner = open ? kGreen : kGray;
    box(look.digitLeft, y, look.digitRight, y + kRowHeight, digitOuter, digitInner);
    box(look.textLeft, y, kRight, y + kRowHeight, textOuter, textInner);
    write(look.digitLeft, y, look.digitRight, y + kRowHeight, digitInner, look.digitCentre, digits, true);
    write(look.textLeft, y, kRight, y + kRowHeight, textInner, look.textAt, text, false);
  }

  // These fields are public so that paintHeader can reach the screen and the menu through a Page.
  Menu& menu_;
  TEmployee& s_;
  th::Bitmap32& bitmap_;
  Scale sc_;
  th::Font font_;
};

// The header bar: the two texts of the terminal and the code typed so far.
void paintHeader(Page& p, const std::string& code) {
  TTHMain& host = *THMain;
  TEmployee& s = p.s_;
  // The header font size comes from the display image's height, or from Panel1's height while the
  // image has none.
  const int headerSize = superFontHeader(s.BackImageDisplay.height() > 0 ? s.BackImageDisplay.height() : s.Panel1.height());
  // Three bars fill the top 30 units: the selection prompt on the left (0..250), the supervisor
  // title on the right (770..1023) and the typed code between them. Each bar is a box with a label
  // over it.
  p.box(0, 0, 250, 30, kMoneyGreen, kGreen);
  p.menu_.DrawSuperLabel(p.slot++, host.txt(Txt::PleaseMakeASelection), 0, 0, 250, 30, headerSize, 1);
  p.box(770, 0, 1023, 30, kMoneyGreen, kGreen);
  p.menu_.DrawSuperLabel(p.slot++, host.txt(Txt::SupervisorFunctions), 780, 0, 233, 30, headerSize, 1);
  p.box(250, 0, 770, 30, kSkyBlue, kNavy);
  p.menu_.DrawSuperLabel(p.slot++, code, 260, 0, 750, 30, headerSize, 2);
  // It is called with the first slot the header left unused, which is 4.
  s.ClearLabels(p.slot);
}

// The path prompt of a "3x" code below the rows at y; returns the y below it.
int pathPrompt(Page& p, const std::string& code, int y) {
  // The path digits follow the two-character code. For "312" the typed "2" shows in an open prompt
  // dropped 10 units, and the next content starts 71 below (10 + 50 + 11).
  const size_t n = code.size();
  if (n < 5) {
    p.prompt(PathPrompt, y + 10, true, code.substr(2), "Select a path");
    return y + 71;
  }
  // At five characters the path is complete: "31123" shows "123" in a finished prompt, and the
  // next content starts 61 below. Longer codes draw nothing here and keep y unchanged.
  if (n == 5) {
    p.prompt(PathPrompt, y, false, code.substr(2, 3), "Path Selected");
    return y + 61;
  }
  return y;
}

// The worker prompt of a "4x" code; an item that opens the worker detail asks for an activity after it.
int workerPrompt(Page& p, const std::string& code, int y, const th::db::Query& workerLookup,
                 const th::db::Query& activityLookup, bool workerDetail) {
  // An item that opens the worker detail takes four worker digits (positions 2..5) and then three
  // activity digits (6..8). For example, "42123405" shows worker 1234 finished and the typed "05"
  // in an open activity prompt at y + 61.
  const size_t n = code.size();
  if (workerDetail && n >= 6) {
    p.prompt(WorkerPrompt, y, false, code.substr(2, 4),
             found(workerLookup) ? fullName(workerLookup) : "Worker Not Found");
    if (n < 9) {
      p.prompt(DetailActivityPrompt, y + 61, true, code.substr(6), "Select an activity");
      return y + 122;
    }
    // Once all three activity digits are typed, the activity prompt is finished and sits 51 below
    // the worker prompt, without the open prompt's extra 10-unit drop.
    p.prompt(DetailActivityPrompt, y + 51, false, code.substr(6, 3),
             found(activityLookup) ? th::text::trim(activityLookup.field("NAME").asString()) : "Activity not specified");
    return y + 112;
  }
  // Without the detail, the worker prompt stays open while fewer than four worker digits are typed
  // and is finished at exactly four. Any later characters draw nothing.
  if (n < 6) {
    p.prompt(WorkerPrompt, y + 10, true, code.substr(2), "Select a worker");
    return y + 71;
  }
  if (n == 6) {
    p.prompt(WorkerPrompt, y, false, code.substr(2, 4),
             found(workerLookup) ? fullName(workerLookup) : "Worker Not Found");
    return y + 61;
  }
  return y;
}

// The measures the activity map offers, from row on. Returns the y below the last.
int metricRows(Page& p, int row, bool cost, bool activityFound) {
  // Each offered measure is a digit character, used as an index into names. The rows step 51 and
  // are all drawn open, waiting for the choice.
  static const char* const names[] = {"", "Hours", "Cost", "Min/100p", "$/m2", "$/1000p", "Incentives+Quality Scores"};
  for (const char digit : offeredMeasures(cost, activityFound)) {
    p.prompt(MetricRow, row, true, std::string(1, digit), names[digit - '0']);
    row += 51;
  }
  return row;
}

// The activity map's prompts of a "6x" code: activity, worker, measure.
int mapPrompts(Page& p, const std::string& code, int y, const th::db::Query& activityLookup,
               const th::db::Query& workerLookup, bool cost) {
  // This is only reached with at least three characters, so substr(3) is valid. The positions are:
  // 0..2 the chosen item, 3..5 the activity, 6..9 the worker and 10 the measure.
  const size_t n = code.size();
  const bool activityFound = found(activityLookup);
  const std::string activityName =
      activityFound ? th::text::trim(activityLookup.field("NAME").asString()) : "Activity not specified";
  if (n < 6) {
    p.prompt(ActivityPrompt, y + 10, true, code.substr(3), "Select an activity");
    return y + 71;
  }
  // With six to nine characters, the activity is finished and the worker prompt is open, showing
  // what was typed from position 6.
  if (n < 10) {
    p.prompt(ActivityPrompt, y, false, code.substr(3, 3), activityName);
    p.prompt(MapWorkerPrompt, y + 61, true, code.substr(6), "Select a worker");
    return y + 122;
  }
  // With ten or more characters, both prompts are finished, and the worker prompt sits 51 below
  // the activity.
  p.prompt(ActivityPrompt, y, false, code.substr(3, 3), activityName);
  p.prompt(MapWorkerPrompt, y + 51, false, code.substr(6, 4),
           found(workerLookup) ? fullName(workerLookup) : "Worker not specified");
  // At exactly ten characters, the measures are listed for the choice.
  if (n == 10) return metricRows(p, y + 112, cost, activityFound);
  // Past ten characters, the chosen measure is shown finished. For example, "61204512343" has
  // activity 045, worker 1234 and measure 3, which shows "Min/100pl"; a digit above 6 shows the
  // empty name.
  p.prompt(MetricRow, y + 102, false, code.substr(10, 1), kMetricNames[code[10] - '0' <= 6 ? code[10] - '0' : 0]);
  return y + 153;
}

}  // namespace

// Reference units are scaled to the size of the display's bitmap, not to the panel.
Scale Menu::scale() const {
  const th::Bitmap32& b = s_.BackImageDisplay.picture();
  return Scale{b.width(), b.height()};
}

int Menu::itemFont() const {
  const int h = s_.BackImageDisplay.height() > 0 ? s_.BackImageDisplay.height() : s_.Panel1.height();
  return superFontItem(h);
}

// The menu belongs to the worker on WorkerRow's current row when there is one, and otherwise to
// the worker typed on the punch screen's entry.
int64_t Menu::menuWorker() {
  th::db::Query& worker = s_.WorkerRow;
  return found(worker) ? worker.field("EMPLOYEE").asInteger() : s_.entry.worker;
}

std::vector<MenuItem> Menu::readItems() {
  // The worker number goes into the query's line with a leading 0, and the line is rewritten only
  // when its text differs.
  const std::string line = "0" + th::sql::integer(menuWorker());
  if (MenuItems.lines().at(MenuItems_Worker) != line) MenuItems.setLine(MenuItems_Worker, line);
  // The items are read again on every call, so findItem and each paint see the current rows.
  THMain->RunQuery("ERR-M12", MenuItems, RunType::OpenFirst);
  std::vector<MenuItem> items;
  for (MenuItems.first(); !MenuItems.eof(); MenuItems.next()) {
    MenuItem item;
    item.lookup = MenuItems.field("LOOKUP").asInteger();
    item.response = MenuItems.field("RESPONSE").asString();
    item.text = splitResponse(item.response);
    // A row an operator wrote wrong would be drawn as an item under another's digit, or as a second
    // item of one digit: it is left out, said once a run.
    std::string why;
    if (item.lookup < 0 || item.lookup > 999) why = "Not A Code Of Three Digits";
    else if (!items.empty() && items.back().lookup == item.lookup) why = "Given Twice, The First Row Is Used";
    if (why.empty()) {
      items.push_back(std::move(item));
      continue;
    }
    const std::string line = "[SUP] Menu Item Refused: LOOKUP " + std::to_string(item.lookup) + " (" + item.response +
                             "): " + why;
    // refusedRows_ keeps each refusal line already logged. An insert that adds nothing reports
    // false, so each distinct refusal is logged only once.
    if (refusedRows_.insert(line).second) THMain->LogEventQuiet(line);
  }
  return items;
}

// It reads the items afresh and returns a copy of the first one with that lookup, or nullopt when
// none matches.
std::optional<MenuItem> Menu::findItem(int64_t lookup) {
  for (MenuItem& item : readItems())
    if (item.lookup == lookup) return item;
  return std::nullopt;
}

void Menu::DrawSuperLabel(int number, const std::string& caption, int left, int top, int width, int height,
                          int fontSize, int alignment) {
  // Positions arrive in design units and are scaled to Panel1. With Panel1 1280 wide and a design
  // width of 1024, sx is 1.25, so left 200 becomes 250, with fractions truncated.
  const double sx = static_cast<double>(s_.Panel1.width()) / s_.FDesignWidth;
  const double sy = static_cast<double>(s_.Panel1.height()) / s_.FDesignHeight;
  // Each slot is a pair of labels, Label<nn>N and Label<nn>T.
  const std::string name = "Label" + twoDigits(number);
  // The N label carries the caption. Alignment 1 centres it, 3 right-aligns it and any other value
  // left-aligns it; the text is always vertically centred and never wrapped.
  if (auto* l = dynamic_cast<th::Label*>(s_.findComponent(name + "N"))) {
    l->setCaption(caption);
    l->setBounds(static_cast<int>(sx * left), static_cast<int>(sy * top), static_cast<int>(sx * width),
                 static_cast<int>(sy * height));
    l->setFontSize(fontSize);
    l->setFontName(THMain->FClockFont);
    l->setFontColor(th::clWhite);
    l->setWordWrap(false);
    l->setAlignment(alignment == 1 ? th::HAlign::Center : alignment == 3 ? th::HAlign::Right : th::HAlign::Left);
    l->setLayout(th::VAlign::Center);
    l->setVisible(true);
    l->invalidate();
  } else {
    // A missing label is logged and skipped, and the paint carries on.
    THMain->LogEventQuiet("[DRW] DrawSuperLements Missing Component: " + name + "N");
  }
  if (auto* t = dynamic_cast<th::Label*>(s_.findComponent(name + "T"))) {
    // The slot's T label is moved above the panel and hidden.
    t->setTop(-100);
    t->setVisible(false);
    t->invalidate();
  } else {
    THMain->LogEventQuiet("[DRW] DrawSuperLements Missing Component: " + name + "T");
  }
}

void Menu::DrawSuperElements() {
  TTHMain& host = *THMain;
  // The code is copied once, so the whole paint works from one value.
  const std::string code = code_;
  const int W = s_.Panel1.width(), H = s_.Panel1.height();
  host.LogEventQuiet("[DRW] DrawSuperElements Started: " + std::to_string(W) + "x" + std::to_string(H) +
                     " Supervisor Menu: [" + code + "]");
  {
    // Everything from hiding the punch controls to invalidating the panel happens under DrawLock.
    // The mutex is recursive, so a thread that already holds it can take it again.
    std::lock_guard<std::recursive_mutex> hold(DrawLock);
    s_.PaintBox1.setVisible(false);
    s_.EmployeeNumber.setVisible(false);
    s_.BuzzerTime.setVisible(false);
    // The background and bottom bars are drawn first so that the menu or status screen paints over
    // them.
    s_.Painter.DrawElement_BG_Super();
    s_.Painter.DrawElement_BottomLeft(W, H);
    s_.Painter.DrawElement_BottomCenter_Worker(W, H);
    s_.Painter.DrawElement_BottomRight(W, H);
    // A four-character code starting with 91, such as "9103", paints the status screen instead,
    // but only when a painter for it is set.
    if (code.rfind("91", 0) == 0 && code.size() == 4 && paintStatusScreen) {
      paintStatusScreen();
    } else {
      paintMenu(code);
      if (s_.DEBUGPanel.visible()) host.LogEventQuiet("PaintBox1Paint()...Drawing Final Menu.");
    }
    s_.BackImageDisplay.invalidate();
    s_.Panel1.setVisible(true);
    s_.Panel1.invalidate();
  }
  host.LogEventQuiet("[DRW] DrawSuperElements Finished");
  // Pending messages are processed only after the lock has been released.
  th::app().processMessages();
}

void Menu::paintMenu(const std::string& code) {
  TTHMain& host = *THMain;
  Page p(*this, s_);
  paintHeader(p, code);

  const size_t n = code.size();
  const char first = n ? code[0] : '\0';
  // Codes of four or more characters that don't start with 3, 4 or 6 take none of the row branches
  // below, so their items are not read.
  const bool listed = n <= 2 || (first == '3' || first == '4') || (n == 3) || first == '6';
  const bool maySeeCosts = s_.FMaySeeCosts == 1;
  const std::vector<MenuItem> items = listed ? readItems() : std::vector<MenuItem>{};
  // These are the chosen lookups at each tier. Code "523" gives chosen1 500, chosen2 520, chosen3
  // 523 and underTwo 52.
  const int64_t chosen1 = n >= 1 ? (first - '0') * 100 : -1;
  const int64_t chosen2 = n >= 2 ? std::stoll(code.substr(0, 2) + "0") : -1;
  const int64_t chosen3 = n >= 3 ? std::stoll(code.substr(0, 3)) : -1;
  const int64_t underTwo = n >= 2 ? std::stoll(code.substr(0, 2)) : -1;

  // Rows of one kind, each followed by its step.
  const auto rows = [&](int& y, const RowLook& look, int step, const std::function<bool(const MenuItem&)>& which) {
    // Matching items are drawn in query order, and y advances after each one, including the last.
    // So the step given for a tier sets the gap before the next tier.
    for (const MenuItem& i : items) {
      if (!which(i)) continue;
      p.row(look, y, std::to_string(itemDigit(i.lookup)), i.text.caption);
      y += step;
    }
  };
  const auto tier1 = [](const MenuItem& i) { return itemTier(i.lookup) == 1; };
  // A tier-2 item belongs under the chosen first digit by its hundreds (520 / 100 = 5). A tier-3
  // item belongs under the chosen two digits by its tens (523 / 10 = 52).
  const auto tier2Under = [&](const MenuItem& i) { return itemTier(i.lookup) == 2 && i.lookup / 100 == first - '0'; };
  const auto tier3Under = [&](const MenuItem& i) { return itemTier(i.lookup) == 3 && i.lookup / 10 == underTwo; };
  const auto is = [](int64_t lookup) { return [lookup](const MenuItem& i) { return i.lookup == lookup; }; };

  // Rows start at 60, below the 30-unit header bar.
  int y = 60;
  if (n == 0) {
    rows(y, Tier1Option, 51, tier1);
    s_.ClearLabels(p.slot);
  } else if (n == 1) {
    // With one digit typed, the chosen tier-1 row is drawn grey with an 11-unit gap after it,
    // followed by the tier-2 options under it.
    rows(y, Tier1Chosen, 61, is(chosen1));
    rows(y, Tier2Option, 51, tier2Under);
    s_.ClearLabels(p.slot);
  } else if (n == 2 && first != '3' && first != '4') {
    rows(y, Tier1Chosen, 51, is(chosen1));
    rows(y, Tier2Chosen, 61, is(chosen2));
    rows(y, Tier3Option, 51, tier3Under);
  } else if (first == '3' || first == '4') {
    y = first == '3' ? 60 : 100;
    rows(y, Tier1ChosenCanvas, 51, is(chosen1));
    rows(y, Tier2ChosenCanvas, 51, is(chosen2));
    if (n == 2) rows(y, Tier3OptionCanvas, 51, tier3Under);
    if (first == '3') y = pathPrompt(p, code, y);
    else if (code != "41") {
      y = workerPrompt(p, code, y, WorkerLookup, ActivityLookup, opensWorkerDetail(code, items));
    }
  } else if (n == 3 && first != '6') {
    y = 100;
    if (s_.DEBUGPanel.visible()) host.LogEventQuiet("PaintBox1Paint()...Draw Third Tier.");
    rows(y, Tier1ChosenCanvas, 51, is(chosen1));
    rows(y, Tier2ChosenCanvas, 51, is(chosen2));
    rows(y, Tier3ChosenCanvas, 61, is(chosen3));
  } else if (n >= 3 && first == '6') {
    y = 120;
    rows(y, Tier1ChosenCanvas, 51, is(chosen1));
    rows(y, Tier2ChosenCanvas, 51, is(chosen2));
    rows(y, Tier3ChosenCanvas, 51, is(chosen3));
    y = mapPrompts(p, code, y, ActivityLookup, WorkerLookup, maySeeCosts);
  }
  // These are the digits the next key may add, worked out from the code, the items, the activity
  // lookup and the cost permission. They are shown in MenuValid.
  offered_ = offeredDigits(code, items, found(ActivityLookup), maySeeCosts);
  // On code "91" the same digits are also kept as statusViews_.
  if (code == "91") statusViews_ = offered_;
  s_.MenuValid.setCaption(offered_);
  // rowsBottom_ keeps the y just below the last row or prompt drawn.
  rowsBottom_ = y;
}

}  // namespace supervisor
