// What follows each punch row: the answers of a checklist punch into kwx2.checklists_data, the alert
// e-mails of the worker and of the activity; and after the last row the production program, where
// the terminal is configured for autoprocessing.
#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "host/TextUtil.h"
#include "platform/db/Sql.h"
#include "platform/mail/Mail.h"
#include "platform/sys/Process.h"
#include "platform/sys/Settings.h"
#include "platform/ui/Application.h"
#include "punch/Employee.h"
#include "punch/PunchJournal.h"

namespace {

// A worker owns the record numbers W x 100,000 to W x 100,000 + 99,999; the lookup of his latest
// record only sees those below the last one.
constexpr std::int64_t kRange = 100000;
// Record numbers are w x kRange + base + offset, with the header at offset 5 and answers from 6. A
// checklist is refused once base + 5 + answers reaches this value, so the highest number written
// stays at most W x 100,000 + 99,998.
constexpr std::int64_t kRangeEnd = 99999;
// Answers beyond the 48th are never matched, so a longer checklist can never have all of its
// answers matched and is not stored.
constexpr std::size_t kAnswerLines = 48;  // lines 2 .. 49 of the insert

// A closed query, a query past its last row or an unknown field all give an empty string rather
// than throwing. Callers can read optional lookups without checks.
std::string text(const th::db::Query& q, const std::string& name) {
  if (!q.active() || q.eof()) return "";
  auto f = q.findField(name);
  return f ? f->asString() : "";
}

// Escapes the five HTML-significant characters so that database text and settings cannot break the
// markup of the alert body. Every other byte is copied unchanged.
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

// An index past the query's last line gives an empty string, so a query with fewer lines reads as
// blank.
std::string line(const th::db::Query& q, std::size_t index) {
  return index < q.lines().size() ? q.lines()[index] : "";
}

// The journal of checklists the database did not take, beside the punch journal: each held row is
// the insert with its record numbers as offsets, under the moment of its punch.
punch::PunchJournal checklistJournal(const std::string& databaseName) {
  // Held checklists go to a journal named "Checklists" for the same database, separate from the
  // punch journal of held punches.
  return punch::PunchJournal::forDatabase(databaseName, "Checklists");
}

// The record numbers written as offsets ("#5") replaced by first + offset; quoted text is left alone.
std::string numbered(const std::string& text, std::int64_t first) {
  std::string out;
  bool quoted = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\'') quoted = !quoted;
    if (quoted || c != '#') {
      out += c;
      continue;
    }
    std::size_t j = i + 1;
    while (j < text.size() && std::isdigit(static_cast<unsigned char>(text[j]))) ++j;
    out += th::sql::integer(first + std::stoll(text.substr(i + 1, j - i - 1)));
    // The loop's ++i then lands on the first character after the digits.
    i = j - 1;
  }
  return out;
}

// An alert's tag: this mark, the moment (monotonic ms) it went to the mailer, a line feed, and the
// access-log text.
const char* kAlertMark = "Alert@";

// The monotonic start time is parsed back by alertDelivered to give the delivery's duration. The
// action text after the line feed may itself contain any characters.
std::string alertTag(const std::string& action) {
  return kAlertMark + std::to_string(th::clock().monotonicMs()) + "\n" + action;
}

// Delivery outcomes arrive on the relay's thread; the access log and the daily log are written on
// the GUI thread. A delivery may end while the next worker is being served, so its row counts from
// its own start and leaves that worker's TransactionStart alone.
void alertDelivered(const th::mail::Report& r) {
  // Reports whose tag lacks the mark or the line feed come from other mail and are ignored.
  const std::string& tag = r.message.tag;
  const std::size_t lineFeed = tag.find('\n');
  if (tag.rfind(kAlertMark, 0) != 0 || lineFeed == std::string::npos) return;
  const bool delivered = r.delivered;
  const std::string action = tag.substr(lineFeed + 1), outcome = r.text();
  // stoll reads the digits after the mark and stops at the line feed.
  const std::int64_t startMs = std::stoll(tag.substr(std::string(kAlertMark).size(), lineFeed));
  // Everything is copied into the task by value, because the report belongs to the relay's thread
  // and the task runs later on the GUI thread.
  th::app().post([delivered, action, outcome, startMs] {
    // The main form may be gone by the time the posted task runs.
    if (!THMain) return;
    if (!delivered) {
      THMain->LogEventQuiet("[PUN] " + outcome);
      return;
    }
    // The duration is whole seconds from hand-off to delivery, for example 2,500 ms gives 2.
    THMain->LogAccess("CLOCK", action, (th::clock().monotonicMs() - startMs) / 1000);
  });
}

}  // namespace

// --- checklist answers ----------------------------------------------------------------------------

void TEmployee::StoreChecklistAnswers(bool rowRecorded) {
  TTHMain& h = *THMain;
  th::db::Query& last = query(46);
  th::db::Query& structure = query(44);
  th::db::Query& insert = query(45);
  const std::string worker = th::sql::digits(line(query(2), 7));
  const std::string activity = host::trim(ActivityNumber.caption());
  const std::string number = th::sql::digits(host::trim(EmployeeNumber.caption()));
  // The lookup needs the database that just took the row; a row it refused is not waited on.
  if (rowRecorded) {
    // Held answers are replayed first, so they take their record numbers before this lookup reads
    // the worker's highest one.
    ReplayChecklistJournal();
    last.setLine(10, worker);
    // The leading "0" keeps the literal numeric when there is no activity; an empty activity
    // becomes 0.
    last.setLine(13, "0" + (activity.empty() ? std::string() : th::sql::digits(activity)));
    // This is the top of the worker's range as text, for example number 12 gives 1299999, that is
    // 12 x 100,000 + 99,999.
    last.setLine(17, number + "99999");
    h.RunQuery("ERR-CHK2", last, 2);
  }
  h.LogEventQuiet(std::string("[PUN] Checklist: ") + (structure.active() ? "True" : "False"));

  const std::string answers = Checklist.caption();
  const th::db::Query& activityRow = query(2);
  const bool checklistActivity = activityRow.active() && !activityRow.eof() &&
                                 activityRow.field("QUALITY_ROLE").asInteger() == 3;
  const th::db::Query& count = query(43);
  // -1 when the count is missing, which no answer string's length can equal.
  const std::int64_t questions = count.active() && !count.eof() ? count.field("QCOUNT").asInteger() : -1;
  // Each character of the checklist caption is one answer. Nothing is stored unless the activity's
  // quality role is 3, the structure query is open and there are exactly as many answers as
  // questions.
  if (answers.empty() || !checklistActivity || !structure.active() ||
      questions != static_cast<std::int64_t>(answers.size()))
    return;
  // In a team punch the answers belong to the punch of the worker who gave them, not to each member's.
  if (line(query(5), 1) != worker) {
    std::string member = line(query(5), 1);
    // Leading zeros are stripped but at least one character is kept: "00042" becomes "42" and
    // "000" becomes "0".
    member.erase(0, std::min(member.find_first_not_of('0'), member.size() - 1));
    h.LogEventQuiet("[PUN] Checklist of W#" + number + " Not Stored With Team Member W#" + member +
                    " (answers are stored with the row of the worker who gave them only)");
    return;
  }
  h.LogEventQuiet("[PUN] Logging Checklist...");
  h.LogEventQuiet("[PUN] ...Checklist Result: " + answers + " (" + std::to_string(answers.size()) + ")");
  h.LogEventQuiet("[PUN} ...Checklist Expected: " + std::to_string(questions));

  const std::string event = "W#" + number + " / A#" + activity + " / " + ChooseChecklistDescription.caption() + "/" +
                            BinDescription.caption() + " [" + answers + "]";
  const auto failed = [&](const std::string& why) {
    h.LogEventQuiet("[PUN]");
    h.LogEventQuiet("[PUN] CHECKLIST PUNCH FAILED: " + why);
    h.LogEventQuiet("[PUN]");
    h.LogMainEvents("[CHECKLIST NOT STORED]  " + event + " / " + why);
  };
  const std::int64_t w = std::stoll(number);
  const std::int64_t a = activity.empty() ? 0 : std::stoll(activity);

  // The moment of this row's punch: the one just recorded, or the one the punch journal holds for a
  // refused row. Any other punch's time would file the answers under the wrong punch.
  std::string starting;
  if (rowRecorded) {
    if (last.active() && !last.eof() && !last.field("CHKT").isNull()) {
      const std::string literal = th::sql::timestamp(last.field("CHKT").asDateTime());
      starting = literal.substr(1, literal.size() - 2);
    }
  } else {
    try {
      // When several held punches match, the last one in the journal wins.
      for (const punch::HeldPunch& p : punch::PunchJournal::forDatabase(h.FDatabaseName).rows())
        if (p.employee == w && p.activity == a) starting = p.starting;
    } catch (const std::exception& ex) {
      h.LogEventQuiet("[PUN] Punch Journal: " + std::string(ex.what()));
    }
  }
  if (starting.empty()) {
    failed(rowRecorded ? "no punch of today found for the answers" : "the punch was neither recorded nor held");
    return;
  }
  const std::string moment = th::sql::text(starting);

  // The rows with their record numbers as offsets ("#5" the header): numbered when they are stored.
  std::vector<std::string> rows;
  // The structure query is rewound because it is read again for every punch.
  structure.first();
  const std::string bin = host::trim(Bin.caption());
  // Builds one values tuple. Its record number is left as an offset "#n" so it can be numbered
  // when stored, and the punch moment fills both timestamp columns.
  const auto row = [&](const char* lead, std::size_t record, const std::string& question, const std::string& answer) {
    return std::string(lead) + "#" + std::to_string(record) + ",11," +
           th::sql::integer(structure.field("CG").asInteger()) + "," + th::sql::integer(structure.field("CL").asInteger()) +
           "," + question + "," + answer + ",NULL," + moment + "," + worker + "," + moment + ",'CLOCK')";
  };
  rows.push_back("insert into kwx2.checklists_data values");
  // The header record sits at offset 5 with question 0, and its answer is the bin digits behind a
  // "0". The replay's CHKQUESTION=0 count looks for this row to tell whether a checklist is
  // already in.
  rows.push_back(row(" (", 5, "0", "0" + (bin.empty() ? std::string() : th::sql::digits(bin))));
  std::size_t matched = 0;
  int question = -1;
  std::string previous;
  // Question numbers advance each time CQ changes between consecutive rows, so the structure rows
  // must come grouped by question. Answer k matches the row of question k whose ASORT is the k-th
  // character. Example "BA": question 0 matches its B row, then question 1 matches its A row. If
  // question 0 had no B row, matched would stay 0 and every later question would be skipped.
  for (bool first = true; !structure.eof(); structure.next(), first = false) {
    const std::string cq = structure.field("CQ").asString();
    if (first || cq != previous) ++question;
    previous = cq;
    if (matched >= answers.size() || matched >= kAnswerLines || question != static_cast<int>(matched)) continue;
    if (structure.field("ASORT").asString() != std::string(1, answers[matched])) continue;
    rows.push_back(row(",(", 6 + matched, th::sql::integer(structure.field("CQ").asInteger()),
                       th::sql::integer(structure.field("CA").asInteger())));
    ++matched;
  }
  std::string held;
  // The rows are joined by line feeds. This single text is what the journal keeps and what the
  // replay executes.
  for (const std::string& l : rows) held += (held.empty() ? "" : "\n") + l;
  // Whole or not at all: every answer matched to its question.
  if (matched != answers.size()) {
    // matched + 1 is the one-based number of the first answer that found no row.
    failed("answer " + std::to_string(matched + 1) + " is no answer of its question");
    return;
  }
  const auto hold = [&](const std::string& why) {
    failed(why);
    punch::HeldPunch entry;
    entry.employee = w;
    entry.activity = a;
    // A clock number that is not all digits is kept as station 0.
    entry.station = th::sql::isDigits(h.FClockNumber) ? std::stoll(h.FClockNumber) : 0;
    entry.starting = starting;
    entry.workdata = held;
    entry.event = event;
    try {
      checklistJournal(h.FDatabaseName).append(entry);
      h.LogEventQuiet("[PUN]  *** Checklist Held on the Terminal *** " + event);
    } catch (const std::exception& ex) {
      h.LogEventQuiet("[PUN] CHECKLIST NOT HELD: " + std::string(ex.what()));
    }
  };
  if (!rowRecorded) {
    // A refused punch's answers are held with their offsets unresolved. The replay numbers them
    // once the punch is in.
    hold("the punch was not recorded; the answers wait for it");
    return;
  }

  const std::int64_t highest = last.field("CHKN").isNull() ? 0 : last.field("CHKN").asInteger();
  // base is the highest existing record's offset in the worker's range, clamped at 0. Example:
  // worker 12 with highest 1,200,040 gives base 40, the header 1,200,045 and answers from
  // 1,200,046, all above existing records.
  const std::int64_t base = std::max<std::int64_t>(0, highest - w * kRange);
  if (base + 5 + static_cast<std::int64_t>(matched) >= kRangeEnd) {
    failed("the record numbers of W#" + number + " are used up");
    return;
  }
  // All 50 lines (statement line, header tuple, 48 answers) are blanked first, so a shorter
  // checklist leaves no tuples from a longer earlier one.
  for (std::size_t i = 0; i <= 49; ++i) insert.setLine(i, "");
  for (std::size_t i = 0; i < rows.size(); ++i) insert.setLine(i, numbered(rows[i], w * kRange + base));
  h.LogEventQuiet("[PUN] ...Checklist Data Insert Query:\n\n" + host::trim(insert.sql()) + "\n");
  try {
    insert.execute();
  } catch (const std::exception& ex) {
    // A failed insert is held, so the answers are kept and renumbered from the then-highest record
    // at replay.
    hold(ex.what());
  }
}

void TEmployee::ReplayChecklistJournal() {
  // Guards against re-entry while a replay is running. Done resets the flag on every way out,
  // exceptions included.
  static bool replaying = false;
  if (replaying || !THMain) return;
  TTHMain& h = *THMain;
  punch::PunchJournal journal = checklistJournal(h.FDatabaseName);
  if (journal.empty()) return;
  replaying = true;
  struct Done {
    ~Done() { replaying = false; }
  } done;

  int setAside = 0;
  const std::vector<punch::HeldPunch> held = journal.rows(&setAside);
  // Unreadable journal lines are set aside by rows() and only counted here.
  if (setAside > 0)
    h.LogEventQuiet("[PUN] Checklist Journal: " + std::to_string(setAside) + " Unreadable Line(s) Moved to " +
                    journal.path() + ".bad");
  punch::PunchJournal punches = punch::PunchJournal::forDatabase(h.FDatabaseName);
  const std::vector<punch::HeldPunch> waiting = punches.empty() ? std::vector<punch::HeldPunch>{} : punches.rows();
  th::db::Query q("ChecklistJournalQuery");
  q.setDatabaseName(h.FDatabaseName);
  for (const punch::HeldPunch& r : held) {
    // The answers go in after their punch.
    bool punchHeld = false;
    for (const punch::HeldPunch& p : waiting) punchHeld |= p.employee == r.employee && p.starting == r.starting;
    // Entries are taken out oldest first. Stopping at the first whose punch is still held keeps
    // the later entries in order until that punch is in.
    if (punchHeld) break;
    const std::string w = th::sql::integer(r.employee);
    try {
      // Already in when the terminal stopped between the insert and taking the entry out.
      q.setLines({"SELECT COUNT(*) FROM KWX2.CHECKLISTS_DATA WHERE EMPLOYEE=" + w +
                  " AND PUNCHSTARTING=TIMESTAMP(" + th::sql::text(r.starting) + ") AND CHKQUESTION=0"});
      q.open();
      // A header row under this worker and punch moment means the insert already went through. The
      // entry is then only taken out of the journal.
      const bool stored = q.field(0).asInteger() > 0;
      q.close();
      if (!stored) {
        q.setLines({"SELECT MAX(CHKDATAID) FROM KWX2.CHECKLISTS_DATA WHERE CHKDATAID<" + w + "99999"});
        q.open();
        const std::int64_t highest = q.field(0).isNull() ? 0 : q.field(0).asInteger();
        q.close();
        const std::int64_t base = std::max<std::int64_t>(0, highest - r.employee * kRange);
        // Each held row has exactly one '#', so 4 + rowsHeld equals 5 + answers, the same limit as
        // the live insert. Example: 3 answers give 4 marks and are refused once base + 8 reaches
        // 99,999.
        const auto rowsHeld = static_cast<std::int64_t>(std::count(r.workdata.begin(), r.workdata.end(), '#'));
        if (base + 4 + rowsHeld >= kRangeEnd) {
          // The entry is still removed below after this log, so an exhausted range does not block
          // the journal.
          h.LogMainEvents("[CHECKLIST NOT STORED]  " + r.event + " / the record numbers of W#" + w + " are used up");
        } else {
          q.setLines({numbered(r.workdata, r.employee * kRange + base)});
          q.execute();
        }
      }
    } catch (const std::exception& ex) {
      q.close();
      h.LogEventQuiet(std::string("[PUN] Held Checklist Not Stored Yet: ") + ex.what());
      // A failed query leaves this entry and every later one for the next replay.
      break;
    }
    try {
      // This removes the entry just handled, which assumes rows() lists the journal from its
      // oldest entry.
      journal.removeOldest();
    } catch (const std::exception& ex) {
      h.LogEventQuiet(std::string("[PUN] Checklist Journal: ") + ex.what());
      break;
    }
    h.LogMainEvents("[CHECKLIST REPLAYED  ]  " + r.event + " / " + r.starting);
  }
}

// --- alert e-mails --------------------------------------------------------------------------------

void TEmployee::SendPunchAlerts() {
  TTHMain& h = *THMain;
  th::db::Query& dns = query(24);
  th::db::Query& workerRow = query(25);
  th::db::Query& activityRow = query(26);
  try {
    // The query is closed first so that opening it runs the lookup again.
    dns.close();
    dns.open();
    workerRow.setLine(3, th::sql::digits(line(query(5), 1)));
    workerRow.open();
    activityRow.setLine(3, th::sql::digits(line(query(5), 23)));
    activityRow.open();
  } catch (const std::exception& ex) {
    h.LogEventQuiet("");
    h.LogEventQuiet("PUNCH NOTIFICATIONS FAILED: " + std::string(ex.what()));
    // On a failure the SQL of all three queries is logged. The queries that did not open then read
    // as empty through text(), so their alert columns send nothing.
    for (th::db::Query* q : {&dns, &workerRow, &activityRow}) {
      h.LogEventQuiet(q->sql());
      h.LogEventQuiet("");
    }
  }

  const nlohmann::json& settings = th::SiteSettings::current().json();
  // A missing or non-object "alerts" section reads as empty, so every setting below becomes an
  // empty string.
  const nlohmann::json alerts = settings.contains("alerts") && settings["alerts"].is_object() ? settings["alerts"]
                                                                                            : nlohmann::json::object();
  const auto setting = [&](const char* key) {
    return alerts.contains(key) && alerts[key].is_string() ? host::trim(alerts[key].get<std::string>()) : "";
  };
  std::string word = "KWX2";
  const std::string site = host::upper(h.FDatabaseName);
  // The sender word is "KWX" for the configured kwx site. For the named site it is the setting's
  // own text as written. Every other site gets "KWX2".
  if (const std::string kwx = setting("kwxSiteCode"); !kwx.empty() && site == host::upper(kwx))
    word = "KWX";
  else if (const std::string own = setting("namedSiteCode"); !own.empty() && site == host::upper(own))
    word = own;
  const std::string mailbox = setting("adminMailbox");

  const std::string employee = text(workerRow, "EMPLOYEE"), first = text(workerRow, "FIRSTNAME"),
                    lastName = text(workerRow, "LASTNAME"), activity = text(activityRow, "ACTIVITY"),
                    name = text(activityRow, "NAME");
  const std::string workerName = first + " " + lastName;
  const std::string server = host::trim(text(dns, "RESPONSE"));
  const std::string path = line(query(5), 43);

  th::mail::Relay& relay = th::mail::relay();
  // The hook is set on every call, so the last one set handles all delivery reports.
  relay.setLogHook(alertDelivered);
  const auto send = [&](const std::string& address, bool workerAlert) {
    const std::string kind = workerAlert ? "Worker Alert for " : "Activity Alert for ";
    th::mail::Message m;
    m.from = m.replyTo = mailbox;
    m.fromName = "The " + word + " Server";
    m.to = {address};
    // singleLine keeps names from the database from putting line breaks into the subject header.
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
  // Up to three addresses each for the worker and the activity, with blank columns skipped. An
  // address listed in both gets two mails.
  for (const char* column : {"ALERT1", "ALERT2", "ALERT3"})
    if (const std::string a = host::trim(text(workerRow, column)); !a.empty()) send(a, true);
  for (const char* column : {"ALERT1", "ALERT2", "ALERT3"})
    if (const std::string a = host::trim(text(activityRow, column)); !a.empty()) send(a, false);
}

// --- the production program ------------------------------------------------------------------------

void TEmployee::LaunchProductionProgram() {
  TTHMain& h = *THMain;
  // Without autoprocessing the window is not forced to the foreground either.
  if (!h.FAutoProcessing) return;
  // The program gets AUTOPROCESS, the clock number and the upper-cased database name, with DEBUG
  // added when the debug panel is visible.
  std::vector<std::string> args = {"AUTOPROCESS", h.FClockNumber, host::upper(h.FDatabaseName)};
  if (DEBUGPanel.visible()) args.push_back("DEBUG");
  const std::string folder = th::SiteSettings::current().text("productionProgramFolder");
  if (folder.empty() || folder.front() != '/') {
    h.LogEventQuiet("[PUN] Production program not started: productionProgramFolder is not an absolute folder");
  } else if (!th::sql::isDigits(h.FClockNumber)) {
    h.LogEventQuiet("[PUN] Production program not started: the clock number is not digits");
  } else {
    // Example: folder "/opt/prod" and clock 7 give "/opt/prod/VNTRL7.EXE". A trailing slash is not
    // doubled.
    const std::string path = (folder.back() == '/' ? folder : folder + "/") + "VNTRL" + h.FClockNumber + ".EXE";
    if (auto r = th::sys::processes().start(path, args); !r)
      h.LogEventQuiet("[PUN] Production program not started: " + r.error);
  }
  // This is reached whether the start succeeded or failed.
  ForceForegroundWindow(*this);
}
