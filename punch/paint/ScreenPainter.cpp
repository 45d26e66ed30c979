// The painter's frame, its font sizes, the background painters and the region painters.
#include "punch/paint/ScreenPainter.h"

#include "platform/sys/Text.h"
#include "platform/db/Query.h"
#include "platform/ui/Form.h"
#include "punch/paint/PaintSupport.h"
#include "punch/paint/PaintTiles.h"

namespace punch {

using namespace paint;

// Queries and labels are looked up by name once here; entry and state are held by reference and
// must outlive the painter.
ScreenPainter::ScreenPainter(th::Form& screen, const Entry& entry, const ScreenState& state)
    : screen_(screen), queries_(screen), labels_(screen), entry_(entry), state_(state) {}

// Unlike the bound labels_ and queries_, these look the component up by name on every call.
th::Label& ScreenPainter::label(const std::string& name) const { return screen_.component<th::Label>(name); }
th::Control& ScreenPainter::control(const std::string& name) const { return screen_.component<th::Control>(name); }
// Panel1's size is read anew on each call, so every font size and background follows the panel as
// it is at paint time.
int ScreenPainter::panelWidth() const { return control("Panel1").width(); }
int ScreenPainter::panelHeight() const { return control("Panel1").height(); }

int ScreenPainter::ScaleFont0() const { return scaleFont(0, panelHeight()); }
int ScreenPainter::ScaleFont1() const { return scaleFont(1, panelHeight()); }
int ScreenPainter::ScaleFont2() const { return scaleFont(2, panelHeight()); }
int ScreenPainter::ScaleFont3() const { return scaleFont(3, panelHeight()); }
int ScreenPainter::ScaleFont4() const { return scaleFont(4, panelHeight()); }
int ScreenPainter::ScaleFont5() const { return scaleFont(5, panelHeight()); }
int ScreenPainter::ScaleFont6() const { return scaleFont(6, panelHeight()); }
int ScreenPainter::ScaleFont8() const { return scaleFont(8, panelHeight()); }
int ScreenPainter::ScaleFont9() const { return scaleFont(9, panelHeight()); }

// ---- backgrounds ------------------------------------------------------------------------------

namespace {
// substr(0, 4) of a shorter string yields the whole string, so "FOR" or an empty REFNUM matches
// neither prefix.
bool equipmentPrefix(const std::string& refnum) {
  const std::string p = refnum.substr(0, 4);
  return p == "PALL" || p == "FORK";
}
}  // namespace

// The tiles are installed before any picture is read; an absent or non-image component leaves that
// tile null rather than failing.
BackdropInputs ScreenPainter::backdropInputs(Backdrop mode, const th::Bitmap32* photo) {
  installTiles(screen_);
  const auto picture = [this](const char* name) -> const th::Bitmap32* {
    auto* image = dynamic_cast<th::Image*>(screen_.findComponent(name));
    return image ? &image->picture() : nullptr;
  };
  BackdropInputs in;
  in.picture = picture("ImageBG");
  in.tiles = BackdropTiles{picture("GreenBG"),     picture("BlueBG"),     picture("RedBG"),
                           picture("GreenWideBG"), picture("BlueWideBG"), picture("RedWideBG")};
  in.logo = &host().CorporateBG.picture();
  // The speed rating travels in the LastActivity1A label's tag, not in a query.
  in.speedRating = label("LastActivity1A").tag();
  if (mode == Backdrop::Bin)
    in.equipmentList = !entry_.checklistDigits.empty() &&
                       equipmentPrefix(th::text::trim(fieldText(queries_.WorkerChecklists, "REFNUM")));
  in.photo = photo;
  in.tilesKey = ownTilesKey(screen_);
  return in;
}

// Composes into a returned bitmap; neither BackImageDisplay nor the cache is touched.
th::Bitmap32 ScreenPainter::composeBackground(Backdrop mode, const th::Bitmap32* photo) {
  return composeBackdrop(mode, panelWidth(), panelHeight(), backdropInputs(mode, photo));
}

void ScreenPainter::showBackground(Backdrop mode, const th::Bitmap32* photo) {
  const BackdropInputs in = backdropInputs(mode, photo);
  auto& display = screen_.component<th::Image>("BackImageDisplay");
  // Dropping the quantity picture here means any other screen's background invalidates it, so the
  // quantity screen never shows a stale one.
  quantityBackdrop_ = th::Bitmap32();  // made again when the quantity screen next shows
  backdrops_.show(mode, panelWidth(), panelHeight(), in, display.picture());
  // The picture was written in place, so the image control must be told to repaint.
  display.invalidate();
}

void ScreenPainter::prepareBackgrounds() {
  // None is composed ahead: every screen, the thank-you one too (painted once the punch's row is
  // in), composes its background at its paint into the picture the screen before it used, so the
  // kiosk holds one full-screen background. Only that picture's memory is got now.
  backdrops_.reserve(panelWidth(), panelHeight());
}

void ScreenPainter::DrawElement_BG_Employee() { showBackground(Backdrop::Employee); }
void ScreenPainter::DrawElement_BG_Password() { showBackground(Backdrop::Password); }
void ScreenPainter::DrawElement_BG_Activity() { showBackground(Backdrop::Activity); }
void ScreenPainter::DrawElement_BG_Location() { showBackground(Backdrop::Location); }
void ScreenPainter::DrawElement_BG_Bin() { showBackground(Backdrop::Bin); }
void ScreenPainter::DrawElement_BG_SKU() { showBackground(Backdrop::SKU); }
void ScreenPainter::DrawElement_BG_ChooseChecklist() { showBackground(Backdrop::ChooseChecklist); }
void ScreenPainter::DrawElement_BG_Checklist() { showBackground(Backdrop::Checklist); }
void ScreenPainter::DrawElement_BG_Super() { showBackground(Backdrop::Super); }

// ---- regions ----------------------------------------------------------------------------------

void ScreenPainter::DrawElement_Center_Employee(int W, int H) {
  logDebug("[DRW] ...DrawElement_Center_Employee");
  lay(label("EmployeeNumber"), frac(0.1L, W), frac(0.25L, H), frac(0.8L, W), frac(0.55L, H), {.size = ScaleFont9()});
  // Tag 1 shows the summary in one column, so each memo line gets 0.6 W; otherwise two columns at
  // 0.4 W and 0.7 W each get 0.28 W (287 px at W = 1024).
  const int width = queries_.IdleSummary.tag() == 1 ? frac(0.6L, W) : frac(0.28L, W);
  const int size = ScaleFont0();
  for (int n = 1; n <= 16; ++n) {
    th::Label& l = label("MemoLine" + std::to_string(n));
    const int row = n <= 8 ? n - 1 : n - 9;
    l.setWordWrap(false);  // a long name is cut by its line, never wrapped over the next
    // Odd lines are white and even ones silver, so neighbouring rows stay apart.
    lay(l, n <= 8 ? frac(0.4L, W) : frac(0.7L, W), frac(0.03L * row + 0.002L, H), width, frac(0.05L, H),
        {.size = size, .setColor = true, .color = n % 2 ? kWhite : kSilver});
  }
}

void ScreenPainter::DrawElement_Center_Password(int W, int H) {
  logDebug("[DRW] ...DrawElement_Center_Password");
  TTHMain& h = host();
  // The same label is the thank-you screen's worker name, so its wrap and size are set again on
  // every password paint.
  th::Label& entry = labels_.PasswordStars;
  entry.setWordWrap(true);  // as designed; the thank-you screen shows a name here on one line
  lay(entry, frac(0.1L, W), frac(0.3L, H), frac(0.8L, W), frac(0.55L, H), {.size = ScaleFont8()});
  th::Label& prompt = labels_.PasswordPrompt;
  // The caption is written on each paint because the thank-you screen puts its title in this same
  // label.
  prompt.setCaption(h.txt(Txt::EnterPassword));
  lay(prompt, frac(0.2L, W), frac(0.03L, H), frac(0.6L, W), frac(0.21L, H),
      {.size = ScaleFont5(),
       .face = &h.FClockFont,
       .setColor = true,
       .color = kWhite,
       .setAlign = true,
       .align = th::HAlign::Center});
}

void ScreenPainter::headerRow(int row, const char* captionLabel, const std::string& caption, const char* numberLabel,
                              const char* descriptionLabel, const std::string& captionFace,
                              const std::string& numberFace, const std::string& descriptionFace, th::Argb colour, int W,
                              int H) {
  // Three fixed row tops; row must be 0, 1 or 2. The caption fills 0..0.16 W, the number
  // 0.18..0.34 W and the description 0.36..0.98 W.
  static constexpr long double tops[] = {0.01L, 0.13L, 0.25L};
  const int top = frac(tops[row], H), height = frac(0.09L, H);
  th::Label& c = label(captionLabel);
  c.setCaption(caption);
  lay(c, 0, top, frac(0.16L, W), height,
      {.size = ScaleFont4(), .face = &captionFace, .setColor = true, .color = colour});
  th::Label& n = label(numberLabel);
  n.setWordWrap(false);
  lay(n, frac(0.18L, W), top, frac(0.16L, W), height,
      {.size = ScaleFont6(), .face = &numberFace, .setColor = true, .color = colour});
  th::Label& d = label(descriptionLabel);
  d.setWordWrap(false);
  lay(d, frac(0.36L, W), top, frac(0.62L, W), height,
      {.size = ScaleFont4(), .face = &descriptionFace, .setColor = true, .color = colour});
}

// The public region paints white; the private centre methods take the colour so a finished row can
// be painted silver directly.
void ScreenPainter::DrawElement_Center_Activity(int W, int H) { centreActivity(W, H, kWhite); }

void ScreenPainter::centreActivity(int W, int H, th::Argb colour) {
  logDebug("[DRW] ...DrawElement_Center_Activity");
  TTHMain& h = host();
  // The face of the worker's language stays until the next activity screen.
  const int64_t language = fieldInt(queries_.WorkerRow, "CLOCKLANG", -1);
  if (language >= 0 && language <= 9 && h.FCurrentFont != h.FLanguageFonts[static_cast<size_t>(language)])
    h.FCurrentFont = h.FLanguageFonts[static_cast<size_t>(language)];
  // Caption and number use the clock face; only the description takes the worker's language face.
  headerRow(0, "ActivityText", h.txt(Txt::Activity), "ActivityNumber", "ActivityDescription", h.FClockFont,
            h.FClockFont, h.FCurrentFont, colour, W, H);
}

void ScreenPainter::DrawElement_Center_Location(int W, int H) { centreLocation(W, H, kWhite); }

void ScreenPainter::centreLocation(int W, int H, th::Argb colour) {
  logDebug("[DRW] ...DrawElement_Center_Location");
  TTHMain& h = host();
  headerRow(1, "LocationText", h.txt(Txt::Location), "Location", "LocationDescription", h.FClockFont, h.FClockFont,
            h.FClockFont, colour, W, H);
}

void ScreenPainter::DrawElement_Center_ChooseChecklist(int W, int H) { centreChooseChecklist(W, H, kWhite); }

void ScreenPainter::centreChooseChecklist(int W, int H, th::Argb colour) {
  logDebug("[DRW] ...DrawElement_Center_ChooseChecklist");
  TTHMain& h = host();
  // Uses the same row as the location header, with the caption and description in the current
  // language face.
  headerRow(1, "ChooseChecklistText", h.txt(Txt::Checklist), "ChooseChecklist", "ChooseChecklistDescription",
            h.FCurrentFont, h.FClockFont, h.FCurrentFont, colour, W, H);
}

void ScreenPainter::DrawElement_Center_Bin(int W, int H) { centreBin(W, H, kWhite); }

void ScreenPainter::centreBin(int W, int H, th::Argb colour) {
  logDebug("[DRW] ...DrawElement_Center_Bin");
  TTHMain& h = host();
  std::string caption = h.txt(Txt::Bin);
  if (fieldInt(queries_.ActivityList, "QUALITY_ROLE", 0) == 3) {
    const std::string p = th::text::trim(fieldText(queries_.WorkerChecklists, "REFNUM")).substr(0, 4);
    caption = p == "ELEC"   ? h.txt(Txt::ECart)
              : p == "PICK" ? h.txt(Txt::PCart)
              : p == "FORK" ? h.txt(Txt::Forklift)
              : p == "PALL" ? h.txt(Txt::PalletJack)
                            : "NoRef ???";
  }
  headerRow(2, "BinText", caption, "Bin", "BinDescription", h.FClockFont, h.FClockFont, h.FClockFont, colour, W, H);
}

void ScreenPainter::DrawElement_Center_SKU(int W, int H) { centreSKU(W, H, kWhite); }

void ScreenPainter::centreSKU(int W, int H, th::Argb colour) {
  logDebug("[DRW] ...DrawElement_Center_SKU");
  TTHMain& h = host();
  headerRow(2, "SKUText", h.txt(Txt::Sku), "SKU", "SKUDescription", h.FClockFont, h.FClockFont, h.FClockFont, colour, W,
            H);
}

void ScreenPainter::entryRow(const char* numberLabel, const char* descriptionLabel, long double top_, int W, int H) {
  const std::string& face = host().FClockFont;
  const int top = frac(top_, H), height = frac(0.09L, H);
  th::Label& n = label(numberLabel);
  n.setWordWrap(false);
  lay(n, frac(0.18L, W), top, frac(0.16L, W), height,
      {.size = ScaleFont6(), .face = &face, .setColor = true, .color = kWhite, .visible = n.visible()});
  th::Label& d = label(descriptionLabel);
  d.setWordWrap(false);
  lay(d, frac(0.36L, W), top, frac(0.62L, W), height,
      {.size = ScaleFont4(), .face = &face, .setColor = true, .color = kWhite, .visible = d.visible()});
}

void ScreenPainter::DrawElement_Center_Partial(int W, int H) {
  logDebug("[DRW] ...DrawElement_Center_Partial");
  // 0.25 H is the third header row's top in headerRow, so the partial path lines up with the bin
  // and SKU rows.
  entryRow("Partial", "PartialDescription", 0.25L, W, H);  // the third header row
}

void ScreenPainter::DrawElement_Center_Quantity(int W, int H) {
  logDebug("[DRW] ...DrawElement_Center_Quantity");
  // The quantity screen's header has two rows: the quantity heads its list box, over the paths.
  entryRow("Quantity", "QuantityDescription", 0.27L, W, H);
}

void ScreenPainter::DrawElement_Center_Checklist(int W, int H) {
  logDebug("[DRW] ...DrawElement_Center_Checklist");
  const std::string& face = host().FCurrentFont;
  // big and small are copies of base that differ only in size.
  const Look base{.face = &face, .setColor = true, .color = kWhite};
  Look big = base, small = base;
  small.size = ScaleFont4();
  big.size = ScaleFont6();
  lay(label("ChecklistName"), frac(0.05L, W), frac(0.01L, H), frac(0.9L, W), frac(0.07L, H), small);
  lay(label("ChecklistQuestion"), frac(0.05L, W), frac(0.1L, H), frac(0.9L, W), frac(0.2L, H), small);
  lay(label("ChecklistAnswers"), frac(0.05L, W), frac(0.3L, H), frac(0.9L, W), frac(0.5L, H), big);
}

void ScreenPainter::DrawElement_BottomLeft(int W, int H) {
  logDebug("[DRW] ...DrawElement_BottomLeft");
  const int sf1 = ScaleFont1();
  // Three lines stacked up from the bottom edge. Example, H = 768: the date's top is 768 -
  // Round(107.52) = 660, the time's 768 - 84 = 684 and the week's 768 - 46 = 722.
  lay(label("txtDate"), 0, fromEnd(0.14L, H), frac(0.16L, W), frac(0.04L, H), {.size = sf1});
  lay(label("txtTime"), 0, fromEnd(0.11L, H), frac(0.16L, W), frac(0.06L, H), {.size = ScaleFont3()});
  lay(label("txtWeek"), 0, fromEnd(0.06L, H), frac(0.16L, W), frac(0.04L, H), {.size = sf1});
}

namespace {
// The status line spans its box, the bottom-centre one: a text longer than the box is cut at the
// box's edges, not over the boxes beside it (0.16 W to 0.84 W reaches past both by 16 units).
void statusLine(th::Label& status, int W, int H, int size, const std::string& face) {
  status.setWordWrap(false);
  // The box comes from the reference layout, so its edges meet those of the neighbouring boxes at
  // any panel size; at 1024 x 768 it is the identity.
  const th::Rect box = refRect(th::Rect{180, 642, 845, 768}, W, H);
  lay(status, box.left, fromEnd(0.15L, H), box.width(), frac(0.05L, H), {.size = size, .face = &face});
}
}  // namespace

void ScreenPainter::DrawElement_BottomCenter(int W, int H) {
  logDebug("[DRW] ...DrawElement_BottomCenter");
  const std::string& face = host().FClockFont;
  statusLine(label("txtStatus"), W, H, ScaleFont2(), face);
  th::Label& scanner = label("LastActivity1");
  scanner.setWordWrap(false);
  // Spans 0.16..0.84 W, the same band as the bottom-left and bottom-right boxes' inner edges,
  // centred.
  lay(scanner, frac(0.16L, W), fromEnd(0.1L, H), frac(0.68L, W), frac(0.04L, H),
      {.size = ScaleFont1(), .face = &face, .setAlign = true, .align = th::HAlign::Center});
}

void ScreenPainter::DrawElement_BottomCenter_Worker(int W, int H) {
  logDebug("[DRW] ...BottomCenter_Worker");
  const std::string& face = host().FClockFont;
  statusLine(label("txtStatus"), W, H, ScaleFont2(), face);
  const int sf1 = ScaleFont1();
  const int valueLeft = roundEven(0.16L * W + 0.34L * W);  // the sum rounded once
  struct Line {
    const char* title;
    const char* value;
    long double fromBottom;
  } lines[] = {{"LastActivity1", "LastActivity1A", 0.1L}, {"LastActivity2", "LastActivity2A", 0.06L}};
  for (const Line& line : lines) {
    const int top = fromEnd(line.fromBottom, H);
    th::Label& t = label(line.title);
    t.setWordWrap(false);
    lay(t, frac(0.16L, W), top, frac(0.34L, W), frac(0.04L, H),
        {.size = sf1, .face = &face, .setAlign = true, .align = th::HAlign::Right});
    th::Label& v = label(line.value);
    v.setWordWrap(false);
    lay(v, valueLeft, top, frac(0.34L, W), frac(0.04L, H),
        {.size = sf1, .face = &face, .setAlign = true, .align = th::HAlign::Left});
  }
}

void ScreenPainter::DrawElement_BottomRight(int W, int H) {
  logDebug("[DRW] ...DrawElement_BottomRight");
  const int sf1 = ScaleFont1();
  // Anchored to the right edge: at W = 1024, Round(163.84) = 164, so the box starts at 860 and
  // ends at 1024.
  const int left = fromEnd(0.16L, W);
  lay(label("txtTallyhorn"), left, fromEnd(0.14L, H), frac(0.16L, W), frac(0.04L, H), {.size = sf1});
  lay(label("txtTallyworks"), left, fromEnd(0.11L, H), frac(0.16L, W), frac(0.06L, H), {.size = ScaleFont3()});
  lay(label("txtVersion"), left, fromEnd(0.06L, H), frac(0.16L, W), frac(0.04L, H), {.size = sf1});
}

void ScreenPainter::DrawElement_Buzzer(int W, int H) {
  logDebug("[DRW] ...DrawElement_Buzzer");
  // The check-in shows or hides the line; only its place is set here.
  lay(label("BuzzerTime"), 0, fromEnd(0.25L, H), W, frac(0.04L, H), {.size = ScaleFont1(), .visible = false});
}

}  // namespace punch
