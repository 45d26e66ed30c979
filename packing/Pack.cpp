// The scoop-line screen: its start texts and layout by line, the operators read at each show, the
// code panel that chooses the SKU, toggles the advice and the tare-offset markers, the scoop
// numbers, and the test feed that fills the screen with made-up readings.
#include "packing/Pack.h"

#include <cstdio>

#include "packing/ScaleStatus.h"
#include "platform/sys/Text.h"
#include "platform/ui/Keys.h"
#include "punch/Employee.h"

namespace {
// Grey marks a label still showing a placeholder or nobody: the start texts, an empty role, "No
// SKU", and Scale1, Scale2 and Scale6 before the feed gives them a value. White marks a label
// showing a value read or chosen.
constexpr th::Argb Grey = th::clGray;
constexpr th::Argb White = th::clWhite;

// A decimal of the SKU row as the screen writes it: "." whatever the locale, no trailing zeros.
std::string decimalText(double v) {
  // "%.3f" always writes three decimals, so the trimming below removes only fractional zeros. For
  // example, 370.5 gives "370.500", then "370.5"; 350 gives "350.000", then "350.", then "350".
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.3f", v);
  std::string s = buf;
  while (!s.empty() && s.back() == '0') s.pop_back();
  if (!s.empty() && s.back() == '.') s.pop_back();
  // A small negative value prints as "-0.000", which the trims reduce to "-0". It is written "0"
  // instead.
  return s == "-0" ? "0" : s;
}

// Lines 27 and 29 see the line from the other side: preview on the left, postview on the right.
bool mirrored(int line) { return line == 27 || line == 29; }
}  // namespace

// Assigned in the constructor after the front-form slot is entered. It is cleared in the
// destructor only while it still points at that screen.
th::Form* Pack = nullptr;

// Null when Pack is null or holds a form of another type, so callers must check the result.
TPack* packScreen() { return dynamic_cast<TPack*>(Pack); }

void ShowScoopLine() {
  if (TEmployee* e = punchScreen()) e->TimerInactivity.setEnabled(false);
  if (Pack) Pack->show();
}

TPack::TPack() : th::Form("Pack") {
  // The slot is given the address of the Pack global, so the slot and the global name the same
  // pointer. The global is set to this screen on the next line.
  enterFrontForm({&Pack, name(), true, true});
  Pack = this;
  // Each named event is routed to the member of the same name. bindEvents runs once, after every
  // handler is registered.
  on("FormCreate", th::NotifyHandler([this] { FormCreate(); }));
  on("FormShow", th::NotifyHandler([this] { FormShow(); }));
  on("FormHide", th::NotifyHandler([this] { FormHide(); }));
  on("FormKeyDown", th::KeyHandler([this](uint16_t& k, th::ShiftState s) { FormKeyDown(k, s); }));
  on("Timer1Timer", th::NotifyHandler([this] { Timer1Timer(); }));
  on("txtClockClick", th::NotifyHandler([this] { txtClockClick(); }));
  on("Label1Click", th::NotifyHandler([this] { Label1Click(); }));
  on("Scale3Click", th::NotifyHandler([this] { Scale3Click(); }));
  on("TotalStatsClick", th::NotifyHandler([this] { TotalStatsClick(); }));
  bindEvents();
}

TPack::~TPack() {
  // FormCreate set onTimer4 to a lambda capturing this screen. It is cleared first so the host's
  // timer cannot reach a destroyed screen.
  if (THMain) THMain->onTimer4 = nullptr;
  if (Pack == this) Pack = nullptr;
}

int TPack::roleActivity(int role) const { return FLine ? 800 + 10 * (FLine - 25) + role : 0; }

th::Label& TPack::scaleLabel(int number) const { return component<th::Label>("Scale" + std::to_string(number)); }

// Row 0 gives "Scale5b" and row 6 gives "Scale5h". The right column appends "1", so row 2 on the
// right is "Scale5d1".
th::Label& TPack::history(int row, bool right) const {
  std::string name = "Scale5";
  name += static_cast<char>('b' + row);
  if (right) name += "1";
  return component<th::Label>(name);
}

// For example, "12.5" passes, "1.2.3" fails on its two points, "12a" fails on the letter, and ""
// fails. Where the "-" stands is not checked.
bool TPack::IsNumberText(const std::string& text) {
  if (text.empty()) return false;
  int points = 0, minus = 0;
  for (char c : text) {
    if (c == '.') ++points;
    else if (c == '-') ++minus;
    else if (c < '0' || c > '9') return false;
  }
  return points <= 1 && minus <= 1;
}

void TPack::FormCreate() {
  TTHMain& host = *THMain;
  // All three queries are pointed at the host's database before any of them is opened.
  for (th::db::Query* q : {&SkuList, &PackAdvice, &RoleOperator}) q->setDatabaseName(host.FQueryDatabaseName);
  const std::string p = th::text::trim(host.param(1));
  // The parameter is trimmed, so " 27 " is accepted. Anything else, such as "25", leaves FLine at
  // 0, which makes roleActivity 0 and shows nobody in every role.
  FLine = (p == "26" || p == "27" || p == "28" || p == "29") ? std::stoi(p) : 0;
  // Each tick of the host's Timer4 calls txtClockClick, which enables Timer4 again. The test feed
  // therefore runs until Label1Click disables the timer.
  host.onTimer4 = [this] { txtClockClick(); };

  setKeyPreview(true);
  // Hidden markers match FTares, which starts at all zeros. toggleOffset reads a marker's
  // visibility to decide whether to turn it on or off.
  for (th::Label* o : {&Offset1, &Offset2, &Offset3, &Offset4, &Offset5, &Offset6}) o->setVisible(false);
  setBounds(0, 0, 1024, 768);
  Choices.setVisible(false);
  // The 216-high panel starts just below the 768-high form, off screen, until slideChoicesIn lifts
  // it.
  Choices.setBounds(0, 768, 1024, 216);
  FChoices = ChoicesClosed;
  for (int i = 1; i <= 16; ++i) {
    component<th::Label>("Choice" + std::to_string(i)).setCaption("");
    component<th::Label>("ChoiceText" + std::to_string(i)).setCaption("");
  }
  ChoicesImage.setVisible(false);
  // layOut reads FLine, so it must come after FLine is set above.
  layOut();

  struct Start {
    th::Label& label;
    const char* text;
    bool grey;
  };
  const Start texts[] = {{User1, "No Scaler", true},        {Variety, "No SKU", true},
                         {Advice, "No\nScale\nData", true}, {previewadvice, "No\nScale\nData", true},
                         {ScoopStats, "No Stats 1", false}, {BoxStats, "No Stats 2", false},
                         {SKUStats, "No Stats 3", false},   {TotalStats, "No Stats 4", false},
                         {TotalSKUStats, "No Stats 5", false}, {Targets, "No Targets", true},
                         {MinimumWeight, "350", true},      {MaximumWeight, "370", true},
                         {User2, "No Trimmer 1", true},     {User3, "No Trimmer 2", true},
                         {User4, "No Bagger", true},        {User5, "No Closer", true}};
  // Placeholders for values not yet known turn grey. The five statistics texts keep their designed
  // colour.
  for (const Start& s : texts) {
    s.label.setCaption(s.text);
    if (s.grey) s.label.setFontColor(Grey);
  }
  FVarietyText = "No SKU";
  FScoops = {1, 2, 3};
  const std::array<th::Label*, 3> scoops{&Scoop1, &Scoop2, &Scoop3};
  for (std::size_t i = 0; i < scoops.size(); ++i) scoops[i]->setCaption("Scoop " + std::to_string(FScoops[i]));
}

// Where each piece stands: the preview scale on the side the product comes from.
void TPack::layOut() {
  const bool m = mirrored(FLine);
  const int preview = m ? 0 : 684, postview = m ? 684 : 0;
  const int previewPanel = m ? 0 : 682, postviewPanel = m ? 682 : 0;
  User1.setBounds(0, 8, 341, User1.height());
  Variety.setBounds(341, 8, 341, Variety.height());
  Targets.setBounds(684, 8, 342, Targets.height());
  Scale3.setBounds(preview, 50, 340, Scale3.height());
  Scale4.setBounds(340, 50, 340, Scale4.height());
  Scale5.setBounds(postview, 50, 340, Scale5.height());
  Scoop1.setBounds(postview, 170, 341, Scoop1.height());
  Scoop2.setBounds(341, 170, 341, Scoop2.height());
  Scoop3.setBounds(preview, 170, 342, Scoop3.height());
  // Seven history rows 45 pixels apart, one for each of history's rows 0 to 6.
  static const int rows[] = {215, 260, 305, 350, 395, 440, 485};
  for (int r = 0; r < 7; ++r) {
    history(r, false).setBounds(postview + 12, rows[r], 155, history(r, false).height());
    history(r, true).setBounds(postview + 212, rows[r], 125, history(r, true).height());
  }
  Advice.setBounds(341, 185, 341, 350);
  previewadvice.setBounds(preview, 185, 341, 350);
  ScoopStats.setBounds(0, 560, 341, ScoopStats.height());
  BoxStats.setBounds(341, 560, 341, BoxStats.height());
  SKUStats.setBounds(682, 560, 342, SKUStats.height());
  int x = 0;
  // Four columns of 256 fill the 1024 width. The comma operator advances x after each label is
  // placed.
  for (th::Label* l : {&User2, &User3, &User4, &User5}) l->setBounds(x, 612, 256, l->height()), x += 256;
  x = 0;
  for (th::Label* l : {&Scale1, &Scale2, &Scale6, &StatHistory}) l->setBounds(x, 656, 256, l->height()), x += 256;
  txtClock.setBounds(0, 726, 256, txtClock.height());
  TotalStats.setBounds(256, 731, 256, TotalStats.height());
  TotalSKUStats.setBounds(512, 731, 256, TotalSKUStats.height());
  txtTime.setBounds(768, 726, 256, txtTime.height());
  // Each offset marker sits 115 pixels into the panel of its scale: Offset3 over Scale3 (preview),
  // Offset4 over Scale4 (centre), Offset5 over Scale5 (postview).
  Offset3.setBounds(previewPanel + 115, 53, Offset3.width(), Offset3.height());
  Offset4.setBounds(341 + 115, 53, Offset4.width(), Offset4.height());
  Offset5.setBounds(postviewPanel + 115, 53, Offset5.width(), Offset5.height());
  x = 0;
  // Offset1, Offset2 and Offset6 land at x 75, 331 and 587, just above Scale1, Scale2 and Scale6,
  // which stand at y 656.
  for (th::Label* o : {&Offset1, &Offset2, &Offset6}) o->setBounds(x + 75, 648, o->width(), o->height()), x += 256;
}

// The visibility, colours and operator reads all happen on ShowTimer's first tick, in Timer1Timer.
// That method disables the timer, so the work runs once per show.
void TPack::FormShow() { ShowTimer.setEnabled(true); }

// A screen that is not shown feeds nothing: the test feed stops with it.
void TPack::FormHide() {
  // Label1Click stops the feed. It runs only while the feed runs.
  if (FFeedRunning) Label1Click();
}

void TPack::Timer1Timer() {
  ShowTimer.setEnabled(false);
  TEmployee* punch = punchScreen();
  txtClock.setCaption(punch && THMain ? THMain->FClockName : "");
  for (th::Label* l : {&txtTime, &txtClock, &User1, &User2, &User3, &User4, &User5, &Variety, &Targets, &ScoopStats,
                       &BoxStats, &SKUStats, &TotalStats, &TotalSKUStats, &Scoop1, &Scoop2, &Scoop3, &Scale1, &Scale2,
                       &Scale3, &Scale4, &Scale5, &Scale6, &StatHistory})
    l->setVisible(true);
  for (int r = 0; r < 7; ++r) {
    history(r, false).setVisible(true);
    history(r, true).setVisible(true);
  }
  // The advice texts stay hidden until code "000" toggles them. Scale5a and Scale5a1 are not among
  // the history rows, which start at 'b'.
  for (const char* hidden : {"Advice", "previewadvice", "MinimumWeight", "MaximumWeight", "Scale5a", "Scale5a1"})
    component<th::Label>(hidden).setVisible(false);
  for (th::Label* l : {&Scale3, &Scale4, &Scale5}) {
    l->setFontColor(White);
    l->setFontStyle(th::fsBold);
  }
  for (int r = 0; r < 7; ++r)
    for (bool right : {false, true}) {
      history(r, right).setFontColor(White);
      history(r, right).setFontStyle(0);
    }
  for (th::Label* l : {&Scale1, &Scale2, &Scale6}) {
    l->setFontColor(Grey);
    l->setFontStyle(th::fsBold);
  }
  StatHistory.setFontColor(White);
  StatHistory.setFontStyle(th::fsBold);

  // The operators are queried again on every show, one query per role.
  showOperator(User1, Scaler, "No Scaler");
  showOperator(User2, Trimmer1, "No Trimmer 1");
  showOperator(User3, Trimmer2, "No Trimmer 2");
  showOperator(User4, Bagger, "No Bagger");
  showOperator(User5, Closer, "No Closer");
}

void TPack::showOperator(th::Label& user, int role, const std::string& nobody) {
  // Off the four lines no activity names the role: nobody is shown rather than another line's crew.
  const auto showNobody = [&] {
    user.setCaption(nobody);
    user.setFontColor(Grey);
    FOperators[static_cast<std::size_t>(role)] = 0;
  };
  if (!FLine) return showNobody();
  RoleOperator.setLine(RoleOperator_Activity, "0" + std::to_string(roleActivity(role)));
  try {
    RoleOperator.close();
    RoleOperator.open();
  } catch (const std::exception& e) {
    THMain->LogEventQuiet(std::string("[PCK] Scoop line operators not read: ") + e.what());
    return;
  }
  if (!RoleOperator.eof()) {
    const std::string first = RoleOperator.field("FIRSTNAME").asString();
    // The caption is the first letter of FIRSTNAME, a ".", then LASTNAME in full. An empty first
    // name leaves just "." before the last name.
    user.setCaption(first.substr(0, 1) + "." + RoleOperator.field("LASTNAME").asString());
    user.setFontColor(White);
    FOperators[static_cast<std::size_t>(role)] = static_cast<int>(RoleOperator.field("EMPLOYEE").asInteger());
  } else {
    showNobody();
  }
  user.invalidate();
}

// --- keys -------------------------------------------------------------------------------------------

// A key that comes while the code panel slides (its pauses let messages run) waits its turn in the
// application's queue of keys, and goes to whichever screen is in front by then.
void TPack::FormKeyDown(uint16_t& key, th::ShiftState) {
  const uint16_t k = key;
  // The key is zeroed so the form passes nothing on. The work uses the copy.
  key = 0;
  handleKey(k);
}

void TPack::handleKey(uint16_t key) {
  namespace vk = th::vk;
  // The state is captured once. ChoicesToOpen counts as open, so digits typed while the panel
  // slides in extend the code.
  const ChoicesState state = FChoices;
  const bool open = state == ChoicesToOpen || state == ChoicesOpen;
  // Divide only shows the status screen. No branch below matches it, so it still goes through
  // stepChoices.
  if (key == vk::Divide && ScaleStatus) ScaleStatus->show();

  if (key == vk::Multiply) {
    // Multiply leaves the screen for the punch screen and returns before stepChoices, so the
    // panel's state stays as it was.
    th::app().processMessages();
    hide();
    if (TEmployee* e = punchScreen()) e->EmployeeScreen();
    return;
  } else if (key == vk::Back || key == vk::Decimal || key == vk::Delete) {
    if (open) FChoices = ChoicesToClose;
  } else if (key == vk::Return) {
    if (open) {
      FChoices = ChoicesToClose;
    } else {
      showVariety("");
      FChoices = ChoicesToOpen;
    }
  } else if ((key >= vk::digit(0) && key <= vk::digit(9)) || (key >= vk::numpad(0) && key <= vk::numpad(9))) {
    // With the panel closed, only 0 to 6 open it, and that digit starts the code; 7 to 9 do
    // nothing. With the panel open, each digit is appended.
    const int d = key >= vk::Numpad0 ? key - vk::Numpad0 : key - vk::Digit0;
    if (open) {
      showVariety(FVarietyText + std::to_string(d));
    } else if (d <= 6) {
      showVariety(std::to_string(d));
      FChoices = ChoicesToOpen;
    }
  } else if (key == vk::Add) {
    moveScoops(+1);
  } else if (key == vk::Subtract) {
    moveScoops(-1);
  }
  stepChoices();
}

void TPack::moveScoops(int by) {
  const std::array<th::Label*, 3> scoops{&Scoop1, &Scoop2, &Scoop3};
  for (std::size_t i = 0; i < scoops.size(); ++i) {
    int n = FScoops[i] + by;
    // Each scoop number wraps on its own. For example, 53, 54, 1 moved by +1 become 54, 1, 2.
    if (n > ScoopCount) n = 1;
    if (n < 1) n = ScoopCount;
    FScoops[i] = n;
    scoops[i]->setCaption("Scoop " + std::to_string(n));
  }
}

// After every key: the panel slides in when asked, a complete code typed into the open panel is
// acted on, and the panel slides out when done.
void TPack::stepChoices() {
  // Opening comes first, so the key that opened the panel is checked in the same call. A code acts
  // only at exactly three characters. For example, "0", "00", then "001" toggles Offset3 and
  // closes the panel, while "12" keeps it open.
  if (FChoices == ChoicesToOpen) slideChoicesIn();
  if (FChoices == ChoicesOpen) {
    const std::string code = th::text::trim(FVarietyText);
    if (code.size() == 3 && IsNumberText(code)) {
      try {
        // SKU rows are reread before a code acts. If the read fails, the code is still acted on,
        // and locateSku then finds nothing unless the list is still active.
        SkuList.close();
        SkuList.open();
      } catch (const std::exception& e) {
        THMain->LogEventQuiet(std::string("[PCK] SKU list not read: ") + e.what());
      }
      actOnCode(code);
      FChoices = ChoicesToClose;
    }
  }
  if (FChoices == ChoicesToClose) slideChoicesOut();
}

void TPack::slideChoicesIn() {
  // The state is set to open before the pauses, because app().wait lets queued keys run and they
  // must see the panel open.
  FChoices = ChoicesOpen;
  Choices.setTop(768);
  Choices.setVisible(true);
  // Three 100 ms steps, then the panel rests at 552, so all 216 pixels of it end at the form's
  // bottom edge, 768.
  for (int top : {714, 660, 606}) {
    Choices.setTop(top);
    th::app().wait(100);
  }
  Choices.setTop(552);
  Variety.setFontColor(White);
  ChoicesInput.setVisible(true);
}

void TPack::slideChoicesOut() {
  // The panel slides out without pauses.
  for (int top : {606, 660, 714, 768}) Choices.setTop(top);
  Choices.setVisible(false);
  FChoices = ChoicesClosed;
  ChoicesInput.setVisible(false);
  try {
    SkuList.open();
  } catch (const std::exception& e) {
    THMain->LogEventQuiet(std::string("[PCK] SKU list not read: ") + e.what());
  }
  // Typing replaced Variety with the code. Closing restores the chosen SKU's name, or "No SKU" in
  // grey, so a code that matched nothing leaves the previous SKU shown.
  if (FSku != 0 && SkuList.active() && locateSku(FSku)) {
    showVariety(SkuList.field("SKUNAME").asString());
  } else {
    showVariety("No SKU");
    Variety.setFontColor(Grey);
  }
}

bool TPack::locateSku(int number) { return SkuList.active() && SkuList.locate({"SKUNUMBER"}, {th::db::Value(number)}); }

void TPack::actOnCode(const std::string& code) {
  // Both advice labels follow Advice's visibility, so they always toggle together.
  if (code == "000") {
    const bool show = !Advice.visible();
    Advice.setVisible(show);
    previewadvice.setVisible(show);
    return;
  }
  struct Zero {
    const char* code;
    int number;
    th::Label& offset;
  };
  // The codes do not follow the marker numbers: 001 to 003 are the three upper scales (3, 4, 5),
  // and 004 to 006 are 1, 2 and 6.
  const Zero zeros[] = {{"001", 3, Offset3}, {"002", 4, Offset4}, {"003", 5, Offset5},
                        {"004", 1, Offset1}, {"005", 2, Offset2}, {"006", 6, Offset6}};
  for (const Zero& z : zeros)
    if (code == z.code) {
      toggleOffset(z.number, z.offset);
      return;
    }
  // Any other code is taken as a SKU number; for example, "042" gives 42. A number with no row
  // changes nothing.
  long long n = 0;
  if (th::text::toWholeNumber(code, n)) showSku(static_cast<int>(n));
}

// The tare taken from what the scale shows (its value, not its label); a reading that is no whole
// number counts as 0.
void TPack::toggleOffset(int number, th::Label& offset) {
  // FTares counts from 0, while scale numbers run from 1 to 6.
  int& kept = FTares[static_cast<std::size_t>(number - 1)];
  const std::string& reading = scaleText(number);
  if (!offset.visible()) {
    long long tare = 0;
    // For example, a reading of "412" gives a tare of 412. "0.41" gives 0, yet the caption still
    // reads "Offset: 0.41".
    if (!th::text::toWholeNumber(reading, tare)) tare = 0;
    offset.setCaption("Offset: " + reading);
    kept = static_cast<int>(tare);
    offset.setVisible(true);
  } else {
    offset.setCaption("Offset: 0");
    kept = 0;
    offset.setVisible(false);
  }
}

void TPack::showVariety(const std::string& text) {
  FVarietyText = text;
  Variety.setCaption(text);
}

void TPack::showScale(int number, const std::string& text) {
  // .at throws std::out_of_range for a number outside 1 to 6.
  FScaleTexts.at(static_cast<std::size_t>(number - 1)) = text;
  scaleLabel(number).setCaption(text);
}

void TPack::showSku(int number) {
  // An unknown SKU leaves FSku, Variety and Targets unchanged.
  if (!locateSku(number)) return;
  showVariety(SkuList.field("SKUNAME").asString());
  Variety.setFontColor(White);
  FSku = number;
  // For example, SCALE5_MIN 350, SCALE5_MAX 370.5 and PKG_PERCASE 12 give "350 - 370.5 / 12".
  Targets.setCaption(decimalText(SkuList.field("SCALE5_MIN").asFloat()) + " - " +
                     decimalText(SkuList.field("SCALE5_MAX").asFloat()) + " / " +
                     SkuList.field("PKG_PERCASE").asString());
  Targets.setFontColor(White);
}

// --- the test feed ----------------------------------------------------------------------------------

int TPack::random(int below) { return std::uniform_int_distribution<int>(0, below - 1)(FRandom); }

// The line's three main scales as their indicator sends them; lines 26 and 28 number them 1 to 3.
std::string TPack::feedString(const char* unit, int base, int spread1, int spread2, int spread3) {
  const bool m = mirrored(FLine);
  const char* ids[3] = {m ? "4" : "1", m ? "5" : "2", m ? "6" : "3"};
  const int spreads[3] = {spread1, spread2, spread3};
  std::string s = "@";
  for (int i = 0; i < 3; ++i) {
    if (i) s += std::string(",") + ids[i] + ",";
    else s += ids[i] + std::string(",");
    // For example, KgS with base 500 and spreads 200, 150 and 100 can give "@1,   0.612 KgS  ,2,
    // 0.540 KgS  ,3,   0.555 KgS".
    s += "   0." + std::to_string(base + random(spreads[i])) + " " + unit;
    if (i < 2) s += "  ";
  }
  return s;
}

void TPack::txtClockClick() {
  TTHMain& host = *THMain;
  FeedCaption.setVisible(true);
  FeedRuler.setVisible(true);
  // FClicks counts the moving (KgM) readings. After FeedCycle (8) of them, the next click sends
  // the at-rest (KgS) one and resets the count. That reading also sets Scale1, Scale2 and Scale6
  // to values from 350 to 649, kept through showScale so an offset can take them as its tare.
  if (FClicks >= FeedCycle) {
    TestString.setCaption(feedString("KgS", 500, 200, 150, 100));
    host.Scale1Value = 350 + random(300);
    host.Scale2Value = 350 + random(300);
    host.Scale6Value = 350 + random(300);
    const std::pair<int, int> shown[] = {{1, host.Scale1Value}, {2, host.Scale2Value}, {6, host.Scale6Value}};
    for (auto [number, v] : shown) {
      showScale(number, std::to_string(v));
      scaleLabel(number).setFontColor(White);
    }
    FClicks = 0;
  } else {
    TestString.setCaption(feedString("KgM", 350, 300, 300, 300));
    ++FClicks;
  }
  // Enabling Timer4 again keeps the feed going, and the pending messages repaint the captions.
  FFeedRunning = true;
  host.Timer4.setEnabled(true);
  th::app().processMessages();
}

void TPack::Label1Click() {
  // Undoes txtClockClick: it stops the host timer, hides the feed captions and puts the clock name
  // back.
  THMain->Timer4.setEnabled(false);
  FeedCaption.setVisible(false);
  FeedRuler.setVisible(false);
  TestString.setCaption("");
  FFeedRunning = false;
  TEmployee* punch = punchScreen();
  txtClock.setCaption(punch && THMain ? THMain->FClockName : "");
}

// A click on Scale3 only writes "Testing" into the Scaler's label. The next show's operator read
// replaces it.
void TPack::Scale3Click() { User1.setCaption("Testing"); }

void TPack::TotalStatsClick() {
  // The caption is set to "No Data" in bold and repainted at once.
  TotalStats.setCaption("No Data");
  TotalStats.setFontStyle(th::fsBold);
  TotalStats.invalidate();
}
