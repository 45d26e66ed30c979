/*
 * Turns the menu's three-digit item lookups into tiers, typed digits and leading codes, and a
 * RESPONSE into a caption and parameters. extendCode and shortenCode edit the typed code, adding
 * and removing the activity map's filled zeros as whole blocks. offeredDigits says which digits
 * may come next, from the items and the lookups' results. lookupOf names the worker or activity a
 * code has just completed, and CodeReading's helpers fill in what the command rows test and carry.
 * Scale and the font functions size the supervisor screens from the 1024 x 768 layout and the
 * display height.
 */
#include "supervisor/MenuModel.h"

#include <algorithm>

#include "platform/sys/Text.h"
#include "punch/paint/ScreenLayout.h"

namespace supervisor {

int itemTier(int64_t lookup) {
  // The coarsest check comes first because 100 also ends in 0: 100 gives tier 1, 120 tier 2, 123
  // tier 3.
  if (lookup % 100 == 0) return 1;
  if (lookup % 10 == 0) return 2;
  return 3;
}

// 400 gives 4, 120 gives 2, 123 gives 3.
int itemDigit(int64_t lookup) {
  switch (itemTier(lookup)) {
    case 1: return static_cast<int>(lookup / 100);
    case 2: return static_cast<int>(lookup / 10 % 10);
    default: return static_cast<int>(lookup % 10);
  }
}

std::string itemCode(int64_t lookup) {
  const std::string three = std::to_string(lookup);
  // Keeps the first tier characters of the decimal text, so the lookup must have three digits: 120
  // gives "12".
  return three.substr(0, static_cast<size_t>(itemTier(lookup)));
}

ItemText splitResponse(const std::string& response) {
  // Splits at the first ";" only, so "Split;A;B" gives caption "Split" and parameter "A;B".
  // "Split;" gives an empty parameter that is still present, which runFromItem trims and refuses.
  const size_t semi = response.find(';');
  if (semi == std::string::npos) return {response, std::nullopt};
  return {response.substr(0, semi), response.substr(semi + 1)};
}

namespace {
bool endsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}
bool beginsWith(const std::string& s, const std::string& head) { return s.rfind(head, 0) == 0; }
}  // namespace

// Trimmed first so trailing spaces do not hide the ";D"; the match is case-sensitive.
bool opensWorkerDetail(const std::string& response) { return endsWith(th::text::trim(response), ";D"); }

bool opensWorkerDetail(const std::string& code, const std::vector<MenuItem>& items) {
  if (code.size() < 2 || code[0] != '4') return false;
  // "421234" looks for item 420. A missing item, or one not ending in ";D", means a plain worker
  // history.
  const int64_t tier2 = std::stoll(code.substr(0, 2) + "0");
  const auto item = std::find_if(items.begin(), items.end(), [&](const MenuItem& i) { return i.lookup == tier2; });
  return item != items.end() && opensWorkerDetail(item->response);
}

std::string shortenCode(const std::string& code) {
  if (code.empty()) return code;
  // "601000" gives "601", "6010560000" gives "601056" and "9130" gives "91". Any other code loses
  // one character, and an empty code stays empty.
  if (code[0] == '6' && code.size() == 6 && endsWith(code, "000")) return code.substr(0, 3);
  if (code[0] == '6' && code.size() == 10 && endsWith(code, "0000")) return code.substr(0, 6);
  if (beginsWith(code, "91") && code.size() == 4) return "91";
  return code.substr(0, code.size() - 1);
}

std::string extendCode(const std::string& code, char digit) {
  // At 12 characters the new digit is cut off, so the code is unchanged and keyDown only repaints.
  // "601" plus '0' becomes "601000", and "601056" plus '0' becomes "6010560000".
  std::string c = (code + digit).substr(0, kMaxCode);
  if (!c.empty() && c[0] == '6') {
    if (c.size() == 4 && c.back() == '0') c += "00";
    else if (c.size() == 7 && c.back() == '0') c += "000";
  }
  return c;
}

CodeLookup lookupOf(const std::string& code, bool workerDetail) {
  const size_t n = code.size();
  if (n == 0) return {};
  // "601056" asks for activity "056". A nine-digit worker-detail code asks for its last three
  // digits.
  if ((code[0] == '6' && n == 6) || (workerDetail && n == 9)) return {CodeLookup::Activity, code.substr(n - 3)};
  // Both "6010561234" and "421234" ask for worker "1234".
  if ((code[0] == '6' && n == 10) || (code[0] == '4' && n == 6)) return {CodeLookup::Worker, code.substr(n - 4)};
  return {};
}

CodeReading::CodeReading(const std::string& c, const Lookups& f)
    : code(c), found(f), n(c.size()), first(c.empty() ? '\0' : c[0]), back(c.empty() ? c : c.substr(0, c.size() - 1)) {}

bool CodeReading::startsWith(const std::string& head) const { return beginsWith(code, head); }
bool CodeReading::endsWith(const std::string& tail) const { return supervisor::endsWith(code, tail); }

bool CodeReading::runsFrom(const std::string& digits) {
  item = std::stoll(digits);
  return true;
}

bool CodeReading::backTo(size_t length) {
  back = code.substr(0, length);
  return true;
}

void CodeReading::worker(size_t at) {
  args.workerDigits = code.substr(at, 4);
  // "0056" gives worker 56, while workerDigits keeps the zeros for the log.
  args.worker = std::stoi(args.workerDigits);
}

void CodeReading::activity(size_t at) {
  args.activityDigits = code.substr(at, 3);
  args.activity = std::stoi(args.activityDigits);
}

// Both rights give "123456", costs only "12", a found activity only "136", and neither "1".
std::string offeredMeasures(bool maySeeCosts, bool activityFound) {
  std::string digits = "1";
  if (maySeeCosts) digits += '2';
  if (activityFound) digits += '3';
  if (activityFound && maySeeCosts) digits += "45";
  if (activityFound) digits += '6';
  return digits;
}

std::string offeredDigits(const std::string& code, const std::vector<MenuItem>& items, bool activityFound,
                          bool maySeeCosts) {
  static const std::string kAny = "0123456789";
  const size_t n = code.size();
  const char first = n ? code[0] : '\0';
  std::string digits;
  // The items of a tier under the code typed so far, in the menu's order.
  const auto itemsOf = [&](int tier) {
    const int64_t under = n == 0 ? 0 : std::stoll(code);
    const int64_t scale = tier == 2 ? 100 : 10;
    for (const MenuItem& i : items)
      if (itemTier(i.lookup) == tier && (tier == 1 || i.lookup / scale == under))
        digits += std::to_string(itemDigit(i.lookup));
    return digits;
  };
  if (n == 0) return itemsOf(1);
  if (n == 1) return itemsOf(2);
  if (first == '3') {
    // A path never begins with 9.
    if (n == 2) return "012345678";
    return n <= 5 ? kAny : "";
  }
  if (code == "41") return itemsOf(3);
  if (first == '4') {
    // A worker detail takes any digit until the code has nine characters, then nothing more.
    if (n >= 6 && opensWorkerDetail(code, items)) return n < 9 ? kAny : "";
    // A worker number never begins with 0.
    if (n == 2) return "123456789";
    return n <= 6 ? kAny : "";
  }
  // Two-digit codes not handled above offer their tier-3 items.
  if (n == 2) return itemsOf(3);
  if (first == '6') {
    if (n < 10) return kAny;
    // At ten characters only the measures are offered, and after that nothing.
    return n == 10 ? offeredMeasures(maySeeCosts, activityFound) : "";
  }
  return "";
}

// With W 1280, x(276) is 345. With H 1024, y(100) is 133.33 truncated to 133.
int Scale::x(double v) const { return static_cast<int>(v * (static_cast<double>(W) / 1024.0)); }
int Scale::y(double v) const { return static_cast<int>(v * (static_cast<double>(H) / 768.0)); }
th::Rect Scale::rect(int l, int t, int r, int b) const { return th::Rect{x(l), y(t), x(r), y(b)}; }
th::Rect Scale::inset(int l, int t, int r, int b) const { return th::Rect{x(l) + 1, y(t) + 1, x(r) - 1, y(b) - 1}; }
th::Rect Scale::hLine(int l, int t, int r, int) const { return th::Rect{x(l), y(t), x(r), y(t) + 1}; }
th::Rect Scale::vLine(int l, int t, int, int b) const { return th::Rect{x(l), y(t), x(l) + 1, y(b)}; }

namespace {
// At height 768 this gives item 24, header 14, status 13 and small 8. At height 100, small is
// 1.04, which rounds to 1 and is raised to its minimum of 2.
int fontOf(int height, int divisor, int minimum) {
  return std::max(minimum, punch::roundEven(static_cast<long double>(height) / divisor));
}
}  // namespace

int superFontHeader(int height) { return fontOf(height, 54, 4); }
int superFontStatus(int height) { return fontOf(height, 59, 4); }
int superFontItem(int height) { return fontOf(height, 32, 4); }
int superFontSmall(int height) { return fontOf(height, 96, 2); }

}  // namespace supervisor
