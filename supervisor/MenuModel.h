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

// --- routes of a code

enum class Command {
  None,               // no row matched: repaint (refused when 12 digits or more)
  Attendance,         // "11" to "16"
  SplitSummary,       // "2xx"
  PathHistory,        // "3x" and a path
  OwnHistory,         // "41"
  WorkerHistory,      // "42" and a worker
  DivisionHistory,    // another "4x" and a worker
  WorkerDetail,       // a "4x" item ending in ";D", a worker and an activity
  DailySummary,       // "5xx"
  RefuseWorker,       // a worker the lookup did not find
  RefuseActivity,     // an activity the lookup did not find
  RepaintOnly,        // the activity map's code still being typed
  ActivityMap,        // "6xx", activity, worker, metric
  TrainingMedia,      // "7xx"
  TeamPunch,          // "8xx"
  SwitchStatusView,   // "91d0" and another view digit
  StatusScreen,       // "91d"
  QuickRestart,       // "921"
  SystemRestart,      // "922"
  Shutdown,           // "923"
  DebugPanel,         // "961"
};
const char* commandName(Command c);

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
// A code read once, from the first row of the dispatch table that matches the trimmed code: its
// command, the menu item the command runs from (its parameters are that row's), the code a refusal
// leaves, and the numbers after the item's digits.
struct CodeRoute {
  Command command = Command::None;
  int64_t item = -1;
  std::string back;
  CodeArguments args;
};
CodeRoute readCode(const std::string& code, const Lookups& found);
// Commands whose item must carry parameters after ";" (a training item names its media number in its
// last three characters instead; a daily summary reads its phases without one too).
bool needsParameter(Command c);
// Where the command box starts (reference x).
int commandBoxX(Command c);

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
