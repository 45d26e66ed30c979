// Mode Bin: a three-digit bin, cart or machine number within the configured range or list (for a
// checklist activity the machine the checklist is about). Mode SKU: the four-digit root of an item,
// then the index of one of the root's items listed on screen.
#include "platform/db/Sql.h"
#include "platform/sys/Text.h"
#include "platform/ui/Application.h"
#include "punch/Dialog.h"
#include "punch/Employee.h"
#include "punch/EmployeeInternal.h"
#include "punch/paint/PaintSupport.h"
#include "punch/paint/ScreenLayout.h"

using namespace punch::lines;
using namespace punch::dialog;
using punch::paint::fieldInt;
using punch::paint::fieldText;

namespace {

const std::string kBinGroupLine = "  GROUPTYPE=176";
const std::string kBinLookupLine = "  and LOOKUP=0";

void setLineIfDifferent(th::db::Query& q, std::size_t index, const std::string& text) {
  if (q.lines().size() <= index || q.lines()[index] != text) q.setLine(index, text);
}

// The worker's checklists on the one taken.
th::db::Query& chosenChecklist(TEmployee& e) {
  th::db::Query& q = e.WorkerChecklists;
  if (q.active() && e.entry.checklist) q.locate({"SORTORDER"}, {*e.entry.checklist});
  return q;
}

std::string refnumPrefix(const th::db::Query& checklists) {
  return th::text::trim(fieldText(checklists, "REFNUM")).substr(0, 4);
}

// The lookup group of a checklist's machines: the last three characters of its reference.
std::string refnumGroup(const th::db::Query& checklists) {
  const std::string refnum = th::text::trim(fieldText(checklists, "REFNUM"));
  return refnum.size() >= 3 ? refnum.substr(refnum.size() - 3) : refnum;
}

}  // namespace

bool TEmployee::prepareChecklistBins() {
  th::db::Query& bins = ChecklistBins;
  const std::string refnum = th::text::trim(fieldText(WorkerChecklists, "REFNUM"));
  const std::string group = refnumGroup(WorkerChecklists);
  if (!th::sql::isDigits(group, 3)) {
    configurationProblem("[BIN] ", "checklist reference '" + refnum + "' does not end in a lookup group");
    return false;
  }
  const std::string prefix = refnum.substr(0, 4);
  setLineIfDifferent(bins, ChecklistBins_Group, "  GROUPTYPE=" + th::sql::digits(group));
  setLineIfDifferent(bins, ChecklistBins_Lookup,
                     prefix == "FORK" || prefix == "PALL" ? "  and LOOKUP >=0" : "  and LOOKUP=0" + THMain->clockSql());
  return true;
}

void TEmployee::sectionBin(uint16_t& key, th::ShiftState shift) {
  if (ignoredKey(key)) return;
  if (isCancelKey(key)) {
    cancelBin();
    return;
  }
  if (const int d = typedDigit(key, shift); d >= 0) appendDigit(entry.binDigits, Bin, d, 3);

  const std::string bin = th::text::trim(entry.binDigits);
  if (bin.size() != 3) return;
  th::db::Query& activity = activityRow();
  const bool checklist = fieldInt(activity, "QUALITY_ROLE", 0) == 3;
  th::db::Query& bins = ChecklistBins;
  if (!checklist) {
    // A bin of its own: never the group and lookup a checklist's machines left on the lines.
    setLineIfDifferent(bins, ChecklistBins_Group, kBinGroupLine);
    setLineIfDifferent(bins, ChecklistBins_Lookup, kBinLookupLine);
  }
  const std::string prefix = checklist ? refnumPrefix(chosenChecklist(*this)) : "";
  const int64_t number = th::sql::isDigits(bin) ? std::stoll(bin) : -2;
  int64_t lo = 100, hi = 300;
  if (!binRange(checklist, prefix, number, lo, hi)) return;
  if (number < lo || number > hi) {
    PlayBadTone();
    return;
  }
  entry.binName.clear();
  if (checklist) {
    const std::string machine = fieldText(bins, "RESPONSE");
    if (prefix == "ELEC") entry.binName = "E-Cart #" + bin;
    if (prefix == "PICK") entry.binName = "P-Cart #" + bin;
    if (prefix == "FORK") entry.binName = "Forklift: " + machine;
    if (prefix == "PALL") entry.binName = "Pallet Jack: " + machine;
  }
  entry.bin = bin;
  BinDescription.setCaption(entry.binName);
  showLabel(BinDescription);
  PlayGoodTone();
  stepAfterBinOrSku(activity, checklist);
}

// A cancel key: the bin typed is cleared; on an empty bin, back to the checklist's choice or to the
// location.
void TEmployee::cancelBin() {
  TTHMain& h = *THMain;
  entry.bin.clear();
  entry.binName.clear();
  if (!th::text::trim(entry.binDigits).empty()) {
    entry.binDigits.clear();
    clear(Bin);
    return;
  }
  for (th::Label* l : {&Bin, &BinText, &BinDescription}) clearAndHide(*l);
  if (!entry.checklistDigits.empty()) {
    h.LogEventQuiet("[BIN] <<< " + modeCaption(mode()));
    for (th::Label* l : {&Location, &LocationText, &LocationDescription}) hideLabel(*l);
    ClearLabels(1);
    th::app().processMessages();
    entry.checklistDigits.clear();
    clear(ChooseChecklist);
    entry.checklist.reset();
    clear(ChooseChecklistDescription);
    setMode(mode::ChooseChecklist);
    h.LogEventQuiet("[BIN] >>> " + modeCaption(mode()));
    DrawChooseChecklistElements();
  } else {
    for (th::Label* l : {&ChooseChecklist, &ChooseChecklistText, &ChooseChecklistDescription}) hideLabel(*l);
    backToLocation("[BIN] ");
  }
}

// The numbers a bin may have, lo to hi: as they came unless the lookup gives a range (a bin, an
// e-cart or a picking cart), or the one machine of the number in the list (a forklift, a pallet
// jack). False when the range configured is malformed (logged, bad tone).
bool TEmployee::binRange(bool checklist, const std::string& prefix, int64_t number, int64_t& lo, int64_t& hi) {
  TTHMain& h = *THMain;
  th::db::Query& bins = ChecklistBins;
  h.RunQuery("ERR-BIN", bins, RunType::OpenFirst);
  const std::string rangeText = th::text::trim(fieldText(bins, "RESPONSE"));
  if (rangeText.empty()) return true;
  const bool byRange = !checklist || prefix == "ELEC" || prefix == "PICK";
  if (byRange) {
    const std::optional<Range> range = parseRange(rangeText);
    if (!range) {
      const std::string group = checklist ? "GROUPTYPE=" + refnumGroup(chosenChecklist(*this)) : kBinGroupLine;
      configurationProblem("[BIN] ", "bin range '" + rangeText + "' of lookup group " + th::text::trim(group) +
                                         " is not two three-digit numbers");
      return false;
    }
    lo = range->lo;
    hi = range->hi;
  } else if (prefix == "FORK" || prefix == "PALL") {
    lo = hi = bins.locate({"LOOKUP"}, {number}) ? number : -1;
  }
  return true;
}

// A bin or an item taken: on to the partial, the quantity, the checklist's questions (a checklist's
// machine) or the punch.
void TEmployee::stepAfterBinOrSku(th::db::Query& activity, bool checklist) {
  TTHMain& h = *THMain;
  if (fieldInt(activity, "QUERYPARTIAL", 0) == 1) {
    passTransition(*this, Partial, mode::Partial);
  } else if (fieldInt(activity, "QUERYQUANTITY", 0) == 1) {
    passTransition(*this, Quantity, mode::Quantity);
    DrawQuantityElements();
  } else if (checklist) {
    h.LogEventQuiet("[BIN] <<< " + modeCaption(mode()));
    ClockMode.invalidate();
    loadChecklist();
    hideForChecklist(*this);
    setMode(mode::Checklist);
    h.LogEventQuiet("[BIN] >>> " + modeCaption(mode()));
    DrawChecklistElements();
  } else {
    ProcessPunch();
  }
}

int TEmployee::listSkuItems(const std::string& root, bool longList, int first) {
  th::db::Query& items = SkuItems;
  items.first();
  for (int i = 0; i < first && !items.eof(); ++i) items.next();
  const int W = Panel1.width(), H = Panel1.height();
  const int size = punch::listFont(H, 4);
  const std::string& face = THMain->FClockFont;
  long double x = 0.065L * W, y = 0.36L * H;
  int k = 1;
  for (; k <= 27 && !items.eof() && th::text::trim(fieldText(items, "ITEMIDROOT")) == root; ++k, items.next()) {
    if (k == 13) x = 0.5L * W, y = 0.36L * H;
    if (k == 25) x = W, y = H;  // past the panel's edge: listed, not seen
    const int index = k - 1;
    const std::string number =
        root + "." + (longList && index < 10 ? "0" + std::to_string(index) : std::to_string(index));
    const int top = punch::roundEven(y), left = punch::roundEven(x), height = punch::frac(0.07L, H);
    th::Label& n = slotNumber(k);
    th::Label& t = slotText(k);
    n.setCaption(number);
    n.setWordWrap(false);
    punch::paint::lay(n, left, top, punch::frac(0.1L, W), height,
                      {.size = size, .face = &face, .setColor = true, .color = punch::paint::kWhite});
    t.setCaption(fieldText(items, "ITEMID") + " - " + fieldText(items, "ITEMNAME"));
    t.setWordWrap(false);
    punch::paint::lay(t, punch::roundEven(x + 0.1L * W), top, punch::frac(0.8L, W), height,
                      {.size = size, .face = &face, .setColor = true, .color = punch::paint::kSilver});
    y += 0.035L * H;
  }
  ClearLabels(k);
  return k - 1;
}

void TEmployee::sectionSKU(uint16_t& key, th::ShiftState shift) {
  if (ignoredKey(key)) return;
  if (isCancelKey(key)) {
    entry.sku.clear();
    entry.skuItem.clear();
    const bool none = th::text::trim(entry.skuDigits).empty();
    entry.skuDigits.clear();
    if (none) {
      clear(SKU);
      clear(SKUDescription);
      backToLocation("[SKU] ");
    } else {
      clear(SKU);
      ClearLabels(1);
    }
    return;
  }
  if (const int d = typedDigit(key, shift); d >= 0) appendDigit(entry.skuDigits, SKU, d, 7);

  std::string sku = th::text::trim(entry.skuDigits);
  const auto show = [&] {
    entry.skuDigits = sku;
    SKU.setCaption(sku);
    SKU.invalidate();
  };
  if (sku.size() < 4) {
    ClearLabels(1);
    return;
  }
  if (sku.size() == 4) {
    sku += ".";
    show();
  }

  const std::string root = sku.substr(0, 4);
  th::db::Query& items = SkuItems;
  int first = 0, count = 0;
  if (!findSkuRoot(root, first, count)) {
    PlayBadTone();
    entry.skuDigits.clear();
    clear(SKU);
    return;
  }
  const bool longList = count >= 11;
  const int listed = listSkuItems(root, longList, first);
  if (listed == 1 && sku.size() == 5) {
    sku += "0";  // a root with a single item needs no index
    show();
  }

  const auto complete = [&] { return (sku.size() == 6 && !longList) || (sku.size() == 7 && longList); };
  const std::string index = sku.size() > 5 ? sku.substr(5) : "";
  if (complete() && (!th::sql::isDigits(index) || std::stoi(index) > listed - 1)) {
    sku = sku.substr(0, 5);
    show();
    PlayBadTone();
  }
  if (!complete()) return;

  items.first();
  for (int i = 0; i < first + std::stoi(index); ++i) items.next();
  entry.skuItem = fieldText(items, "ITEMID");
  SKUDescription.setCaption(entry.skuItem + " - " + fieldText(items, "ITEMNAME"));
  entry.sku = entry.skuDigits;
  showLabel(SKUDescription);
  PlayGoodTone();
  stepAfterBinOrSku(activityRow(), false);
}

// The items of the terminal's SKU list; false when none has the root. `first`: the index of the
// root's first item, `count`: how many it has.
bool TEmployee::findSkuRoot(const std::string& root, int& first, int& count) {
  TTHMain& h = *THMain;
  th::db::Query& items = SkuItems;
  items.setLine(SkuItems_Root, "(select RESPONSE from VANTRELL.LUTS where GROUPTYPE=179 and LOOKUP=0" + h.clockSql() + ")");
  h.RunQuery("ERR-SKU", items, RunType::OpenFirst);
  for (items.first(); !items.eof() && th::text::trim(fieldText(items, "ITEMIDROOT")) != root; items.next()) ++first;
  if (items.eof()) return false;
  for (; !items.eof() && th::text::trim(fieldText(items, "ITEMIDROOT")) == root; items.next()) ++count;
  return true;
}
