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

std::string line(const th::db::Query& q, std::size_t index) {
  return index < q.lines().size() ? q.lines()[index] : "";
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

}  // namespace

void TEmployee::SendPunchAlerts() {
  TTHMain& h = *THMain;
  th::db::Query& dns = AlertRelay;
  th::db::Query& workerRow = WorkerName;
  th::db::Query& activityRow = ActivityName;
  try {
    dns.close();
    dns.open();
    workerRow.setLine(WorkerName_Worker, th::sql::digits(line(PunchRow, PunchRow_Employee)));
    workerRow.open();
    activityRow.setLine(ActivityName_Activity, th::sql::digits(line(PunchRow, PunchRow_Activity)));
    activityRow.open();
  } catch (const std::exception& ex) {
    h.LogEventQuiet("");
    h.LogEventQuiet("PUNCH NOTIFICATIONS FAILED: " + std::string(ex.what()));
    for (th::db::Query* q : {&dns, &workerRow, &activityRow}) {
      h.LogEventQuiet(q->sql());
      h.LogEventQuiet("");
    }
  }

  const auto siteSettings = th::SiteSettings::current();
  const nlohmann::json& settings = siteSettings->json();
  const nlohmann::json alerts = settings.contains("alerts") && settings["alerts"].is_object() ? settings["alerts"]
                                                                                            : nlohmann::json::object();
  const auto setting = [&](const char* key) {
    return alerts.contains(key) && alerts[key].is_string() ? th::text::trim(alerts[key].get<std::string>()) : "";
  };
  std::string word = "KWX2";
  const std::string site = th::text::upper(h.FDatabaseName);
  if (const std::string kwx = setting("kwxSiteCode"); !kwx.empty() && site == th::text::upper(kwx))
    word = "KWX";
  else if (const std::string own = setting("namedSiteCode"); !own.empty() && site == th::text::upper(own))
    word = own;
  const std::string mailbox = setting("adminMailbox");

  const std::string employee = text(workerRow, "EMPLOYEE"), first = text(workerRow, "FIRSTNAME"),
                    lastName = text(workerRow, "LASTNAME"), activity = text(activityRow, "ACTIVITY"),
                    name = text(activityRow, "NAME");
  const std::string workerName = first + " " + lastName;
  const std::string server = th::text::trim(text(dns, "RESPONSE"));
  const std::string path = line(PunchRow, PunchRow_Path);

  th::mail::Relay& relay = th::mail::relay();
  relay.setLogHook(alertDelivered);
  const auto send = [&](const std::string& address, bool workerAlert) {
    const std::string kind = workerAlert ? "Worker Alert for " : "Activity Alert for ";
    th::mail::Message m;
    m.from = m.replyTo = mailbox;
    m.fromName = "The " + word + " Server";
    m.to = {address};
    m.subject = th::mail::singleLine(word + "/" + kind +
                                     (workerAlert ? workerName + " (#" + employee + ")" : name + " (A#" + activity + ")"));
    const std::vector<std::string> body = {
        "<html>",
        "<head>",
        "</head>",
        "<body>",
        "This is an alert for " +
            html(workerAlert ? workerName + " (#" + employee + ")" : name + " (A#" + activity + ")") + ":",
        "<br /><br />Tallyhorn: #" + html(h.FClockNumber) + " / " + html(txtTallyworks.caption()),
        workerAlert ? "<br />Activity: #" + html(activity) + " / " + html(name)
                    : "<br />Worker: #" + html(employee) + " / " + html(workerName),
        "<br />Location Code: #" + html(path),
        "<br /><br />If you do not wish to receive these alerts, please inform your " + html(word) +
            " administrator as soon as possible.",
        "<br /><br />Thank you",
        "<br />The " + html(word) + " Server",
        "</body>",
        "</html>"};
    for (const std::string& l : body) m.htmlBody += l + "\r\n";
    m.dnsServer = server;
    // The access-log text, carried to the delivery report.
    m.tag = alertTag("Alert: " + kind + workerName + " (#" + employee + "): Activity: #" + activity + " / " + name +
                     ". Alert has been sent to " + address);
    relay.send(m);
  };
  for (const char* column : {"ALERT1", "ALERT2", "ALERT3"})
    if (const std::string a = th::text::trim(text(workerRow, column)); !a.empty()) send(a, true);
  for (const char* column : {"ALERT1", "ALERT2", "ALERT3"})
    if (const std::string a = th::text::trim(text(activityRow, column)); !a.empty()) send(a, false);
}
