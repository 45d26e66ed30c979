// What follows each punch row: the answers of a checklist punch into kwx2.checklists_data, the alert
// e-mails of the worker and of the activity; and after the last row the production program, where
// the terminal is configured for autoprocessing.
#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/db/Sql.h"
#include "platform/mail/Mail.h"
#include "platform/sys/Process.h"
#include "platform/sys/Settings.h"
#include "platform/sys/Text.h"
#include "platform/ui/Application.h"
#include "punch/Employee.h"
#include "punch/PunchJournal.h"

namespace {

// A worker owns the record numbers W x 100,000 to W x 100,000 + 99,999; the lookup of his latest
// record only sees those below the last one.
constexpr std::int64_t kRange = 100000;
constexpr std::int64_t kRangeEnd = 99999;
constexpr std::size_t kAnswerLines = 48;  // lines 2 .. 49 of the insert
constexpr std::size_t LastChecklistRecord_Worker = 10, LastChecklistRecord_Activity = 13, LastChecklistRecord_Limit = 17;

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

// --- checklist answers ----------------------------------------------------------------------------

std::optional<punch::ChecklistAnswers> TEmployee::takeChecklistAnswers() {
  TTHMain& h = *THMain;
  th::db::Query& structure = ChecklistRows;
  h.LogEventQuiet(std::string("[PUN] Checklist: ") + (structure.active() ? "True" : "False"));
  const std::string answers = Checklist.caption();
  const th::db::Query& activityRow = ActivityList;
  const bool checklistActivity = activityRow.active() && !activityRow.eof() &&
                                 activityRow.field("QUALITY_ROLE").asInteger() == 3;
  const th::db::Query& count = ChecklistQuestionCount;
  const std::int64_t questions = count.active() && !count.eof() ? count.field("QCOUNT").asInteger() : -1;
  if (answers.empty() || !checklistActivity || !structure.active() ||
      questions != static_cast<std::int64_t>(answers.size()) || answers.size() > kAnswerLines ||
      !th::sql::isDigits(answers))
    return std::nullopt;

  punch::ChecklistAnswers c;
  c.typed = answers;
  c.expected = questions;
  c.event = "W#" + th::text::trim(EmployeeNumber.caption()) + " / A#" + th::text::trim(ActivityNumber.caption()) + " / " +
            ChooseChecklistDescription.caption() + "/" + BinDescription.caption() + " [" + answers + "]";
  const std::string bin = th::text::trim(Bin.caption());
  c.bin = th::sql::isDigits(bin) && bin.size() <= 12 ? std::stoll(bin) : 0;
  structure.first();
  if (structure.eof()) return std::nullopt;
  c.group = structure.field("CG").asInteger();
  c.checklist = structure.field("CL").asInteger();
  int question = -1;
  std::string previous;
  for (bool first = true; !structure.eof(); structure.next(), first = false) {
    const std::string cq = structure.field("CQ").asString();
    if (first || cq != previous) ++question;
    previous = cq;
    const std::size_t matched = c.answers.size();
    if (matched >= answers.size() || question != static_cast<int>(matched)) continue;
    if (structure.field("ASORT").asString() != std::string(1, answers[matched])) continue;
    c.answers.emplace_back(structure.field("CQ").asInteger(), structure.field("CA").asInteger());
  }
  structure.first();
  // Whole or not at all: every answer matched to its question.
  if (c.answers.size() != answers.size()) {
    const std::string why = "answer " + std::to_string(c.answers.size() + 1) + " is no answer of its question";
    h.LogEventQuiet("[PUN]");
    h.LogEventQuiet("[PUN] CHECKLIST PUNCH FAILED: " + why);
    h.LogEventQuiet("[PUN]");
    h.LogMainEvents("[CHECKLIST NOT STORED]  " + c.event + " / " + why);
    return std::nullopt;
  }
  return c;
}

TEmployee::RowOutcome TEmployee::StoreChecklistAnswers(const punch::Punch& p, const punch::ChecklistAnswers& c,
                                                       std::string* why) {
  TTHMain& h = *THMain;
  h.LogEventQuiet("[PUN] Logging Checklist...");
  h.LogEventQuiet("[PUN] ...Checklist Result: " + c.typed + " (" + std::to_string(c.typed.size()) + ")");
  h.LogEventQuiet("[PUN} ...Checklist Expected: " + std::to_string(c.expected));
  th::SystemTime at;
  if (!punch::parseStarting(p.starting, at)) return RowOutcome::AlreadyStored;
  const std::string w = th::sql::integer(p.worker);
  const std::string moment = th::sql::text(p.starting);
  th::db::Query probe("ChecklistProbe");
  probe.setDatabaseName(h.FDatabaseName);
  const auto stored = [&] {
    probe.setLines({"SELECT COUNT(*) FROM KWX2.CHECKLISTS_DATA WHERE EMPLOYEE=" + w + " AND PUNCHSTARTING=TIMESTAMP(" +
                    moment + ") AND CHKQUESTION=0"});
    probe.open();
    const bool in = probe.field(0).asInteger() > 0;
    probe.close();
    return in;
  };

  th::db::Query& last = LastChecklistRecord;
  std::int64_t highest = 0;
  try {
    // In already: the terminal stopped after the insert, or its answer was lost.
    if (stored()) return RowOutcome::AlreadyStored;
    last.close();
    last.setLine(LastChecklistRecord_Worker, "0" + w);
    last.setLine(LastChecklistRecord_Activity, "0" + th::sql::integer(p.activity));
    last.setLine(LastChecklistRecord_Limit, w + "99999");
    last.open();
    highest = last.eof() || last.field("CHKN").isNull() ? 0 : last.field("CHKN").asInteger();
    last.close();
  } catch (const std::exception& ex) {
    last.close();
    if (why) *why = ex.what();
    return RowOutcome::Unreachable;
  }
  const std::int64_t base = std::max<std::int64_t>(0, highest - p.worker * kRange);
  if (base + 5 + static_cast<std::int64_t>(c.answers.size()) >= kRangeEnd) {
    h.LogMainEvents("[CHECKLIST NOT STORED]  " + c.event + " / the record numbers of W#" + w + " are used up");
    return RowOutcome::AlreadyStored;  // nothing to wait for
  }
  const std::int64_t first = p.worker * kRange + base;
  const auto row = [&](const char* lead, std::int64_t record, std::int64_t question, std::int64_t answer) {
    return std::string(lead) + th::sql::integer(first + record) + ",11," + th::sql::integer(c.group) + "," +
           th::sql::integer(c.checklist) + "," + th::sql::integer(question) + ",0" + th::sql::integer(answer) +
           ",NULL," + moment + ",0" + w + "," + moment + ",'CLOCK')";
  };
  th::db::Query& insert = ChecklistInsert;
  for (std::size_t i = 0; i <= 49; ++i) insert.setLine(i, "");
  insert.setLine(0, "insert into kwx2.checklists_data values");
  insert.setLine(1, row(" (", 5, 0, c.bin));
  for (std::size_t i = 0; i < c.answers.size(); ++i)
    insert.setLine(i + 2, row(",(", 6 + static_cast<std::int64_t>(i), c.answers[i].first, c.answers[i].second));
  h.LogEventQuiet("[PUN] ...Checklist Data Insert Query:\n\n" + th::text::trim(insert.sql()) + "\n");
  try {
    insert.execute();
    return RowOutcome::Recorded;
  } catch (const std::exception& ex) {
    if (why) *why = ex.what();
    h.LogEventQuiet("[PUN]");
    h.LogEventQuiet("[PUN] CHECKLIST PUNCH FAILED: " + std::string(ex.what()));
    h.LogEventQuiet("[PUN]");
    try {
      return stored() ? RowOutcome::AlreadyStored : RowOutcome::Refused;
    } catch (const std::exception&) {
      return RowOutcome::Unreachable;
    }
  }
}

// --- alert e-mails --------------------------------------------------------------------------------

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

// --- the production program ------------------------------------------------------------------------

void TEmployee::LaunchProductionProgram() {
  TTHMain& h = *THMain;
  if (!h.FAutoProcessing) return;
  std::vector<std::string> args = {"AUTOPROCESS", h.FClockNumber, th::text::upper(h.FDatabaseName)};
  if (DEBUGPanel.visible()) args.push_back("DEBUG");
  const std::string folder = th::SiteSettings::current()->text("productionProgramFolder");
  if (folder.empty() || folder.front() != '/') {
    h.LogEventQuiet("[PUN] Production program not started: productionProgramFolder is not an absolute folder");
  } else if (!th::sql::isDigits(h.FClockNumber)) {
    h.LogEventQuiet("[PUN] Production program not started: the clock number is not digits");
  } else {
    const std::string path = (folder.back() == '/' ? folder : folder + "/") + "VNTRL" + h.FClockNumber + ".EXE";
    if (auto r = th::sys::processes().start(path, args); !r)
      h.LogEventQuiet("[PUN] Production program not started: " + r.error);
  }
  ForceForegroundWindow(*this);
}
