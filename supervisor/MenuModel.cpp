#include "supervisor/MenuModel.h"

#include <algorithm>

#include "platform/sys/Text.h"
#include "punch/paint/ScreenLayout.h"

namespace supervisor {

int itemTier(int64_t lookup) {
  if (lookup % 100 == 0) return 1;
  if (lookup % 10 == 0) return 2;
  return 3;
}

int itemDigit(int64_t lookup) {
  switch (itemTier(lookup)) {
    case 1: return static_cast<int>(lookup / 100);
    case 2: return static_cast<int>(lookup / 10 % 10);
    default: return static_cast<int>(lookup % 10);
  }
}

std::string itemCode(int64_t lookup) {
  const std::string three = std::to_string(lookup);
  return three.substr(0, static_cast<size_t>(itemTier(lookup)));
}

ItemText splitResponse(const std::string& response) {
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

bool opensWorkerDetail(const std::string& response) { return endsWith(th::text::trim(response), ";D"); }

bool opensWorkerDetail(const std::string& code, const std::vector<MenuItem>& items) {
  if (code.size() < 2 || code[0] != '4') return false;
  const int64_t tier2 = std::stoll(code.substr(0, 2) + "0");
  const auto item = std::find_if(items.begin(), items.end(), [&](const MenuItem& i) { return i.lookup == tier2; });
  return item != items.end() && opensWorkerDetail(item->response);
}

std::string shortenCode(const std::string& code) {
  if (code.empty()) return code;
  if (code[0] == '6' && code.size() == 6 && endsWith(code, "000")) return code.substr(0, 3);
  if (code[0] == '6' && code.size() == 10 && endsWith(code, "0000")) return code.substr(0, 6);
  if (beginsWith(code, "91") && code.size() == 4) return "91";
  return code.substr(0, code.size() - 1);
}

std::string extendCode(const std::string& code, char digit) {
  std::string c = (code + digit).substr(0, kMaxCode);
  if (!c.empty() && c[0] == '6') {
    if (c.size() == 4 && c.back() == '0') c += "00";
    else if (c.size() == 7 && c.back() == '0') c += "000";
  }
  return c;
}

const char* commandName(Command c) {
  switch (c) {
    case Command::None: return "None";
    case Command::Attendance: return "Attendance";
    case Command::SplitSummary: return "SplitSummary";
    case Command::PathHistory: return "PathHistory";
    case Command::OwnHistory: return "OwnHistory";
    case Command::WorkerHistory: return "WorkerHistory";
    case Command::DivisionHistory: return "DivisionHistory";
    case Command::WorkerDetail: return "WorkerDetail";
    case Command::DailySummary: return "DailySummary";
    case Command::RefuseWorker: return "RefuseWorker";
    case Command::RefuseActivity: return "RefuseActivity";
    case Command::RepaintOnly: return "RepaintOnly";
    case Command::ActivityMap: return "ActivityMap";
    case Command::TrainingMedia: return "TrainingMedia";
    case Command::TeamPunch: return "TeamPunch";
    case Command::SwitchStatusView: return "SwitchStatusView";
    case Command::StatusScreen: return "StatusScreen";
    case Command::QuickRestart: return "QuickRestart";
    case Command::SystemRestart: return "SystemRestart";
    case Command::Shutdown: return "Shutdown";
    case Command::DebugPanel: return "DebugPanel";
  }
  return "?";
}

CodeLookup lookupOf(const std::string& code, bool workerDetail) {
  const size_t n = code.size();
  if (n == 0) return {};
  if ((code[0] == '6' && n == 6) || (workerDetail && n == 9)) return {CodeLookup::Activity, code.substr(n - 3)};
  if ((code[0] == '6' && n == 10) || (code[0] == '4' && n == 6)) return {CodeLookup::Worker, code.substr(n - 4)};
  return {};
}

CodeRoute readCode(const std::string& code, const Lookups& found) {
  CodeRoute r;
  const size_t n = code.size();
  if (n == 0) return r;
  r.back = code.substr(0, n - 1);
  CodeArguments& a = r.args;
  // The command with the digits of its item.
  const auto to = [&r](Command c, const std::string& item = "") {
    r.command = c;
    r.item = item.empty() ? -1 : std::stoll(item);
    return r;
  };
  const auto worker = [&](size_t at) {
    a.workerDigits = code.substr(at, 4);
    a.worker = std::stoi(a.workerDigits);
  };
  const auto activity = [&](size_t at) {
    a.activityDigits = code.substr(at, 3);
    a.activity = std::stoi(a.activityDigits);
  };
  const char first = code[0];
  const std::string tier2 = code.substr(0, 2) + "0", three = code.substr(0, 3);
  if (n == 2 && first == '1' && code[1] >= '1' && code[1] <= '6') {
    a.board = code[1] - '0';
    return to(Command::Attendance, code + "0");
  }
  if (first == '2' && n == 3) return to(Command::SplitSummary, three);
  if (first == '3' && n == 5) {
    a.pathDigits = code.substr(2, 3);
    a.path = std::stoi(a.pathDigits);
    return to(Command::PathHistory, tier2);
  }
  if (code == "41") return to(Command::OwnHistory, tier2);
  if (first == '4' && n == 6 && !found.workerFound) {
    r.back = code.substr(0, 2);
    return to(Command::RefuseWorker);
  }
  if (first == '4' && found.workerDetail && n >= 6) {
    if (n < 9) return to(Command::RepaintOnly);
    if (n > 9) return to(Command::None);
    if (!found.activityFound) {
      r.back = code.substr(0, 6);
      return to(Command::RefuseActivity);
    }
    worker(2);
    activity(6);
    return to(Command::WorkerDetail, tier2);
  }
  if (first == '4' && n == 6) {
    worker(2);
    return to(code[1] == '2' ? Command::WorkerHistory : Command::DivisionHistory, tier2);
  }
  if (first == '5' && n == 3) return to(Command::DailySummary, three);
  if (first == '6' && n == 6 && !found.activityFound && !endsWith(code, "000")) {
    r.back = three;
    return to(Command::RefuseActivity);
  }
  if (first == '6' && n == 10 && !found.workerFound && !endsWith(code, "0000")) {
    r.back = code.substr(0, 6);
    return to(Command::RefuseWorker);
  }
  if (first == '6' && n >= 3 && n <= 10) return to(Command::RepaintOnly);
  if (first == '6' && n >= 11) {
    activity(3);
    worker(6);
    a.metric = code[10] - '0';
    return to(Command::ActivityMap, three);
  }
  if (first == '7' && n == 3) return to(Command::TrainingMedia, three);
  if (first == '8' && n == 3) return to(Command::TeamPunch, three);
  if (beginsWith(code, "91") && n == 5 && code[4] >= '1' && code[4] <= '9') {
    a.view = code[4];
    return to(Command::SwitchStatusView, code.substr(0, 2) + code[4]);
  }
  if (beginsWith(code, "91") && n == 3) {
    a.view = code[2];
    return to(Command::StatusScreen, three);
  }
  if (code == "921") return to(Command::QuickRestart, three);
  if (code == "922") return to(Command::SystemRestart, three);
  if (code == "923") return to(Command::Shutdown, three);
  if (code == "961") return to(Command::DebugPanel, three);
  return to(Command::None);
}

bool needsParameter(Command c) {
  return c == Command::SplitSummary || c == Command::ActivityMap || c == Command::TeamPunch;
}

int commandBoxX(Command c) { return c == Command::Attendance ? 251 : 276; }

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
    if (n >= 6 && opensWorkerDetail(code, items)) return n < 9 ? kAny : "";
    // A worker number never begins with 0.
    if (n == 2) return "123456789";
    return n <= 6 ? kAny : "";
  }
  if (n == 2) return itemsOf(3);
  if (first == '6') {
    if (n < 10) return kAny;
    return n == 10 ? offeredMeasures(maySeeCosts, activityFound) : "";
  }
  return "";
}

int Scale::x(double v) const { return static_cast<int>(v * (static_cast<double>(W) / 1024.0)); }
int Scale::y(double v) const { return static_cast<int>(v * (static_cast<double>(H) / 768.0)); }
th::Rect Scale::rect(int l, int t, int r, int b) const { return th::Rect{x(l), y(t), x(r), y(b)}; }
th::Rect Scale::inset(int l, int t, int r, int b) const { return th::Rect{x(l) + 1, y(t) + 1, x(r) - 1, y(b) - 1}; }
th::Rect Scale::hLine(int l, int t, int r, int) const { return th::Rect{x(l), y(t), x(r), y(t) + 1}; }
th::Rect Scale::vLine(int l, int t, int, int b) const { return th::Rect{x(l), y(t), x(l) + 1, y(b)}; }

namespace {
int fontOf(int height, int divisor, int minimum) {
  return std::max(minimum, punch::roundEven(static_cast<long double>(height) / divisor));
}
}  // namespace

int superFontHeader(int height) { return fontOf(height, 54, 4); }
int superFontStatus(int height) { return fontOf(height, 59, 4); }
int superFontItem(int height) { return fontOf(height, 32, 4); }
int superFontSmall(int height) { return fontOf(height, 96, 2); }

}  // namespace supervisor
