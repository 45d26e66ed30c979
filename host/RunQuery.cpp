// Every lookup, check-in row and access-log row goes through RunQuery: it keeps the terminal alive
// while the database is away, with a countdown on the screen, and ends it after ten failures.
#include <algorithm>
#include <memory>
#include <mutex>
#include <typeinfo>

#include <nlohmann/json.hpp>

#include "host/Host.h"
#include "platform/db/Sql.h"
#include "platform/db/Types.h"
#include "platform/sys/DurableFile.h"
#include "platform/sys/Journal.h"
#include "platform/sys/Text.h"
#include "platform/ui/Timer.h"

namespace {
std::string className(const std::exception& e) {
  std::string n = typeid(e).name();
  // The mangled name is enough to tell failures apart; a readable one is nicer in the log.
  if (dynamic_cast<const th::db::DbError*>(&e)) return "EDatabaseError";
  if (dynamic_cast<const th::sql::BadLiteral*>(&e)) return "EBadLiteral";
  return n;
}
}  // namespace

std::function<void(int left)> FrontRetryNotice;
std::function<bool(int depth)> FrontLoadLeft;

namespace {
// A failure of the statement itself (a value of the wrong type, a constraint, a construct the
// database rejects): trying again meets the same refusal, so it is no outage to wait out.
bool refusedForItself(const std::exception& e) {
  if (const auto* db = dynamic_cast<const th::db::DbError*>(&e)) return db->kind() == th::db::DbError::Kind::Refused;
  return dynamic_cast<const th::sql::BadLiteral*>(&e) != nullptr;
}

// The inactivity timer is held for the whole call: a key typed meanwhile restarts it, yet the reset
// it leads to can only come once the call is over, never inside a wait that goes on using the screen.
struct HeldTimer {
  th::Timer* t;
  explicit HeldTimer(th::Timer* timer) : t(timer) {
    if (t) t->hold();
  }
  ~HeldTimer() {
    if (t && PunchScreen.inactivityTimer == t) t->unhold();
  }
};

// The runner's notices (the failure, the countdown, "Connection Re-established") go to the punch
// screen's status line; once the call is over the line shows again what they covered, also what a
// handler running inside the wait wrote there meanwhile (a worker's name line, identified while a
// check-in waited).
class StatusUnderNotices {
 public:
  explicit StatusUnderNotices(TTHMain& host) : h(host) {}
  void notice(const std::string& text) {
    if (linked() && (!covered || PunchScreen.statusChanges() != afterNotice)) covered = PunchScreen.keepStatus();
    h.LogEvent(text);
    if (linked()) afterNotice = PunchScreen.statusChanges();
  }
  void putBack() {
    if (!linked() || !covered || PunchScreen.statusChanges() != afterNotice) return;
    covered();
    covered = nullptr;
  }

 private:
  static bool linked() { return PunchScreen.keepStatus && PunchScreen.statusChanges; }
  TTHMain& h;
  std::function<void()> covered;  // shows the line again as the first notice found it
  unsigned afterNotice = 0;       // the line's count of changes after the last notice
};
}  // namespace

namespace {
// One call of the runner: the statements are one (run as runType says) or several executed together
// in one transaction.
void runStatements(TTHMain& h, const std::vector<TTHMain::Statement>& statements, RunType runType) {
  // After the end is asked for no statement runs: nothing is written after "Tallyhorn Stopped".
  th::app().giveUpIfEnding();
  const int depth = th::app().loopDepth();
  // Between the tries: the end gives the call up, and so does the view that made it once it is left.
  const auto waitASecond = [depth] {
    th::app().waitOrGiveUp(1000);
    if (FrontLoadLeft && FrontLoadLeft(depth)) throw th::WaitGivenUp{"the view was left"};
  };
  th::Timer* inactivity = PunchScreen.inactivityTimer;
  const HeldTimer held(inactivity);
  const bool timerWasOn = inactivity && inactivity->enabled();
  if (inactivity) inactivity->setEnabled(false);

  for (const TTHMain::Statement& s : statements) {
    th::db::Query& query = s.query;
    if (query.databaseName() != h.FDatabaseName) {
      query.close();
      h.LogEventQuiet("RunQuery() DatabaseName not set properly....");
      h.LogEventQuiet("...Currently Set To: " + query.databaseName());
      h.LogEventQuiet("...Changing To:" + h.FDatabaseName);
      query.setDatabaseName(h.FDatabaseName);
    }
    if (h.FDebugMode) {
      h.LogEventDebug(std::string(40, '>'));
      h.LogEventDebug("RunQuery() Started...");
      h.LogEventDebug("QueryName: " + query.name());
      h.LogEventDebug("ErrorTxt: " + s.errorTxt);
      h.LogEventDebug("RunType: " + std::to_string(static_cast<int>(runType)));
      h.LogEventDebug("Query:");
      h.LogEventDebug(query.sql());
      h.LogEventDebug(std::string(40, '>'));
    }
  }

  // Messages run between the tries, and what they start may use these very templates: every try
  // runs the statements the caller wrote.
  const TTHMain::Statement* current = &statements.front();
  const auto run = [&current](const TTHMain::Statement& s, RunType type) {
    current = &s;
    if (s.query.lines() != s.lines) s.query.setLines(s.lines);
    th::db::runQuery(s.query, type);
  };
  StatusUnderNotices status(h);
  int failures = 0;
  bool done = false;
  while (!done) {
    try {
      current = &statements.front();
      if (!h.ClockDatabase.connected()) {
        h.LogEventDebug("Establishing DB Connection");
        h.ClockDatabase.connect();
        h.LogEventDebug(h.ClockDatabase.connected() ? "DB Connection Established" : "DB Connection Failed");
      }
      if (statements.size() == 1) {
        run(statements.front(), runType);
      } else {
        statements.front().query.database().transaction([&] {
          for (const TTHMain::Statement& s : statements) run(s, RunType::Execute);
        });
      }
      done = true;
    } catch (const std::exception& e) {
      th::app().giveUpIfEnding();
      const std::string& errorTxt = current->errorTxt;
      th::db::Query& query = current->query;
      const std::string cls = className(e);
      status.notice(errorTxt + ": " + h.txt(Txt::ConnectionUnsuccessful) + ": " + cls);
      h.LogEventQuiet(cls);
      h.LogEventQuiet(e.what());
      h.LogEventQuiet("");
      h.LogEventQuiet("FAILED QUERY:\n\n" + th::text::trim(query.sql()) + "\n");
      h.LogEventQuiet(query.sql());
      h.LogEventQuiet("");
      if (refusedForItself(e)) {
        status.notice(errorTxt + ": Statement Refused: " + e.what());
        status.putBack();
        if (failures > 0 && FrontRetryNotice) FrontRetryNotice(0);
        if (inactivity && timerWasOn) inactivity->setEnabled(true);
        throw th::db::DbError(errorTxt + ": " + e.what(), th::db::DbError::Kind::Refused);
      }
      for (int left = 5; left >= 1; --left) {
        status.notice(errorTxt + ": " + h.txt(Txt::RetryingConnectionIn5 + (5 - left)));
        if (FrontRetryNotice) FrontRetryNotice(left);
        for (int i = 0; i < 4; ++i) waitASecond();
      }
      ++failures;
      status.notice(errorTxt + ": " + h.txt(Txt::RetryingConnectionAttempt) + " " + std::to_string(failures) + "/10.");
      for (int i = 0; i < 2; ++i) waitASecond();
      if (failures == 2) {
        h.LogEvent("");
        h.LogEvent(">>>");
        h.LogEvent(">>> Resetting Database Connection");
        h.LogEvent(">>>");
        h.LogEvent("");
        h.ClockDatabase.disconnect();
      }
      if (failures >= 10) {
        h.LogEvent("");
        h.LogEvent("Connection Unavailable");
        h.LogEvent("Restarting Tallyhorn");
        throw std::runtime_error("Excessive Failures: " + errorTxt);
      }
    }
  }
  if (failures > 0) {
    h.LogEventQuiet("");
    status.notice(h.txt(Txt::ConnectionReEstablished));
    h.LogEventQuiet("");
    // The countdown a view showed gives way to what it showed before.
    if (FrontRetryNotice) FrontRetryNotice(0);
    th::app().sleep(3000);
    status.putBack();
  }
  if (inactivity && timerWasOn) inactivity->setEnabled(true);
  h.LogEventDebug("RunQuery() Finished");
}
}  // namespace

TTHMain::Statement TTHMain::statement(const std::string& errorTxt, th::db::Query& query) {
  return Statement{errorTxt, query, query.lines()};
}

void TTHMain::RunQuery(const std::string& errorTxt, th::db::Query& query, RunType runType) {
  runStatements(*this, {statement(errorTxt, query)}, runType);
}

void TTHMain::RunTogether(const std::vector<Statement>& statements) {
  if (!statements.empty()) runStatements(*this, statements, RunType::Execute);
}

bool TTHMain::TryQuery(const std::string& errorTxt, th::db::Query& query, RunType runType) {
  th::app().giveUpIfEnding();
  if (query.databaseName() != FDatabaseName) {
    query.close();
    query.setDatabaseName(FDatabaseName);
  }
  try {
    if (!ClockDatabase.connected()) ClockDatabase.connect();
    th::db::runQuery(query, runType);
    return true;
  } catch (const std::exception& e) {
    th::app().giveUpIfEnding();
    LogEventQuiet(errorTxt + ": Not Waited For: " + className(e) + ": " + e.what());
    LogEventQuiet("FAILED QUERY:\n\n" + th::text::trim(query.sql()) + "\n");
    query.close();
    return false;
  }
}

void TTHMain::ConfigureConnection() {
  ClockDatabase.disconnect();
  ClockDatabase.setLoginPrompt(false);
  ClockDatabase.setDatabaseName(FDatabaseName);
  const th::db::Credentials c = th::db::siteCredentials(FDatabaseName);
  ClockDatabase.setCredentials(c.user, c.password);
}

namespace {
// The access-log row's lines, its moment written as `stamp`.
th::db::Query& accessRow(TTHMain& h, const std::string& user, const std::string& action, long long number,
                         const std::string& stamp) {
  th::db::Query& q = h.AccessLog;
  q.setLine(TTHMain::AccessLog_User, th::sql::text(user));
  q.setLine(TTHMain::AccessLog_Stamp, stamp);
  q.setLine(TTHMain::AccessLog_Module, "(SELECT MODULE from VANTRELL.MODULE where DELPHIMODULE=1000)");
  q.setLine(TTHMain::AccessLog_Action, th::sql::text(action));
  q.setLine(TTHMain::AccessLog_Version, th::sql::text("QZ/" + h.FVersion + " TH/" + h.FClockNumber));
  q.setLine(TTHMain::AccessLog_Number, th::sql::integer(number));
  return q;
}

// How long an access row waits for another program's write lock before it is held, and how often
// the held rows are tried again.
constexpr int kAccessBusyWaitMs = 200;
constexpr int kAccessRetryMs = 10000;
const char* const kAccessJournal = "Access";

// Every access row the database did not take at once waits in one journal of the host
// ("Access-<database>.jsonl", one per terminal of the root), oldest first, until it is written: the
// relay's thread appends an alert's, the GUI thread a view's and writes and takes them out.
std::mutex& accessJournalMutex() {
  static std::mutex m;
  return m;
}

struct HeldRow {
  th::SystemTime at{};         // the second it was made in
  bool onServerClock = false;  // `at` is the server's moment, else the terminal clock's
  std::string user, action;
  long long number = 0;
};

std::string lineOf(const HeldRow& r) {
  return nlohmann::json{{"at", th::startingText(r.at)},
                        {"clock", r.onServerClock ? "server" : "terminal"},
                        {"user", r.user},
                        {"action", r.action},
                        {"number", r.number}}
      .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

bool rowOf(const std::string& line, HeldRow& r, std::string* why) {
  const auto j = nlohmann::json::parse(line, nullptr, false);
  const auto text = [&](const char* k) { return j.contains(k) && j[k].is_string(); };
  const bool shaped = j.is_object() && j.size() == 5 && text("at") && text("clock") && text("user") &&
                      text("action") && j.contains("number") && j["number"].is_number_integer();
  const std::string clock = shaped ? j["clock"].get<std::string>() : "";
  if (!shaped || (clock != "server" && clock != "terminal") || !th::parseStarting(j["at"].get<std::string>(), r.at) ||
      j["number"].get<long long>() < 0) {
    if (why) *why = "not an access row: " + line;
    return false;
  }
  r.onServerClock = clock == "server";
  r.user = j["user"].get<std::string>();
  r.action = j["action"].get<std::string>();
  r.number = j["number"].get<long long>();
  return true;
}

void hold(const std::string& databaseName, const HeldRow& r) {
  std::lock_guard<std::mutex> g(accessJournalMutex());
  th::appendDurably(th::journalOfThisTerminal(kAccessJournal, databaseName), lineOf(r));
}

void takeOut(const std::string& journal, const std::string& line) {
  std::lock_guard<std::mutex> g(accessJournalMutex());
  std::vector<std::string> lines = th::readJournal(journal);
  if (auto it = std::find(lines.begin(), lines.end(), line); it != lines.end()) lines.erase(it);
  th::rewriteDurably(journal, lines);
}

enum class AccessOutcome { In, Later, Refused };

// One try of a row: a row tried for the first time (`held` null) is stamped by the server; a held
// one keeps the second it was made in, and whether an earlier try of it went in after all (a try
// cut short, a run that ended before taking it out) is asked inside its insert's transaction.
AccessOutcome writeAccessRow(TTHMain& h, const HeldRow& r, bool held, std::string* why) try {
  const std::string user = th::sql::text(r.user), action = th::sql::text(r.action);
  const std::string version = th::sql::text("QZ/" + h.FVersion + " TH/" + h.FClockNumber);
  // The terminal's moment as the server's clock tells it: moved by the offset measured now.
  const th::SystemTime serverAt = r.onServerClock ? r.at : r.at + (h.serverNow() - th::clock().now());
  const std::string made = "TIMESTAMP(" + th::sql::timestamp(serverAt) + ")";
  th::db::Query& q = accessRow(h, r.user, r.action, r.number, held ? made : "CURRENT TIMESTAMP");
  if (q.databaseName() != h.FDatabaseName) {
    q.close();
    q.setDatabaseName(h.FDatabaseName);
  }
  const th::db::BusyWaitLimit briefly(kAccessBusyWaitMs);
  if (!h.ClockDatabase.connected()) h.ClockDatabase.connect();
  if (!held) {
    q.execute();
    return AccessOutcome::In;
  }
  // This terminal writes its rows in order, so its own row made since that moment is this one.
  th::db::Query probe("AccessRowProbe");
  probe.setDatabaseName(h.FDatabaseName);
  probe.setLines({"SELECT COUNT(*) FROM VANTRELL.MODLOG WHERE USERNAME=" + user + " AND ACTION=" + action +
                  " AND ELAPSED=" + th::sql::integer(r.number) + " AND VERSION=" + version + " AND LOGSTAMP>=" + made});
  q.database().transaction([&] {
    probe.open();
    const bool in = probe.field(0).asInteger() > 0;
    probe.close();
    if (!in) q.execute();
  });
  return AccessOutcome::In;
} catch (const th::sql::BadLiteral& e) {
  *why = e.what();
  return AccessOutcome::Refused;
} catch (const th::db::DbError& e) {
  *why = e.what();
  return e.kind() == th::db::DbError::Kind::Refused ? AccessOutcome::Refused : AccessOutcome::Later;
} catch (const std::exception& e) {
  *why = e.what();
  return AccessOutcome::Later;
}

// The timer that tries the held rows again: a component of the host, so it goes with it.
th::Timer& heldRowsTimer(TTHMain& h) {
  if (auto* t = dynamic_cast<th::Timer*>(h.findComponent("TimerHeldAccessRows"))) return *t;
  auto made = std::make_unique<th::Timer>("TimerHeldAccessRows", &h);
  made->setEnabled(false);
  made->setInterval(kAccessRetryMs);
  made->onTimer = [&h] { h.WriteHeldAccessRows(); };
  return static_cast<th::Timer&>(h.addComponent(std::move(made)));
}

bool g_writingHeldRows = false;

}  // namespace

// Held as a punch is, rather than waited for: another program's write lock never stands between a
// supervisor and the view the row speaks of, and the row follows, once, when the database takes it.
void TTHMain::LogAccess(const std::string& userName, const std::string& action, long long number) {
  const std::string user = th::text::trim(userName).empty() ? "CLOCK" : userName;
  LogEventQuiet("[LOG] " + user + "/" + action + "/" + std::to_string(number));
  const HeldRow row{th::wholeSecond(serverNow()), true, user, action, number};
  th::Timer& timer = heldRowsTimer(*this);
  bool behind = timer.enabled();
  if (!behind) {
    std::lock_guard<std::mutex> g(accessJournalMutex());
    behind = !th::journalLines(th::journalOfThisTerminal(kAccessJournal, FDatabaseName)).empty();
  }
  if (!behind) {
    std::string why;
    const AccessOutcome outcome = writeAccessRow(*this, row, false, &why);
    if (outcome == AccessOutcome::In) return;
    if (outcome == AccessOutcome::Refused) {
      LogEventQuiet("[LOG] Access Row Refused: " + user + "/" + action + ": " + why);
      return;
    }
    LogEventQuiet("[LOG] Access Row Held: " + user + "/" + action + ": " + why);
  }
  try {
    hold(FDatabaseName, row);
  } catch (const std::exception& e) {
    LogEventQuiet("[LOG] Access Row Not Kept: " + user + "/" + action + ": " + e.what());
    return;
  }
  if (behind)
    WriteHeldAccessRows();
  else
    timer.setEnabled(true);
}

void TTHMain::HoldAccessRow(const std::string& databaseName, th::SystemTime at, const std::string& userName,
                            const std::string& action, long long number) {
  const std::string user = th::text::trim(userName).empty() ? "CLOCK" : userName;
  hold(databaseName, HeldRow{th::wholeSecond(at), false, user, action, number});
}

void TTHMain::WriteHeldAccessRows() {
  // Once the punch screen has taken over the database is named and connected; never from inside
  // the start-up, nor from inside itself.
  if (FClockState != "NORMAL" || g_writingHeldRows) return;
  g_writingHeldRows = true;
  struct Done {
    ~Done() { g_writingHeldRows = false; }
  } done;
  th::Timer& timer = heldRowsTimer(*this);
  bool waits = false;
  for (const std::string& journal : th::journalsOfThisTerminal(kAccessJournal, FDatabaseName)) {
    std::vector<std::string> lines, setAside;
    try {
      std::lock_guard<std::mutex> g(accessJournalMutex());
      lines = th::strictJournalLines(journal, [](const std::string& l, std::string* why) {
        HeldRow r;
        return rowOf(l, r, why);
      }, &setAside);
    } catch (const std::exception& e) {
      LogEventQuiet(std::string("[LOG] Held Access Rows: ") + e.what());
      waits = true;
      continue;
    }
    for (const std::string& why : setAside)
      LogEventQuiet("[LOG] Held Access Rows: A Line Moved to " + journal + ".bad: " + why);
    for (const std::string& line : lines) {
      HeldRow r;
      rowOf(line, r, nullptr);
      std::string why;
      const AccessOutcome outcome = writeAccessRow(*this, r, true, &why);
      if (outcome == AccessOutcome::Later) {
        // Named once as it begins to wait, not at every try.
        if (!timer.enabled()) LogEventQuiet("[LOG] Access Row Held: " + r.user + "/" + r.action + ": " + why);
        waits = true;
        break;
      }
      if (outcome == AccessOutcome::Refused)
        LogEventQuiet("[LOG] Access Row Refused: " + r.user + "/" + r.action + ": " + why);
      else
        LogEventQuiet("[LOG] Held Access Row Recorded: " + r.user + "/" + r.action);
      try {
        takeOut(journal, line);
      } catch (const std::exception& e) {
        LogEventQuiet(std::string("[LOG] Held Access Rows: ") + e.what());
        waits = true;
        break;
      }
    }
    if (waits) break;
  }
  timer.setEnabled(waits);
}
