// The alert e-mails of a recorded punch row: one to each address of the worker's and of the
// activity's alert columns, through the mail relay; a delivery is written to the access log, a
// failure to the daily log.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/db/Sql.h"
#include "platform/mail/Mail.h"
#include "platform/sys/Settings.h"
#include "platform/sys/Text.h"
#include "platform/ui/Application.h"
#include "punch/Employee.h"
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

// An alert's tag: this mark, the moment (monotonic ms) it went to the mailer, a line feed, and the
// access-log text.
const char* kAlertMark = "Alert@";

std::string alertTag(const std::string& action) {
  return kAlertMark + std::to_string(th::clock().monotonicMs()) + "\n" + action;
}

// Delivery outcomes arrive on the relay's thread; the access log and the daily log are written on
// the GUI thread. A delivery may end while the next worker is being served, so its row counts from
// its own start and leaves that worker's TransactionStart alone.
void alertDelivered(const th::mail::Report& r) {
  const std::string& tag = r.message.tag;
  const std::size_t lineFeed = tag.find('\n');
  if (tag.rfind(kAlertMark, 0) != 0 || lineFeed == std::string::npos) return;
  const bool delivered = r.delivered;
  const std::string action = tag.substr(lineFeed + 1), outcome = r.text();
  const std::int64_t startMs = std::stoll(tag.substr(std::string(kAlertMark).size(), lineFeed));
  th::app().post([delivered, action, outcome, startMs] {
    if (!THMain) return;
    if (!delivered) {
      THMain->LogEventQuiet("[PUN] " + outcome);
      return;
    }
    THMain->LogAccess("CLOCK", action, (th::clock().monotonicMs() - startMs) / 1000);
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
  m.tag = alertTag("Alert: " + kind + p.workerName + " (#" + p.employee + "): Activity: #" + p.activity + " / " +
                   p.name + ". Alert has been sent to " + address);
  return m;
}

}  // namespace

void TEmployee::FollowAlertMails() { th::mail::relay().setLogHook("alerts", alertDelivered); }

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
