// The alert e-mails of a recorded punch row: one to each address of the worker's and of the
// activity's alert columns, through the mail relay; a delivery is written to the access log, a
// failure to the daily log.
#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "host/Program.h"
#include "platform/db/Database.h"
#include "platform/db/Sql.h"
#include "platform/mail/Mail.h"
#include "platform/sys/Settings.h"
#include "platform/sys/Text.h"
#include "platform/ui/Application.h"
#include "punch/Employee.h"
#include "punch/EmployeeInternal.h"
#include "punch/PunchJournal.h"

namespace {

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

// The database a tag without one tells of (a copy an older version left on the disk), set on the GUI
// thread and read on the relay's.
std::mutex& followedMutex() {
  static std::mutex m;
  return m;
}
std::string& followedDatabase() {
  static std::string name;
  return name;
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
  const th::SystemTime deliveredAt = th::clock().now();
  const std::string action = tag.substr(lineFeed + 1);
  long long seconds = 0;
  try {
    seconds = std::max<long long>(0, (th::clock().monotonicMs() - std::stoll(head.substr(0, at))) / 1000);
  } catch (const std::exception&) {
  }
  // The host holds the row until the database takes it; the punch screen only hands it over.
  std::string kept;
  try {
    std::string database;
    {
      std::lock_guard<std::mutex> g(followedMutex());
      database = at == std::string::npos ? followedDatabase() : head.substr(at + 1);
    }
    TTHMain::HoldAccessRow(database, deliveredAt, "CLOCK", action, seconds);
  } catch (const std::exception& ex) {
    kept = ex.what();
  }
  th::app().post([action, seconds, kept] {
    if (!THMain) return;
    if (!kept.empty()) {
      // Not on the disk: tried from here once the database is named, or lost with the program.
      THMain->LogEventQuiet("[PUN] Alert Access Row Not Kept: " + kept);
      if (THMain->FClockState == "NORMAL") THMain->LogAccess("CLOCK", action, seconds);
      return;
    }
    THMain->WriteHeldAccessRows();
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
    std::lock_guard<std::mutex> g(followedMutex());
    const auto& args = host::commandLine();
    followedDatabase() = THMain ? THMain->FDatabaseName : args.size() > 2 ? th::text::upper(args[2]) : "";
  }
  th::mail::relay().setLogHook("alerts", alertDelivered);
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
