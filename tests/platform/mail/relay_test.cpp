#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

#include <nlohmann/json.hpp>

#include "platform/mail/Dns.h"
#include "platform/mail/Mail.h"
#include "tests/platform/mail/Loopback.h"

using namespace th::mail;

namespace {

// --- reading a received message back ---

std::string unhex(const std::string& s, size_t at) { return std::string(1, char(std::stoi(s.substr(at, 2), nullptr, 16))); }

std::string headerBlock(const std::string& data) { return data.substr(0, data.find("\r\n\r\n") + 2); }
std::string bodyOf(const std::string& data) { return data.substr(data.find("\r\n\r\n") + 4); }

// The unfolded value of a header, "" when absent.
std::string header(const std::string& data, const std::string& name) {
  std::string head = headerBlock(data), value;
  bool in = false;
  for (size_t at = 0; at < head.size();) {
    size_t eol = head.find("\r\n", at);
    std::string l = head.substr(at, eol - at);
    at = eol + 2;
    if (in && (l[0] == ' ' || l[0] == '\t')) value += l;
    else if (in) break;
    else if (l.rfind(name + ": ", 0) == 0) {
      in = true;
      value = l.substr(name.size() + 2);
    }
  }
  return value;
}

// Undoes RFC 2047 Q words (blanks between adjacent words do not count).
std::string decodeWords(const std::string& v) {
  std::string out;
  for (size_t at = 0; at < v.size();) {
    if (v.compare(at, 10, "=?UTF-8?Q?") == 0) {
      size_t end = v.find("?=", at + 10);
      for (size_t i = at + 10; i < end; ++i)
        out += v[i] == '_' ? std::string(" ") : v[i] == '=' ? (i += 2, unhex(v, i - 1)) : std::string(1, v[i]);
      at = end + 2;
      size_t next = v.find_first_not_of(' ', at);
      if (next != std::string::npos && v.compare(next, 10, "=?UTF-8?Q?") == 0) at = next;
    } else {
      out += v[at++];
    }
  }
  return out;
}

std::string decodeQuotedPrintable(const std::string& b) {
  std::string out;
  for (size_t i = 0; i < b.size(); ++i) {
    if (b[i] != '=') out += b[i];
    else if (b.compare(i, 3, "=\r\n") == 0) i += 2;
    else {
      out += unhex(b, i + 1);
      i += 2;
    }
  }
  return out;
}

const std::vector<std::string> kRecords = {
    "--mx-host=plant.example,mail.plant.example,10",
    "--host-record=mail.plant.example,127.0.0.1",
    // The same exchangers listed in both orders, so the answer order alone cannot pass for preference.
    "--mx-host=pref.example,backup.pref.example,20",
    "--mx-host=pref.example,main.pref.example,10",
    "--mx-host=rev.example,main.pref.example,10",
    "--mx-host=rev.example,backup.pref.example,20",
    "--host-record=main.pref.example,127.0.0.1",
    "--host-record=backup.pref.example,127.0.0.2",
    "--host-record=direct.example,127.0.0.1",
    // Answered from these records alone: a known name without MX has no data, an unknown one no domain.
    "--local=/example/",
};

Message alert(const std::string& dns, std::vector<std::string> to) {
  Message m;
  m.from = "admin@plant.example";
  m.fromName = "The KWX2 Server";
  m.replyTo = "admin@plant.example";
  m.to = std::move(to);
  m.subject = "KWX2/Worker Alert for Jörg Müller (#1234)";
  m.htmlBody =
      "<html>\r\n<head>\r\n</head>\r\n<body>\r\nThis is an alert for Jörg Müller (#1234):\r\n"
      "<br /><br />Tallyhorn: #101 / Tallyworks\r\n<br />Activity: #0042 / Welding\r\n"
      ".a line a lone dot could end early\r\n"
      "<br /><br />If you do not wish to receive these alerts, please inform your KWX2 administrator as soon "
      "as possible.\r\n</body>\r\n</html>\r\n";
  m.dnsServer = dns;
  m.tag = "worker alert";
  return m;
}

class RelayTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (loopback::Dnsmasq::program().empty()) return;
    dns_ = new loopback::Dnsmasq(kRecords);
    // It takes a moment to bind; bounded poll until it answers.
    std::string error;
    auto server = parseDnsServer(dns_->server(), error);
    for (int i = 0; i < 100 && dns_->running(); ++i) {
      if (!mailExchangers("plant.example", *server, 1000, error).empty()) return;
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

  static RelayOptions quick(int port) {
    RelayOptions o;
    o.smtpPort = port;
    o.connectTimeoutMs = 1000;
    o.totalTimeoutMs = 5000;
    o.dnsTimeoutMs = 1000;
    return o;
  }

  // Reports arrive on the relay's thread.
  struct Reports {
    std::mutex m;
    std::vector<Report> list;
    LogHook hook() {
      return [this](const Report& r) {
        std::lock_guard<std::mutex> g(m);
        list.push_back(r);
      };
    }
    std::vector<Report> all() {
      std::lock_guard<std::mutex> g(m);
      return list;
    }
  };

  // A relay of these options sends one alert to the foreman and ends; its last report.
  static Report sendOne(const RelayOptions& o, Reports& reports) {
    SmtpRelay relay(o);
    relay.setLogHook("test", reports.hook());
    EXPECT_TRUE(relay.send(alert(dns_->server(), {"foreman@plant.example"})));
    EXPECT_TRUE(relay.waitIdle(std::chrono::seconds(20)));
    auto all = reports.all();
    return all.empty() ? Report{} : all.back();
  }

  static loopback::Dnsmasq* dns_;
};
loopback::Dnsmasq* RelayTest::dns_ = nullptr;

TEST_F(RelayTest, DeliversToTheExchangerTheNamedDnsServerGives) {
  loopback::SmtpSink sink;
  ASSERT_TRUE(sink.ok());
  Reports reports;
  SmtpRelay relay(quick(sink.port()));
  relay.setLogHook("test", reports.hook());
  Message m = alert(dns_->server(), {"foreman@plant.example"});
  ASSERT_TRUE(relay.send(m));
  ASSERT_TRUE(relay.waitIdle(std::chrono::seconds(20)));

  auto r = reports.all();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_TRUE(r[0].delivered) << r[0].text();
  EXPECT_EQ(r[0].recipient, "foreman@plant.example");
  EXPECT_EQ(r[0].message.tag, "worker alert");
  EXPECT_EQ(r[0].text(), "mail to foreman@plant.example delivered through mail.plant.example (127.0.0.1:" +
                             std::to_string(sink.port()) + ")");

  auto mails = sink.mails();
  ASSERT_EQ(mails.size(), 1u);
  const auto& d = mails[0].data;
  EXPECT_EQ(mails[0].from, "admin@plant.example");
  EXPECT_EQ(mails[0].to, std::vector<std::string>{"foreman@plant.example"});
  EXPECT_EQ(header(d, "From"), "\"The KWX2 Server\" <admin@plant.example>");
  EXPECT_EQ(header(d, "Reply-To"), "admin@plant.example");
  EXPECT_EQ(header(d, "To"), "foreman@plant.example");
  EXPECT_EQ(decodeWords(header(d, "Subject")), m.subject);
  EXPECT_EQ(header(d, "Content-Type"), "text/html; charset=UTF-8");
  EXPECT_EQ(header(d, "MIME-Version"), "1.0");
  EXPECT_NE(header(d, "Date"), "");
  EXPECT_NE(header(d, "Message-ID").find("@plant.example>"), std::string::npos);
  EXPECT_EQ(decodeQuotedPrintable(bodyOf(d)), m.htmlBody);
}

TEST_F(RelayTest, TriesExchangersInOrderOfPreference) {
  auto main = std::make_unique<loopback::SmtpSink>("127.0.0.1", 0);
  loopback::SmtpSink backup("127.0.0.2", main->port());
  ASSERT_TRUE(main->ok() && backup.ok());
  Reports reports;
  SmtpRelay relay(quick(main->port()));
  relay.setLogHook("test", reports.hook());

  ASSERT_TRUE(relay.send(alert(dns_->server(), {"foreman@pref.example"})));
  ASSERT_TRUE(relay.waitIdle(std::chrono::seconds(20)));
  EXPECT_EQ(main->mails().size(), 1u);
  EXPECT_EQ(backup.mails().size(), 0u);

  main.reset();  // the preferred exchanger is down: the next one takes the mail
  ASSERT_TRUE(relay.send(alert(dns_->server(), {"foreman@pref.example"})));
  ASSERT_TRUE(relay.waitIdle(std::chrono::seconds(20)));
  EXPECT_EQ(backup.mails().size(), 1u);
  auto r = reports.all();
  ASSERT_EQ(r.size(), 2u);
  EXPECT_TRUE(r[1].delivered) << r[1].text();
  EXPECT_EQ(r[1].exchanger.substr(0, 27), "backup.pref.example (127.0.");
}

TEST_F(RelayTest, LooksUpExchangersThroughTheGivenServerOnly) {
  std::string error;
  auto server = parseDnsServer(dns_->server(), error);
  ASSERT_TRUE(server) << error;
  struct Case {
    std::string domain;
    std::vector<std::pair<std::string, int>> exchangers;
  } cases[] = {
      {"plant.example", {{"mail.plant.example", 10}}},
      {"PREF.example", {{"main.pref.example", 10}, {"backup.pref.example", 20}}},
      {"rev.example", {{"main.pref.example", 10}, {"backup.pref.example", 20}}},
      {"direct.example", {{"direct.example", 0}}},  // no MX: the domain itself
      {"nosuch.example", {}},
  };
  for (const auto& c : cases) {
    error.clear();
    auto got = mailExchangers(c.domain, *server, 1000, error);
    std::vector<std::pair<std::string, int>> names;
    for (const auto& e : got) names.emplace_back(e.host, e.preference);
    EXPECT_EQ(names, c.exchangers) << c.domain;
    EXPECT_EQ(error.empty(), !c.exchangers.empty()) << c.domain << ": " << error;
    for (const auto& e : got) EXPECT_FALSE(e.addresses.empty()) << e.host;
  }
  // The machine's own resolver would know none of these: the named server was asked.
  auto silent = parseDnsServer("127.0.0.1:9", error);
  error.clear();
  EXPECT_TRUE(mailExchangers("plant.example", *silent, 1000, error).empty());
  EXPECT_NE(error.find("gave no answer"), std::string::npos) << error;
}

TEST(DnsServerAddress, AcceptsAnIpv4AddressWithAnOptionalPort) {
  struct Case {
    std::string text, server;  // "" : refused
  } cases[] = {
      {"10.1.2.53", "10.1.2.53:53"}, {" 127.0.0.1:5353 ", "127.0.0.1:5353"}, {"dns.plant.example", ""},
      {"10.1.2.53:0", ""},           {"10.1.2.53:70000", ""},                {"10.1.2.53:", ""},
      {"", ""},                       {"10.1.2", ""},                          {"10.1.2.53:53x", ""},
  };
  for (const auto& c : cases) {
    std::string error;
    auto s = parseDnsServer(c.text, error);
    EXPECT_EQ(s ? s->text : "", c.server) << c.text;
    EXPECT_EQ(error.empty(), !c.server.empty()) << c.text;
  }
}

TEST_F(RelayTest, AMailServerThatNeverAnswersHoldsUpNothing) {
  loopback::Listener silent("127.0.0.1", 0);  // connects, then never a word
  ASSERT_TRUE(silent.ok());
  Reports reports;
  RelayOptions o = quick(silent.port());
  o.connectTimeoutMs = 300;
  o.totalTimeoutMs = 800;
  SmtpRelay relay(o);
  relay.setLogHook("test", reports.hook());

  ASSERT_TRUE(relay.send(alert(dns_->server(), {"foreman@plant.example"})));
  EXPECT_TRUE(reports.all().empty()) << "send() waited for the delivery";
  ASSERT_TRUE(relay.waitIdle(std::chrono::seconds(10))) << "the relay did not give up";
  auto r = reports.all();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_FALSE(r[0].delivered);
  EXPECT_NE(r[0].detail.find("Timeout"), std::string::npos) << r[0].text();

  // Closing the terminal does not wait out a long timeout either: the delivery is cut short.
  {
    RelayOptions slow = quick(silent.port());
    slow.connectTimeoutMs = 30000;
    slow.totalTimeoutMs = 60000;
    SmtpRelay stuck(slow);
    stuck.setLogHook("test", reports.hook());
    // The first relay's connection is still waiting at the server; the stuck one's is the next.
    for (pollfd waiting{silent.fd(), POLLIN, 0}; ::poll(&waiting, 1, 0) > 0;) {
      const int c = ::accept4(silent.fd(), nullptr, nullptr, SOCK_CLOEXEC);
      if (c < 0) break;
      ::close(c);
    }
    ASSERT_TRUE(stuck.send(alert(dns_->server(), {"foreman@plant.example"})));
    ASSERT_TRUE(stuck.send(alert(dns_->server(), {"second@plant.example"})));
    // Ended while the first delivery waits for the server's greeting, however busy the machine is.
    pollfd connected{silent.fd(), POLLIN, 0};
    ASSERT_EQ(::poll(&connected, 1, 10000), 1) << "the delivery never began";
  }
  r = reports.all();
  ASSERT_EQ(r.size(), 3u);
  EXPECT_FALSE(r[1].delivered);
  EXPECT_NE(r[1].detail.find("aborted"), std::string::npos) << r[1].text();
  EXPECT_EQ(r[2].recipient, "second@plant.example");
  EXPECT_EQ(r[2].detail, "the relay stopped");
}

TEST_F(RelayTest, HeaderInjectionIsRefused) {
  loopback::SmtpSink sink;
  Reports reports;
  SmtpRelay relay(quick(sink.port()));
  relay.setLogHook("test", reports.hook());
  Message m = alert(dns_->server(), {"boss@plant.example\r\nBcc: spy@evil.example", "spy@evil.example>, x",
                                     "foreman@plant.example", "FOREMAN@plant.example"});
  m.subject = "KWX2/Worker Alert for Jo\r\nBcc: spy@evil.example\r\n\r\n<b>fake body</b>";
  m.fromName = "The \"KWX2\" Server\r\nBcc: spy@evil.example";
  ASSERT_TRUE(relay.send(m));
  ASSERT_TRUE(relay.waitIdle(std::chrono::seconds(20)));

  auto mails = sink.mails();
  ASSERT_EQ(mails.size(), 1u);
  EXPECT_EQ(mails[0].to, std::vector<std::string>{"foreman@plant.example"});
  const std::string head = headerBlock(mails[0].data);
  EXPECT_EQ(head.find("\r\nBcc:"), std::string::npos) << head;
  EXPECT_EQ(header(mails[0].data, "Subject"),
            "KWX2/Worker Alert for Jo Bcc: spy@evil.example <b>fake body</b>");
  EXPECT_EQ(header(mails[0].data, "From"),
            "\"The \\\"KWX2\\\" Server Bcc: spy@evil.example\" <admin@plant.example>");
  EXPECT_EQ(header(mails[0].data, "To"), "foreman@plant.example");

  auto r = reports.all();
  ASSERT_EQ(r.size(), 3u);  // two refused, one delivered; the same address twice goes once
  EXPECT_EQ(r[0].text(), "mail to boss@plant.example Bcc: spy@evil.example not delivered: not an address: "
                         "\"boss@plant.example Bcc: spy@evil.example\"");
  EXPECT_FALSE(r[1].delivered);
  EXPECT_TRUE(r[2].delivered);

  // Without a valid sender or DNS server nothing is queued.
  Message bad = alert(dns_->server(), {"foreman@plant.example"});
  bad.from = "admin@plant.example\r\nBcc: spy@evil.example";
  EXPECT_FALSE(relay.send(bad));
  bad = alert("dns.plant.example", {"foreman@plant.example"});
  EXPECT_FALSE(relay.send(bad));
  r = reports.all();
  ASSERT_EQ(r.size(), 5u);
  EXPECT_NE(r[3].detail.find("not a sender address"), std::string::npos);
  EXPECT_NE(r[4].detail.find("not a DNS server address"), std::string::npos);
}

namespace fs = std::filesystem;

// A folder of the test's own under the scratch folder.
std::string scratch(const std::string& name) {
  fs::path p = fs::path(::testing::TempDir()) / ("th-relay-" + name + "-" + std::to_string(::getpid()));
  fs::remove_all(p);
  fs::create_directories(p);
  return p.string();
}

// The copies waiting in a spool (each beside its lock while a relay holds it).
size_t filesIn(const std::string& folder) {
  size_t n = 0;
  for (const auto& f : fs::directory_iterator(folder)) n += f.path().extension() == ".json";
  return n;
}

std::vector<std::string> copiesIn(const std::string& folder) {
  std::vector<std::string> out;
  for (const auto& f : fs::directory_iterator(folder))
    if (f.path().extension() == ".json") out.push_back(f.path().string());
  return out;
}

size_t lockFilesIn(const std::string& folder) {
  size_t n = 0;
  for (const auto& f : fs::directory_iterator(folder)) n += f.path().extension() == ".lock";
  return n;
}


// A site's own mail server: STARTTLS with a certificate of the site's making, required before MAIL,
// and a full name after EHLO. The relay trusts the certificate by its CA file and gives by default
// the machine's full name (or its address literal, on a machine without one).
TEST_F(RelayTest, ReachesAServerThatRequiresTlsWithTheSiteCertificateAndAFullName) {
  const std::string dir = scratch("tls");
  loopback::SiteCertificate cert(dir);
  loopback::SmtpSink sink({cert.certFile, cert.keyFile, true, true, 0});
  ASSERT_TRUE(sink.ok());
  Reports reports;
  RelayOptions o = quick(sink.port());
  o.caFile = cert.certFile;
  Report r = sendOne(o, reports);
  EXPECT_TRUE(r.delivered) << r.text();
  auto mails = sink.mails();
  ASSERT_EQ(mails.size(), 1u);
  EXPECT_TRUE(mails[0].tls);
  EXPECT_EQ(mails[0].helo, machineFullName());
  EXPECT_TRUE(mails[0].helo.find('.') != std::string::npos || mails[0].helo.rfind('[', 0) == 0) << mails[0].helo;

  // Without the site's certificate the server is not trusted: nothing goes in clear instead, and the
  // copy waits for another try.
  r = sendOne(quick(sink.port()), reports);
  EXPECT_FALSE(r.delivered);
  EXPECT_TRUE(r.held) << r.text();
  EXPECT_EQ(sink.mails().size(), 1u);
  fs::remove_all(dir);
}

// 4xx is "later": the copy waits on the disk, survives the terminal's restart and is sent once,
// at once by the restarted terminal (whatever held it up may be mended by then); 5xx is the end,
// and nothing of it is left on the disk.
TEST_F(RelayTest, AGreylistedMailIsSentOnceAtItsNextTryAndARefusedOneIsDropped) {
  const std::string spool = scratch("spool");
  loopback::SmtpSink sink({"", "", false, true, 1});
  ASSERT_TRUE(sink.ok());
  Reports reports;
  RelayOptions o = quick(sink.port());
  o.spoolFolder = spool;
  o.heloName = "kiosk101.plant.example";
  Report held = sendOne(o, reports);  // and the terminal ends
  EXPECT_TRUE(held.held);
  EXPECT_NE(held.text().find("mail to foreman@plant.example held for another try in 1 min: "), std::string::npos)
      << held.text();
  EXPECT_NE(held.detail.find("450"), std::string::npos) << held.detail;
  EXPECT_EQ(filesIn(spool), 1u);
  reports.list.clear();
  SmtpRelay restarted(o);
  restarted.setLogHook("test", reports.hook());
  ASSERT_TRUE(restarted.waitIdle(std::chrono::seconds(20)));  // its minute has not passed
  auto r = reports.all();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_TRUE(r[0].delivered) << r[0].text();
  EXPECT_EQ(sink.mails().size(), 1u);
  EXPECT_EQ(filesIn(spool), 0u);
  EXPECT_EQ(lockFilesIn(spool), 0u);
  EXPECT_EQ(sink.replies(), (std::vector<std::string>{"220", "250", "250", "450", "221", "220", "250", "250", "250",
                                                      "354", "250", "221"}));

  // A bare name after EHLO is refused for good (504): reported, not kept.
  RelayOptions bare = o;
  bare.heloName = "vm";
  Report refused = sendOne(bare, reports);
  EXPECT_FALSE(refused.delivered);
  EXPECT_FALSE(refused.held) << refused.text();
  EXPECT_NE(refused.detail.find("504"), std::string::npos) << refused.detail;
  EXPECT_EQ(filesIn(spool), 0u);
  fs::remove_all(spool);
}

// Two terminals on one root share the spool: each copy is sent by the relay that holds it, and
// taken over by the other once that one has ended.
TEST_F(RelayTest, TwoRelaysOnOneSpoolSendEachCopyOnce) {
  const std::string spool = scratch("two");
  loopback::SmtpSink sink({"", "", false, false, 1});
  ASSERT_TRUE(sink.ok());
  RelayOptions o = quick(sink.port());
  o.spoolFolder = spool;
  Reports first, second;
  auto terminal101 = std::make_unique<SmtpRelay>(o);
  terminal101->setLogHook("test", first.hook());
  ASSERT_TRUE(terminal101->send(alert(dns_->server(), {"foreman@plant.example"})));
  ASSERT_TRUE(terminal101->waitIdle(std::chrono::seconds(20)));
  ASSERT_EQ(first.all().size(), 1u);
  ASSERT_TRUE(first.all()[0].held) << first.all()[0].text();  // greylisted

  SmtpRelay terminal102(o);  // started on the root while 101 holds the copy
  terminal102.setLogHook("test", second.hook());
  ASSERT_TRUE(terminal102.waitIdle(std::chrono::seconds(20)));
  terminal102.retryHeldNow();
  terminal101->retryHeldNow();
  ASSERT_TRUE(terminal102.waitIdle(std::chrono::seconds(20)));
  ASSERT_TRUE(terminal101->waitIdle(std::chrono::seconds(20)));
  ASSERT_EQ(sink.mails().size(), 1u);
  EXPECT_TRUE(second.all().empty()) << second.all()[0].text();
  EXPECT_TRUE(first.all().back().delivered);
  EXPECT_EQ(filesIn(spool), 0u);
  EXPECT_EQ(lockFilesIn(spool), 0u);

  // A terminal that ends holding a copy leaves it to the one still running.
  terminal101.reset();
  loopback::SmtpSink later({"", "", false, false, 1});
  RelayOptions o2 = quick(later.port());
  o2.spoolFolder = spool;
  Reports third;
  auto terminal104 = std::make_unique<SmtpRelay>(o2);
  ASSERT_TRUE(terminal104->send(alert(dns_->server(), {"safety@plant.example"})));
  ASSERT_TRUE(terminal104->waitIdle(std::chrono::seconds(20)));
  SmtpRelay terminal105(o2);
  terminal105.setLogHook("test", third.hook());
  ASSERT_TRUE(terminal105.waitIdle(std::chrono::seconds(20)));
  EXPECT_TRUE(third.all().empty());
  terminal104.reset();
  terminal105.retryHeldNow();  // and its look through the spool, a minute on
  ASSERT_TRUE(terminal105.waitIdle(std::chrono::seconds(20)));
  auto r = third.all();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_TRUE(r[0].delivered) << r[0].text();
  ASSERT_EQ(later.mails().size(), 1u);
  EXPECT_EQ(later.mails()[0].to, std::vector<std::string>{"safety@plant.example"});
  EXPECT_EQ(filesIn(spool), 0u);
  fs::remove_all(spool);
}

// Anyone who may write to the root may put a FIFO (or a link, a folder) among the copies: it is not
// read, and blocks neither the copy beside it nor the relay's end.
TEST_F(RelayTest, AFifoInTheSpoolHoldsUpNeitherTheMailBesideItNorTheEnd) {
  const std::string spool = scratch("fifo");
  loopback::SmtpSink sink({"", "", false, false, 1});
  ASSERT_TRUE(sink.ok());
  RelayOptions o = quick(sink.port());
  o.spoolFolder = spool;
  {
    SmtpRelay former(o);
    ASSERT_TRUE(former.send(alert(dns_->server(), {"foreman@plant.example"})));
    ASSERT_TRUE(former.waitIdle(std::chrono::seconds(20)));  // greylisted: kept on the disk
  }
  const std::string fifo = spool + "/0000000000000000.0-0.json";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  fs::create_directory(spool + "/folder.json");
  fs::create_symlink("/dev/zero", spool + "/link.json");
  Reports reports;
  const auto began = std::chrono::steady_clock::now();
  {
    SmtpRelay relay(o);
    relay.setLogHook("test", reports.hook());
    EXPECT_TRUE(relay.waitIdle(std::chrono::seconds(10)));
    // A relay still waiting in the FIFO's open is let out, so the test ends either way.
    const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    if (writer >= 0) ::close(writer);
  }
  EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(10));
  auto r = reports.all();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_TRUE(r[0].delivered) << r[0].text();
  EXPECT_EQ(sink.mails().size(), 1u);
  EXPECT_TRUE(fs::is_fifo(fifo));  // left as it is
  fs::remove_all(spool);
}

// A copy that still cannot go after the days a mail server keeps a mail is given up, with a
// report, and leaves the disk; a younger one is held for another try.
TEST_F(RelayTest, ACopyThatCannotGoForDaysIsGivenUpAndSaysSo) {
  const std::string spool = scratch("old");
  loopback::SmtpSink sink({"", "", false, false, 1000});  // greylists for ever
  ASSERT_TRUE(sink.ok());
  RelayOptions o = quick(sink.port());
  o.spoolFolder = spool;
  for (const char* to : {"old@plant.example", "young@plant.example"}) {
    SmtpRelay former(o);
    ASSERT_TRUE(former.send(alert(dns_->server(), {to})));
    ASSERT_TRUE(former.waitIdle(std::chrono::seconds(20)));
  }
  const int64_t now =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  for (const std::string& copy : copiesIn(spool)) {
    std::ifstream in(copy);
    std::string line;
    std::getline(in, line);
    auto j = nlohmann::json::parse(line);
    const int64_t days = j["to"] == "old@plant.example" ? 5 : 4;
    j["since"] = now - days * 86400000 - 60000;
    j["due"] = now + 3600000;  // its hour's wait, which a start does not keep
    in.close();
    std::ofstream(copy) << j.dump() << "\n";
  }
  Reports reports;
  SmtpRelay relay(o);
  relay.setLogHook("test", reports.hook());
  ASSERT_TRUE(relay.waitIdle(std::chrono::seconds(20)));
  auto r = reports.all();
  ASSERT_EQ(r.size(), 2u);
  for (const Report& k : r) {
    EXPECT_FALSE(k.delivered);
    if (k.recipient == "old@plant.example") {
      EXPECT_FALSE(k.held);
      EXPECT_EQ(k.text().rfind("mail to old@plant.example not delivered: given up after 5 days: ", 0), 0u) << k.text();
    } else {
      EXPECT_TRUE(k.held) << k.text();
    }
  }
  ASSERT_EQ(filesIn(spool), 1u);
  EXPECT_NE(copiesIn(spool)[0], "");
  fs::remove_all(spool);
}

TEST(MailAddress, OnlyBareAddressesPass) {
  struct Case {
    std::string address;
    bool valid;
  } cases[] = {
      {"foreman@plant.example", true},   {"first.last+alerts@mail.plant-2.example", true},
      {"a@localhost", true},             {"foreman@plant.example\r\nBcc: x@y", false},
      {"Foreman <f@plant.example>", false}, {"f@plant.example, g@plant.example", false},
      {"f@@plant.example", false},       {"@plant.example", false},
      {"f@", false},                     {"f@plant..example", false},
      {".f@plant.example", false},       {"f@plant.example.", false},
      {"\"f\"@plant.example", false},    {"jörg@plant.example", false},
  };
  for (const auto& c : cases) EXPECT_EQ(isValidAddress(c.address), c.valid) << c.address;
}

TEST(ComposeMessage, LongAndNonAsciiTextsKeepLineLimitsAndDecodeBack) {
  const auto date = std::chrono::system_clock::now();
  struct Case {
    std::string subject, body;
  } cases[] = {
      {"KWX2/Activity Alert for Welding (A#0042)", "<html>\r\n<body>short</body>\r\n</html>\r\n"},
      {std::string(120, 'x') + " Müller " + std::string(900, 'y'), std::string(500, 'z') + "\r\n"},
      {[] { std::string s = "Größe"; for (int i = 0; i < 60; ++i) s += " € Größe"; return s; }(),
       "trailing blanks   \r\nand = signs\ttab\r\nbare LF\nend\r\n"},
  };
  for (const auto& c : cases) {
    Message m;
    m.from = "admin@plant.example";
    m.subject = c.subject;
    m.htmlBody = c.body;
    std::string text = composeMessage(m, {"foreman@plant.example"}, date, "id1");
    for (size_t at = 0; at < text.size();) {
      size_t eol = text.find("\r\n", at);
      ASSERT_NE(eol, std::string::npos) << "text does not end with CRLF";
      EXPECT_LE(eol - at, 78u) << text.substr(at, eol - at);
      at = eol + 2;
    }
    EXPECT_EQ(decodeWords(header(text, "Subject")), c.subject);
    std::string body = c.body;
    for (size_t p = 0; (p = body.find("bare LF\n", p)) != std::string::npos; p += 9) body.replace(p, 8, "bare LF\r\n");
    EXPECT_EQ(decodeQuotedPrintable(bodyOf(text)), body);
  }
}

}  // namespace
