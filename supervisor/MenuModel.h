#pragma once
// The supervisor menu as data: items of KWX2.LUTS group 101 keyed by their three-digit code, the typed
// code's rules (digits, shortening, the activity map's filled zeros), the routes of complete codes,
// and the supervisor screens' scaling from the 1024 x 768 reference layout (truncating, unlike the
// punch screen's rounding). No component is touched here.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Bitmap32.h"

namespace supervisor {

// --- items

// Tier of an item by its LOOKUP: 1 for x00, 2 for xy0, 3 for xyz.
int itemTier(int64_t lookup);
// The digit the item is typed with in its tier.
int itemDigit(int64_t lookup);
// The code that leads to the item ("1" for 100, "12" for 120, "123" for 123).
std::string itemCode(int64_t lookup);

// A RESPONSE: the caption before the first ";", the parameters after it. Every command reads an item
// through this one routine; without ";" the whole text is the caption and there is no parameter.
struct ItemText {
  std::string caption;
  std::optional<std::string> parameter;
};
ItemText splitResponse(const std::string& response);
// A worker-histories item ("4x") whose RESPONSE ends in ";D" opens the worker detail: a worker, then
// an activity.
bool opensWorkerDetail(const std::string& response);

struct MenuItem {
  int64_t lookup = -1;
  std::string response;  // as stored
  ItemText text;         // caption and parameters, read by the one routine
};
// Whether a "4x" code's tier item among `items` opens the worker detail.
bool opensWorkerDetail(const std::string& code, const std::vector<MenuItem>& items);

// --- the typed code

constexpr size_t kMaxCode = 12;

// A cancel key on a non-empty code: the filled zeros of the activity map go as a whole, a status view
// goes back to "91", otherwise the last digit.
std::string shortenCode(const std::string& code);
// The code after an offered digit: at most 12 characters, then the activity map's fill ("6xx0" means
// every activity, "6xx000"; "6xxaaa0" every worker, "6xxaaa0000").
std::string extendCode(const std::string& code, char digit);

// --- reading a code

// The lookup a code asks for as it is typed: the worker or activity its last digits have just
// completed, for the prompts and the route.
struct CodeLookup {
  enum Kind { None, Worker, Activity } kind = None;
  std::string digits;  // the number's digits as typed
};
CodeLookup lookupOf(const std::string& code, bool workerDetail);

// What the validation lookups found for the code as it stands.
struct Lookups {
  bool workerFound = false;
  bool activityFound = false;
  bool workerDetail = false;  // the code's "4x" item opens the worker detail
};
// The numbers a complete code carries after its item's digits.
struct CodeArguments {
  int board = -1;     // "1x": the attendance board, 1 to 6
  int path = -1;      // "3x": the three path digits as a number
  int worker = -1;    // "4x": the typed worker; activity map: the worker, 0 for all workers
  int activity = -1;  // activity map: the activity, 0 for all activities; worker detail: the activity
  int metric = -1;    // activity map: the metric digit
  char view = '0';    // "91": the status view's digit
  // As typed, leading zeros kept: the access rows name them so.
  std::string pathDigits, workerDigits, activityDigits;
};
// The histories a "3x" or "4x" code opens: a path's, the supervisor's own, a worker's, a division
// worker's.
enum class History { Path, Own, Worker, Division };

// A code being read against the menu's command rows (Menu.h): the trimmed code and what the lookups
// found, and what the row that takes it reads from it: the digits of the menu item the command runs
// from (its parameters are that row's), the code a refusal leaves, the numbers after the item's digits.
struct CodeReading {
  CodeReading(const std::string& code, const Lookups& found);
  const std::string code;
  const Lookups found;
  const size_t n;
  const char first;
  int64_t item = -1;
  std::string back;  // the code without its last digit unless the row says otherwise
  CodeArguments args;

  bool is(const std::string& whole) const { return code == whole; }
  bool startsWith(const std::string& head) const;
  bool endsWith(const std::string& tail) const;
  std::string tier2() const { return code.substr(0, 2) + "0"; }
  std::string three() const { return code.substr(0, 3); }
  // The command runs from the item of these digits; true, so that a row's test ends with it.
  bool runsFrom(const std::string& digits);
  // A refusal leaves the first `length` digits; true likewise.
  bool backTo(size_t length);
  // The four digits of a worker, the three of an activity, from `at`.
  void worker(size_t at);
  void activity(size_t at);
};

// --- the digits a key may add

// The measures of the activity map offered: hours always, cost with the cost right, the per-plant
// ones for a named activity, and those of both kinds only with both.
std::string offeredMeasures(bool maySeeCosts, bool activityFound);
// The digits the menu offers after `code`: the digits of the items listed at its tier, the prompts'
// digits, the measures. `items` are the rights-filtered items.
std::string offeredDigits(const std::string& code, const std::vector<MenuItem>& items, bool activityFound,
                          bool maySeeCosts);

// --- the supervisor screens' reference layout (W x H: the bitmap being drawn)

struct Scale {
  int W = 1024, H = 768;
  int x(double v) const;  // Trunc(v x (W / 1024))
  int y(double v) const;  // Trunc(v x (H / 768))
  th::Rect rect(int l, int t, int r, int b) const;
  th::Rect inset(int l, int t, int r, int b) const;  // one pixel in on each side
  th::Rect hLine(int l, int t, int r, int b) const;  // one pixel high at t; b unused
  th::Rect vLine(int l, int t, int r, int b) const;  // one pixel wide at l; r unused
};

// Font sizes of the supervisor screens from the display's height: rounded (halves to even), with
// their minimums.
int superFontHeader(int height);
int superFontStatus(int height);
int superFontItem(int height);
int superFontSmall(int height);

}  // namespace supervisor
