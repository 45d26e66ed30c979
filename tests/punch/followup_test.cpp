// What follows a punch row: the checklist answers with their record numbers, the alert e-mails (to a
// recording relay, and through a DNS server and an SMTP sink on loopback), and the production program.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/mail/Dns.h"
#include "platform/mail/Mail.h"
#include "platform/sys/Process.h"
#include "punch/PunchJournal.h"
#include "tests/platform/mail/Loopback.h"
#include "tests/punch/PunchRows.h"
#include "tests/punch/checklist_fixture.h"
#include "tests/support/host/FailingDriver.h"

namespace th::test {
namespace {

// A checklist punch of the forklift check on machine 001, its answers as the checklist leaves them.
class ChecklistPunch : public ChecklistTerminal {
 public:
  explicit ChecklistPunch(int worker = 1034) : ChecklistTerminal(worker) {
    answering(101);
    typeDigits("001");
  }
  void answers(const std::string& digits) {
    e().entry.answerDigits = digits;
    e().Checklist.setCaption(digits);
  }
  // The punch the answers go with.
  punch::Punch punchAt(const std::string& starting = "2026-12-16 07:30:05") {
    punch::Punch p;
    p.worker = std::stoll(worker());
    p.activity = 180;
    p.station = 101;
    p.starting = startingAt(starting);
    return p;
  }
  // Takes the answers typed and stores them with the punch of `starting` (twice, as a restart would:
  // the second finds them in); false when none were taken.
  bool store(const std::string& starting = "2026-12-16 07:30:05") {
    auto c = e().takeChecklistAnswers();
    if (!c) return false;
    punch::HeldPunch h;
    h.punch = punchAt(starting);
    h.checklist = c;
    e().StoreChecklistAnswers(h, [] {}, nullptr);
    // Stored again (a restart before its journal line let go): found in by its record number.
    e().StoreChecklistAnswers(h, [] {}, nullptr);
    return true;
  }
  std::vector<std::vector<std::string>> stored() {
    return rows("SELECT CHKDATAID, RECORDTYPE, CHKGROUP, CHKLIST, CHKQUESTION, CHKRESPONSE, COMMENTS, PUNCHSTARTING, "
                "EMPLOYEE, MODIFIED, MODIFIER FROM KWX2.CHECKLISTS_DATA ORDER BY CHKDATAID");
  }
  std::vector<std::string> ids() {
    std::vector<std::string> out;
    for (const auto& r : rows("SELECT CHKDATAID FROM KWX2.CHECKLISTS_DATA WHERE CHKDATAID BETWEEN " + worker() +
                              "00000 AND " + worker() + "99999 ORDER BY CHKDATAID"))
      out.push_back(r[0]);
    return out;
  }
  punch::PunchJournal journal() const { return punch::PunchJournal::forDatabase("DEMO"); }
};

TEST(ChecklistAnswers, StoredWithTheHeaderAndOneRowPerAnswerUnderThePunchTime) {
  ChecklistPunch t;
  t.answers("213");
  ASSERT_TRUE(t.store());
  const std::vector<std::vector<std::string>> expected = {
      {"103400005", "11", "1", "1", "0", "1", "", "2026-12-16 07:30:05", "1034", "2026-12-16 07:30:05", "CLOCK"},
      {"103400006", "11", "1", "1", "1", "2", "", "2026-12-16 07:30:05", "1034", "2026-12-16 07:30:05", "CLOCK"},
      {"103400007", "11", "1", "1", "2", "1", "", "2026-12-16 07:30:05", "1034", "2026-12-16 07:30:05", "CLOCK"},
      {"103400008", "11", "1", "1", "3", "3", "", "2026-12-16 07:30:05", "1034", "2026-12-16 07:30:05", "CLOCK"},
  };
  EXPECT_EQ(t.stored(), expected);
  EXPECT_TRUE(t.logHas("[PUN] Checklist: True"));
  EXPECT_TRUE(t.logHas("[PUN] ...Checklist Result: 213 (3)"));
  EXPECT_TRUE(t.logHas("[PUN} ...Checklist Expected: 3"));
}

TEST(ChecklistAnswers, RecordNumbersRunUpwardInTheWorkersOwnRange) {
  struct Case {
    const char* name;
    std::vector<std::string> before;  // records there already
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"no records", {}, {"103400005", "103400006", "103400007", "103400008"}},
      {"after a checklist of the worker",
       {"103400005", "103400006", "103400007", "103400008"},
       {"103400005", "103400006", "103400007", "103400008", "103400013", "103400014", "103400015", "103400016"}},
      {"other workers' records around", {"103300050", "103500001"}, {"103400005", "103400006", "103400007", "103400008"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ChecklistPunch t;
    for (const std::string& id : c.before)
      t.sql("INSERT INTO KWX2.CHECKLISTS_DATA (CHKDATAID, RECORDTYPE, EMPLOYEE) VALUES (" + id + ", 11, 0)");
    t.answers("121");
    ASSERT_TRUE(t.store());
    EXPECT_EQ(t.ids(), c.expected);
  }
}

TEST(ChecklistAnswers, NothingIsTakenUnlessTheWholeChecklistIsAnswered) {
  struct Case {
    const char* name;
    std::string answers;
    std::string logged;  // "" = takes nothing without a word (not a complete checklist)
  };
  const Case cases[] = {
      {"fewer answers than questions", "12", ""},
      {"an answer its question does not offer", "191", "answer 2 is no answer of its question"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ChecklistPunch t;
    t.answers(c.answers);
    EXPECT_FALSE(t.store());
    EXPECT_TRUE(t.stored().empty());
    if (c.logged.empty()) {
      EXPECT_FALSE(t.logHas("CHECKLIST PUNCH FAILED"));
      continue;
    }
    EXPECT_TRUE(t.logHas("[PUN] CHECKLIST PUNCH FAILED: " + c.logged));
    EXPECT_TRUE(t.mainLogHas("[CHECKLIST NOT STORED]  W#1034 / A#180 / Forklift pre-use check/Forklift: FL-1 "
                             "Forklift Linde [" + c.answers + "] / " + c.logged));
  }
}

TEST(ChecklistAnswers, RefusedAnswersStayWithTheirPunchInTheJournalAndFollowWithFreshNumbers) {
  ChecklistPunch t;
  t.sql("CREATE TRIGGER KWX2.REFUSE BEFORE INSERT ON CHECKLISTS_DATA BEGIN SELECT RAISE(ABORT, 'checklists "
        "refused'); END");
  t.typeDigits("121");  // the last answer records the punch
  EXPECT_EQ(t.value("SELECT COUNT(*) FROM KWX2.WORKDATA WHERE EMPLOYEE=1034 AND ACTIVITY=180"), "1");
  EXPECT_TRUE(t.stored().empty());
  EXPECT_TRUE(t.logHas("[PUN] CHECKLIST PUNCH FAILED: "));
  auto held = t.journal().rows();
  ASSERT_EQ(held.size(), 1u);
  ASSERT_TRUE(held[0].checklist.has_value());
  EXPECT_EQ(held[0].checklist->typed, "121");

  t.pass(61000);  // still refused: held on
  EXPECT_FALSE(t.journal().empty());
  t.sql("DROP TRIGGER KWX2.REFUSE");
  // Meanwhile another checklist of the worker took the first numbers.
  t.sql("INSERT INTO KWX2.CHECKLISTS_DATA (CHKDATAID, RECORDTYPE, EMPLOYEE) VALUES (103400005, 11, 1034)");
  t.pass(61000);
  EXPECT_EQ(t.ids(), (std::vector<std::string>{"103400005", "103400010", "103400011", "103400012", "103400013"}));
  EXPECT_TRUE(t.journal().empty());
  EXPECT_EQ(t.value("SELECT COUNT(*) FROM KWX2.WORKDATA WHERE EMPLOYEE=1034 AND ACTIVITY=180"), "1");
}

TEST(ChecklistAnswers, TheAnswersOfAHeldPunchFollowItIntoTheDatabase) {
  ChecklistPunch t;
  // The row was refused: the punch journal holds it, its answers beside it.
  t.answers("121");
  punch::HeldPunch held;
  held.punch = t.punchAt("2026-12-16 07:31:00");
  held.checklist = t.e().takeChecklistAnswers();
  held.event = "1034 / A#180";
  t.journal().append(held);
  t.e().ReplayPunchJournal();  // the punch goes in, and its answers follow
  EXPECT_TRUE(t.journal().empty());
  EXPECT_EQ(t.value("SELECT COUNT(*) FROM KWX2.WORKDATA WHERE EMPLOYEE=1034 AND STARTING='2026-12-16 07:31:00'"), "1");
  const auto rows = t.stored();
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0][0], "103400005");
  for (const auto& r : rows) EXPECT_EQ(r[7], "2026-12-16 07:31:00");
}

// --- alert e-mails ------------------------------------------------------------------------------

struct RelayGuard {
  explicit RelayGuard(th::mail::Relay* r) { th::mail::setRelay(r); }
  ~RelayGuard() { th::mail::setRelay(nullptr); }
};

class AlertPunch : public ChecklistPunch {
 public:
  AlertPunch() {
    sql("UPDATE KWX2.EMPLOYEE SET ALERT1 = 'foreman@northrange.example', ALERT3 = ' safety@northrange.example ' "
        "WHERE EMPLOYEE = 1034");
    sql("UPDATE KWX2.ACTIVITY SET ALERT1 = NULL, ALERT2 = 'fleet@northrange.example', ALERT4 = "
        "'never@northrange.example' WHERE ACTIVITY = 180");
    mergeSettings({{"alerts", {{"adminMailbox", "tallyhorn@northrange.example"}}}});
    host().FClockName = "North Range door";  // the terminal's name, as the start-up reads it
    alerted.path = 950;
  }
  punch::Punch alerted = punchAt();  // the recorded punch the alerts tell of
  std::vector<std::vector<std::string>> accessLog() {
    return rows("SELECT USERNAME, ACTION FROM VANTRELL.MODLOG WHERE ACTION LIKE 'Alert:%' ORDER BY LOGSTAMP");
  }
};

const char* kWorkerBody =
    "<html>\r\n<head>\r\n</head>\r\n<body>\r\n"
    "This is an alert for Erik Larsen (#1034):\r\n"
    "<br /><br />Tallyhorn: #101 / North Range door\r\n"
    "<br />Activity: #180 / Forklift\r\n"
    "<br />Location Code: #0950\r\n"
    "<br /><br />If you do not wish to receive these alerts, please inform your KWX2 administrator as soon as "
    "possible.\r\n"
    "<br /><br />Thank you\r\n<br />The KWX2 Server\r\n</body>\r\n</html>\r\n";

TEST(PunchAlerts, WorkerAlertsThenActivityAlertsWithTheirTextsAndAccessLog) {
  AlertPunch t;
  th::mail::RecordingRelay relay;
  RelayGuard guard(&relay);
  t.e().SendPunchAlerts(t.alerted);

  ASSERT_EQ(relay.sent.size(), 3u);
  std::vector<std::string> to;
  for (const auto& m : relay.sent) to.push_back(m.to.at(0));
  EXPECT_EQ(to, (std::vector<std::string>{"foreman@northrange.example", "safety@northrange.example",
                                          "fleet@northrange.example"}));
  const th::mail::Message& worker = relay.sent[0];
  EXPECT_EQ(worker.subject, "KWX2/Worker Alert for Erik Larsen (#1034)");
  EXPECT_EQ(worker.from, "tallyhorn@northrange.example");
  EXPECT_EQ(worker.replyTo, "tallyhorn@northrange.example");
  EXPECT_EQ(worker.fromName, "The KWX2 Server");
  EXPECT_EQ(worker.dnsServer, "127.0.0.1:5353");
  EXPECT_EQ(worker.htmlBody, kWorkerBody);
  const th::mail::Message& activity = relay.sent[2];
  EXPECT_EQ(activity.subject, "KWX2/Activity Alert for Forklift (A#180)");
  EXPECT_NE(activity.htmlBody.find("\r\nThis is an alert for Forklift (A#180):\r\n"), std::string::npos);
  EXPECT_NE(activity.htmlBody.find("\r\n<br />Worker: #1034 / Erik Larsen\r\n<br />Location Code: #0950\r\n"),
            std::string::npos);
  EXPECT_EQ(activity.htmlBody.find("Activity: #"), std::string::npos);

  // Each delivery is written to the access log on the GUI thread.
  EXPECT_TRUE(t.accessLog().empty());
  t.pass(10);
  const std::string what = ": Activity: #180 / Forklift. Alert has been sent to ";
  EXPECT_EQ(t.accessLog(),
            (std::vector<std::vector<std::string>>{
                {"CLOCK", "Alert: Worker Alert for Erik Larsen (#1034)" + what + "foreman@northrange.example"},
                {"CLOCK", "Alert: Worker Alert for Erik Larsen (#1034)" + what + "safety@northrange.example"},
                {"CLOCK", "Alert: Activity Alert for Erik Larsen (#1034)" + what + "fleet@northrange.example"}}));
}

// A relay whose deliveries end when the test says so.
struct LateRelay : th::mail::Relay {
  std::vector<th::mail::Message> sent;
  th::mail::LogHook hook;
  bool send(const th::mail::Message& m) override {
    sent.push_back(m);
    return true;
  }
  void setLogHook(const std::string&, th::mail::LogHook h) override { hook = std::move(h); }
  bool waitIdle(std::chrono::milliseconds) override { return true; }
  void deliverAll() {
    for (const auto& m : sent) hook(th::mail::Report{m, m.to.at(0), true, "late relay", ""});
  }
};

TEST(PunchAlerts, ADeliveryEndingInTheNextTransactionCountsFromItsOwnStartAndLeavesThatOneAlone) {
  AlertPunch t;
  LateRelay relay;
  RelayGuard guard(&relay);
  TransactionStart = t.clock().now() - std::chrono::seconds(40);  // the punch's own transaction
  t.e().SendPunchAlerts(t.alerted);
  ASSERT_EQ(relay.sent.size(), 3u);
  t.pass(7000);
  const th::SystemTime nextWorker = t.clock().now();
  TransactionStart = nextWorker;  // the next worker starts typing
  t.pass(5000);
  relay.deliverAll();  // 12 s after they went to the mailer
  t.pass(10);
  EXPECT_EQ(TransactionStart, nextWorker);
  EXPECT_EQ(t.rows("SELECT ELAPSED FROM VANTRELL.MODLOG WHERE ACTION LIKE 'Alert:%'"),
            (std::vector<std::vector<std::string>>{{"12"}, {"12"}, {"12"}}));
}

TEST(PunchAlerts, NamesAreEscapedInTheBodyAndKeptOnOneLineInTheSubject) {
  AlertPunch t;
  t.sql("UPDATE KWX2.EMPLOYEE SET FIRSTNAME = 'Erik <b>&', LASTNAME = 'Lar\nsen' WHERE EMPLOYEE = 1034");
  t.sql("UPDATE KWX2.ACTIVITY SET ALERT2 = NULL WHERE ACTIVITY = 180");
  th::mail::RecordingRelay relay;
  RelayGuard guard(&relay);
  t.e().SendPunchAlerts(t.alerted);
  ASSERT_EQ(relay.sent.size(), 2u);
  EXPECT_EQ(relay.sent[0].subject, "KWX2/Worker Alert for Erik <b>& Lar sen (#1034)");
  EXPECT_NE(relay.sent[0].htmlBody.find("This is an alert for Erik &lt;b&gt;&amp; Lar\nsen (#1034):"),
            std::string::npos)
      << relay.sent[0].htmlBody;
}

TEST(PunchAlerts, TheSiteWordFollowsTheDatabaseName) {
  struct Case {
    nlohmann::json codes;
    std::string word;
  };
  const Case cases[] = {
      {nlohmann::json::object(), "KWX2"},
      {{{"kwxSiteCode", "demo"}}, "KWX"},
      {{{"kwxSiteCode", "PELTA"}, {"namedSiteCode", "DEMO"}}, "DEMO"},
  };
  for (const Case& c : cases) {
    AlertPunch t;
    nlohmann::json alerts = c.codes;
    alerts["adminMailbox"] = "tallyhorn@northrange.example";
    t.mergeSettings({{"alerts", alerts}});
    th::mail::RecordingRelay relay;
    RelayGuard guard(&relay);
    t.e().SendPunchAlerts(t.alerted);
    ASSERT_FALSE(relay.sent.empty());
    EXPECT_EQ(relay.sent[0].subject.substr(0, c.word.size() + 1), c.word + "/") << c.word;
    EXPECT_EQ(relay.sent[0].fromName, "The " + c.word + " Server");
  }
}

// dnsmasq answering the alert domain's mail exchanger on loopback.
class LoopbackMail : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (loopback::Dnsmasq::program().empty()) return;
    dns_ = new loopback::Dnsmasq({"--mx-host=northrange.example,mail.northrange.example,10",
                                  "--host-record=mail.northrange.example,127.0.0.1", "--local=/example/"});
    std::string error;
    auto server = th::mail::parseDnsServer(dns_->server(), error);
    for (int i = 0; i < 100 && dns_->running(); ++i) {
      if (!th::mail::mailExchangers("northrange.example", *server, 1000, error).empty()) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
  static void TearDownTestSuite() {
    delete dns_;
    dns_ = nullptr;
  }
  void SetUp() override {
    if (!dns_) GTEST_SKIP() << "dnsmasq is not installed (scripts/deps installs dnsmasq-base)";
    ASSERT_TRUE(dns_->running()) << "dnsmasq did not start";
  }
  static th::mail::RelayOptions quick(int port) {
    th::mail::RelayOptions o;
    o.smtpPort = port;
    o.connectTimeoutMs = 1000;
    o.totalTimeoutMs = 5000;
    o.dnsTimeoutMs = 1000;
    return o;
  }
  static loopback::Dnsmasq* dns_;
};
loopback::Dnsmasq* LoopbackMail::dns_ = nullptr;

TEST_F(LoopbackMail, AlertsReachTheSinkTheNamedDnsServerPointsTo) {
  AlertPunch t;
  t.sql("UPDATE KWX2.LUTS SET RESPONSE = '" + dns_->server() + "' WHERE GROUPTYPE = 32 AND LOOKUP = 1");
  loopback::SmtpSink sink;
  ASSERT_TRUE(sink.ok());
  th::mail::SmtpRelay relay(quick(sink.port()));
  RelayGuard guard(&relay);
  t.e().SendPunchAlerts(t.alerted);
  ASSERT_TRUE(relay.waitIdle(std::chrono::seconds(20)));

  const auto mails = sink.mails();
  ASSERT_EQ(mails.size(), 3u);
  EXPECT_EQ(mails[0].to, std::vector<std::string>{"foreman@northrange.example"});
  EXPECT_EQ(mails[1].to, std::vector<std::string>{"safety@northrange.example"});
  EXPECT_EQ(mails[2].to, std::vector<std::string>{"fleet@northrange.example"});
  EXPECT_EQ(mails[0].from, "tallyhorn@northrange.example");
  EXPECT_NE(mails[0].data.find("Subject: KWX2/Worker Alert for Erik Larsen (#1034)\r\n"), std::string::npos)
      << mails[0].data;
  EXPECT_NE(mails[2].data.find("Subject: KWX2/Activity Alert for Forklift (A#180)\r\n"), std::string::npos);
  EXPECT_NE(mails[0].data.find("Content-Type: text/html"), std::string::npos);
  EXPECT_NE(mails[0].data.find("This is an alert for Erik Larsen (#1034):"), std::string::npos);
  t.pass(10);
  EXPECT_EQ(t.accessLog().size(), 3u);
}

TEST_F(LoopbackMail, AMailServerThatDoesNotAnswerDoesNotHoldThePunch) {
  AlertPunch t;
  t.sql("UPDATE KWX2.LUTS SET RESPONSE = '" + dns_->server() + "' WHERE GROUPTYPE = 32 AND LOOKUP = 1");
  loopback::Listener silent("127.0.0.1", 0);  // takes the connection, never greets
  ASSERT_TRUE(silent.ok());
  struct Reports {
    std::atomic<int> n{0};
  } reports;
  th::mail::RelayOptions o = quick(silent.port());
  o.connectTimeoutMs = o.totalTimeoutMs = 60000;
  auto relay = std::make_unique<th::mail::SmtpRelay>(o);
  RelayGuard guard(relay.get());
  t.e().SendPunchAlerts(t.alerted);
  relay->setLogHook("test", [&reports](const th::mail::Report&) { ++reports.n; });
  // Back at once: the three messages wait on the relay's thread, none has an outcome yet.
  EXPECT_FALSE(relay->waitIdle(std::chrono::milliseconds(0)));
  EXPECT_EQ(reports.n.load(), 0);
  t.pass(10);
  EXPECT_TRUE(t.accessLog().empty());
  relay.reset();  // cuts the waiting delivery short
}

// Alert mails a former run left on the disk go out as the terminal starts, before the start-up has
// named the database: their access rows wait for the punch screen, are written once and carry the
// moment of their delivery, and no statement of theirs retries inside the start-up. A delivery whose
// row the program had no time to write before it ended is written at the next start.
TEST_F(LoopbackMail, AlertsDeliveredAsTheTerminalStartsAreLoggedOnceAfterTheStartUp) {
  AlertPunch t;
  t.sql("UPDATE KWX2.LUTS SET RESPONSE = '" + dns_->server() + "' WHERE GROUPTYPE = 32 AND LOOKUP = 1");
  loopback::SmtpSink sink({"", "", false, false, 3});  // greylists the former run's three
  ASSERT_TRUE(sink.ok());
  th::mail::RelayOptions o = quick(sink.port());
  o.spoolFolder = t.path("C:\\Tallyhorn\\Mail");
  {
    th::mail::SmtpRelay former(o);
    RelayGuard guard(&former);
    t.e().SendPunchAlerts(t.alerted);
    ASSERT_TRUE(former.waitIdle(std::chrono::seconds(20)));
    t.pass(10);
  }
  ASSERT_TRUE(sink.mails().empty());
  t.destroyForms();  // the program ends
  t.pass(600000);
  const th::SystemTime delivered = t.clock().now();

  // The next start: the relay first, as the program makes it, then the staged start-up; until its
  // connection stage no database is named.
  t.createHost();
  t.host().ClockDatabase.setDatabaseName("");
  auto* e = new TEmployee();
  t.adopt(e);
  th::mail::SmtpRelay relay(o);
  RelayGuard guard(&relay);
  TEmployee::FollowAlertMails();
  ASSERT_TRUE(relay.waitIdle(std::chrono::seconds(20)));
  ASSERT_EQ(sink.mails().size(), 3u);
  t.host().show();
  t.pass(100);
  ASSERT_EQ(e->mode(), mode::Employee);
  t.pass(3000);
  EXPECT_EQ(t.accessLog().size(), 3u);
  EXPECT_EQ(t.value("SELECT COUNT(DISTINCT LOGSTAMP) FROM VANTRELL.MODLOG WHERE ACTION LIKE 'Alert:%'"), "1");
  EXPECT_EQ(t.value("SELECT MAX(LOGSTAMP) FROM VANTRELL.MODLOG WHERE ACTION LIKE 'Alert:%'"),
            th::formatTime("yyyy-mm-dd hh:nn:ss", delivered));
  EXPECT_FALSE(t.logHas("ERR-S06"));

  // Delivered as the program ends, before its row could be written: written once at the next start.
  t.sql("DELETE FROM VANTRELL.MODLOG");
  t.sql("UPDATE KWX2.EMPLOYEE SET ALERT3 = NULL WHERE EMPLOYEE = 1034");
  t.sql("UPDATE KWX2.ACTIVITY SET ALERT2 = NULL WHERE ACTIVITY = 180");
  e->SendPunchAlerts(t.alerted);
  ASSERT_TRUE(relay.waitIdle(std::chrono::seconds(20)));
  ASSERT_EQ(sink.mails().size(), 4u);
  t.destroyForms();
  t.pass(600000);
  t.createHost();
  e = new TEmployee();
  t.adopt(e);
  TEmployee::FollowAlertMails();
  t.host().show();
  t.pass(3000);
  EXPECT_EQ(t.accessLog().size(), 1u);
  t.pass(120000);
  EXPECT_EQ(t.accessLog().size(), 1u);
}

// --- the production program ---------------------------------------------------------------------

struct ProcessGuard {
  explicit ProcessGuard(th::sys::Processes* p) { th::sys::setProcesses(p); }
  ~ProcessGuard() { th::sys::setProcesses(nullptr); }
};

TEST(ProductionProgram, StartedByItsFolderWithTheClockDatabaseAndDebugArguments) {
  PunchTerminal t({"021", "demo", "DESKTOP", "DEBUG"});
  t.mergeSettings({{"productionProgramFolder", "/opt/vantrell/bin"}});
  th::sys::RecordingProcesses processes;
  ProcessGuard guard(&processes);
  TEmployee& e = t.e();

  t.host().FAutoProcessing = false;
  e.LaunchProductionProgram();
  EXPECT_TRUE(processes.started.empty());

  t.host().FAutoProcessing = true;
  e.DEBUGPanel.setVisible(true);
  e.LaunchProductionProgram();
  e.DEBUGPanel.setVisible(false);
  e.LaunchProductionProgram();
  ASSERT_EQ(processes.started.size(), 2u);
  EXPECT_EQ(processes.started[0].path, "/opt/vantrell/bin/VNTRL021.EXE");
  EXPECT_EQ(processes.started[0].args, (std::vector<std::string>{"AUTOPROCESS", "021", "DEMO", "DEBUG"}));
  EXPECT_EQ(processes.started[1].args, (std::vector<std::string>{"AUTOPROCESS", "021", "DEMO"}));

  // A folder that is not absolute starts nothing and says why.
  t.mergeSettings({{"productionProgramFolder", "vantrell"}});
  e.LaunchProductionProgram();
  EXPECT_EQ(processes.started.size(), 2u);
  EXPECT_TRUE(t.logHas("[PUN] Production program not started"));
}

}  // namespace
}  // namespace th::test

namespace th::test {
namespace {

// Erik Larsen at the cart check on the demo terminal, up to its last answer: `beforeLastKey` runs,
// then the last key records the punch.
void punchCartCheck(PunchTerminal& t, const std::function<void()>& beforeLastKey) {
  TEmployee& e = t.e();
  e.enterWorker(1034);
  t.host().RunQuery("ERR-TEST", e.WorkerRow, RunType::OpenFirst);
  e.ActivityList.setLine(TEmployee::ActivityList_Fingerprint, "1");
  e.ActivityList.setLine(TEmployee::ActivityList_Clock, "101");
  e.setMode("[EMP] ", mode::Activity);
  t.typeDigits("180");
  ASSERT_EQ(e.mode(), mode::ChooseChecklist);
  t.typeDigits("102");
  ASSERT_EQ(e.mode(), mode::Checklist);
  t.typeDigits("2");
  beforeLastKey();
  t.typeDigits("1");
}

// The whole way on the demo terminal from the activity on: the checklist activity, the cart check chosen
// and answered; the punch is recorded with its answers and the activity's alert goes out, also when the
// first insert fails (the reconnect closes the checklist's queries) or the database takes the punch
// only later, from the journal.
TEST(ChecklistPunchOnTheDemoTerminal, AnsweredChecklistIsStoredWithThePunchAndAlerted) {
  struct Case {
    const char* name;
    int refusedInserts;  // of the punch row; 0 none, -1 until healed
  };
  for (const Case c : {Case{"database answers", 0}, Case{"first insert refused", 1}, Case{"held, then replayed", -1}}) {
    SCOPED_TRACE(c.name);
    FailingDriver db;
    PunchTerminal t;
    t.mergeSettings({{"alerts", {{"adminMailbox", "tallyhorn@northrange.example"}}}});
    th::mail::RecordingRelay relay;
    RelayGuard guard(&relay);
    t.start();
    TEmployee& e = t.e();
    punchCartCheck(t, [&] {
      if (c.refusedInserts != 0) db.failWhen("INSERT INTO KWX2.WORKDATA (", c.refusedInserts > 0 ? c.refusedInserts : 0);
    });
    t.pass(4000);
    EXPECT_EQ(e.mode(), mode::Employee);
    EXPECT_FALSE(t.logHas("[PUN] Checklist: False"));
    if (c.refusedInserts < 0) {
      EXPECT_TRUE(relay.sent.empty());  // nothing told of a punch that is not in
      db.heal();
      t.pass(61000);
    }

    const std::string starting =
        t.value("SELECT STARTING FROM KWX2.WORKDATA WHERE EMPLOYEE = 1034 AND ACTIVITY = 180 AND MODIFIER = 'CLOCK'");
    ASSERT_FALSE(starting.empty());
    EXPECT_EQ(t.rows("SELECT CHKDATAID, CHKLIST, CHKQUESTION, CHKRESPONSE, PUNCHSTARTING FROM KWX2.CHECKLISTS_DATA "
                     "ORDER BY CHKDATAID"),
              (std::vector<std::vector<std::string>>{{"103400005", "2", "0", "0", starting},
                                                     {"103400006", "2", "1", "2", starting},
                                                     {"103400007", "2", "2", "1", starting}}));
    ASSERT_EQ(relay.sent.size(), 1u);
    EXPECT_EQ(relay.sent[0].to, std::vector<std::string>{"packhouse.lead@northrange.example"});
    EXPECT_EQ(relay.sent[0].subject, "KWX2/Activity Alert for Forklift (A#180)");
    EXPECT_TRUE(punch::PunchJournal::forDatabase("DEMO").empty());
  }
}

TEST(ChecklistPunchOnTheDemoTerminal, WhatThePunchOwesIsDoneOnceWhenTheProgramEndsJustAfterItsCommit) {
  FailingDriver db;
  PunchTerminal t;
  t.mergeSettings({{"alerts", {{"adminMailbox", "tallyhorn@northrange.example"}}}});
  th::mail::RecordingRelay relay;
  RelayGuard guard(&relay);
  t.start();
  punchCartCheck(t, [&] { db.killAfterNextCommit(); });
  ASSERT_FALSE(t.logHas("[PUN] Punch Processing Complete"));  // it ended right after the row's commit
  EXPECT_TRUE(relay.sent.empty());

  t.restart();
  t.pass(61000);
  t.pass(61000);
  const std::string starting =
      t.value("SELECT STARTING FROM KWX2.WORKDATA WHERE EMPLOYEE = 1034 AND ACTIVITY = 180 AND MODIFIER = 'CLOCK'");
  ASSERT_FALSE(starting.empty());
  EXPECT_EQ(t.value("SELECT STARTING FROM KWX2.WORKDATA_CURRENT WHERE EMPLOYEE = 1034"), starting);
  EXPECT_EQ(t.value("SELECT COUNT(*) FROM KWX2.CHECKLISTS_DATA WHERE CHKDATAID BETWEEN 103400000 AND 103499999"), "3");
  ASSERT_EQ(relay.sent.size(), 1u);  // once
  EXPECT_EQ(relay.sent[0].subject, "KWX2/Activity Alert for Forklift (A#180)");
  EXPECT_TRUE(anyStartsWith(mainEventsOf(t, 1034), "[PUNCH REPLAYED      ]  W#1034 / A#180"));
  EXPECT_TRUE(punch::PunchJournal::forDatabase("DEMO").empty());
}

TEST(ChecklistPunchOnTheDemoTerminal, ASiteWhoseChecklistTableNamesItsColumnsOtherwiseRecordsEveryPunch) {
  FailingDriver db;
  PunchTerminal t;
  t.start();
  for (const char* rename : {"EMPLOYEE TO WORKER", "PUNCHSTARTING TO PUNCH_AT", "CHKQUESTION TO QUESTION"})
    t.sql(std::string("ALTER TABLE KWX2.CHECKLISTS_DATA RENAME COLUMN ") + rename);
  // The database takes no punch row for a while: the checklist punch and one behind it are held.
  punchCartCheck(t, [&] { db.failWhen("INSERT INTO KWX2.WORKDATA (", 0); });
  t.pass(4000);
  addWorker(t, {.number = 2001, .defaultActivity = 170});
  t.typeDigits("2001");
  t.pass(4000);
  ASSERT_EQ(punch::PunchJournal::forDatabase("DEMO").rows().size(), 2u);
  db.heal();
  t.pass(61000);
  EXPECT_EQ(t.value("SELECT COUNT(*) FROM KWX2.WORKDATA WHERE EMPLOYEE = 1034 AND ACTIVITY = 180"), "1");
  EXPECT_EQ(t.value("SELECT COUNT(*) FROM KWX2.WORKDATA WHERE EMPLOYEE = 2001"), "1");
  EXPECT_EQ(t.value("SELECT COUNT(*) FROM KWX2.CHECKLISTS_DATA WHERE CHKDATAID BETWEEN 103400000 AND 103499999"), "3");
  EXPECT_TRUE(punch::PunchJournal::forDatabase("DEMO").empty());
  EXPECT_FALSE(t.logHas("no such column"));
}

// A supervisor who is no member of the team answers the cart check for its punch: each member gets
// his row, the answers are stored with none of them, and the log says so.
TEST(ChecklistPunchOnTheDemoTerminal, ATeamPunchLogsThatTheAnswersAreNotStoredWithTheMembers) {
  PunchTerminal t;
  t.start();
  for (int n : {2201, 2202}) {
    addWorker(t, {.number = n, .team = 9});
    addPunch(t, {.worker = n, .starting = "2026-12-16 07:05:00", .team = 9});
  }
  t.e().FTeamPunchTeam = 9;
  punchCartCheck(t, [] {});
  t.pass(4000);
  EXPECT_EQ(t.value("SELECT COUNT(*) FROM KWX2.WORKDATA WHERE ACTIVITY = 180 AND EMPLOYEE IN (2201, 2202)"), "2");
  EXPECT_EQ(t.value("SELECT COUNT(*) FROM KWX2.CHECKLISTS_DATA"), "0");
  for (const char* member : {"2201", "2202"})
    EXPECT_TRUE(t.logHas(std::string("[PUN] Checklist of W#1034 Not Stored With Team Member W#") + member +
                         " (answers are stored with the row of the worker who gave them only)"));
  EXPECT_FALSE(t.logHas("Checklist kept"));
}

}  // namespace
}  // namespace th::test
