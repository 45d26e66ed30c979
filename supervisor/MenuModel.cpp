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

Command routeOf(const std::string& code, const Lookups& found) {
  const size_t n = code.size();
  if (n == 0) return Command::None;
  const char first = code[0];
  if (n == 2 && first == '1' && code[1] >= '1' && code[1] <= '6') return Command::Attendance;
  if (first == '2' && n == 3) return Command::SplitSummary;
  if (first == '3' && n == 5) return Command::PathHistory;
  if (code == "41") return Command::OwnHistory;
  if (first == '4' && n == 6 && !found.workerFound) return Command::RefuseWorker;
  if (first == '4' && found.workerDetail && n >= 6) {
    if (n < 9) return Command::RepaintOnly;
    if (n == 9) return found.activityFound ? Command::WorkerDetail : Command::RefuseActivity;
    return Command::None;
  }
  if (beginsWith(code, "42") && n == 6) return Command::WorkerHistory;
  if (first == '4' && n == 6) return Command::DivisionHistory;
  if (first == '5' && n == 3) return Command::DailySummary;
  if (first == '6' && n == 6 && !found.activityFound && !endsWith(code, "000")) return Command::RefuseActivity;
  if (first == '6' && n == 10 && !found.workerFound && !endsWith(code, "0000")) return Command::RefuseWorker;
  if (first == '6' && n >= 3 && n <= 10) return Command::RepaintOnly;
  if (first == '6' && n >= 11) return Command::ActivityMap;
  if (first == '7' && n == 3) return Command::TrainingMedia;
  if (first == '8' && n == 3) return Command::TeamPunch;
  if (beginsWith(code, "91") && n == 5 && code[4] >= '1' && code[4] <= '9') return Command::SwitchStatusView;
  if (beginsWith(code, "91") && n == 3) return Command::StatusScreen;
  if (code == "921") return Command::QuickRestart;
  if (code == "922") return Command::SystemRestart;
  if (code == "923") return Command::Shutdown;
  if (code == "961") return Command::DebugPanel;
  return Command::None;
}

int64_t commandItem(Command c, const std::string& code) {
  switch (c) {
    case Command::Attendance: return std::stoll(code + "0");
    case Command::PathHistory:
    case Command::OwnHistory:
    case Command::WorkerHistory:
    case Command::DivisionHistory:
    case Command::WorkerDetail: return std::stoll(code.substr(0, 2) + "0");
    case Command::SwitchStatusView: return std::stoll("91" + code.substr(4, 1));
    case Command::SplitSummary:
    case Command::DailySummary:
    case Command::ActivityMap:
    case Command::TrainingMedia:
    case Command::TeamPunch:
    case Command::StatusScreen:
    case Command::QuickRestart:
    case Command::SystemRestart:
    case Command::Shutdown:
    case Command::DebugPanel: return std::stoll(code.substr(0, 3));
    default: return -1;
  }
}

CodeArguments codeArguments(Command c, const std::string& code) {
  CodeArguments a;
  switch (c) {
    case Command::Attendance: a.board = code.at(1) - '0'; break;
    case Command::PathHistory: a.path = std::stoi(code.substr(2, 3)); break;
    case Command::WorkerDetail: a.activity = std::stoi(code.substr(6, 3)); [[fallthrough]];
    case Command::WorkerHistory:
    case Command::DivisionHistory: a.worker = std::stoi(code.substr(2, 4)); break;
    case Command::ActivityMap:
      a.activity = std::stoi(code.substr(3, 3));
      a.worker = std::stoi(code.substr(6, 4));
      a.metric = code.at(10) - '0';
      break;
    default: break;
  }
  return a;
}

bool needsParameter(Command c) {
  return c == Command::SplitSummary || c == Command::ActivityMap || c == Command::TeamPunch;
}

int commandBoxX(Command c) { return c == Command::Attendance ? 251 : 276; }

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
