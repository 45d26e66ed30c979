// Every lookup, check-in row and access-log row goes through RunQuery: it keeps the terminal alive
// while the database is away, with a countdown on the screen, and ends it after ten failures.
#include <typeinfo>

#include "host/Host.h"
#include "platform/db/Sql.h"
#include "platform/db/Types.h"
#include "platform/sys/Text.h"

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
}  // namespace

void TTHMain::RunQuery(const std::string& errorTxt, th::db::Query& query, RunType runType) {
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

  if (query.databaseName() != FDatabaseName) {
    query.close();
    LogEventQuiet("RunQuery() DatabaseName not set properly....");
    LogEventQuiet("...Currently Set To: " + query.databaseName());
    LogEventQuiet("...Changing To:" + FDatabaseName);
    query.setDatabaseName(FDatabaseName);
  }
  if (FDebugMode) {
    LogEventDebug(std::string(40, '>'));
    LogEventDebug("RunQuery() Started...");
    LogEventDebug("QueryName: " + query.name());
    LogEventDebug("ErrorTxt: " + errorTxt);
    LogEventDebug("RunType: " + std::to_string(static_cast<int>(runType)));
    LogEventDebug("Query:");
    LogEventDebug(query.sql());
    LogEventDebug(std::string(40, '>'));
  }

  // Messages run between the tries, and what they start may use this very template: every try
  // runs the statement the caller wrote.
  const std::vector<std::string> lines = query.lines();
  int failures = 0;
  bool done = false;
  while (!done) {
    try {
      if (query.lines() != lines) query.setLines(lines);
      if (!ClockDatabase.connected()) {
        LogEventDebug("Establishing DB Connection");
        ClockDatabase.connect();
        LogEventDebug(ClockDatabase.connected() ? "DB Connection Established" : "DB Connection Failed");
      }
      th::db::runQuery(query, runType);
      done = true;
    } catch (const std::exception& e) {
      th::app().giveUpIfEnding();
      const std::string cls = className(e);
      LogEvent(errorTxt + ": " + txt(Txt::ConnectionUnsuccessful) + ": " + cls);
      LogEventQuiet(cls);
      LogEventQuiet(e.what());
      LogEventQuiet("");
      LogEventQuiet("FAILED QUERY:\n\n" + th::text::trim(query.sql()) + "\n");
      LogEventQuiet(query.sql());
      LogEventQuiet("");
      if (refusedForItself(e)) {
        LogEvent(errorTxt + ": Statement Refused: " + e.what());
        if (failures > 0 && FrontRetryNotice) FrontRetryNotice(0);
        if (inactivity && timerWasOn) inactivity->setEnabled(true);
        throw th::db::DbError(errorTxt + ": " + e.what(), th::db::DbError::Kind::Refused);
      }
      for (int left = 5; left >= 1; --left) {
        LogEvent(errorTxt + ": " + txt(Txt::RetryingConnectionIn5 + (5 - left)));
        if (FrontRetryNotice) FrontRetryNotice(left);
        for (int i = 0; i < 4; ++i) waitASecond();
      }
      ++failures;
      LogEvent(errorTxt + ": " + txt(Txt::RetryingConnectionAttempt) + " " + std::to_string(failures) + "/10.");
      for (int i = 0; i < 2; ++i) waitASecond();
      if (failures == 2) {
        LogEvent("");
        LogEvent(">>>");
        LogEvent(">>> Resetting Database Connection");
        LogEvent(">>>");
        LogEvent("");
        ClockDatabase.disconnect();
      }
      if (failures >= 10) {
        LogEvent("");
        LogEvent("Connection Unavailable");
        LogEvent("Restarting Tallyhorn");
        throw std::runtime_error("Excessive Failures: " + errorTxt);
      }
    }
  }
  if (failures > 0) {
    LogEventQuiet("");
    LogEvent(txt(Txt::ConnectionReEstablished));
    LogEventQuiet("");
    // The countdown a view showed gives way to what it showed before.
    if (FrontRetryNotice) FrontRetryNotice(0);
    th::app().sleep(3000);
  }
  if (inactivity && timerWasOn) inactivity->setEnabled(true);
  LogEventDebug("RunQuery() Finished");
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

void TTHMain::LogAccess(const std::string& userName, const std::string& action, long long number) {
  std::string user = th::text::trim(userName).empty() ? "CLOCK" : userName;
  LogEventQuiet("[LOG] " + user + "/" + action + "/" + std::to_string(number));
  th::db::Query& q = AccessLog;
  q.setLine(AccessLog_User, th::sql::text(user));
  q.setLine(AccessLog_Stamp, "CURRENT TIMESTAMP");
  q.setLine(AccessLog_Module, "(SELECT MODULE from VANTRELL.MODULE where DELPHIMODULE=1000)");
  q.setLine(AccessLog_Action, th::sql::text(action));
  q.setLine(AccessLog_Version, th::sql::text("QZ/" + FVersion + " TH/" + FClockNumber));
  q.setLine(AccessLog_Number, th::sql::integer(number));
  RunQuery("ERR-S06", q, RunType::Execute);
}
