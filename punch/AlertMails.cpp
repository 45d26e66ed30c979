// The alert e-mails of a recorded punch row: one to each address of the worker's and of the
// activity's alert columns, through the mail relay; a delivery is written to the access log, a
// failure to the daily log.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "host/Program.h"
#include "platform/db/Database.h"
#include "platform/db/Sql.h"
#include "platform/mail/Mail.h"
#include "platform/sys/DurableFile.h"
#include "platform/sys/Journal.h"
#include "platform/sys/Settings.h"
#include "platform/sys/Text.h"
#include "platform/ui/Application.h"
#include "platform/ui/Timer.h"
#include "punch/Employee.h"
#include "punch/EmployeeInternal.h"
#include "punch/PunchJournal.h"

namespace {

// How soon access rows the database could not take are tried again.
constexpr int kAlertRowsRetryMs = 60000;

std::string text(const th::db::Query& q, const std::string& name) {
  if (!q.active() || q.eof()) return "";
  auto f = q.findField(name);
  return f ? f->asString() : "";
}

std::string html(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  for (char c : s) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

// An alert's tag: this mark, the moment (monotonic ms) it went to the mailer, "@" and the database
// whose punch it tells of, a line feed, and the access-log text.
const char* kAlertMark = "Alert@";

std::string alertTag(const std::string& database, const std::string& action) {
  return kAlertMark + std::to_string(th::clock().monotonicMs()) + "@" + database + "\n" + action;
}

// The access-log rows of delivered alerts wait in a journal of their own ("Alerts-<database>.jsonl",
// one per terminal of the root, as the punches' do) until the database takes them: a delivery may
// come while the start-up has not yet named the database, while it is away, or just before the
// program ends. The relay's thread appends, the GUI thread writes and takes out.
std::mutex& alertRowsMutex() {
  static std::mutex m;
  return m;
}
// The database a tag without one tells of (a copy an older version left on the disk).
std::string& followedDatabase() {
  static std::string name;
  return name;
}
bool g_writingAlertRows = false;

struct AlertRow {
  th::SystemTime at{};  // when it was delivered, the terminal's clock, whole seconds
  std::string action;
  std::int64_t seconds = 0;
};

std::string rowLine(const AlertRow& r) {
  return nlohmann::json{{"at", th::startingText(r.at)}, {"action", r.action}, {"seconds", r.seconds}}.dump(
      -1, ' ', false, nlohmann::json::error_handler_t::replace);
}

bool rowOf(const std::string& line, AlertRow& r, std::string* why) {
  const auto j = nlohmann::json::parse(line, nullptr, false);
  const bool shaped = j.is_object() && j.size() == 3 && j.contains("at") && j["at"].is_string() &&
                      j.contains("action") && j["action"].is_string() && j.contains("seconds") &&
                      j["seconds"].is_number_integer();
  if (!shaped || !th::parseStarting(j["at"].get<std::string>(), r.at) || j["seconds"].get<std::int64_t>() < 0) {
    if (why) *why = "not an alert's access row: " + line;
    return false;
  }
  r.action = j["action"].get<std::string>();
  r.seconds = j["seconds"].get<std::int64_t>();
  return true;
}

// Takes one written row out of its journal.
void takeOut(const std::string& journal, const std::string& line) {
  std::lock_guard<std::mutex> g(alertRowsMutex());
  std::vector<std::string> lines = th::journalLines(journal);
  if (auto it = std::find(lines.begin(), lines.end(), line); it != lines.end()) lines.erase(it);
  th::rewriteDurably(journal, lines);
}

// Delivery outcomes arrive on the relay's thread. A delivery's access-log row is kept on the disk
// before the relay lets the copy go, then written on the GUI thread; it counts from the alert's own
// start and leaves the TransactionStart of the worker being served meanwhile alone.
void alertDelivered(const th::mail::Report& r) {
  const std::string& tag = r.message.tag;
  const std::size_t lineFeed = tag.find('\n');
  if (tag.rfind(kAlertMark, 0) != 0 || lineFeed == std::string::npos) return;
  const std::string head = tag.substr(std::string(kAlertMark).size(), lineFeed - std::string(kAlertMark).size());
  const std::string outcome = r.text();
  if (!r.delivered) {
    th::app().post([outcome] {
      if (THMain) THMain->LogEventQuiet("[PUN] " + outcome);
    });
    return;
  }
  const std::size_t at = head.find('@');
  AlertRow row;
  row.at = th::wholeSecond(th::clock().now());
  row.action = tag.substr(lineFeed + 1);
  try {
    row.seconds = std::max<std::int64_t>(0, (th::clock().monotonicMs() - std::stoll(head.substr(0, at))) / 1000);
  } catch (const std::exception&) {
  }
  std::string kept;
  {
    std::lock_guard<std::mutex> g(alertRowsMutex());
    const std::string database = at == std::string::npos ? followedDatabase() : head.substr(at + 1);
    try {
      th::appendDurably(th::journalOfThisTerminal("Alerts", database), rowLine(row));
    } catch (const std::exception& ex) {
      kept = ex.what();
    }
  }
  th::app().post([row, kept] {
    if (!THMain) return;
    if (!kept.empty()) {
      // Not on the disk: written from here, when the database can take it, or lost with the program.
      THMain->LogEventQuiet("[PUN] Alert Access Row Not Kept: " + kept);
      if (THMain->FClockState == "NORMAL") {
        try {
          THMain->LogAccessHeld(row.at, "CLOCK", row.action, row.seconds);
        } catch (const std::exception& ex) {
          THMain->LogEventQuiet(std::string("[PUN] Alert Access Row Not Written: ") + ex.what());
        }
      }
      return;
    }
    if (auto* e = dynamic_cast<TEmployee*>(Employee)) e->WriteAlertAccessRows();
  });
}

// The worker's and the activity's rows and the relay's DNS server, looked up for the punch just
// recorded; a failure is logged with the statements and the alerts go with what was found.
void openAlertLookUps(TEmployee& e, const punch::Punch& punch) {
  TTHMain& h = *THMain;
  th::db::Query& dns = e.AlertRelay;
  th::db::Query& workerRow = e.WorkerName;
  th::db::Query& activityRow = e.ActivityName;
  try {
    dns.close();
    dns.open();
    workerRow.setLine(TEmployee::WorkerName_Worker, "0" + th::sql::integer(punch.worker));
    workerRow.open();
    activityRow.setLine(TEmployee::ActivityName_Activity, "0" + th::sql::integer(punch.activity));
    activityRow.open();
  } catch (const std::exception& ex) {
    h.LogEventQuiet("");
    h.LogEventQuiet("PUNCH NOTIFICATIONS FAILED: " + std::string(ex.what()));
    for (th::db::Query* q : {&dns, &workerRow, &activityRow}) {
      h.LogEventQuiet(q->sql());
      h.LogEventQuiet("");
    }
  }
}

// Who the alerts come from: the site's word for its server ("KWX2", "KWX" or the site's own code)
// and the administrator's mailbox, from the "alerts" settings.
struct AlertSender {
  std::string word = "KWX2";
  std::string mailbox;
  std::string database;  // the punch's
};

AlertSender alertSender(const std::string& databaseName) {
  const auto siteSettings = th::SiteSettings::current();
  const nlohmann::json& settings = siteSettings->json();
  const nlohmann::json alerts = settings.contains("alerts") && settings["alerts"].is_object() ? settings["alerts"]
                                                                                            : nlohmann::json::object();
  const auto setting = [&](const char* key) {
    return alerts.contains(key) && alerts[key].is_string() ? th::text::trim(alerts[key].get<std::string>()) : "";
  };
  AlertSender sender;
  const std::string site = th::text::upper(databaseName);
  if (const std::string kwx = setting("kwxSiteCode"); !kwx.empty() && site == th::text::upper(kwx))
    sender.word = "KWX";
  else if (const std::string own = setting("namedSiteCode"); !own.empty() && site == th::text::upper(own))
    sender.word = own;
  sender.mailbox = setting("adminMailbox");
  sender.database = databaseName;
  return sender;
}

// What an alert tells of the punch: the worker, the activity, the path and the terminal.
struct AlertPunch {
  std::string employee, workerName, activity, name, path, clock, terminal;
};

th::mail::Message alertMail(const AlertSender& from, const AlertPunch& p, const std::string& address,
                            bool workerAlert) {
  const std::string& word = from.word;
  const std::string kind = workerAlert ? "Worker Alert for " : "Activity Alert for ";
  const std::string about = workerAlert ? p.workerName + " (#" + p.employee + ")" : p.name + " (A#" + p.activity + ")";
  th::mail::Message m;
  m.from = m.replyTo = from.mailbox;
  m.fromName = "The " + word + " Server";
  m.to = {address};
  m.subject = th::mail::singleLine(word + "/" + kind + about);
  const std::vector<std::string> body = {
      "<html>",
      "<head>",
      "</head>",
      "<body>",
      "This is an alert for " + html(about) + ":",
      "<br /><br />Tallyhorn: #" + html(p.clock) + " / " + html(p.terminal),
      workerAlert ? "<br />Activity: #" + html(p.activity) + " / " + html(p.name)
                  : "<br />Worker: #" + html(p.employee) + " / " + html(p.workerName),
      "<br />Location Code: #" + html(p.path),
      "<br /><br />If you do not wish to receive these alerts, please inform your " + html(word) +
          " administrator as soon as possible.",
      "<br /><br />Thank you",
      "<br />The " + html(word) + " Server",
      "</body>",
      "</html>"};
  for (const std::string& l : body) m.htmlBody += l + "\r\n";
  // The access-log text, carried to the delivery report.
  m.tag = alertTag(from.database, "Alert: " + kind + p.workerName + " (#" + p.employee + "): Activity: #" + p.activity + " / " +
                   p.name + ". Alert has been sent to " + address);
  return m;
}

}  // namespace

void TEmployee::FollowAlertMails() {
  {
    std::lock_guard<std::mutex> g(alertRowsMutex());
    const auto& args = host::commandLine();
    followedDatabase() = THMain ? THMain->FDatabaseName : args.size() > 2 ? th::text::upper(args[2]) : "";
  }
  th::mail::relay().setLogHook("alerts", alertDelivered);
}

void TEmployee::WriteAlertAccessRows() {
  // Once the punch screen has taken over the database is named and connected; never from inside
  // itself.
  if (!THMain || THMain->FClockState != "NORMAL" || g_writingAlertRows) return;
  TTHMain& host = *THMain;
  g_writingAlertRows = true;
  struct Done {
    ~Done() { g_writingAlertRows = false; }
  } done;
  const th::db::BusyWaitLimit briefly(kBriefBusyWaitMs);
  bool waits = false;
  for (const std::string& journal : th::journalsOfThisTerminal("Alerts", host.FDatabaseName)) {
    std::vector<std::string> lines, setAside;
    try {
      std::lock_guard<std::mutex> g(alertRowsMutex());
      lines = th::strictJournalLines(journal, [](const std::string& l, std::string* why) {
        AlertRow r;
        return rowOf(l, r, why);
      }, &setAside);
    } catch (const std::exception& ex) {
      host.LogEventQuiet(std::string("[PUN] Alert Access Rows: ") + ex.what());
      waits = true;
      continue;
    }
    for (const std::string& why : setAside)
      host.LogEventQuiet("[PUN] Alert Access Rows: A Line Moved to " + journal + ".bad: " + why);
    for (const std::string& line : lines) {
      AlertRow r;
      rowOf(line, r, nullptr);
      try {
        host.LogAccessHeld(r.at, "CLOCK", r.action, r.seconds);
      } catch (const th::db::DbError& ex) {
        if (ex.kind() != th::db::DbError::Kind::Refused) {
          host.LogEventQuiet(std::string("[PUN] Alert Access Row Waits: ") + ex.what());
          waits = true;
          break;
        }
        // Refused for itself: trying again meets the same refusal.
        host.LogEventQuiet(std::string("[PUN] Alert Access Row Refused: ") + ex.what());
      } catch (const std::exception& ex) {
        host.LogEventQuiet(std::string("[PUN] Alert Access Row Waits: ") + ex.what());
        waits = true;
        break;
      }
      try {
        takeOut(journal, line);
      } catch (const std::exception& ex) {
        host.LogEventQuiet(std::string("[PUN] Alert Access Rows: ") + ex.what());
        waits = true;
        break;
      }
    }
    if (waits) break;
  }
  // What waits is tried again a minute on, whatever the screen shows by then.
  auto* timer = dynamic_cast<th::Timer*>(findComponent("TimerAlertRows"));
  if (!timer && waits) {
    auto made = std::make_unique<th::Timer>("TimerAlertRows", this);
    made->setInterval(kAlertRowsRetryMs);
    made->onTimer = [this] { WriteAlertAccessRows(); };
    timer = static_cast<th::Timer*>(&addComponent(std::move(made)));
  }
  if (timer) timer->setEnabled(waits);
}

void TEmployee::SendPunchAlerts(const punch::Punch& punch) {
  TTHMain& h = *THMain;
  openAlertLookUps(*this, punch);
  const AlertSender sender = alertSender(h.FDatabaseName);
  const th::db::Query& workerRow = WorkerName;
  const th::db::Query& activityRow = ActivityName;
  AlertPunch p;
  p.employee = text(workerRow, "EMPLOYEE");
  p.workerName = text(workerRow, "FIRSTNAME") + " " + text(workerRow, "LASTNAME");
  p.activity = text(activityRow, "ACTIVITY");
  p.name = text(activityRow, "NAME");
  p.path = "0" + th::sql::integer(punch.path);
  p.clock = h.FClockNumber;
  p.terminal = h.FClockName;
  const std::string server = th::text::trim(text(AlertRelay, "RESPONSE"));

  FollowAlertMails();
  th::mail::Relay& relay = th::mail::relay();
  const auto send = [&](const std::string& address, bool workerAlert) {
    th::mail::Message m = alertMail(sender, p, address, workerAlert);
    m.dnsServer = server;
    relay.send(m);
  };
  for (const char* column : {"ALERT1", "ALERT2", "ALERT3"})
    if (const std::string a = th::text::trim(text(workerRow, column)); !a.empty()) send(a, true);
  for (const char* column : {"ALERT1", "ALERT2", "ALERT3"})
    if (const std::string a = th::text::trim(text(activityRow, column)); !a.empty()) send(a, false);
}
