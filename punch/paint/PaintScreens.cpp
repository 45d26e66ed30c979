// The screens that frame every transaction: idle (with the summary of current workers), password and
// thank-you (with the worker's photograph).
#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>

#include "platform/sys/Text.h"
#include "platform/db/Query.h"
#include "platform/db/Sql.h"
#include "platform/ui/Form.h"
#include "punch/paint/PaintSupport.h"
#include "punch/paint/ScreenPainter.h"

namespace punch {

using namespace paint;

void ScreenPainter::startScreen(const std::string& name, int& W, int& H) {
  W = panelWidth();
  H = panelHeight();
  logQuiet("[DRW] " + name + " Started: " + std::to_string(W) + "x" + std::to_string(H));
}

void ScreenPainter::showPanel() {
  th::Control& panel = control("Panel1");
  panel.setVisible(true);
  panel.invalidate();
}

void ScreenPainter::finishScreen(const std::string& name) {
  logQuiet("[DRW] " + name + " Finished");
  th::app().processMessages();
}

// ---- idle screen ------------------------------------------------------------------------------

namespace {

// Hours and minutes of a span as a time of day shows them ("3h5m"); a start after now (the
// terminal's clock behind the server's) counts as no time at all.
std::string elapsedText(th::SystemTime start, th::SystemTime now) {
  long long s = std::chrono::duration_cast<std::chrono::seconds>(now - start).count();
  if (s < 0) s = 0;
  return std::to_string(s / 3600 % 24) + "h" + std::to_string(s / 60 % 60) + "m";
}

}  // namespace

void ScreenPainter::refreshSummary() {
  TTHMain& h = host();
  th::db::Query& q = queries_.IdleSummary;
  logQuiet("[SUM] Updating Tallyhorn Summary...");
  // The lines are worked out apart and written once at the end: emptied lines (as ClearMemos
  // leaves them) when nothing is found, and an unchanged summary writes nothing at all.
  struct Line {
    std::string caption;
    int tag = 0;
  };
  std::array<Line, 16> lines{};
  const auto write = [&] {
    for (int n = 1; n <= 16; ++n) {
      th::Label& l = label("MemoLine" + std::to_string(n));
      l.setCaption(lines[n - 1].caption);
      l.setTag(lines[n - 1].tag);
    }
  };
  if (!state_.punchHeld) {
    h.RunQuery("ERR-TCWORKERS", q, RunType::Reopen);
  } else if (!h.TryQuery("ERR-TCWORKERS", q, RunType::Reopen)) {
    // Back from a punch the database did not take: no summary until the next refresh.
    logQuiet("[SUM] ...Summary Not Refreshed");
    return;
  }
  const int rows = q.recordCount();
  if (rows == 0) {
    logQuiet("[SUM] ...No Workers Found");
    write();
    return;
  }
  logQuiet("[SUM] ..." + std::to_string(rows) + " Worker(s) Found");
  q.setTag(rows > 8 ? 2 : 1);

  const th::SystemTime now = th::clock().now();
  const auto counted = [&q] {
    return th::sql::isDigits(fieldText(q, "ACTIVITY"), 3) && th::sql::isDigits(fieldText(q, "EMPLOYEE"), 4);
  };
  q.first();
  if (rows <= 16) {
    size_t n = 0;
    for (; !q.eof(); q.next()) {
      if (!counted()) continue;
      const auto start = q.findField("STARTING");
      lines[n++].caption = "P" + threeDigits(fieldInt(q, "PATH", 0)) + "-" + th::text::trim(fieldText(q, "ACTIVITYNAME")) +
                           "  " + elapsedText(start ? start->asDateTime() : now, now) + "  " +
                           th::text::trim(fieldText(q, "FIRSTNAME")) + " " + th::text::trim(fieldText(q, "LASTNAME"));
    }
    write();
    return;
  }

  // More workers than lines: one line per activity with its count, the largest first.
  for (; !q.eof(); q.next()) {
    if (!counted()) continue;
    const std::string caption = "[" + th::text::trim(fieldText(q, "ACTIVITYNAME")) + "]";
    for (Line& l : lines) {
      if (l.caption == caption) {
        ++l.tag;
        break;
      }
      if (l.caption.empty()) {
        l = Line{caption, 1};
        break;
      }
    }
  }
  for (size_t i = 0; i < lines.size(); ++i) {
    size_t best = i;
    int bestTag = 0;
    for (size_t j = i; j < lines.size(); ++j)
      if (lines[j].tag > bestTag) {
        bestTag = lines[j].tag;
        best = j;
      }
    if (bestTag > 0 && best != i) std::swap(lines[i], lines[best]);
  }
  int filled = 0;
  for (Line& l : lines) {
    if (l.tag <= 0) continue;
    ++filled;
    l.caption += " " + std::to_string(l.tag) + (l.tag == 1 ? " Worker" : " Workers");
  }
  write();
  q.setTag(filled > 8 ? 2 : 1);
}

void ScreenPainter::DrawMainElements() {
  const std::string name = "DrawMainElements";
  int W = 0, H = 0;
  startScreen(name, W, H);
  if (queries_.IdleSummary.tag() > 0) {
    refreshSummary();
    host().ClockDatabase.disconnect();  // the next query reconnects
  }
  {
    std::lock_guard<std::recursive_mutex> hold(DrawLock);
    control("PaintBox1").setVisible(false);
    label("EmployeeNumber").setVisible(true);
    DrawElement_BG_Employee();
    DrawElement_Center_Employee(W, H);
    DrawElement_Buzzer(W, H);
    // The idle screen shows the next bell that the check-in found (the other screens hid it).
    label("BuzzerTime").setVisible(!state_.nextBell.empty());
    DrawElement_BottomLeft(W, H);
    DrawElement_BottomCenter(W, H);
    DrawElement_BottomRight(W, H);
    showPanel();
  }
  finishScreen(name);
}

// ---- password screen --------------------------------------------------------------------------

void ScreenPainter::DrawPassElements() {
  const std::string name = "DrawPassElements";
  int W = 0, H = 0;
  startScreen(name, W, H);
  {
    std::lock_guard<std::recursive_mutex> hold(DrawLock);
    control("PaintBox1").setVisible(false);
    label("EmployeeNumber").setVisible(false);
    label("BuzzerTime").setVisible(false);
    DrawElement_BG_Password();
    DrawElement_Center_Password(W, H);
    DrawElement_BottomLeft(W, H);
    DrawElement_BottomCenter_Worker(W, H);
    DrawElement_BottomRight(W, H);
    showPanel();
  }
  finishScreen(name);
}

// ---- thank-you screen -------------------------------------------------------------------------

bool ScreenPainter::loadPhoto(th::Bitmap32& photo) {
  TTHMain& h = host();
  // The number as the worker's lines write it; only a worker of three digits or more has a photograph.
  const std::string worker = "0" + th::sql::integer(entry_.worker);
  if (entry_.worker < 100) {
    logQuiet("[DRW] Invalid Photo Worker#: " + worker);
    return false;
  }
  th::db::Query& q = h.Logo;
  q.setLine(TTHMain::Logo_Number, worker);
  // Shown only when it comes at once: the worker is thanked now, whatever the database does.
  h.TryQuery("ERR-WIMG", q, RunType::OpenFirst);

  std::string outcome = "[DRW] Photo Not Found";
  bool loaded = false;
  if (q.active() && q.recordCount() > 0) {
    outcome = "[DRW] Photo format not recognized";
    try {
      const th::db::Blob bytes = q.field("LOGO_DATA").asBlob();
      if (photo.loadFromBytes(bytes)) {
        loaded = true;
        // The decoder tries JPEG, then bitmap, then PNG; the bytes' signature says which one took.
        const bool jpeg = bytes.size() > 2 && bytes[0] == 0xFF && bytes[1] == 0xD8;
        const bool bmp = bytes.size() > 1 && bytes[0] == 'B' && bytes[1] == 'M';
        outcome = jpeg ? "[DRW] Photo (JPG) Loaded" : bmp ? "[DRW] Photo (BMP) Loaded" : "[DRW] Photo (PNG) Loaded";
      }
    } catch (const std::exception& e) {
      // A photograph that cannot be read never stops the punch: the placeholder shows instead.
      logQuiet("[DRW] Photo unreadable: " + std::string(e.what()));
      loaded = false;
    }
  }
  q.close();
  logQuiet(outcome);
  return loaded;
}

void ScreenPainter::DrawThankYouElements() {
  const std::string name = "DrawThankYoulements";  // spelled as the log has always shown it
  int W = 0, H = 0;
  startScreen(name, W, H);
  {
    std::lock_guard<std::recursive_mutex> hold(DrawLock);
    TTHMain& h = host();
    control("PaintBox1").setVisible(false);
    label("EmployeeNumber").setVisible(false);
    label("BuzzerTime").setVisible(false);
    logQuiet("[DRW] Loading Worker Photo");
    {
      th::Bitmap32 photo;
      const bool loaded = loadPhoto(photo);
      showBackground(Backdrop::ThankYou, loaded ? &photo : nullptr);
    }
    DrawElement_BottomLeft(W, H);
    DrawElement_BottomCenter_Worker(W, H);
    DrawElement_BottomRight(W, H);

    // Every text from the punch and the screen's state: nothing is read back from a query here.
    th::Label& nameLabel = labels_.ThankYouName;
    nameLabel.setCaption(state_.workerName);
    nameLabel.setWordWrap(false);  // a long name is cut by its label, never wrapped over the summary
    lay(nameLabel, frac(0.32L, W), frac(0.3L, H), frac(0.58L, W), frac(0.3L, H), {.size = ScaleFont4()});

    std::string s = entry().autoActivity ? "(Auto) " : "";
    s += state_.activityName;
    const std::string& pathDigits = entry().pathDigits;
    const std::string location = pathDigits.size() > 3 ? pathDigits.substr(pathDigits.size() - 3) : pathDigits;
    if (location != "900") s += " / " + location;
    const std::string& bin = entry().bin;
    if (th::text::trim(bin).size() > 2) s += " / # " + bin;
    if (th::text::trim(entry().sku).size() > 2) s += " / SKU# " + entry().skuItem;
    long long locationNumber = 0;
    if (location != "900" && th::text::toWholeNumber(location, locationNumber) && locationNumber > 849)
      s += "\n" + entry().pathName;
    if (!entry().binName.empty()) s += "\n" + entry().binName;
    th::Label& info = labels_.ThankYouInfo;
    info.setCaption(s);
    lay(info, frac(0.32L, W), frac(0.5L, H), frac(0.58L, W), frac(0.25L, H),
        {.size = ScaleFont4(),
         .face = &h.FClockFont,
         .setColor = true,
         .color = kSilver,
         .setAlign = true,
         .align = th::HAlign::Center});

    th::Label& title = labels_.ThankYouTitle;
    title.setCaption(h.txt(Txt::ThankYou));
    lay(title, frac(0.2L, W), frac(0.03L, H), frac(0.6L, W), frac(0.21L, H),
        {.size = ScaleFont5(), .face = &h.FClockFont});
    showPanel();
  }
  finishScreen(name);
}

}  // namespace punch
