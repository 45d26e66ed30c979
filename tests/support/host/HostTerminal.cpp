#include "tests/support/host/HostTerminal.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <regex>
#include <thread>

#include "db/demo/DemoSite.h"
#include "host/LogFiles.h"
#include "host/Program.h"
#include "platform/db/Database.h"
#include "platform/db/Driver.h"
#include "platform/db/Embedded.h"
#include "platform/db/Query.h"
#include "platform/ui/Form.h"
#include "platform/ui/Timer.h"

namespace th::test {

const std::vector<FrontForm>& standInFrontForms() {
  // Function-local statics, so the slot pointers in the rows stay valid for the life of the
  // process.
  static th::Form* slots[9] = {};
  static const std::vector<FrontForm> rows = {
      {&slots[0], "Attendance", true, false},   {&slots[1], "SuperMenu", true, false},
      {&slots[2], "PathActivity", true, false}, {&slots[3], "EmpDetail", true, false},
      {&slots[4], "Map", true, false},          {&slots[5], "THMediaPlayer", false, false},
      {&slots[6], "Pack", true, true},          {&slots[7], "ScaleStatus", true, true},
      {&slots[8], "TOV", false, false}};
  return rows;
}

void standInFor(const std::string& name, th::Form* form) {
  for (const FrontForm& row : standInFrontForms())
    if (row.name == name) {
      // The row is registered with the program's front forms before its slot is filled.
      enterFrontForm(row);
      *row.slot = form;
    }
}

void dropStandIn(const std::string& name) {
  // Walks the registered front forms, so a name whose slot holds nothing is skipped.
  for (const FrontForm& row : frontForms())
    if (row.name == name && *row.slot) {
      th::Form* f = *row.slot;
      *row.slot = nullptr;
      delete f;
    }
}

namespace {
// One lock for the reports of every fixture; the notify hook pushes from reporting threads.
std::mutex g_reportsLock;

std::vector<std::string> readLines(const std::string& path) {
  std::vector<std::string> out;
  std::ifstream in(path);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

std::string valueText(const th::db::Value& v) {
  if (v.isNull()) return "";
  if (v.isInteger()) return std::to_string(v.integer());
  if (v.isFloat()) {
    char buf[64];
    // %.6g keeps six significant digits: 2.5 gives "2.5", and 1234567.0 gives "1.23457e+06".
    std::snprintf(buf, sizeof buf, "%.6g", v.real());
    return buf;
  }
  if (v.isText()) return v.text();
  if (v.isTime()) return th::formatTime("yyyy-mm-dd hh:nn:ss", v.time());
  // Anything left is a blob, whose bytes are returned unchanged.
  return std::string(v.blob().begin(), v.blob().end());
}

nlohmann::json databaseSettings(const std::string& folder) {
  return {{"databases", {{"DEMO", {{"driver", "sqlite"}, {"path", folder}}}}},
          {"credentials", nlohmann::json::array({{{"key", "*"}, {"user", "clock"}, {"password", "fixture-secret"}}})},
          {"alias", {{"connect", "DEMO"}, {"visible", "DEMO"}}}};
}
}  // namespace

HostTerminal::HostTerminal(HostOptions options) : Terminal(options.terminal), options_(std::move(options)) {
  dbFolder_ = root() + "/db";
  std::filesystem::create_directories(dbFolder_);
  if (options_.demo)
    demosite::createDemoDatabase(dbFolder_, clock().now());
  else
    th::db::createEmbeddedDatabase(dbFolder_);
  // Settings are merged only after the database files exist.
  mergeSettings(databaseSettings(dbFolder_));

  // Components are registered once per process, although each fixture installs its own hooks.
  static bool registered = false;
  if (!registered) {
    th::db::registerComponents();
    registered = true;
  }
  host::registerCrashReporting();
  th::CrashReporter& reporter = th::crashReporter();
  // inHook_ counts hooks in flight for the destructor. The Leave guard decrements it even if the
  // program's handler throws.
  reporter.setNotifyHook([this](th::CrashReport& r) {
    ++inHook_;
    struct Leave {
      std::atomic<int>& n;
      ~Leave() { --n; }
    } leave{inHook_};
    host::ExceptionNotifyHandler(r);
    r.send = false;  // tests never mail anybody
    std::lock_guard<std::mutex> g(g_reportsLock);
    reports_.push_back(r);
  });
  // A terminate request is recorded, so the test process goes on.
  reporter.setTerminateAction([this] { terminateRequested_ = true; });

  if (options_.createHost) createHost();
}

HostTerminal::~HostTerminal() {
  // The trace hook captures this, so it goes first. The destructor then waits up to 10 s for
  // reporting threads and up to 500 × 10 ms for hooks still inside, before the forms they may read
  // are deleted. Last, the program's own hooks are restored.
  th::db::setTraceHook(nullptr);
  // A warning's report may still be on its own thread, in the program's hook reading the host form
  // or about to call this fixture's actions: let it finish before the forms and the fixture go.
  th::waitForReportingThreads(10000);
  for (int i = 0; i < 500 && inHook_ > 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  th::crashReporter().flush(2000);
  destroyForms();
  th::crashReporter().setNotifyHook(host::ExceptionNotifyHandler);
  th::crashReporter().setTerminateAction(nullptr);
}

bool HostTerminal::waitForReports(size_t n) {
  // Polls in real time (sleep_for, not the virtual clock) for about 5 s, and returns false if
  // fewer than n reports have arrived.
  for (int i = 0; i < 500; ++i) {
    {
      std::lock_guard<std::mutex> g(g_reportsLock);
      if (reports_.size() >= n) return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

TTHMain& HostTerminal::createHost() {
  // Idempotent: an existing host form is returned as it is.
  if (THMain) return *THMain;
  std::vector<std::string> args{"/opt/tallyhorn/tallyworks"};
  args.insert(args.end(), options_.args.begin(), options_.args.end());
  host::setCommandLine(args);
  auto* h = new TTHMain(args);
  th::app().setMainForm(h);
  // What the start-up's connection stage does, so that queries run before (or without) the stages.
  h->ConfigureConnection();
  if (options_.standIns) {
    if (!Employee) forms_.push_back(Employee = host::makeStandInForm("Employee"));
    for (const FrontForm& row : standInFrontForms()) {
      if (frontForm(row.name)) continue;
      enterFrontForm(row);
      forms_.push_back(*row.slot = host::makeStandInForm(row.name));
    }
  }
  return *h;
}

TTHMain& HostTerminal::host() {
  if (!THMain) throw std::runtime_error("the fixture has no host form");
  return *THMain;
}

void HostTerminal::runOnToServerTime(const std::string& local) {
  LocalTime lt;
  if (!parseLocal(local, lt)) throw std::invalid_argument("not a local date and time: \"" + local + "\"");
  // Converts the gap to the server's clock into virtual time: with the server at 07:30:00 and
  // local "… 07:31:30", the clock advances 90000 ms.
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(fromLocal(lt) - host().serverNow()).count();
  if (ms < 0) throw std::invalid_argument("the server's clock is past " + local + " already");
  clock().advance(ms);
}

void HostTerminal::adopt(th::Form* form) { forms_.push_back(form); }

void HostTerminal::destroyForms() {
  // A form that freed itself (closed with CloseAction::Free) is no longer among the loop's forms.
  auto alive = [](th::Form* f) {
    const auto& all = th::app().forms();
    // THMain is excluded here because it is disconnected and deleted last, below.
    return f && f != THMain && std::find(all.begin(), all.end(), f) != all.end();
  };
  // Reverse order deletes later forms, which may refer to earlier ones, first.
  for (auto it = forms_.rbegin(); it != forms_.rend(); ++it)
    if (alive(*it)) delete *it;
  forms_.clear();
  std::vector<th::Form**> globals = {&Employee};
  for (const FrontForm& f : frontForms()) globals.push_back(f.slot);
  for (th::Form** g : globals) {
    if (alive(*g)) delete *g;  // made by the program itself (the grading station, say)
    *g = nullptr;
  }
  // What the stand-ins' own slots still hold the fixture made and has deleted.
  for (const FrontForm& f : standInFrontForms()) *f.slot = nullptr;
  PunchScreen = PunchScreenLink{};
  if (THMain) {
    // Disconnected before the form is deleted.
    THMain->ClockDatabase.disconnect();
    delete THMain;
  }
  THMain = nullptr;
  th::app().setMainForm(nullptr);
}

void HostTerminal::sql(const std::string& statement) {
  // Each call opens its own connection timed by the virtual clock, independent of the program's
  // connection.
  auto c = th::db::openSqlite(dbFolder_, [this] { return clock().now(); });
  c->run(statement, {}, false);
}

std::vector<std::vector<std::string>> HostTerminal::rows(const std::string& select) {
  auto c = th::db::openSqlite(dbFolder_, [this] { return clock().now(); });
  th::db::ResultSet rs = c->run(select, {}, true);
  std::vector<std::vector<std::string>> out;
  for (const auto& r : rs.rows) {
    std::vector<std::string> line;
    for (const auto& v : r) line.push_back(valueText(v));
    out.push_back(line);
  }
  return out;
}

std::string HostTerminal::value(const std::string& select) {
  auto r = rows(select);
  // Empty when there is no row or no column; a NULL gives "" as well.
  return r.empty() || r[0].empty() ? "" : r[0][0];
}

std::vector<std::string> HostTerminal::dailyLog() const {
  // The clock number comes from the host form, else the first argument, else an empty string. The
  // const_cast is needed only because clock() is non-const.
  std::string clock = THMain ? THMain->FClockNumber : (options_.args.empty() ? "" : options_.args[0]);
  return readLines(host::dailyLogPath(clock, const_cast<HostTerminal*>(this)->clock().now()));
}

std::vector<std::string> HostTerminal::mainLog() const {
  std::string clock = THMain ? THMain->FClockNumber : (options_.args.empty() ? "" : options_.args[0]);
  return readLines(host::mainLogPath(clock, const_cast<HostTerminal*>(this)->clock().now()));
}

bool HostTerminal::logHas(const std::string& fragment) const { return logCount(fragment) > 0; }

int HostTerminal::logCount(const std::string& fragment) const {
  int n = 0;
  for (const auto& l : dailyLog())
    if (l.find(fragment) != std::string::npos) ++n;
  return n;
}

std::vector<std::string> HostTerminal::logSaidAfter(const std::string& fragment) const {
  // A line is its numbers, its time stamp and its text.
  static const std::regex line(R"(^\[[^\]]*\]\s+\S+\s*(.*)$)");
  std::vector<std::string> after;
  bool seen = false;
  for (const auto& l : dailyLog()) {
    std::smatch m;
    // Only lines after the first one containing fragment are collected, so that line itself is
    // left out, though later lines containing it are kept. Lines whose text after the stamp is
    // empty are skipped.
    if (seen && !(std::regex_match(l, m, line) && m[1].str().empty())) after.push_back(l);
    if (l.find(fragment) != std::string::npos) seen = true;
  }
  return after;
}

void HostTerminal::breakDatabase(int attempts) {
  broken_ = true;
  breakAttempts_ = attempts;
  failedConnects_ = 0;
  // The settings point at a folder that does not exist. The disconnect makes the next query
  // reconnect through them.
  mergeSettings(databaseSettings(root() + "/database-is-down"));
  if (THMain) THMain->ClockDatabase.disconnect();
  // Each connection attempt announces itself to the trace before it reads the settings it will use;
  // the attempt after the last failing one finds the database back.
  th::db::setTraceHook([this](const std::string& event) {
    if (!broken_ || event.rfind("connect", 0) != 0) return;
    ++failedConnects_;
    // With attempts 3, the count reaches 3 at the third connect event, and the repair comes before
    // that attempt reads its settings. With attempts 0, the database stays broken until
    // repairDatabase().
    if (breakAttempts_ > 0 && failedConnects_ >= breakAttempts_) repairDatabase();
  });
}

void HostTerminal::repairDatabase() {
  // The trace hook stays installed, but once broken_ is false it ignores every event.
  broken_ = false;
  mergeSettings(databaseSettings(dbFolder_));
}

struct WhenLogged::Parts {
  th::Form form{"WhenLogged", nlohmann::json::object()};
  th::Timer timer{"WhenLoggedTimer", &form};
};

WhenLogged::WhenLogged(const HostTerminal& t, std::string fragment, std::function<void()> act)
    : parts_(std::make_unique<Parts>()) {
  th::Timer& timer = parts_->timer;
  timer.setInterval(100);
  // Checks the daily log every 100 ms, then disables itself and runs act once. Lines logged before
  // construction count too, so a fragment that is already there fires at the first tick. t is
  // captured by reference and must outlive this object.
  timer.onTimer = [&t, &timer, fragment = std::move(fragment), act = std::move(act)] {
    if (!t.logHas(fragment)) return;
    timer.setEnabled(false);
    act();
  };
  timer.setEnabled(true);
}

WhenLogged::~WhenLogged() = default;

}  // namespace th::test
